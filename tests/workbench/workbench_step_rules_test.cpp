/*
 * Checks the rules that decide which workbench step can be opened, by turning short sets of facts
 * into states and putting them to the guards. Two answers are kept apart for each step: whether it
 * counts as reachable and whether it may be entered. The second test builds the page header from
 * the same kind of state and holds the step bar's lock against the entry guard, then checks the
 * message shown for each refused step. The states are built anew for each row, so rows do not
 * affect one another.
 */
#include "app/workbench/core/workbench_projection_store.h"
#include "app/workbench/core/workbench_step_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvane {
namespace {

// A state at a step with the facts the guards read.
struct Facts {
    // The defaults describe a new draft on the first step with nothing done, so a row needs to
    // name only the facts in which it differs.
    WorkbenchStep current = WorkbenchStep::script;
    WorkbenchStep furthest = WorkbenchStep::script;
    std::set<WorkbenchStep> completed;
    bool project = false;
    bool copy = false;
    QString script;
    bool storyboardGenerated = false;
    bool shots = false;
};

// Turns the yes or no facts into the fields the guards read: a project or copy becomes a present
// id, and shots become a list with one item. A fact left false leaves its field at the state's own
// default.
WorkbenchState stateOf(const Facts& f) {
    WorkbenchState s;
    s.currentStep = f.current;
    s.furthestStep = f.furthest;
    s.completedSteps = f.completed;
    if (f.project) s.projectId = 12;
    if (f.copy) s.scriptCopyId = 3;
    s.scriptContent = f.script;
    s.storyboardGenerated = f.storyboardGenerated;
    if (f.shots) s.storyboardShots = {StoryboardItem{.id = QStringLiteral("s-1"), .episodeNo = 1, .shotNo = 1}};
    return s;
}

TEST(WorkbenchStepRulesTest, ReachabilityAndEntryFollowTheStageTheStateIsIn) {
    using S = WorkbenchStep;
    struct Case {
        const char* name;
        Facts facts;
        S target;
        bool reachable;
        bool enterable;
    };
    // Rows where the two answers differ matter most. With a blank script and a project, assets is
    // not reachable yet may be entered (false, true). Preview gives the same pair when the
    // storyboard is generated but its shots are not loaded; take the project away and entry is
    // refused too. The blank script row uses spaces and a line break, so testing for an empty
    // string would not be enough.
    const std::vector<Case> cases{
        {"a fresh draft stays on the script step", {}, S::script, true, true},
        {"a blank script keeps a draft off the assets step", {.script = QStringLiteral("  \n")}, S::assets, false, false},
        {"a blank script on a project still enters assets", {.project = true}, S::assets, false, true},
        {"a written script opens the assets step", {.script = QStringLiteral("第一幕")}, S::assets, true, true},
        {"past the script step the assets step is open", {.furthest = S::assets}, S::assets, true, true},
        {"a copy closes the script step", {.current = S::assets, .copy = true}, S::script, false, false},
        {"a furthest step past the script closes it",
         {.current = S::assets, .furthest = S::assets, .project = true},
         S::script,
         false,
         false},
        {"script completed and left closes it",
         {.current = S::assets, .completed = {S::script}},
         S::script,
         false,
         false},
        {"script completed while still on it stays open", {.completed = {S::script}}, S::script, true, true},
        {"the storyboard waits for its generation", {.current = S::assets, .project = true}, S::storyboard, false, false},
        {"a generated storyboard is reachable",
         {.current = S::assets, .project = true, .storyboardGenerated = true},
         S::storyboard,
         true,
         true},
        {"any step at or before the current one is reachable",
         {.current = S::preview, .furthest = S::preview},
         S::storyboard,
         true,
         true},
        {"preview needs shots to be reachable", {.current = S::storyboard, .project = true}, S::preview, false, false},
        {"preview with shots", {.current = S::storyboard, .shots = true}, S::preview, true, true},
        {"a generated storyboard lets a project enter preview to load it",
         {.current = S::storyboard, .project = true, .storyboardGenerated = true},
         S::preview,
         false,
         true},
        {"without a project a generated storyboard does not open preview",
         {.current = S::storyboard, .storyboardGenerated = true},
         S::preview,
         false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WorkbenchState state = stateOf(c.facts);
        EXPECT_EQ(isStepReachable(state, c.target), c.reachable);
        EXPECT_EQ(canEnterStep(state, c.target), c.enterable);
    }
}

TEST(WorkbenchStepRulesTest, TheStepBarLocksExactlyTheStepTheGuardRefusesForGood) {
    // The header's closed flag and the guard come from the same stage rule, so the bar's lock
    // and the navigator's refusal of the script step never disagree.
    const std::vector<Facts> states{
        {},
        {.current = WorkbenchStep::assets, .copy = true},
        {.current = WorkbenchStep::assets, .completed = {WorkbenchStep::script}},
        {.furthest = WorkbenchStep::storyboard, .project = true},
        {.completed = {WorkbenchStep::script}},
    };
    // The lock and the guard are opposites for the script step, hence the negation: where the bar
    // locks it, entry must be refused, and where entry is allowed, the bar must leave it open.
    for (const Facts& f : states) {
        const WorkbenchState state = stateOf(f);
        const WorkbenchPageHeader header = buildWorkbenchPageHeader(state, std::nullopt);
        EXPECT_EQ(isStepLockedInBar(header.scriptStepClosed, WorkbenchStep::script),
                  !canEnterStep(state, WorkbenchStep::script));
        // The later steps are never locked in the bar, whatever the closed flag says. A refusal
        // there can end, as when the storyboard gets generated, while a closed script step stays
        // closed.
        for (const WorkbenchStep step : {WorkbenchStep::assets, WorkbenchStep::storyboard, WorkbenchStep::preview}) {
            EXPECT_FALSE(isStepLockedInBar(header.scriptStepClosed, step));
        }
    }
    // One message per step, each naming what stands in the way, so two steps with their texts
    // swapped would fail here.
    EXPECT_EQ(blockedStepMessage(WorkbenchStep::script), QStringLiteral("剧本已生成，无法返回第一步"));
    EXPECT_EQ(blockedStepMessage(WorkbenchStep::assets), QStringLiteral("请先生成或上传剧本"));
    EXPECT_EQ(blockedStepMessage(WorkbenchStep::storyboard), QStringLiteral("尚未生成分镜，请先在第二步点击生成分镜"));
    EXPECT_EQ(blockedStepMessage(WorkbenchStep::preview), QStringLiteral("请先生成分镜"));
}

}  // namespace
}  // namespace corvane
