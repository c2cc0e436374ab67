/*
 * Turns a shot, a prompt or a width into what the card screens display, with free functions that
 * keep no state and touch no widgets. The status and text helpers read the shot's fields. The
 * splitter cuts a prompt into plain and asset pieces that joined together give the prompt back.
 * The two width functions are plain breakpoint tables with inclusive lower bounds.
 */
#include "app/workbench/storyboard/screens/storyboard_card_model.h"

#include "app/workbench/storyboard/storyboard_regeneration_locks.h"

#include <algorithm>

namespace corvane {

namespace {

const QColor kMutedIcon{185, 177, 163};

}  // namespace

StoryboardStatusStyle storyboardStatusStyle(StoryboardStatus status) {
    switch (status) {
        case StoryboardStatus::generating:
            return {QStringLiteral("生成中"), AppBadgeTone::info, StoryboardPlaceholderIcon::sparkle, QColor(33, 150, 243)};
        case StoryboardStatus::done:
            return {QStringLiteral("已完成"), AppBadgeTone::success, StoryboardPlaceholderIcon::imageNotAvailable, kMutedIcon};
        case StoryboardStatus::failed:
            return {QStringLiteral("生成失败"), AppBadgeTone::danger, StoryboardPlaceholderIcon::error, QColor(229, 57, 53)};
        case StoryboardStatus::pending:
        // Pending and paused leave the switch for the neutral style below, as does a value outside
        // the enum.
        case StoryboardStatus::paused: break;
    }
    return {QStringLiteral("待生成"), AppBadgeTone::neutral, StoryboardPlaceholderIcon::addPhoto, kMutedIcon};
}

QString storyboardCardBusyText(const StoryboardItem& item) {
    // The status is tested before the id, so a local placeholder that is still pending reads as
    // queued, not as being generated.
    if (item.status == StoryboardStatus::pending) return QStringLiteral("分镜排队中");
    if (item.id.startsWith(QLatin1String(kStoryboardPlaceholderPrefix)) || item.id.startsWith(QLatin1String("pending-")))
        return QStringLiteral("正在生成分镜");
    if (!item.coverUrl.isEmpty()) return QStringLiteral("正在生成分镜视频");
    return QStringLiteral("正在重新生成分镜");
}

// Padding only adds digits and does not cut: 5 gives 05, 123 stays 123.
QString twoDigits(std::int64_t number) { return QString::number(number).rightJustified(2, u'0'); }

QString storyboardShotLabel(std::int64_t shotNo) { return QStringLiteral("分镜") + twoDigits(shotNo); }

bool hasPlayableVideo(const StoryboardItem& item) {
    return item.status == StoryboardStatus::done && !item.videoUrl.isEmpty();
}

bool needsInlinePreview(const StoryboardItem& item) { return hasPlayableVideo(item) && item.coverUrl.isEmpty(); }

std::vector<PromptMentionPart> splitPromptByMentions(const QString& text, const std::vector<WorkbenchAsset>& assets) {
    struct Hit {
        qsizetype start;
        qsizetype length;
        const WorkbenchAsset* asset;
    };
    std::vector<Hit> hits;
    for (const auto& asset : assets) {
        const QString name = asset.name.trimmed();
        // An empty name would match at every position without moving the search on, so the loop
        // below would not end.
        if (name.isEmpty()) continue;
        for (qsizetype from = text.indexOf(name); from >= 0; from = text.indexOf(name, from + name.size()))
            hits.push_back({from, name.size(), &asset});
    }
    // Two assets with the same name tie on start and length; the stable sort then leaves the one
    // listed first in front, and it takes the mention.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        return a.start != b.start ? a.start < b.start : a.length > b.length;
    });
    std::vector<PromptMentionPart> parts;
    qsizetype end = 0;
    for (const Hit& hit : hits) {
        // With the assets Ann and Anna, "Anna ran" gives hits (0,4) and (0,3). Anna is taken and
        // end becomes 4, Ann starts before 4 and is dropped, and " ran" follows as the plain tail.
        if (hit.start < end) continue;
        if (hit.start > end) parts.push_back({.text = text.mid(end, hit.start - end)});
        parts.push_back({.text = text.mid(hit.start, hit.length), .asset = *hit.asset});
        end = hit.start + hit.length;
    }
    if (end < text.size()) parts.push_back({.text = text.mid(end)});
    if (parts.empty()) parts.push_back({});
    return parts;
}

// The result is at least 1 for any width, zero included, so callers can divide by it.
int storyboardGridColumns(bool wideScreen, int gridWidth) {
    if (!wideScreen) return gridWidth >= 600 ? 4 : 2;
    if (gridWidth >= 1180) return 5;
    if (gridWidth >= 900) return 4;
    if (gridWidth >= 680) return 3;
    if (gridWidth >= 440) return 2;
    return 1;
}

StoryboardWideColumns storyboardWideColumns(int width) {
    if (width < 720) return {220, 18};
    if (width < 900) return {280, 18};
    if (width < 1024) return {320, 18};
    if (width < 1100) return {320, 24};
    return {440, 24};
}

}  // namespace corvane
