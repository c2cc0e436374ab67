/*
 * Follows one storyboard generation across a restart of the app. The first run starts the task and
 * watches it until its reference is in the saved session; the second run resumes that session, and
 * recovery picks the task up from the reference alone. The result is then checked on the page's
 * state: shots read from the list, no busy mark, and no reference left behind. Time is a test
 * clock, so the task only progresses when the test advances it.
 */
#include "app/core/uuid_v4.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_task_recovery.h"
#include "app/workbench/page/workbench_recovered_task_appliers.h"
#include "app/workbench/storyboard/controller/storyboard_task_gateway.h"
#include "tests/project/task_supervisor_support.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using corvane::testing::awaitTask;
using corvane::testing::waitUntil;

// The app with the steps' appliers of recovered tasks, restarted over the same preferences.
class StoryboardRecoveryTest : public testing::TaskSupervisorFixture {
public:
    StoryboardRecoveryTest() { startApp({recoveredTaskAppliersFromSteps()}); }
};

// The order matters: the reference has to be saved before the restart, and the project opened
// before recovery runs, so that there is a controller to receive the result.
TEST_F(StoryboardRecoveryTest, ARunningGenerationIsFollowedAgainAfterARestartAndItsStoryboardsArrive) {
    const auto projectId = seedProject([](auto& project) {
        project.progressStep = 2;
        project.resumeStep = 2;
    });
    seedCopies(projectId, 1);
    ASSERT_EQ(awaitTask(store().takeOverProject(m_user, projectId)).kind, WorkbenchSessionTakeoverResult::Kind::takenOver);
    const std::int64_t copyId = copyIdsOf(projectId).back();
    hydrate(projectId);
    const WorkbenchState opened = controller(projectId)->currentState();
    ASSERT_EQ(opened.scriptCopyId, copyId);
    // The flag must start out false for its true value at the end to prove anything.
    ASSERT_FALSE(opened.storyboardGenerated);

    // Started by the first run, which is followed until its reference is saved with the session.
    const StoryboardTaskSubmission submitted = awaitTask(StoryboardTaskGateway(m_api).submitStoryboardGeneration(
        StoryboardGenerationIntent::create, projectId, copyId, opened.scriptVersion.value_or(1), 1, generateUuidV4()));
    ASSERT_GT(submitted.taskId, 0);
    {
        // The handle lives only in this block, so the first run lets go of the watch before the
        // restart.
        const auto handle = supervisor()->watchTask(
            {.target = WorkbenchTaskTarget::copy(projectId, copyId), .type = WorkbenchRecoverableTaskType::storyboardGeneration},
            clockDelay(m_clock), submitted.taskId);
        ASSERT_TRUE(waitUntil([&] { return testing::holdsRef(saved(), submitted.taskId); }));
    }
    advance(15s);  // the service's task runs on while the app is closed

    startApp({recoveredTaskAppliersFromSteps()});
    ASSERT_EQ(awaitTask(store().resumeActiveSession(m_user)).kind, WorkbenchSessionTakeoverResult::Kind::takenOver);
    const auto session = *scope().read(activeWorkbenchSessionStateProvider)->state();
    // The reference came back with the resumed session; recovery is keyed by that session.
    ASSERT_TRUE(testing::holdsRef(session, submitted.taskId));
    hydrate(projectId);
    const auto run = scope().read(workbenchTaskRecoveryProvider, WorkbenchTaskRecoveryKey{session});
    // Has to be seen before the loop below, because the busy mark is gone once the run ends.
    ASSERT_TRUE(waitUntil([&] { return controller(projectId)->currentState().busy == WorkbenchBusy::storyboard; }))
        << "the page shows the generation while recovery follows it";
    ASSERT_TRUE(waitUntil([&] {
        // The clock moves only while no request awaits its answer, so simulated time does not run
        // ahead of open requests.
        if (m_api->httpClient().awaitingAnswerCount() == 0) advance(1s);
        return run->isFinished();
    }));

    const WorkbenchState recovered = controller(projectId)->currentState();
    ASSERT_FALSE(recovered.storyboardShots.empty());
    // Items made from the copy's shots have no cover; the storyboard list's do.
    EXPECT_FALSE(recovered.storyboardShots.front().coverUrl.isEmpty()) << "the list of the copy was read after the task";
    EXPECT_TRUE(recovered.storyboardGenerated) << "the copy read lets the page enter the storyboard step";
    EXPECT_EQ(recovered.busy, WorkbenchBusy::none);
    EXPECT_FALSE(recovered.blockingTask.has_value());
    // A finished task's reference is removed, so the next start would not follow it again.
    EXPECT_FALSE(testing::holdsRef(saved(), submitted.taskId));
}

}  // namespace
}  // namespace corvane
