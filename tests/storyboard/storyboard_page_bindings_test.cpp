/*
 * Shot video generation and project refresh are exercised through the providers the page's scope
 * builds, not through controllers assembled by hand. The fixture starts the app with the video
 * hooks, seeds a project whose copy has storyboards, takes the project over and loads its shots.
 * One test follows a shot's task from its entry in the watched list to the shot being done; the
 * other checks which projects a refresh reaches.
 */
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/media/video/storyboard_video_providers.h"
#include "app/workbench/page/workbench_storyboard_video_hooks.h"
#include "app/workbench/storyboard/controller/storyboard_controller_providers.h"
#include "app/workbench/storyboard/storyboard_providers.h"
#include "app/workbench/storyboard/storyboard_regeneration_locks.h"
#include "standin/storyboard_endpoints.h"
#include "tests/project/task_supervisor_support.h"
#include "tests/storyboard/storyboard_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using corvane::testing::awaitTask;
using corvane::testing::waitUntil;
using Outcome = WorkbenchCommandOutcome<>;

// The storyboard and shot video commands as the page's scope builds them, over a project whose
// current copy has its storyboards.
class StoryboardPageBindingsTest : public testing::TaskSupervisorFixture {
public:
    StoryboardPageBindingsTest() {
        startApp({storyboardVideoHooksFromSteps()});
        m_projectId = seedProject([](auto& project) {
            project.progressStep = 3;
            project.resumeStep = 3;
        });
        seedCopies(m_projectId, 1);
        {
            // Released with the block, before the takeover below sends its request.
            const auto lock = standin().lockState();
            auto& copy = standin().state<standin::StandinScriptCopies>().copies.at(copyIdsOf(m_projectId).back());
            standin::seedGeneratedStoryboards(standin(), copy);
        }
        EXPECT_EQ(awaitTask(store().takeOverProject(m_user, m_projectId)).kind,
                  WorkbenchSessionTakeoverResult::Kind::takenOver);
        hydrate(m_projectId);
        awaitTask(scope().read(workbenchStoryboardControllerProvider, m_projectId)->loadStoryboardsForCopy(m_projectId));
    }
    // Returns a copy of the current state, so each call sees later commits and an earlier result
    // does not change.
    WorkbenchState state() { return controller(m_projectId)->currentState(); }

    std::int64_t m_projectId = 0;
};

TEST_F(StoryboardPageBindingsTest, AShotVideoLocksItsShotWhileItRunsAndThePageReadsTheListAfterIt) {
    // Guards the index in the next line.
    ASSERT_GE(state().storyboardShots.size(), 2u);
    const StoryboardItem shot = state().storyboardShots[1];
    // Were the shot done already, the final check would prove nothing.
    ASSERT_NE(shot.status, StoryboardStatus::done);
    const auto tasks = scope().read(storyboardProjectTasksProvider, m_projectId);
    ASSERT_TRUE(tasks->state().empty());
    // Attached before the command runs, so the first change to the list is counted.
    QSignalSpy heard(tasks.get(), &platform::NotifierBase::changed);

    auto out = std::make_shared<std::optional<Outcome>>();
    auto running = testing::settleOutcome(scope().read(storyboardCommandHandlerProvider, m_projectId)->generateShotVideo(shot, std::nullopt), out);
    // This wait leaves the clock alone, so the lock is seen while the task is still running; time
    // moves only in the next loop.
    ASSERT_TRUE(waitUntil([&] {
        return activeStoryboardRegenerationIds(tasks->state(), m_projectId, state().scriptCopyId).contains(shot.id);
    })) << "the watched list names the shot's task";
    EXPECT_GT(heard.count(), 0);
    ASSERT_TRUE(waitUntil([&] {
        if (m_api->httpClient().awaitingAnswerCount() == 0) advance(1s);
        return out->has_value();
    }));
    awaitTask(std::move(running));
    EXPECT_EQ(**out, Outcome::applied()) << (*out)->message.value_or(QString()).toStdString();
    EXPECT_TRUE(activeStoryboardRegenerationIds(tasks->state(), m_projectId, state().scriptCopyId).empty());
    bool done = false;
    // The shot is found again by id, as the list has been read anew since it was copied.
    for (const auto& item : state().storyboardShots) done = done || (item.id == shot.id && item.status == StoryboardStatus::done);
    EXPECT_TRUE(done) << "the page's hooks read the list after the task";
}

TEST_F(StoryboardPageBindingsTest, RefreshingTheProjectRenewsItsStoryboardSignal) {
    const auto before = scope().read(storyboardRefreshSignalProvider, m_projectId);
    scope().read(storyboardControllerProvider, m_projectId)->refreshStoryboardProject();
    EXPECT_NE(scope().read(storyboardRefreshSignalProvider, m_projectId), before);
    // Read after the first refresh, so the comparison below covers the second refresh alone: it
    // renews this project's signal and must leave the one for the next id untouched.
    const auto other = scope().read(storyboardRefreshSignalProvider, m_projectId + 1);
    scope().read(storyboardControllerProvider, m_projectId)->refreshStoryboardProject();
    EXPECT_EQ(scope().read(storyboardRefreshSignalProvider, m_projectId + 1), other) << "another project's stays";
}

}  // namespace
}  // namespace corvane
