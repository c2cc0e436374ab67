/*
 * Tests the functions that fold a fetched copy detail, copy list, copy content or input into what
 * the workbench already holds. Most tests build a WorkbenchState with copyWith, fold something
 * into it and compare the returned state. The starting state is often folded a second time with
 * other data, so the folds must leave their argument unchanged.
 */
#include "app/workbench/script/script_state_folds.h"

#include "app/workbench/copy/script_copy_detail.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Project 12 and version 4 are fixed here, so a 4 found in a folded state must have come from this
// detail.
ScriptCopyDetail detailOf(std::int64_t copyId, bool locked, bool storyboardGenerated) {
    ScriptCopyDetail detail;
    detail.projectId = 12;
    detail.title = QStringLiteral("雨夜来信");
    detail.copy = {.scriptCopyId = copyId,
                   .scriptCopyName = QStringLiteral("改写版"),
                   .scriptVersion = 4,
                   .locked = locked,
                   .storyboardGenerated = storyboardGenerated,
                   .current = true};
    return detail;
}

// Leaves scriptVersion and locked at their defaults, so other values seen in a list entry after a
// fold were written by that fold.
ScriptCopySummary summary(std::int64_t id, bool current = false) {
    return {.scriptCopyId = id, .scriptCopyName = QStringLiteral("副本"), .copyNo = id, .current = current};
}

TEST(ScriptStateFolds, SelectionLocksAGeneratedStoryboardAndForgetsFlagsOfAnotherCopy) {
    WorkbenchState state = WorkbenchState{}.copyWith({.projectId = 12, .scriptCopyId = 3, .scriptLocked = true,
                                                      .storyboardGenerated = true,
                                                      .scriptCopies = std::vector{summary(3, true), summary(4)}});
    // The detail says unlocked but has a storyboard, and the storyboard alone is enough to lock
    // the script.
    const WorkbenchState generated = applyScriptCopySelection(state, detailOf(4, false, true));
    EXPECT_TRUE(generated.scriptLocked);
    EXPECT_TRUE(generated.storyboardGenerated);
    // Index 1 is copy 4. Its list entry takes the version and the derived lock too, so the list
    // agrees with the selection.
    EXPECT_EQ(generated.scriptCopies[1].scriptVersion, 4);
    EXPECT_TRUE(generated.scriptCopies[1].locked);

    // Both flags were true for copy 3. Copy 4 reports neither, so the held values must not carry
    // over to it.
    const WorkbenchState other = applyScriptCopySelection(state, detailOf(4, false, false));
    EXPECT_FALSE(other.scriptLocked);
    EXPECT_FALSE(other.storyboardGenerated);
    EXPECT_EQ(other.scriptCopyId, 4);
    EXPECT_EQ(other.scriptVersion, 4);

    const WorkbenchState same = applyScriptCopySelection(state, detailOf(3, false, false));
    EXPECT_TRUE(same.scriptLocked);  // the same copy keeps what the state knew
}

TEST(ScriptStateFolds, MergeKeepsHeldCopiesTheServiceLeftOutAndFlagsOneCurrent) {
    // The service's copies come first in its order, then the held ones it left out: 5 and 6, then
    // 3. Copy 5 is in both lists but appears once.
    const auto merged = mergeScriptCopyList(5, {summary(3, true), summary(5)}, {summary(5), summary(6)});
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[0].scriptCopyId, 5);
    EXPECT_EQ(merged[1].scriptCopyId, 6);
    EXPECT_EQ(merged[2].scriptCopyId, 3);
    // Copy 3 arrives flagged current although 5 is the selected id, so the count catches a stale
    // flag left beside the new one.
    EXPECT_EQ(std::count_if(merged.begin(), merged.end(), [](const auto& c) { return c.current; }), 1);
    EXPECT_TRUE(merged[0].current);
}

TEST(ScriptStateFolds, ContentDecidesWhetherTheAssetsStepHoldsContent) {
    const WorkbenchState state = WorkbenchState{}.copyWith({.completedSteps = std::set{WorkbenchStep::script, WorkbenchStep::assets}});
    // Content without counts takes back the assets step, but the script step does not depend on
    // it.
    const WorkbenchState empty = applyScriptCopyContent(state, {});
    EXPECT_FALSE(empty.completedSteps.contains(WorkbenchStep::assets));
    EXPECT_TRUE(empty.completedSteps.contains(WorkbenchStep::script));
    const WorkbenchState counted = applyScriptCopyContent(state, {.sceneCount = 1});
    EXPECT_TRUE(counted.completedSteps.contains(WorkbenchStep::assets));
    EXPECT_EQ(counted.sceneTotal, 1);
}

TEST(ScriptStateFolds, AnInputOfAnotherCopyChangesNothing) {
    WorkbenchState state = WorkbenchState{}.copyWith({.projectId = 12, .ideaText = QStringLiteral("旧"), .scriptCopyId = 3});
    const WorkbenchInput other{.projectId = 12, .scriptCopyId = 4, .inputVersion = 9, .ideaText = QStringLiteral("新")};
    // Comparing the whole state shows that neither the text nor version 9 slips in from copy 4.
    EXPECT_EQ(applyWorkbenchInput(state, other), state);
    // Only the copy id differs from the refused input, so the id alone decides whether it is
    // applied.
    WorkbenchInput same = other;
    same.scriptCopyId = 3;
    const WorkbenchState next = applyWorkbenchInput(state, same);
    EXPECT_EQ(next.ideaText, QStringLiteral("新"));
    EXPECT_EQ(next.inputVersion, 9);
}

}  // namespace
}  // namespace corvane
