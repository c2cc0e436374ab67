#pragma once

#include "app/account/auth_identity.h"
#include "app/core/uuid_v4.h"
#include "app/workbench/core/owner_scope.h"
#include "app/workbench/core/project_version_registry.h"
#include "app/workbench/core/workbench_input.h"
#include "app/workbench/core/workbench_model_options.h"
#include "app/workbench/core/workbench_model_options_store.h"
#include "app/workbench/core/workbench_project_generation_settings_save.h"
#include "app/workbench/core/workbench_scheduler_diagnostics.h"
#include "app/workbench/core/workbench_script_copy_source.h"
#include "app/workbench/core/workbench_task_governor.h"
#include "app/workbench/core/workbench_task_scheduler.h"
#include "app/workbench/core/workbench_task_supervisor_state.h"
#include "app/workbench/core/workbench_v2_project_repository.h"
#include "platform/clock.h"
#include "platform/notifier.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QDateTime>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// The workbench's long-lived services in the provider scope. Those built for the signed-in user
// watch the current identity or the owner scope, so invalidating those two rebuilds them.

namespace corvane {

class ApiClient;

// The clock of every workbench timer and time stamp; Qt timers unless a test overrides it.
extern const platform::Provider<platform::Clock> workbenchClockProvider;
using WorkbenchNow = std::function<QDateTime()>;  // UTC
extern const platform::Provider<const WorkbenchNow> workbenchNowProvider;

// The signed-in user's identity when signed in, else none; read once per build.
extern const platform::Provider<const std::optional<AuthIdentity>> currentIdentityProvider;
// The owner of the AI work: the session identity's subject and epoch, none when signed out.
extern const platform::Provider<const std::optional<OwnerScope>> ownerScopeProvider;

// What the signed-in user's shared workbench states (the script copies' mutation queues among
// them) are built under: a reset of the workbench and a change of identity drop it, and every
// state that watches it is built anew, so nothing of one account's copies reaches the next.
struct WorkbenchSharedStates final {
    std::optional<QString> userId;
};
extern const platform::Provider<const WorkbenchSharedStates> workbenchSharedStatesProvider;

// How the workbench's repositories reach the service.
struct WorkbenchV2ApiHandle final {
    std::shared_ptr<ApiClient> client;
};
extern const platform::Provider<const WorkbenchV2ApiHandle> workbenchV2ApiHandleProvider;

extern const platform::Provider<ProjectVersionRegistry> projectVersionRegistryProvider;
extern const platform::Provider<WorkbenchV2ProjectRepository> workbenchV2ProjectRepositoryProvider;
extern const platform::Provider<const ProjectContextSaveService> projectContextSaveServiceProvider;
// The script copies as the workbench core reads them; the script step may put its repository here.
extern const platform::Provider<WorkbenchScriptCopySource> workbenchScriptCopySourceProvider;

extern const platform::Provider<const UuidGenerator> uuidGeneratorProvider;
using ProjectInputLoader = std::function<QCoro::Task<WorkbenchProjectInput>(std::int64_t projectId)>;
// Reads the project repository at each call.
extern const platform::Provider<const ProjectInputLoader> projectInputLoaderProvider;

extern const platform::Provider<const WorkbenchModelOptionsApi> workbenchModelOptionsApiProvider;
extern const platform::Provider<const WorkbenchModelOptionsStore::Loader> workbenchModelOptionsLoaderProvider;
// The owner's catalogue; a new owner scope builds a new store, which loads again.
extern const platform::Provider<WorkbenchModelOptionsStore> workbenchModelOptionsProvider;

extern const platform::Provider<WorkbenchTaskGovernor> workbenchTaskGovernorProvider;
extern const platform::Provider<const WorkbenchSchedulerDiagnostics> workbenchSchedulerDiagnosticsProvider;
// The owner's scheduler; disposed (its tasks cancelled) when the owner scope is rebuilt.
extern const platform::Provider<WorkbenchTaskScheduler> workbenchTaskSchedulerProvider;

// The scheduler's tasks the workbench knows of, per signed-in identity; every change raises the
// revision, which screens may watch.
extern const platform::Provider<WorkbenchTaskSupervisorState> workbenchTaskSupervisorStateProvider;
extern const platform::Provider<platform::Notifier<std::int64_t>> workbenchTaskSupervisorRevisionProvider;

}  // namespace corvane
