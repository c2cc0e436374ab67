#pragma once

#include "app/workbench/copy/script_task_request.h"
#include "app/workbench/core/workbench_input.h"
#include "app/workbench/core/workbench_state.h"
#include "app/workbench/core/workbench_task_record.h"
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

class ApiClient;

namespace platform {
class Clock;
}

// What following a task gave: its terminal record, or the reason the following stopped.
struct ScriptTaskObservation final {
    std::optional<WorkbenchTaskRecord> task;
    QString stoppedReason;  // set when task is none
};

enum class ScriptTaskKind { scriptGeneration, scriptRegeneration };

// The operations a script task run works through; built anew for each run from the controller.
struct ScriptTaskPort final {
    std::function<QCoro::Task<ScriptTaskStart>(ScriptTaskRequest request)> submit;
    // Waits for the task's end (the supervisor's wait, or the polling stand-by below).
    std::function<QCoro::Task<ScriptTaskObservation>(std::int64_t projectId, std::int64_t taskId)> observe;
    // Loads the result copy and folds it into the open project.
    std::function<QCoro::Task<void>(std::int64_t projectId, std::int64_t scriptCopyId)> loadAndApplyResultCopy;
    // The controller is alive and its open project is this one.
    std::function<bool(std::int64_t projectId)> isProjectOpen;
};

// Follows a task by asking the AI task resource at once and then every 30 s on the clock until
// the task ends. Until the workbench's task supervisor follows script tasks itself, this is
// what ScriptTaskPort::observe does. A cancelled token stops it with the reason "cancelled".
QCoro::Task<ScriptTaskObservation> pollScriptTask(std::shared_ptr<ApiClient> api, platform::Clock& clock,
                                                  std::int64_t taskId, platform::CancelToken cancel = {});

// GET "/api/mobile/v2/workbench/ai-tasks/" + id, label "workbench task".
QCoro::Task<WorkbenchTaskRecord> fetchWorkbenchTask(std::shared_ptr<ApiClient> api, std::int64_t taskId);

// A script task that ended failed or cancelled; what() is the service's error text (may be empty).
class ScriptTaskEndedError : public std::runtime_error {
public:
    explicit ScriptTaskEndedError(WorkbenchTaskRecord task)
        : std::runtime_error(task.errorMessage.value_or(QString()).toStdString()), m_task(std::move(task)) {}
    const WorkbenchTaskRecord& task() const { return m_task; }
    bool cancelled() const { return m_task.taskStatus == WorkbenchTaskStatus::cancelled; }
    QString serviceText() const { return m_task.errorMessage.value_or(QString()).trimmed(); }

private:
    WorkbenchTaskRecord m_task;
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
