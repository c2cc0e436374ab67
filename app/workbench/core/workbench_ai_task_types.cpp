/*
 * Turns task enums into text, decides which status changes are legal, and derives from a request
 * the key that marks equal work and the key of the lane it waits in. The functions depend on their
 * arguments alone and share no state. The target type's bare name goes into both its qualified
 * text and the dedupe key, so changing it changes both.
 */
#include "app/workbench/core/workbench_ai_task_types.h"

namespace corvane {

QString memberName(WorkbenchAiTaskStatus status) {
    switch (status) {
    case WorkbenchAiTaskStatus::queued: return QStringLiteral("queued");
    case WorkbenchAiTaskStatus::running: return QStringLiteral("running");
    case WorkbenchAiTaskStatus::completed: return QStringLiteral("completed");
    case WorkbenchAiTaskStatus::failed: return QStringLiteral("failed");
    case WorkbenchAiTaskStatus::cancelled: return QStringLiteral("cancelled");
    }
    // Reached only by a value outside the enumerators, which gives a null string.
    return {};
}

QString memberName(WorkbenchAiTaskTargetType type) {
    switch (type) {
    case WorkbenchAiTaskTargetType::project: return QStringLiteral("project");
    case WorkbenchAiTaskTargetType::asset: return QStringLiteral("asset");
    case WorkbenchAiTaskTargetType::assetGrid: return QStringLiteral("assetGrid");
    case WorkbenchAiTaskTargetType::episode: return QStringLiteral("episode");
    case WorkbenchAiTaskTargetType::storyboard: return QStringLiteral("storyboard");
    case WorkbenchAiTaskTargetType::export_: return QStringLiteral("export");
    }
    return {};
}

QString memberName(WorkbenchAiTaskQueueLane lane) {
    switch (lane) {
    case WorkbenchAiTaskQueueLane::defaultLane: return QStringLiteral("defaultLane");
    case WorkbenchAiTaskQueueLane::storyboardVideo: return QStringLiteral("storyboardVideo");
    }
    return {};
}

QString toString(WorkbenchAiTaskStatus status) { return QStringLiteral("WorkbenchAiTaskStatus.") + memberName(status); }

QString toString(WorkbenchAiTaskTargetType type) {
    return QStringLiteral("WorkbenchAiTaskTargetType.") + memberName(type);
}

QString toString(WorkbenchAiTaskQueueLane lane) {
    return QStringLiteral("WorkbenchAiTaskQueueLane.") + memberName(lane);
}

bool isTerminal(WorkbenchAiTaskStatus status) {
    return status == WorkbenchAiTaskStatus::completed || status == WorkbenchAiTaskStatus::failed ||
           status == WorkbenchAiTaskStatus::cancelled;
}

bool isLegalTransition(WorkbenchAiTaskStatus from, WorkbenchAiTaskStatus to) {
    switch (from) {
    case WorkbenchAiTaskStatus::queued:
        // A task that has not started cannot complete or fail; cancellation is its one early end.
        return to == WorkbenchAiTaskStatus::running || to == WorkbenchAiTaskStatus::cancelled;
    case WorkbenchAiTaskStatus::running: return isTerminal(to);
    // The three ends land here, so even a repeat such as failed to failed is refused.
    default: return false;
    }
}

// Payload, step, kind, lane and episodeId stay out of the key: requests that differ only in these
// count as the same work.
QString dedupeKeyOf(const WorkbenchAiTaskRequest& request) {
    QString key = QString::number(request.projectId);
    if (request.scriptCopyId) key += QStringLiteral(":copy:") + QString::number(*request.scriptCopyId);
    key += QLatin1Char(':') + memberName(request.taskType) + QLatin1Char(':') + memberName(request.targetType) +
           QLatin1Char(':') + request.targetId;
    if (request.gridIndex) key += QStringLiteral(":grid:") + QString::number(*request.gridIndex);
    return key;
}

QString laneKeyOf(const WorkbenchAiTaskRequest& request) {
    // Tested first, so this lane wins whatever the task type is.
    if (request.lane == WorkbenchAiTaskQueueLane::storyboardVideo)
        return QStringLiteral("storyboard-video:") + QString::number(request.projectId);
    if (request.taskType == WorkbenchAiTaskType::storyboardGeneration ||
        request.taskType == WorkbenchAiTaskType::storyboardRegeneration) {
        // Without an episodeId the target id stands in: project 12 with targetId "7" gives
        // "storyboard:12:episode:7", the same lane as episodeId 7.
        const QString episode = request.episodeId ? QString::number(*request.episodeId) : request.targetId;
        return QStringLiteral("storyboard:") + QString::number(request.projectId) + QStringLiteral(":episode:") + episode;
    }
    // Holds no project id, so such tasks of different projects share one lane.
    return QLatin1String(kOwnerGlobalLane);
}

}  // namespace corvane
