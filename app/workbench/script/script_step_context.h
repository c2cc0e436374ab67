#pragma once

#include "app/workbench/core/workbench_command_ticket.h"
#include "app/workbench/core/workbench_project_record.h"
#include "app/workbench/core/workbench_step.h"
#include "app/workbench/core/workbench_step_loads.h"
#include "app/workbench/script/script_task_port.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class WorkbenchCommitTarget;
class WorkbenchV2ProjectRepository;
class WorkbenchV2ScriptCopyRepository;

namespace platform {
class Clock;
}

// What the script commands reach of their workbench controller, made once per controller. The
// state goes through the commit target (its tickets decide whether a late result may land);
// the rest are the core's services, which the step controller's provider composes in (a missing
// one is noted where it is used).
struct ScriptStepCommandContext final {
    std::weak_ptr<WorkbenchCommitTarget> target;
    std::shared_ptr<WorkbenchV2ScriptCopyRepository> copies;
    std::shared_ptr<WorkbenchV2ProjectRepository> projects;
    std::shared_ptr<platform::Clock> clock;

    // Makes the page's local draft a project on the service and answers a ticket for it; none
    // when it could not (the command then fails with "项目创建失败，请稍后重试").
    std::function<QCoro::Task<std::optional<WorkbenchCommandTicket>>()> ensurePersistedProject;
    // The project of an operation's scope (a draft is made a project with the source) with the
    // operation's ticket rebound to it; none when the scope went stale.
    std::function<QCoro::Task<std::optional<WorkbenchScopedProject>>(WorkbenchOperationTicket token,
                                                                      WorkbenchProjectCreateSource source)>
        ensureProjectForScope;
    // Saves the script step's draft through the project command queue ("save-draft-step-1").
    std::function<QCoro::Task<void>(std::int64_t projectId)> persistScriptDraft;
    // Waits for a script task's end through the workbench task supervisor (observeScriptTask);
    // none: the run fails as without a supervisor.
    std::function<QCoro::Task<ScriptTaskObservation>(std::int64_t projectId, std::int64_t taskId)> observeTask;
    // Records where the user is, for the signed-in user; may be empty.
    std::function<QCoro::Task<void>(std::int64_t projectId, WorkbenchStep step)> recordActiveLocation;
    // Runs after a generation applied (the controller's after-generation hook); may be empty.
    // Its failure is logged: the generation stays applied.
    std::function<QCoro::Task<void>(std::int64_t projectId)> afterGeneration;
    // Client mutation ids; none: generateUuidV4.
    std::function<QString()> newMutationId;
    // The newest of the step's cached loads, by key ("script").
    std::shared_ptr<StepLoadTracker> scopeLoads = std::make_shared<StepLoadTracker>();

    QString mutationId() const;
    // The port of script tasks over this context; built anew for each run.
    ScriptTaskPort taskPort() const;
};

}  // namespace corvane
