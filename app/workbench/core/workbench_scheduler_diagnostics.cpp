/*
 * Builds the scheduler's developer messages and sends them to the platform log. The static text
 * functions do the formatting and touch no state, so their wording can be checked without a log;
 * the const reporting methods call them and add a tag suffix for the kind of event. Stalls and
 * illegal transitions are logged as warnings, unexpected failures as errors. A stall report is
 * also handed to the listener, if one was given at construction.
 */
#include "app/workbench/core/workbench_scheduler_diagnostics.h"

#include "platform/logger.h"

namespace corvane {
namespace {

const QString kTag = QStringLiteral("WorkbenchTaskScheduler");

// Converting to UTC first keeps times from different zones comparable in the log; an invalid time
// gives an empty string.
QString isoTime(const QDateTime& time) { return time.toUTC().toString(Qt::ISODateWithMs); }

}  // namespace

QString WorkbenchSchedulerDiagnostics::laneStallText(const WorkbenchLaneStallReport& report) {
    // An idle lane has no running snapshot, so "active=" is then followed by nothing. Waiting
    // tasks appear as a count, not by id.
    return QStringLiteral("Workbench lane stalled: owner=") + report.ownerId + QStringLiteral(", lane=") +
           report.laneKey + QStringLiteral(", active=") + (report.running ? report.running->taskId : QString()) +
           QStringLiteral(", queued=") + QString::number(report.waiting.size()) + QStringLiteral(", lastProgressAt=") +
           isoTime(report.lastProgressAt) + QStringLiteral(", detectedAt=") + isoTime(report.detectedAt);
}

QString WorkbenchSchedulerDiagnostics::unexpectedFailureText(WorkbenchAiTaskType type,
                                                             WorkbenchAiTaskTargetType target) {
    return QStringLiteral("Unexpected ") + memberName(type) + QStringLiteral(" task failure for ") + memberName(target);
}

std::optional<QString> WorkbenchSchedulerDiagnostics::illegalTransitionText(const QString& taskId,
                                                                           WorkbenchAiTaskStatus from,
                                                                           WorkbenchAiTaskStatus to) {
    // Just this pair is exempt: leaving cancelled for another status, or repeating another status,
    // still yields a text.
    if (from == WorkbenchAiTaskStatus::cancelled && to == WorkbenchAiTaskStatus::cancelled) return std::nullopt;
    return QStringLiteral("Illegal task transition for ") + taskId + QStringLiteral(": ") + toString(from) +
           QStringLiteral(" -> ") + toString(to);
}

void WorkbenchSchedulerDiagnostics::laneStalled(const WorkbenchLaneStallReport& report) const {
    // The log entry comes first, so it is written even if the listener throws. The check below is
    // needed because calling an empty std::function throws.
    platform::logWarning(kTag + QStringLiteral(".laneStall"), laneStallText(report));
    if (m_stallListener) m_stallListener(report);
}

void WorkbenchSchedulerDiagnostics::unexpectedFailure(WorkbenchAiTaskType type, WorkbenchAiTaskTargetType target,
                                                      const QString& cause) const {
    platform::logError(kTag + QStringLiteral(".unexpectedFailure"),
                       unexpectedFailureText(type, target) + QStringLiteral(": ") + cause);
}

void WorkbenchSchedulerDiagnostics::illegalTransition(const QString& taskId, WorkbenchAiTaskStatus from,
                                                      WorkbenchAiTaskStatus to) const {
    if (const auto text = illegalTransitionText(taskId, from, to))
        platform::logWarning(kTag + QStringLiteral(".illegalTransition"), *text);
}

}  // namespace corvane
