/*
 * Checks what the list of AI tasks means for the storyboard grid: which shots are locked, which
 * status they show, and which queued task could be withdrawn. A task counts only if it is an
 * active regeneration of a storyboard in the asked project and copy. The later tests cover the
 * placeholders shown while the first shots are made and the division of shots into sections by
 * width. The functions work only from the values passed in, so no app needs to be started.
 */
#include "app/workbench/storyboard/storyboard_regeneration_locks.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using S = WorkbenchAiTaskStatus;

// The defaults match the project 2 and copy 8 that the tests ask for, so a task counts unless a
// row changes something.
WorkbenchAiTaskSnapshot regeneration(const QString& taskId, const QString& target, S status,
                                     std::optional<std::int64_t> copy = 8) {
    return WorkbenchAiTaskSnapshot{.taskId = taskId,
                                   .projectId = 2,
                                   .scriptCopyId = copy,
                                   .taskType = WorkbenchAiTaskType::storyboardRegeneration,
                                   .targetType = WorkbenchAiTaskTargetType::storyboard,
                                   .targetId = target,
                                   .status = status};
}

// Shots start as done, a status no active task gives, so any change made by a task is visible.
StoryboardItem shot(const QString& id, std::int64_t episode = 1) {
    return StoryboardItem{.id = id, .episodeNo = episode, .status = StoryboardStatus::done};
}

