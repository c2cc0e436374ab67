/*
 * Takes one script task from submission to its result copy. runScriptTask checks the run, submits
 * one request, settles on a task (the new one, or the one a "task_running" refusal names), reports
 * it, waits through port.observe and lets the port load the copy. observeScriptTask turns the
 * observer's answer into a snapshot or the text of a stop reason. Failures leave as exceptions,
 * and the identity checks come before the steps that act on the task or its copy.
 */
#include "app/workbench/script/script_task_port.h"

#include "app/core/app_exceptions.h"
#include "app/core/json_validators.h"

namespace corvane {
namespace {

// The task the project already runs, from the data of a "task_running" refusal.
ScriptTaskStart adoptRunningTask(const ScriptTaskBusinessError& refusal, std::int64_t projectId) {
    const auto& data = refusal.data();
    const auto taskId = data.is_object() ? jsonExactInt(jsonFieldOrNull(data, "taskId")) : std::nullopt;
    // Without a whole-number id of at least 1 there is no task to follow, so the refusal can't be
    // turned into a start.
    if (!taskId || *taskId < 1) throw StateError(QStringLiteral("task_running did not return a valid original taskId"));
    // The pending copy is optional: absent or below 1 it becomes 0, which runScriptTask then
    // reports as no copy, while 7 stays 7.
    const auto pending = data.is_object() ? jsonExactInt(jsonFieldOrNull(data, "pendingCopyId")) : std::nullopt;
    return {.taskId = *taskId,
            .projectId = projectId,
            .status = ScriptGenerationTaskStatus::running,
            .pendingCopyId = pending && *pending >= 1 ? *pending : 0};
}

}  // namespace

QCoro::Task<ScriptTaskObservation> observeScriptTask(std::shared_ptr<const WorkbenchTaskObserver> observer,
                                                     std::int64_t projectId, std::int64_t taskId,
                                                     WorkbenchCancellationToken cancel) {
    if (!observer) throw StateError(QString::fromLatin1(kTaskSupervisorUnavailable));
    const WorkbenchTaskTarget target = WorkbenchTaskTarget::project(projectId);
    TaskObservationResult result =
        co_await observer->observe(target, taskId, WorkbenchRecoverableTaskType::scriptGeneration, cancel);
    if (const auto* snapshot = result.snapshot()) co_return ScriptTaskObservation{.task = *snapshot, .stoppedReason = {}};
    // Rests on a result having a stop reason whenever it has no snapshot.
    co_return ScriptTaskObservation{.task = std::nullopt, .stoppedReason = toString(*result.stopReason())};
}

QCoro::Task<ScriptTaskResult> runScriptTask(ScriptTaskPort port, ScriptTaskRun run, ScriptTaskReport report) {
    if (run.episodeCount) throw EpisodeCountUnsupportedError();
    // The trimmed id is both checked and sent: " ab " goes out as "ab", and an id of blanks counts
    // as empty.
    const QString operationId = run.operationId.trimmed();
    if (operationId.isEmpty() || operationId.size() > 64)
        throw ArgumentError(QStringLiteral("operationId"), QStringLiteral("must contain between 1 and 64 characters"),
                            run.operationId);
    if (run.mode == WorkbenchV2ScriptTaskMode::create && run.input.projectId != run.projectId)
        throw ArgumentError(QStringLiteral("input"), QStringLiteral("First-step input must belong to the project"));

    // The copy id and source version go out only when regenerating; a create request carries none,
    // even if the input has them.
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
        // Only "task_running" is recovered from; another refusal goes on to the caller with its
        // type and data intact.
        if (refusal.businessCode() != QLatin1String("task_running")) throw;
        start = adoptRunningTask(refusal, run.projectId);
    }
    // Checked before the report, so the caller never hears of a task that belongs to another
    // project.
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
    // A stopped wait says nothing about how the task ended, so it throws StateError and leaves
    // ScriptTaskEndedError to tasks that really failed or were cancelled.
    if (!observation.task)
        throw StateError(QStringLiteral("Script task observation stopped: ") + observation.stoppedReason);
    const SupervisedTaskSnapshot& task = *observation.task;
    if (task.taskId != start.taskId || task.projectId != run.projectId)
        throw StateError(QStringLiteral("V2 task polling returned another task identity"));
    if (task.status == SupervisedTaskStatus::failure || task.status == SupervisedTaskStatus::cancelled)
        throw ScriptTaskEndedError(task);
    if (task.status != SupervisedTaskStatus::success)
        throw StateError(QStringLiteral("V2 task waiter returned a non-terminal task"));
    if (!task.resultScriptCopyId)
        throw StateError(QStringLiteral("Successful V2 script task is missing resultScriptCopyId"));

    // The project may have been closed during the wait, so this is asked just before the load.
    if (run.apply && port.isProjectOpen(run.projectId))
        co_await port.loadAndApplyResultCopy(run.projectId, *task.resultScriptCopyId);
    // Asked again because the load suspends too. The flag speaks of the project alone: with
    // run.apply false and the project open it is true.
    co_return ScriptTaskResult{.taskId = task.taskId,
                               .projectId = run.projectId,
                               .resultScriptCopyId = *task.resultScriptCopyId,
                               .applied = port.isProjectOpen(run.projectId)};
}

}  // namespace corvane
