/*
 * Gives the preview enums their text form and derives changed preview states. A state is not
 * edited in place: copyWith copies it, applies the requested changes one field at a time and
 * returns the result.
 */
#include "app/workbench/core/workbench_preview_state.h"

#include "app/workbench/core/workbench_copy_with.h"

namespace corvane {

using copy_with::take;

QString toString(WorkbenchPreviewLoadStatus status) {
    // There is no default case, so compilers that check enum switches can report a newly added
    // status. A value outside the enum reaches the end and gives a null QString.
    switch (status) {
        case WorkbenchPreviewLoadStatus::idle: return QStringLiteral("WorkbenchPreviewLoadStatus.idle");
        case WorkbenchPreviewLoadStatus::loading: return QStringLiteral("WorkbenchPreviewLoadStatus.loading");
        case WorkbenchPreviewLoadStatus::success: return QStringLiteral("WorkbenchPreviewLoadStatus.success");
        case WorkbenchPreviewLoadStatus::partialFailure:
            return QStringLiteral("WorkbenchPreviewLoadStatus.partialFailure");
        case WorkbenchPreviewLoadStatus::error: return QStringLiteral("WorkbenchPreviewLoadStatus.error");
        case WorkbenchPreviewLoadStatus::stale: return QStringLiteral("WorkbenchPreviewLoadStatus.stale");
    }
    return {};
}

QString toString(WorkbenchPreviewFailureKind kind) {
    switch (kind) {
        case WorkbenchPreviewFailureKind::none: return QStringLiteral("WorkbenchPreviewFailureKind.none");
        case WorkbenchPreviewFailureKind::previewUnavailable:
            return QStringLiteral("WorkbenchPreviewFailureKind.previewUnavailable");
        case WorkbenchPreviewFailureKind::timelineUnavailable:
            return QStringLiteral("WorkbenchPreviewFailureKind.timelineUnavailable");
    }
    return {};
}

WorkbenchPreviewState WorkbenchPreviewState::copyWith(const WorkbenchPreviewStateChanges& changes) const {
    // The full copy carries over the fields that have no counterpart in the changes, such as
    // sortedClips.
    WorkbenchPreviewState next = *this;
    take(next.projectId, changes.projectId);
    take(next.scriptCopyId, changes.scriptCopyId);
    // A field added to WorkbenchPreviewStateChanges needs its own line here, or setting it has no
    // effect.
    take(next.episode, changes.episode, changes.clearEpisode);
    take(next.timeline, changes.timeline, changes.clearTimeline);
    take(next.episodeContext, changes.episodeContext, changes.clearEpisodeContext);
    take(next.clips, changes.clips);
    take(next.storyboardShots, changes.storyboardShots);
    // Unlike the other optional fields of the state, episodeId is passed without a clearing flag.
    take(next.episodeId, changes.episodeId);
    take(next.loadStatus, changes.loadStatus);
    take(next.failureKind, changes.failureKind);
    take(next.message, changes.message, changes.clearMessage);
    take(next.contentVersion, changes.contentVersion, changes.clearContentVersion);
    return next;
}

}  // namespace corvane
