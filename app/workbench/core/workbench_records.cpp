/*
 * Gives storyboard statuses their text form and makes changed copies of a storyboard shot, leaving
 * the original untouched.
 */
#include "app/workbench/core/workbench_records.h"

#include "app/workbench/core/workbench_copy_with.h"

namespace corvane {

// Without a default case the compiler can warn about an enumerator that has no text here. A value
// outside the enumeration gives an empty string.
QString toString(StoryboardStatus status) {
    switch (status) {
        case StoryboardStatus::pending: return QStringLiteral("StoryboardStatus.pending");
        case StoryboardStatus::generating: return QStringLiteral("StoryboardStatus.generating");
        case StoryboardStatus::done: return QStringLiteral("StoryboardStatus.done");
        case StoryboardStatus::failed: return QStringLiteral("StoryboardStatus.failed");
        case StoryboardStatus::paused: return QStringLiteral("StoryboardStatus.paused");
    }
    return {};
}

StoryboardItem StoryboardItem::copyWith(const StoryboardItemChanges& changes) const {
    using copy_with::take;
    // Starts from a full copy, so fields without a take() line carry over. A field added to
    // StoryboardItemChanges has no effect until it gets its own line here.
    StoryboardItem next = *this;
    take(next.contentVersion, changes.contentVersion);
    take(next.promptVersion, changes.promptVersion);
    take(next.resolvedReferenceImagesHash, changes.resolvedReferenceImagesHash);
    take(next.historyCoverUrls, changes.historyCoverUrls);
    take(next.status, changes.status);
    return next;
}

}  // namespace corvane