TEST(StoryboardRegenerationLocksTest, LocksAndStatusesFollowTheTasksOfTheCopy) {
    // This task and the two after it each differ from a locking one in a single field, so each
    // proves that its own field is checked.
    auto otherProject = regeneration(QStringLiteral("t9"), QStringLiteral("31"), S::running);
    otherProject.projectId = 3;
    auto generation = regeneration(QStringLiteral("t8"), QStringLiteral("31"), S::running);
    generation.taskType = WorkbenchAiTaskType::storyboardGeneration;
    auto episodeTarget = regeneration(QStringLiteral("t7"), QStringLiteral("31"), S::running);
    episodeTarget.targetType = WorkbenchAiTaskTargetType::episode;

    struct Case {
        const char* name;
        std::vector<WorkbenchAiTaskSnapshot> tasks;
        std::optional<std::int64_t> projectId;
        std::set<QString> locked;
        StoryboardStatus status;  // of shot 31 afterwards
        std::map<QString, QString> queued;
    };
    // Running beats queued for the shown status, whichever comes first in the list. The queued
    // task stays available for withdrawal even then: with t1 running and t2 queued, shot 31 shows
    // generating and still maps to t2. Of two queued tasks the later one in the list replaces the
    // earlier.
    const std::vector<Case> cases = {
        {"running locks and shows generating", {regeneration(QStringLiteral("t1"), QStringLiteral("31"), S::running)}, 2,
         {QStringLiteral("31")}, StoryboardStatus::generating, {}},
        {"queued locks, shows pending and may be withdrawn",
         {regeneration(QStringLiteral("t1"), QStringLiteral("31"), S::queued)}, 2, {QStringLiteral("31")},
         StoryboardStatus::pending, {{QStringLiteral("31"), QStringLiteral("t1")}}},
        {"running wins over a queued one after it",
         {regeneration(QStringLiteral("t1"), QStringLiteral("31"), S::running),
          regeneration(QStringLiteral("t2"), QStringLiteral("31"), S::queued)},
         2, {QStringLiteral("31")}, StoryboardStatus::generating, {{QStringLiteral("31"), QStringLiteral("t2")}}},
        {"running wins over a queued one before it",
         {regeneration(QStringLiteral("t2"), QStringLiteral("31"), S::queued),
          regeneration(QStringLiteral("t1"), QStringLiteral("31"), S::running)},
         2, {QStringLiteral("31")}, StoryboardStatus::generating, {{QStringLiteral("31"), QStringLiteral("t2")}}},
        {"the later queued record is the one withdrawn",
         {regeneration(QStringLiteral("t1"), QStringLiteral("31"), S::queued),
          regeneration(QStringLiteral("t2"), QStringLiteral("31"), S::queued)},
         2, {QStringLiteral("31")}, StoryboardStatus::pending, {{QStringLiteral("31"), QStringLiteral("t2")}}},
        {"a task without a copy locks the shot in every copy",
         {regeneration(QStringLiteral("t1"), QStringLiteral("31"), S::running, std::nullopt)}, 2,
         {QStringLiteral("31")}, StoryboardStatus::generating, {}},
        {"another copy's task locks nothing",
         {regeneration(QStringLiteral("t1"), QStringLiteral("31"), S::running, 9)}, 2, {}, StoryboardStatus::done, {}},
        {"an empty target locks nothing", {regeneration(QStringLiteral("t1"), QString(), S::queued)}, 2, {},
         StoryboardStatus::done, {}},
        {"ended tasks lock nothing",
         {regeneration(QStringLiteral("t1"), QStringLiteral("31"), S::completed),
          regeneration(QStringLiteral("t2"), QStringLiteral("31"), S::failed),
          regeneration(QStringLiteral("t3"), QStringLiteral("31"), S::cancelled)},
         2, {}, StoryboardStatus::done, {}},
        {"other projects, kinds and targets lock nothing", {otherProject, generation, episodeTarget}, 2, {},
         StoryboardStatus::done, {}},
        {"no project, nothing", {regeneration(QStringLiteral("t1"), QStringLiteral("31"), S::running)}, std::nullopt,
         {}, StoryboardStatus::done, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The three functions read the same tasks and have to agree, or a shot could look finished
        // while it is locked.
        EXPECT_EQ(activeStoryboardRegenerationIds(c.tasks, c.projectId, 8), c.locked);
        EXPECT_EQ(queuedRegenerationTaskIds(c.projectId, 8, c.tasks), c.queued);
        const auto items = applyRegenerationStatuses(c.projectId, 8, {shot(QStringLiteral("31")), shot(QStringLiteral("32"))}, c.tasks);
        EXPECT_EQ(items[0].status, c.status);
        // Shot 32 has no task in any row and must keep its status.
        EXPECT_EQ(items[1].status, StoryboardStatus::done);
    }
}

// Placeholders need three things at once: the storyboard busy state, a known count and no shots
// yet. The last three checks each take one of them away.
TEST(StoryboardRegenerationLocksTest, PlaceholdersShowOnlyWhileTheFirstShotsAreMade) {
    const auto placeholders = pendingStoryboardPlaceholders(WorkbenchBusy::storyboard, 3, {});
    ASSERT_EQ(placeholders.size(), 3u);
    // Only the first placeholder shows as generating and the rest as waiting. The ids and the
    // two-digit titles count from 1, not from 0.
    const std::vector<std::tuple<QString, QString, QString, StoryboardStatus>> expected = {
        {QStringLiteral("storyboard-pending-1"), QStringLiteral("分镜01"), QStringLiteral("AI 正在拆分分镜…"), StoryboardStatus::generating},
        {QStringLiteral("storyboard-pending-2"), QStringLiteral("分镜02"), QStringLiteral("等待生成…"), StoryboardStatus::pending},
        {QStringLiteral("storyboard-pending-3"), QStringLiteral("分镜03"), QStringLiteral("等待生成…"), StoryboardStatus::pending},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(placeholders[i].id, std::get<0>(expected[i]));
        EXPECT_EQ(placeholders[i].title, std::get<1>(expected[i]));
        EXPECT_EQ(placeholders[i].visualDescription, std::get<2>(expected[i]));
        EXPECT_EQ(placeholders[i].status, std::get<3>(expected[i]));
        EXPECT_EQ(placeholders[i].episodeNo, 1);
        EXPECT_EQ(placeholders[i].shotNo, static_cast<std::int64_t>(i + 1));
    }
    EXPECT_TRUE(pendingStoryboardPlaceholders(WorkbenchBusy::none, 3, {}).empty());
    EXPECT_TRUE(pendingStoryboardPlaceholders(WorkbenchBusy::storyboard, std::nullopt, {}).empty());
    EXPECT_TRUE(pendingStoryboardPlaceholders(WorkbenchBusy::storyboard, 3, {shot(QStringLiteral("31"))}).empty());
}

// The width decides the layout, and the limit is sharp: 599 still groups by episode, while 600
// puts all shots into one section.
TEST(StoryboardRegenerationLocksTest, SectionsGroupByEpisodeWhenNarrow) {
    const std::vector<StoryboardItem> items = {shot(QStringLiteral("1"), 5), shot(QStringLiteral("2"), 2),
                                               shot(QStringLiteral("3"), 5), shot(QStringLiteral("4"), 9)};
    // Ordinals rank the episode numbers that occur, smallest first, so 2, 5 and 9 become 1, 2 and
    // 3 whatever gaps lie between them.
    EXPECT_EQ(episodeOrdinals(items), (std::map<std::int64_t, int>{{2, 1}, {5, 2}, {9, 3}}));

    const StoryboardGridInputs inputs{.items = items, .projectId = 2, .scriptCopyId = 8};
    const std::vector<WorkbenchAiTaskSnapshot> tasks = {regeneration(QStringLiteral("t1"), QStringLiteral("3"), S::running)};
    const auto narrow = buildStoryboardGridSections(inputs, tasks, 599);
    ASSERT_EQ(narrow.size(), 3u);
    // Sections come in the order in which their episodes first appear among the items, not by
    // ordinal. Episode 5 comes first here, and its ordinal is 2.
    EXPECT_EQ(narrow[0].episodeOrdinal, 2);
    EXPECT_EQ(narrow[0].items.size(), 2u);
    // The second item of this section is shot 3, which task t1 is regenerating; shot 1 beside it
    // has no task.
    EXPECT_TRUE(narrow[0].isLocked(narrow[0].items[1]));
    // Narrow sections carry no project id, while the single wide one does.
    EXPECT_FALSE(narrow[0].projectId.has_value());
    EXPECT_EQ(narrow[1].episodeOrdinal, 1);
    EXPECT_EQ(narrow[2].episodeOrdinal, 3);

    const auto wide = buildStoryboardGridSections(inputs, tasks, 600);
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_EQ(wide[0].items.size(), 4u);
    EXPECT_EQ(wide[0].projectId, 2);

    // No items are given, so the placeholders take their place.
    const StoryboardGridInputs generating{.busy = WorkbenchBusy::storyboard, .placeholderCount = 2, .projectId = 2};
    const auto pending = buildStoryboardGridSections(generating, {}, 800);
    ASSERT_EQ(pending.size(), 2u);
    // Placeholders are locked without any task, as there is no real shot behind them yet.
    EXPECT_EQ(pending[0].lockedIds, (std::set<QString>{QStringLiteral("storyboard-pending-1"), QStringLiteral("storyboard-pending-2")}));
    // A second section follows even though it has no items, so code walking the sections must cope
    // with an empty one.
    EXPECT_TRUE(pending[1].items.empty());
}

}  // namespace
}  // namespace corvane
