#include "app/workbench/script/script_task_port.h"

#include "app/core/api_client.h"
#include "app/core/api_envelope.h"
#include "app/core/api_request.h"
#include "app/core/app_exceptions.h"
#include "app/core/json_validators.h"
#include "app/workbench/core/workbench_v2_project_repository_checks.h"
#include "platform/clock.h"

#include <chrono>

namespace corvane {
namespace {

constexpr std::chrono::seconds kPollInterval{30};

bool isTerminal(WorkbenchTaskStatus status) {
    return status == WorkbenchTaskStatus::success || status == WorkbenchTaskStatus::failed ||
           status == WorkbenchTaskStatus::cancelled;
}

// The task the project already runs, from the data of a "task_running" refusal.
ScriptTaskStart adoptRunningTask(const ScriptTaskBusinessError& refusal, std::int64_t projectId) {
    const auto& data = refusal.data();
    const auto taskId = data.is_object() ? jsonExactInt(jsonFieldOrNull(data, "taskId")) : std::nullopt;
    if (!taskId || *taskId < 1) throw StateError(QStringLiteral("task_running did not return a valid original taskId"));
    const auto pending = data.is_object() ? jsonExactInt(jsonFieldOrNull(data, "pendingCopyId")) : std::nullopt;
    return {.taskId = *taskId,
            .projectId = projectId,
            .status = ScriptGenerationTaskStatus::running,
            .pendingCopyId = pending && *pending >= 1 ? *pending : 0};
}

}  // namespace

QCoro::Task<WorkbenchTaskRecord> fetchWorkbenchTask(std::shared_ptr<ApiClient> api, std::int64_t taskId) {
    const QString label = QStringLiteral("workbench task");
    const QString path = QStringLiteral("/api/mobile/v2/workbench/ai-tasks/") + QString::number(requirePositiveId(taskId));
    const auto response = co_await guardApiRequest(QStringLiteral("Failed to load V2 workbench task"), api->get(path));
    co_return parseWorkbenchTaskRecord(parseApiEnvelope(response.body, label));
}

QCoro::Task<ScriptTaskObservation> pollScriptTask(std::shared_ptr<ApiClient> api, platform::Clock& clock,
                                                  std::int64_t taskId, platform::CancelToken cancel) {
    while (true) {
        if (cancel.isCancelled()) co_return ScriptTaskObservation{.task = std::nullopt, .stoppedReason = QStringLiteral("cancelled")};
        WorkbenchTaskRecord task = co_await fetchWorkbenchTask(api, taskId);
        if (isTerminal(task.taskStatus)) co_return ScriptTaskObservation{.task = std::move(task), .stoppedReason = {}};
        try {
            co_await clock.sleep(kPollInterval, cancel);
        } catch (const platform::OperationCancelled&) {
            co_return ScriptTaskObservation{.task = std::nullopt, .stoppedReason = QStringLiteral("cancelled")};
        }
    }
}

QCoro::Task<ScriptTaskResult> runScriptTask(ScriptTaskPort port, ScriptTaskRun run, ScriptTaskReport report) {
    if (run.episodeCount) throw EpisodeCountUnsupportedError();
    const QString operationId = run.operationId.trimmed();
    if (operationId.isEmpty() || operationId.size() > 64)
        throw ArgumentError(QStringLiteral("operationId"), QStringLiteral("must contain between 1 and 64 characters"),
                            run.operationId);
    if (run.mode == WorkbenchV2ScriptTaskMode::create && run.input.projectId != run.projectId)
        throw ArgumentError(QStringLiteral("input"), QStringLiteral("First-step input must belong to the project"));

    const bool regenerate = run.mode == WorkbenchV2ScriptTaskMode::regenerate;
    ScriptTaskRequest request{.projectId = run.projectId,
                              .taskMode = run.mode,
                              .ideaText = run.input.ideaText,
                              .referencedAssets = run.input.referencedAssets,
                              .uploadFileId = run.input.file ? std::optional(run.input.file->id) : std::nullopt,
                              .scriptCopyId = regenerate ? run.input.scriptCopyId : std::nullopt,
                              .sourceScriptVersion = regenerate ? run.sourceScriptVersion : std::nullopt,
                              .projectContextVersion = run.projectContextVersion,
                              .operationId = operationId};

    ScriptTaskStart start;
    try {
        start = co_await port.submit(std::move(request));
    } catch (const ScriptTaskBusinessError& refusal) {
        if (refusal.businessCode() != QLatin1String("task_running")) throw;
        start = adoptRunningTask(refusal, run.projectId);
    }
    if (start.projectId != run.projectId)
        throw StateError(QStringLiteral("V2 script task ticket belongs to another project"));

    const auto pending = start.pendingCopyId >= 1 ? std::optional(start.pendingCopyId) : std::nullopt;
    if (report) {
        report(start.taskId,
               start.status == ScriptGenerationTaskStatus::running ? WorkbenchScriptTaskStatus::running
                                                                 : WorkbenchScriptTaskStatus::pending,
               pending);
    }

    const ScriptTaskObservation observation = co_await port.observe(run.projectId, start.taskId);
    if (!observation.task)
        throw StateError(QStringLiteral("Script task observation stopped: ") + observation.stoppedReason);
    const WorkbenchTaskRecord& task = *observation.task;
    if (task.taskId != start.taskId || task.projectId != run.projectId)
        throw StateError(QStringLiteral("V2 task polling returned another task identity"));
    if (task.taskStatus == WorkbenchTaskStatus::failed || task.taskStatus == WorkbenchTaskStatus::cancelled)
        throw ScriptTaskEndedError(task);
    if (task.taskStatus != WorkbenchTaskStatus::success)
        throw StateError(QStringLiteral("V2 task waiter returned a non-terminal task"));
    if (!task.resultScriptCopyId)
        throw StateError(QStringLiteral("Successful V2 script task is missing resultScriptCopyId"));

    if (run.apply && port.isProjectOpen(run.projectId))
        co_await port.loadAndApplyResultCopy(run.projectId, *task.resultScriptCopyId);
    co_return ScriptTaskResult{.taskId = task.taskId,
                               .projectId = run.projectId,
                               .resultScriptCopyId = *task.resultScriptCopyId,
                               .applied = port.isProjectOpen(run.projectId)};
}

}  // namespace corvane
