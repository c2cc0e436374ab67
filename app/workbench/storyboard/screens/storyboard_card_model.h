#pragma once

#include "app/ui/widgets/app_badge.h"
#include "app/workbench/core/workbench_asset.h"
#include "app/workbench/core/workbench_records.h"
#include "app/workbench/kit/player_source_key.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// What a storyboard card shows of its shot, decided from the shot alone.

namespace corvane {

enum class StoryboardPlaceholderIcon { addPhoto, sparkle, imageNotAvailable, error };

// The label, tone and placeholder icon of each status; the shot detail uses the same table.
struct StoryboardStatusStyle final {
    QString label;
    AppBadgeTone tone = AppBadgeTone::neutral;
    StoryboardPlaceholderIcon icon = StoryboardPlaceholderIcon::addPhoto;
    QColor iconColor;

    bool operator==(const StoryboardStatusStyle&) const = default;
};
StoryboardStatusStyle storyboardStatusStyle(StoryboardStatus status);

// What the busy overlay says: a queued shot, a local placeholder, a shot with a cover (its video
// is made) or one without (it is made again).
QString storyboardCardBusyText(const StoryboardItem& item);

// "分镜" and the shot number in two digits (12 → 分镜12, 0 → 分镜00).
QString storyboardShotLabel(std::int64_t shotNo);
QString twoDigits(std::int64_t number);

// A done shot with a video URL plays on hover.
bool hasPlayableVideo(const StoryboardItem& item);
// A done shot with a video but no cover shows its video's first frame in place of the cover.
bool needsInlinePreview(const StoryboardItem& item);

// One piece of a prompt shown with its mentions: plain text, or an asset's name.
struct PromptMentionPart final {
    QString text;
    std::optional<WorkbenchAsset> asset;  // a mention part

    bool operator==(const PromptMentionPart&) const = default;
};
// Splits text at the occurrences of the assets' trimmed names: earlier first, the longer name
// first at the same start, an occurrence overlapping a taken one skipped. An empty text is one
// empty text part.
std::vector<PromptMentionPart> splitPromptByMentions(const QString& text, const std::vector<WorkbenchAsset>& assets);

// Columns of a storyboard grid by its own width: on a wide screen 5/4/3/2/1 at
// 1180/900/680/440 px, on a narrow one 4 from 600 px, else 2.
int storyboardGridColumns(bool wideScreen, int gridWidth);
inline constexpr int kStoryboardWideCellHeight = 296;
inline constexpr int kStoryboardNarrowCellHeight = 208;
inline constexpr int kStoryboardWideGridSpacing = 14;
inline constexpr int kStoryboardNarrowGridSpacing = 10;

// The wide layout's reference panel width and its gap to the sections, by the step's width.
struct StoryboardWideColumns final {
    int panelWidth = 220;
    int gap = 18;

    bool operator==(const StoryboardWideColumns&) const = default;
};
StoryboardWideColumns storyboardWideColumns(int width);

}  // namespace corvane
