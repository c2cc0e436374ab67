#pragma once

#include "app/workbench/core/workbench_ai_task_types.h"
#include "app/workbench/core/workbench_asset.h"
#include "app/workbench/core/workbench_records.h"
#include "app/workbench/core/workbench_state.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

// What the storyboard grid shows while storyboards are made or remade: placeholder shots while
// the service splits a copy into shots, and the statuses and locks that running or queued
// regenerations put on existing shots. Recomputed from the state and the project's task records
// on every build.

namespace corvane {

inline constexpr char kStoryboardPlaceholderPrefix[] = "storyboard-pending-";

// Storyboard ids with a queued or running regeneration in this copy (a task recorded without a
// copy counts for every copy of the project). Nothing without a project.
std::set<QString> activeStoryboardRegenerationIds(const std::vector<WorkbenchAiTaskSnapshot>& tasks,
                                                  std::optional<std::int64_t> projectId,
                                                  std::optional<std::int64_t> scriptCopyId);

// Items under a regeneration show `generating` while it runs and `pending` while it waits; a
// running task wins over a queued one of the same shot.
std::vector<StoryboardItem> applyRegenerationStatuses(std::optional<std::int64_t> projectId,
                                                      std::optional<std::int64_t> scriptCopyId,
                                                      std::vector<StoryboardItem> items,
                                                      const std::vector<WorkbenchAiTaskSnapshot>& tasks);

// Storyboard id → the scheduler's task id of its queued regeneration (the later record wins).
std::map<QString, QString> queuedRegenerationTaskIds(std::optional<std::int64_t> projectId,
                                                     std::optional<std::int64_t> scriptCopyId,
                                                     const std::vector<WorkbenchAiTaskSnapshot>& tasks);

// Episode number → its 1-based place among the items' distinct episode numbers.
std::map<std::int64_t, int> episodeOrdinals(const std::vector<StoryboardItem>& items);

// While storyboards are generated and none has arrived: that many numbered placeholder shots.
std::vector<StoryboardItem> pendingStoryboardPlaceholders(WorkbenchBusy busy, std::optional<int> placeholderCount,
                                                          const std::vector<StoryboardItem>& items);

// One section of the storyboard grid. Narrow sections carry no project or copy id.
struct StoryboardEpisodeGrid final {
    std::optional<std::int64_t> projectId;
    std::optional<std::int64_t> scriptCopyId;
    int episodeOrdinal = 1;
    std::vector<StoryboardItem> items;
    std::vector<WorkbenchAsset> assets;
    std::set<QString> cancellableGenerationIds;  // always empty: a generation is not withdrawn per shot
    std::map<QString, QString> queuedRegenerations;
    std::set<QString> lockedIds;

    bool operator==(const StoryboardEpisodeGrid&) const = default;
    // Locked by a regeneration under way or by its own generating status.
    bool isLocked(const StoryboardItem& item) const;
};

struct StoryboardGridInputs final {
    std::vector<StoryboardItem> items;
    WorkbenchBusy busy = WorkbenchBusy::none;
    std::optional<int> placeholderCount;
    std::optional<std::int64_t> projectId;
    std::optional<std::int64_t> scriptCopyId;
    std::vector<WorkbenchAsset> scenes;
    std::vector<WorkbenchAsset> characters;
    std::vector<WorkbenchAsset> props;
};

inline constexpr int kStoryboardWideLayoutMinWidth = 600;

// The grid's sections top to bottom: the placeholders first when there are any, then all items
// in one section (wide) or one section per episode in first-seen order (narrow).
std::vector<StoryboardEpisodeGrid> buildStoryboardGridSections(const StoryboardGridInputs& inputs,
                                                               const std::vector<WorkbenchAiTaskSnapshot>& tasks,
                                                               int windowWidth);

}  // namespace corvane
