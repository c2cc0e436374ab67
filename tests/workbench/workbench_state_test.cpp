/*
 * Exercises the workbench state as a plain value: its defaults, copying with a set of changes,
 * equality, and the text and number forms of its enums. One filled sample state feeds the copy
 * tests, which compare whole states where nothing may differ and single fields where a change is
 * expected. In a change set, a field left out keeps its old value, and a clearing flag beats a
 * value given for the same field. The tests share no mutable data, so their order does not matter.
 */
#include "app/workbench/core/workbench_state.h"

#include <gtest/gtest.h>

#include <functional>

namespace corvane {
namespace {

// Fills the fields that the clearing flags below remove, so an absent field after a copy can only
// come from its flag. The pending request holds 0, which still counts as present: code that tested
// for non-zero instead of has_value would lose it.
WorkbenchState filledState() {
    return WorkbenchState{}.copyWith({
        .projectId = 7,
        .projectTitle = QStringLiteral("雨夜"),
        .busy = WorkbenchBusy::script,
        .selectedStyle = WorkbenchVisualStyle{.styleId = 4, .name = QStringLiteral("水墨")},
        .narratorVoiceDescription = QStringLiteral("低沉男声"),
        .pendingStoryboardRequest = 0,
        .scriptTaskId = 55,
        .scriptTaskStatus = WorkbenchScriptTaskStatus::running,
        .blockingTask = WorkbenchBlockingTask::scriptGeneration,
        .inputVersion = 3,
        .inputFile = WorkbenchInputFile{.id = 9, .name = QStringLiteral("draft.md"), .size = 120},
    });
}

TEST(WorkbenchStateTest, DefaultStateHoldsTheDocumentedDefaults) {
    const WorkbenchState state;
    EXPECT_EQ(state.aspectRatio, QStringLiteral("9:16"));
    EXPECT_TRUE(state.canUploadNewFile);
    EXPECT_TRUE(state.episodeLimit.isAuto());
    EXPECT_EQ(state.currentStep, WorkbenchStep::script);
    EXPECT_EQ(state.busy, WorkbenchBusy::none);
    EXPECT_FALSE(state.projectId.has_value());
    // A failure in this loop prints the loop variable, not the state field, so the message alone
    // does not tell which flag was on.
    for (bool flag :
         {state.savingGenerationSettings, state.scriptLocked, state.storyboardGenerated, state.exporting,
          state.exportCompleted, state.assetRegenerationActive, state.taskRecoveryUncertain, state.scriptFileBusy})
        EXPECT_FALSE(flag);
}

TEST(WorkbenchStateTest, CopyWithoutChangesEqualsTheOriginal) {
    const WorkbenchState state = filledState();
    // A field that copyWith forgot to carry over shows up here only if the sample gives it a value
    // unlike its default, so a new field needs an entry in filledState to be covered.
    EXPECT_EQ(state.copyWith({}), state);
}

TEST(WorkbenchStateTest, CopyWithReplacesOnlyTheGivenFields) {
    const WorkbenchState state = filledState();
    const WorkbenchState next = state.copyWith({.notice = QStringLiteral("剧本生成完成"), .scriptTaskId = 56});
    EXPECT_EQ(next.notice, QStringLiteral("剧本生成完成"));
    EXPECT_EQ(next.scriptTaskId, 56);
    // Putting the two old values back must restore full equality, which proves that no third field
    // moved. The task id, for example, goes 55, 56, 55.
    EXPECT_EQ(next.copyWith({.notice = state.notice, .scriptTaskId = state.scriptTaskId}), state);
}

TEST(WorkbenchStateTest, EachClearingFlagMakesItsFieldsAbsentEvenWithAValueGiven) {
    struct Case {
        const char* name;
        WorkbenchStateChanges changes;
        std::function<bool(const WorkbenchState&)> cleared;
        std::function<bool(const WorkbenchState&)> untouched;  // the field a neighbouring flag clears
    };
    // Each row passes a value together with the flag that clears it. For the input version, the
    // base holds 3 and the changes offer 4, yet the result must be empty rather than 4 or 3.
    const std::vector<Case> cases = {
        {"clearBlockingTask",
         {.blockingTask = WorkbenchBlockingTask::export_, .clearBlockingTask = true},
         [](const WorkbenchState& s) { return !s.blockingTask; },
         [](const WorkbenchState& s) { return s.scriptTaskId.has_value(); }},
        {"clearScriptTask",
         {.scriptTaskId = 99, .scriptTaskStatus = WorkbenchScriptTaskStatus::pending, .clearScriptTask = true},
         [](const WorkbenchState& s) { return !s.scriptTaskId && !s.scriptTaskStatus; },
         [](const WorkbenchState& s) { return s.blockingTask.has_value(); }},
        {"clearInputVersion",
         {.inputVersion = 4, .clearInputVersion = true},
         [](const WorkbenchState& s) { return !s.inputVersion; },
         [](const WorkbenchState& s) { return s.inputFile.has_value(); }},
        {"clearInputFile",
         {.inputFile = WorkbenchInputFile{.id = 10}, .clearInputFile = true},
         [](const WorkbenchState& s) { return !s.inputFile; },
         [](const WorkbenchState& s) { return s.inputVersion.has_value(); }},
        {"clearNarratorVoice",
         {.narratorVoiceDescription = QStringLiteral("女声"), .clearNarratorVoice = true},
         [](const WorkbenchState& s) { return !s.narratorVoiceDescription; },
         [](const WorkbenchState& s) { return s.pendingStoryboardRequest.has_value(); }},
        {"clearPendingStoryboardRequest",
         {.pendingStoryboardRequest = 1, .clearPendingStoryboardRequest = true},
         [](const WorkbenchState& s) { return !s.pendingStoryboardRequest; },
         [](const WorkbenchState& s) { return s.narratorVoiceDescription.has_value(); }},
        {"clearSelectedStyle",
         {.selectedStyle = WorkbenchVisualStyle{.styleId = 5}, .clearSelectedStyle = true},
         [](const WorkbenchState& s) { return !s.selectedStyle; },
         [](const WorkbenchState& s) { return s.blockingTask.has_value(); }},
    };
    const WorkbenchState base = filledState();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WorkbenchState next = base.copyWith(c.changes);
        EXPECT_TRUE(c.cleared(next));
        EXPECT_TRUE(c.untouched(next));
        // The project id has no part in these rows, so it must still be 7 after each copy.
        EXPECT_EQ(next.projectId, base.projectId);
    }
}

TEST(WorkbenchStateTest, EnumNamesPrintAsTypeAndMember) {
    // The enumerator ends in an underscore because export is a C++ keyword; the printed name drops
    // it.
    EXPECT_EQ(toString(WorkbenchBusy::export_), QStringLiteral("WorkbenchBusy.export"));
    EXPECT_EQ(toString(WorkbenchBlockingTask::export_), QStringLiteral("WorkbenchBlockingTask.export"));
    EXPECT_EQ(toString(WorkbenchBlockingTask::scriptImportParsing),
              QStringLiteral("WorkbenchBlockingTask.scriptImportParsing"));
    EXPECT_EQ(toString(WorkbenchStep::preview), QStringLiteral("WorkbenchStep.preview"));
    EXPECT_EQ(workbenchStepNumber(WorkbenchStep::script), 1);
    EXPECT_EQ(workbenchStepFromNumber(4), WorkbenchStep::preview);
    // Step numbers run from 1 to 4, and the numbers just outside that range give an empty optional
    // instead of the nearest step.
    EXPECT_FALSE(workbenchStepFromNumber(0).has_value());
    EXPECT_FALSE(workbenchStepFromNumber(5).has_value());
}

}  // namespace
}  // namespace corvane
