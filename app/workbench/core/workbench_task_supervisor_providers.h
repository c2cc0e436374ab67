#pragma once

#include "app/workbench/core/active_session_providers.h"
#include "app/workbench/core/workbench_active_session.h"
#include "app/workbench/core/workbench_task_observer.h"
#include "app/workbench/core/workbench_task_recovery.h"
#include "app/workbench/core/workbench_task_supervisor.h"
#include "platform/provider_scope.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>

// The task supervisor of the signed-in user in the provider scope, the observer commands await
// tasks through, and the recovery run of a restored session record.

namespace corvane {

extern const platform::Provider<const WorkbenchTaskFetcher> workbenchTaskFetcherProvider;
// Rebuilt when the current identity changes; disposed (its tasks ended) with its provider.
extern const platform::Provider<WorkbenchTaskTracker> workbenchTaskTrackerProvider;
extern const platform::Provider<const WorkbenchActiveSessionAdapter> workbenchActiveSessionAdapterProvider;
// The supervisor's provider (workbenchTaskSupervisorProvider) is declared with the active session.
extern const platform::Provider<const WorkbenchTaskObserver> workbenchTaskObserverProvider;

// The recovered applications of the signed-in user; cleared when the identity changes.
extern const platform::Provider<TaskRecoveryCache> taskRecoveryCacheProvider;
extern const platform::Provider<const ProjectTasksLoader> projectTasksLoaderProvider;

// The appliers of recovered successes, bound by the steps and the step load. Each takes the
// scope so it can reach the controller of the project; none applies nothing.
struct WorkbenchRecoveredTaskAppliers {
    std::function<QCoro::Task<void>(platform::ProviderRef ref, std::int64_t projectId)> reloadProject;
    std::function<QCoro::Task<void>(platform::ProviderRef ref, std::int64_t projectId, std::int64_t scriptCopyId,
                                    bool isCurrentCopy)>
        reloadAssets;
    std::function<QCoro::Task<void>(platform::ProviderRef ref, std::int64_t projectId, std::int64_t scriptCopyId,
                                    bool isCurrentCopy)>
        reloadStoryboards;
    // The latest-wins step load keyed "exports" of the project's controller.
    std::function<QCoro::Task<void>(platform::ProviderRef ref, std::int64_t projectId)> loadExports;
};
extern const platform::Provider<const WorkbenchRecoveredTaskAppliers> workbenchRecoveredTaskAppliersProvider;

// What recovery does to the workbench of a project: its controller's state and the appliers.
WorkbenchTaskRecoveryOperations workbenchTaskRecoveryOperations(platform::ProviderRef ref, std::int64_t projectId);

// The recovery run of one restored session record, started on the member's first read; the
// workbench gate watches it while it shows the session's project and the session holds task
// references. Dropping the member stops the run between steps.
struct WorkbenchTaskRecoveryKey final {
    WorkbenchActiveSession session;
    bool operator==(const WorkbenchTaskRecoveryKey&) const = default;
    bool operator<(const WorkbenchTaskRecoveryKey& other) const;
};
class WorkbenchTaskRecoveryRun {
public:
    WorkbenchTaskRecoveryRun(std::shared_ptr<WorkbenchTaskRecovery> recovery, platform::AsyncEvent done)
        : m_recovery(std::move(recovery)), m_done(std::move(done)) {}
    QCoro::Task<void> finished() const;
    bool isFinished() const { return m_done.isDone(); }
    const std::shared_ptr<WorkbenchTaskRecovery>& recovery() const { return m_recovery; }

private:
    std::shared_ptr<WorkbenchTaskRecovery> m_recovery;
    platform::AsyncEvent m_done;
};
extern const platform::FamilyProvider<const WorkbenchTaskRecoveryRun, WorkbenchTaskRecoveryKey>
    workbenchTaskRecoveryProvider;

}  // namespace corvane
