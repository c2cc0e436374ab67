#pragma once

#include "app/workbench/copy/script_task_request.h"
#include "app/workbench/core/workbench_input.h"
#include "app/workbench/core/workbench_state.h"
#include "app/workbench/core/workbench_cancellation_token.h"
#include "app/workbench/core/workbench_task_observer.h"
#include "app/workbench/core/workbench_task_snapshot.h"
#include "platform/cancel_token.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// How a script task is submitted and followed to its end, for the generation of the first copy
// and the regeneration of a copy alike.

namespace corvane {

// What following a task gave: its terminal snapshot, or the reason the following stopped.
struct ScriptTaskObservation final {
    std::optional<SupervisedTaskSnapshot> task;
    QString stoppedReason;  // set when task is none
};

enum class ScriptTaskKind { scriptGeneration, scriptRegeneration };

// The operations a script task run works through; built anew for each run from the controller.
struct ScriptTaskPort final {
    std::function<QCoro::Task<ScriptTaskStart>(ScriptTaskRequest request)> submit;
    // Waits for the task's end through the workbench task supervisor.
    std::function<QCoro::Task<ScriptTaskObservation>(std::int64_t projectId, std::int64_t taskId)> observe;
    // Loads the result copy and folds it into the open project.
    std::function<QCoro::Task<void>(std::int64_t projectId, std::int64_t scriptCopyId)> loadAndApplyResultCopy;
    // The controller is alive and its open project is this one.
    std::function<bool(std::int64_t projectId)> isProjectOpen;
};

// Follows a script task of the project through the workbench task supervisor (kind script
// generation), sharing its polling with every other observer of the task; the task's reference is
// saved with the active session while it runs. Without a supervisor: StateError "Workbench task
// supervisor is unavailable.".
QCoro::Task<ScriptTaskObservation> observeScriptTask(std::shared_ptr<const WorkbenchTaskObserver> observer,
                                                     std::int64_t projectId, std::int64_t taskId,
                                                     WorkbenchCancellationToken cancel = {});

// A script task that ended failed or cancelled; what() is the service's error text (may be empty).
class ScriptTaskEndedError : public std::runtime_error {
public:
    explicit ScriptTaskEndedError(SupervisedTaskSnapshot task)
        : std::runtime_error(task.errorMessage.value_or(QString()).toStdString()), m_task(std::move(task)) {}
    const SupervisedTaskSnapshot& task() const { return m_task; }
    bool cancelled() const { return m_task.status == SupervisedTaskStatus::cancelled; }
    QString serviceText() const { return m_task.errorMessage.value_or(QString()).trimmed(); }

private:
    SupervisedTaskSnapshot m_task;
};

// The service is not asked for a number of episodes; a run that asks for one is refused with this.
class EpisodeCountUnsupportedError : public std::runtime_error {
public:
    EpisodeCountUnsupportedError() : std::runtime_error("Script tasks take no episode count") {}
};

struct ScriptTaskRun final {
    std::int64_t projectId = 0;
    std::int64_t projectContextVersion = 0;
    WorkbenchInput input;
    WorkbenchV2ScriptTaskMode mode = WorkbenchV2ScriptTaskMode::create;
    ScriptTaskKind kind = ScriptTaskKind::scriptGeneration;
    std::optional<std::int64_t> sourceScriptVersion;  // regenerate: the source copy's version
    QString operationId;                              // sent as the clientMutationId
    bool apply = true;                                // load and fold the result copy
    std::optional<int> episodeCount;
};

struct ScriptTaskResult final {
    std::int64_t taskId = 0;
    std::int64_t projectId = 0;
    std::int64_t resultScriptCopyId = 0;
    bool applied = false;  // the project was still open when the run ended

    bool operator==(const ScriptTaskResult&) const = default;
};

// taskId, pending or running, and the copy the task will fill.
using ScriptTaskReport =
    std::function<void(std::int64_t taskId, WorkbenchScriptTaskStatus status, std::optional<std::int64_t> pendingCopyId)>;

// Submits one script task (adopting the one the project already runs when the service answers
// "task_running"), reports it, waits for its end and, on success, applies its result copy.
QCoro::Task<ScriptTaskResult> runScriptTask(ScriptTaskPort port, ScriptTaskRun run, ScriptTaskReport report);

}  // namespace corvane
