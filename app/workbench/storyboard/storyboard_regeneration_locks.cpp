/*
 * Turns the page's shots and the project's task records into the sections the grid draws.
 * buildStoryboardGridSections is the entry: it restates shot statuses from the tasks, collects the
 * locked ids and the queued task ids, then lays the shots out by window width. The helpers share
 * one test for which tasks belong to the copy, so statuses, locks and queued entries agree on
 * that. Nothing is kept between calls.
 */
#include "app/workbench/storyboard/storyboard_regeneration_locks.h"

#include <algorithm>

namespace corvane {

namespace {

// With copy 7 open, a task of copy 7 or of no copy matches and a task of copy 8 does not. With no
// copy open, only tasks recorded without a copy match.
bool isRegenerationOfCopy(const WorkbenchAiTaskSnapshot& task, std::int64_t projectId,
                          std::optional<std::int64_t> scriptCopyId) {
    return task.projectId == projectId && (!task.scriptCopyId || task.scriptCopyId == scriptCopyId) &&
           task.taskType == WorkbenchAiTaskType::storyboardRegeneration &&
           task.targetType == WorkbenchAiTaskTargetType::storyboard;
}

bool isUnderWay(WorkbenchAiTaskStatus status) {
    return status == WorkbenchAiTaskStatus::queued || status == WorkbenchAiTaskStatus::running;
}

// Index 0 gives id "storyboard-pending-1", title "分镜01" and the generating status; index 11 gives
// "storyboard-pending-12", "分镜12" and pending. The number is padded to two digits but not cut, so
// shot 100 keeps all three.
StoryboardItem placeholderAt(int index) {
    const int number = index + 1;
    StoryboardItem item;
    item.id = QString::fromLatin1(kStoryboardPlaceholderPrefix) + QString::number(number);
    item.episodeNo = 1;
    item.shotNo = number;
    item.title = QStringLiteral("分镜") + QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
    item.visualDescription = index == 0 ? QStringLiteral("AI 正在拆分分镜…") : QStringLiteral("等待生成…");
    item.status = index == 0 ? StoryboardStatus::generating : StoryboardStatus::pending;
    return item;
}

}  // namespace

std::set<QString> activeStoryboardRegenerationIds(const std::vector<WorkbenchAiTaskSnapshot>& tasks,
                                                  std::optional<std::int64_t> projectId,
                                                  std::optional<std::int64_t> scriptCopyId) {
    std::set<QString> ids;
    if (!projectId) return ids;
    for (const auto& task : tasks) {
        // Tasks without a target id are left out, since they name no shot to lock.
        if (isRegenerationOfCopy(task, *projectId, scriptCopyId) && isUnderWay(task.status) && !task.targetId.isEmpty()) {
            ids.insert(task.targetId);
        }
    }
    return ids;
}

std::vector<StoryboardItem> applyRegenerationStatuses(std::optional<std::int64_t> projectId,
                                                      std::optional<std::int64_t> scriptCopyId,
                                                      std::vector<StoryboardItem> items,
                                                      const std::vector<WorkbenchAiTaskSnapshot>& tasks) {
    if (!projectId) return items;
    std::map<QString, WorkbenchAiTaskStatus> statuses;
    for (const auto& task : tasks) {
        if (!isRegenerationOfCopy(task, *projectId, scriptCopyId) || !isUnderWay(task.status)) continue;
        const auto found = statuses.find(task.targetId);
        // A running status is always written, and a queued one only while no running status is
        // stored. Queued then running, or running then queued, both end as running, so the order
        // of the records does not matter.
        if (task.status == WorkbenchAiTaskStatus::running || found == statuses.end() ||
            found->second != WorkbenchAiTaskStatus::running) {
            statuses[task.targetId] = task.status;
        }
    }
    for (auto& item : items) {
        const auto found = statuses.find(item.id);
        // Shots without a task under way keep the status they came with.
        if (found == statuses.end()) continue;
        item.status =
            found->second == WorkbenchAiTaskStatus::running ? StoryboardStatus::generating : StoryboardStatus::pending;
    }
    return items;
}

std::map<QString, QString> queuedRegenerationTaskIds(std::optional<std::int64_t> projectId,
                                                     std::optional<std::int64_t> scriptCopyId,
                                                     const std::vector<WorkbenchAiTaskSnapshot>& tasks) {
    std::map<QString, QString> queued;
    if (!projectId) return queued;
    for (const auto& task : tasks) {
        // Running tasks are not listed here, so a shot can be locked without having an entry in
        // this map.
        if (isRegenerationOfCopy(task, *projectId, scriptCopyId) && task.status == WorkbenchAiTaskStatus::queued &&
            !task.targetId.isEmpty()) {
            queued[task.targetId] = task.taskId;
        }
    }
    return queued;
}

std::map<std::int64_t, int> episodeOrdinals(const std::vector<StoryboardItem>& items) {
    // The set drops duplicates and sorts, so ordinals follow the episode numbers and not the item
    // order. Items of episodes 7, 3, 7, 5 give 3→1, 5→2, 7→3.
    std::set<std::int64_t> numbers;
    for (const auto& item : items) numbers.insert(item.episodeNo);
    std::map<std::int64_t, int> ordinals;
    int ordinal = 0;
    for (const auto number : numbers) ordinals[number] = ++ordinal;
    return ordinals;
}

std::vector<StoryboardItem> pendingStoryboardPlaceholders(WorkbenchBusy busy, std::optional<int> placeholderCount,
                                                          const std::vector<StoryboardItem>& items) {
    std::vector<StoryboardItem> placeholders;
    // A single stored shot is enough to end the placeholders, even while the step is still busy. A
    // count of zero or less runs the loop no times and also gives none.
    if (busy != WorkbenchBusy::storyboard || !items.empty() || !placeholderCount) return placeholders;
    for (int index = 0; index < *placeholderCount; ++index) placeholders.push_back(placeholderAt(index));
    return placeholders;
}

bool StoryboardEpisodeGrid::isLocked(const StoryboardItem& item) const {
    // The second test locks a shot whose stored status is generating even when no task record
    // names it. A pending status alone does not lock.
    return lockedIds.contains(item.id) || item.status == StoryboardStatus::generating;
}

std::vector<StoryboardEpisodeGrid> buildStoryboardGridSections(const StoryboardGridInputs& inputs,
                                                               const std::vector<WorkbenchAiTaskSnapshot>& tasks,
                                                               int windowWidth) {
    // Statuses are restated first, so the placeholders, the wide section and the narrow groups
    // below all build on the same restated items.
    const auto items = applyRegenerationStatuses(inputs.projectId, inputs.scriptCopyId, inputs.items, tasks);
    const auto locked = activeStoryboardRegenerationIds(tasks, inputs.projectId, inputs.scriptCopyId);
    const auto queued = queuedRegenerationTaskIds(inputs.projectId, inputs.scriptCopyId, tasks);
    std::vector<WorkbenchAsset> assets = inputs.scenes;
    assets.insert(assets.end(), inputs.characters.begin(), inputs.characters.end());
    assets.insert(assets.end(), inputs.props.begin(), inputs.props.end());
    // A width of 600 is wide, 599 is narrow.
    const bool wide = windowWidth >= kStoryboardWideLayoutMinWidth;

    // Each section gets its own copy of the assets (scenes, then characters, then props) and of
    // the queued task ids of the whole copy, not just of the shots it shows.
    const auto sectionOf = [&](int ordinal, std::vector<StoryboardItem> sectionItems, std::set<QString> lockedIds) {
        return StoryboardEpisodeGrid{.projectId = wide ? inputs.projectId : std::nullopt,
                                     .scriptCopyId = wide ? inputs.scriptCopyId : std::nullopt,
                                     .episodeOrdinal = ordinal,
                                     .items = std::move(sectionItems),
                                     .assets = assets,
                                     .cancellableGenerationIds = {},
                                     .queuedRegenerations = queued,
                                     .lockedIds = std::move(lockedIds)};
    };

    std::vector<StoryboardEpisodeGrid> sections;
    const auto placeholders = pendingStoryboardPlaceholders(inputs.busy, inputs.placeholderCount, items);
    if (!placeholders.empty()) {
        // Only the first placeholder has the generating status; the others are pending, so their
        // ids must be in the locked set for isLocked to hold for them.
        auto placeholderLocks = locked;
        for (const auto& placeholder : placeholders) placeholderLocks.insert(placeholder.id);
        sections.push_back(sectionOf(1, placeholders, std::move(placeholderLocks)));
    }
    if (wide) {
        // This section is added even with no items. During placeholders the wide layout therefore
        // gets two sections, the second one empty, while the narrow path adds no group at all.
        sections.push_back(sectionOf(1, items, locked));
        return sections;
    }
    // A list of pairs keeps the episodes in the order they are first met, which a map would sort.
    // Items of episodes 5, 2, 5 give the group of 5 with two shots and ordinal 2, then the group
    // of 2 with ordinal 1.
    std::vector<std::pair<std::int64_t, std::vector<StoryboardItem>>> groups;
    for (const auto& item : items) {
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == item.episodeNo; });
        if (group == groups.end()) group = groups.insert(groups.end(), {item.episodeNo, {}});
        group->second.push_back(item);
    }
    const auto ordinals = episodeOrdinals(items);
    for (auto& [episode, groupItems] : groups) {
        const auto found = ordinals.find(episode);
        sections.push_back(sectionOf(found != ordinals.end() ? found->second : static_cast<int>(episode),
                                     std::move(groupItems), locked));
    }
    return sections;
}

}  // namespace corvane
