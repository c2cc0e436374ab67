#include "app/ui/widgets/app_dialog_route.h"
#include "app/workbench/core/workbench_model_options_store.h"
#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/page/workbench_step_bar.h"
#include "app/workbench/page/workbench_storyboard_step_host.h"
#include "standin/storyboard_endpoints.h"
#include "tests/project/workbench_gate_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::clickInWindow;
using testing::waitUntil;

const std::string kStoryboards = "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}/storyboards";

// A signed-in user's project whose current copy has its storyboards (the first shot done), opened
// in the workbench page.
class WorkbenchStoryboardStepTest : public testing::WorkbenchGateFixture {
public:
    // Progress and resume step are set alike, so the page opens on the step given: 2 lands on the
    // assets step, 3 on the storyboard step.
    std::int64_t openProjectAt(int step) {
        const auto projectId = seedProject([step](auto& project) {
            project.progressStep = step;
            project.resumeStep = step;
        });
        seedCopies(projectId, 1);
        {
            const auto lock = standin().lockState();
            auto& copy = standin().state<standin::StandinScriptCopies>().copies.at(copyIdsOf(projectId).back());
            standin::seedGeneratedStoryboards(standin(), copy);
        }
        makeActive(projectId);
        open(projectId);
        // EXPECT and not ASSERT, since a fatal gtest assertion cannot stand in a function that
        // returns a value. A test therefore runs on even when the page did not load.
        EXPECT_TRUE(waitForFrame()) << shownTexts().join(u'|').toStdString();
        return projectId;
    }
    // Hands out a copy, so a wait must call it again on every pass to see the page move on.
    WorkbenchState state(std::int64_t projectId) { return controller(projectId)->currentState(); }
    std::size_t listReads() { return standin().requestsMatching("GET", kStoryboards).size(); }
};

TEST_F(WorkbenchStoryboardStepTest, EnteringTheStepReadsTheCopysStoryboards) {
    const auto projectId = openProjectAt(2);
    ASSERT_TRUE(waitUntil([&] { return !state(projectId).personAssets.empty(); }));
    // At the assets step the storyboard items are only what the copy's shots give.
    ASSERT_FALSE(state(projectId).storyboardShots.empty());
    EXPECT_TRUE(state(projectId).storyboardShots.front().coverUrl.isEmpty());
    EXPECT_EQ(listReads(), 0u);

    clickInWindow(scaffold()->wideHeader()->stepList()->button(WorkbenchStep::storyboard));
    ASSERT_TRUE(waitUntil([&] { return state(projectId).currentStep == WorkbenchStep::storyboard; }))
        << toastTexts().join(u'|').toStdString() << state(projectId).notice.toStdString();
    // The count was 0 before the click, so entering the step costs exactly one list read.
    EXPECT_EQ(listReads(), 1u);
    const auto shots = state(projectId).storyboardShots;
    ASSERT_EQ(shots.size(), 6u);
    EXPECT_EQ(shots[0].status, StoryboardStatus::done);
    EXPECT_FALSE(shots[0].coverUrl.isEmpty());
    EXPECT_EQ(shots[1].status, StoryboardStatus::pending);
    // One done shot out of six does not complete the step.
    EXPECT_FALSE(state(projectId).completedSteps.contains(WorkbenchStep::storyboard));
}

TEST_F(WorkbenchStoryboardStepTest, TheStepsHostFollowsThePageKeepsItsSettingsAndRefreshesTheStoryboards) {
    const auto projectId = openProjectAt(3);
    // A project that stands at the storyboard step opens with its storyboards.
    ASSERT_EQ(state(projectId).storyboardShots.size(), 6u);
    EXPECT_EQ(state(projectId).storyboardShots[0].status, StoryboardStatus::done);
    EXPECT_EQ(listReads(), 1u);

    const auto models = scope().read(workbenchModelOptionsProvider);
    ASSERT_TRUE(waitUntil([&] { return models->state().options.has_value(); }));
    auto page = controller(projectId);
    WorkbenchState bare = page->currentState();
    bare.generationSettings.reset();
    // The settings are cleared after the catalogue has loaded and before the host exists, so the
    // wait below cannot be met by settings left over from opening the page.
    page->setWorkbenchState(bare);

    auto* host = new WorkbenchStoryboardStepHost(ref(), projectId, m_window.get());
    EXPECT_EQ(host->view().storyboards, state(projectId).storyboardShots);
    // The catalogue gives a page without settings its settings again.
    ASSERT_TRUE(waitUntil([&] { return state(projectId).generationSettings.has_value(); }));
    EXPECT_EQ(host->view().generationSettings, state(projectId).generationSettings);

    QSignalSpy changes(host, &WorkbenchStoryboardStepHost::viewChanged);
    const std::int64_t second = state(projectId).storyboardShots[1].id.toLongLong();
    {
        const auto lock = standin().lockState();
        standin().state<standin::StandinStoryboards>().of(second).status = "generating";
    }
    host->actions().refreshWorkbenchData();
    ASSERT_TRUE(waitUntil([&] { return host->view().storyboards[1].status == StoryboardStatus::generating; }));
    // One read from opening the page and one from the refresh; creating the host added none.
    EXPECT_EQ(listReads(), 2u);
    EXPECT_GE(changes.count(), 1);
    delete host;
}

}  // namespace
}  // namespace corvane
