/*
 * Turns task records and local stops into snapshots, then folds a snapshot into the outcome of an
 * observation. A fetched record keeps its own stage and gets its status translated. A local stop
 * has status `unknown` and carries its meaning in the stage text alone.
 * `TaskObservationResult::fromSnapshot` therefore reads the status first and the stage second, so
 * a stage constant set here needs a matching branch there.
 */
#include "app/workbench/core/workbench_task_snapshot.h"

namespace corvane {
namespace {

// Leaves the project, copy and error fields empty, so readers must not expect a project id on a
// local snapshot.
SupervisedTaskSnapshot localSnapshot(std::int64_t taskId, const char* stage) {
    return {.taskId = taskId, .status = SupervisedTaskStatus::unknown, .progress = 0, .stage = QLatin1String(stage)};
}

}  // namespace

QString toString(SupervisedTaskStatus status) {
    switch (status) {
    case SupervisedTaskStatus::pending: return QStringLiteral("SupervisedTaskStatus.pending");
    case SupervisedTaskStatus::running: return QStringLiteral("SupervisedTaskStatus.running");
    case SupervisedTaskStatus::success: return QStringLiteral("SupervisedTaskStatus.success");
    case SupervisedTaskStatus::failure: return QStringLiteral("SupervisedTaskStatus.failure");
    case SupervisedTaskStatus::cancelled: return QStringLiteral("SupervisedTaskStatus.cancelled");
    case SupervisedTaskStatus::unknown: return QStringLiteral("SupervisedTaskStatus.unknown");
    }
    // Reached by a value outside the enumerators; the caller then gets a null string.
    return {};
}

// `unknown` counts as not terminal, so a snapshot made by a local stop becomes a stop reason and
// not a finished result.
bool isTerminal(SupervisedTaskStatus status) {
    return status == SupervisedTaskStatus::success || status == SupervisedTaskStatus::failure ||
           status == SupervisedTaskStatus::cancelled;
}

// Two names change on the way: `queued` becomes `pending` and `failed` becomes `failure`. A status
// without a case ends as `unknown`, which stops polling.
SupervisedTaskStatus supervisedStatusOf(WorkbenchTaskStatus status) {
    switch (status) {
    case WorkbenchTaskStatus::queued: return SupervisedTaskStatus::pending;
    case WorkbenchTaskStatus::running: return SupervisedTaskStatus::running;
    case WorkbenchTaskStatus::success: return SupervisedTaskStatus::success;
    case WorkbenchTaskStatus::failed: return SupervisedTaskStatus::failure;
    case WorkbenchTaskStatus::cancelled: return SupervisedTaskStatus::cancelled;
    }
    return SupervisedTaskStatus::unknown;
}

// The ids, the stage and the error text are taken over unchanged; the status is mapped and the
// progress widened to double.
SupervisedTaskSnapshot SupervisedTaskSnapshot::fromRecord(const WorkbenchTaskRecord& record) {
    return {.taskId = record.taskId,
            .status = supervisedStatusOf(record.taskStatus),
            .progress = double(record.progress),
            .stage = record.stage,
            .projectId = record.projectId,
            .scriptCopyId = record.scriptCopyId,
            .resultScriptCopyId = record.resultScriptCopyId,
            .errorMessage = record.errorMessage};
}

SupervisedTaskSnapshot SupervisedTaskSnapshot::localPollingStopped(std::int64_t taskId) {
    return localSnapshot(taskId, supervised_stage::kLocalPollingStopped);
}

SupervisedTaskSnapshot SupervisedTaskSnapshot::timedOut(std::int64_t taskId) {
    return localSnapshot(taskId, supervised_stage::kTimeout);
}

SupervisedTaskSnapshot SupervisedTaskSnapshot::unsupportedRemoteStatus(std::int64_t taskId, QString failureMessage) {
    auto snapshot = localSnapshot(taskId, supervised_stage::kUnsupportedRemoteStatus);
    snapshot.errorMessage = std::move(failureMessage);
    return snapshot;
}

QString toString(WorkbenchTaskObservationStopReason reason) {
    switch (reason) {
    case WorkbenchTaskObservationStopReason::detached: return QStringLiteral("detached");
    case WorkbenchTaskObservationStopReason::ownershipMismatch: return QStringLiteral("ownershipMismatch");
    case WorkbenchTaskObservationStopReason::supervisorUnavailable: return QStringLiteral("supervisorUnavailable");
    case WorkbenchTaskObservationStopReason::timedOut: return QStringLiteral("timedOut");
    case WorkbenchTaskObservationStopReason::unsupportedRemoteStatus: return QStringLiteral("unsupportedRemoteStatus");
    }
    return {};
}

TaskObservationResult TaskObservationResult::fromSnapshot(const SupervisedTaskSnapshot& snapshot) {
    using Reason = WorkbenchTaskObservationStopReason;
    namespace stage = supervised_stage;
    // Must come before the stage checks: a task that succeeded with the stage "timeout" is
    // finished, not timed out.
    if (isTerminal(snapshot.status)) return finished(snapshot);
    const QString& s = snapshot.stage;
    // `timedOut(7)` has status `unknown` and stage "timeout", so it ends here. Testing for
    // `unknown` first would report it as an unsupported status.
    if (s == QLatin1String(stage::kTimeout) || s == QLatin1String(stage::kRecoveryTimeout)) return stopped(Reason::timedOut);
    if (s == QLatin1String(stage::kOwnershipMismatch)) return stopped(Reason::ownershipMismatch);
    if (s == QLatin1String(stage::kLocalPollingStopped)) return stopped(Reason::detached);
    if (s == QLatin1String(stage::kSupervisorUnavailable) || s == QLatin1String(stage::kRecoveryUnavailable))
        return stopped(Reason::supervisorUnavailable);
    if (s == QLatin1String(stage::kUnsupportedRemoteStatus)) return stopped(Reason::unsupportedRemoteStatus);
    // No known stage matched. A running task with some other stage gives `detached`; an `unknown`
    // one gives `unsupportedRemoteStatus`.
    return stopped(snapshot.status == SupervisedTaskStatus::unknown ? Reason::unsupportedRemoteStatus : Reason::detached);
}

// Empty for a finished result, where `snapshot()` is the one that answers.
std::optional<WorkbenchTaskObservationStopReason> TaskObservationResult::stopReason() const {
    if (const auto* reason = std::get_if<WorkbenchTaskObservationStopReason>(&value)) return *reason;
    return std::nullopt;
}

}  // namespace corvane
