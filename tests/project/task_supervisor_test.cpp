/*
 * Checks how the supervisor polls a task every 30 s, shares one polling among observers, and keeps
 * the saved reference until the task is seen to end. Most tests start a task, wait for the first
 * fetch, which needs no clock step, and then alternate a 30 s advance with a wait for the next
 * answer. The later tests run the same observation inside a body on the scheduler, whose posted
 * turns need a clock advance of 0 ms to run. Fetch counts are totals for the fixture, so tests
 * that repeat cases compare them with a value taken beforehand.
 */
#include "app/core/app_error.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_project_opening.h"
#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/core/workbench_scheduled_task_command.h"
#include "app/workbench/core/workbench_task_observer.h"
#include "app/workbench/core/workbench_task_recovery.h"
#include "standin/fault.h"
#include "tests/project/task_supervisor_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane::testing {
namespace {

using namespace std::chrono_literals;
using Status = SupervisedTaskStatus;
using Reason = WorkbenchTaskObservationStopReason;

// The target is the project as a whole, so a key for one of its copies counts as another owner of
// the same task.
WorkbenchTaskKey projectKey(std::int64_t projectId) {
    return {.target = WorkbenchTaskTarget::project(projectId), .type = WorkbenchRecoverableTaskType::scriptGeneration};
}

class TaskSupervisorTest : public TaskSupervisorFixture {
protected:
    // Leaving pollRounds empty gives the supervisor's own limit, 15 fetches. The callback keeps
    // the bare progress pointer, so the int must outlive the watch.
    TaskObservationHandle watch(const WorkbenchTaskKey& key, std::int64_t taskId, int* progress = nullptr) {
        return supervisor()->watchTask(key, clockDelay(m_clock), taskId,
                                       {.pollRounds = std::nullopt, .progress = [progress](const SupervisedTaskSnapshot&) {
                                            if (progress) ++*progress;
                                        }});
    }
    // Advances 30 s at a time until `count` fetches were answered in all.
    void pollUntil(int count) {
        // Each step waits for its answer before the clock moves again, because the next 30 s wait
        // begins only after that answer. One long jump would therefore not give several fetches.
        // The count is a total and includes the first fetch, which the caller has already waited
        // for.
        while (answeredCount() < count) {
            advance(30s);
            ASSERT_TRUE(answered(std::min(count, answeredCount() + 1)));
        }
    }
    // The saved session may lag behind the supervisor, so this polls the stored copy until it
    // agrees. A missing session satisfies present == false.
    bool savedRefIs(std::int64_t taskId, bool present) {
        return waitUntil([&] { return holdsRef(saved(), taskId) == present; });
    }
};

// A task of 95 s is fetched at 0, 30, 60, 90 and 120 s, and the fifth fetch is the first to see
// its end. The cancelled one is fetched at 0 and 30 s, cancelled, and seen as such at 60 s, which
// makes three.
TEST_F(TaskSupervisorTest, FollowsATaskToItsEndAndKeepsItsReferenceOnlyWhileItRuns) {
    struct Case {
        const char* name;
        std::string endStatus;
        int cancelAfterFetch;  // 0: the task ends by itself after 95 s
        Status status;
        int fetches;
    };
    const Case cases[] = {
        {"success", "success", 0, Status::success, 5},
        {"failure", "failed", 0, Status::failure, 5},
        {"cancelled on the service", "success", 2, Status::cancelled, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto projectId = openProject();
        const auto taskId = startTask(projectId, 95s, c.endStatus);
        // The three cases share one fixture and one counter, so each measures from here.
        const int before = answeredCount();
        int progress = 0;
        const auto handle = watch(projectKey(projectId), taskId, &progress);
        ASSERT_TRUE(answered(before + 1));
        EXPECT_TRUE(savedRefIs(taskId, true)) << "the running task is saved with the session";
        // Here fetch is the number of the coming fetch, so fetch - 1 have been answered. With
        // cancelAfterFetch 2 the cancel falls just before the third; 0 never matches, because
        // fetch - 1 starts at 1. The loop can test isDone() right after the wait because the
        // supervisor handles an answer in the same turn in which the count rises.
        for (int fetch = 2; !handle.isDone(); ++fetch) {
            if (fetch - 1 == c.cancelAfterFetch) standin::cancelMachineTask(standin(), taskId);
            advance(30s);
            ASSERT_TRUE(answered(before + fetch));
        }
        const auto result = awaitTask(handle.result());
        ASSERT_TRUE(result.isFinished());
        EXPECT_EQ(result.snapshot()->status, c.status);
        EXPECT_EQ(answeredCount() - before, c.fetches);
        EXPECT_EQ(progress, c.fetches) << "every fetched snapshot reaches the observer";
        EXPECT_TRUE(savedRefIs(taskId, false)) << "a task at its end leaves the session";
        EXPECT_EQ(supervisor()->observationCount(), 0u);
    }
}

// The task runs 50 s, so the fetches at 0 and 30 s find it running and the one at 60 s finds its
// end.
TEST_F(TaskSupervisorTest, ObserversOfOneTaskShareItsFetchesAndAnotherOwnerIsRefused) {
    const auto projectId = openProject();
    const auto taskId = startTask(projectId, 50s);
    int first = 0;
    int second = 0;
    const auto a = watch(projectKey(projectId), taskId, &first);
    const auto b = watch(projectKey(projectId), taskId, &second);
    // The task already belongs to the project's key, so a watch for copy 9 is refused at once,
    // before any turn of the loop and without a request.
    const auto other = watch({.target = WorkbenchTaskTarget::copy(projectId, 9),
                              .type = WorkbenchRecoverableTaskType::scriptGeneration},
                             taskId);
    ASSERT_TRUE(other.isDone());
    EXPECT_EQ(awaitTask(other.result()), TaskObservationResult::stopped(Reason::ownershipMismatch));

    ASSERT_TRUE(answered(1));
    EXPECT_EQ(taskFetches(), 1u) << "two observers, one request";
    // Leaving ends only this observer's own result. Its progress count stays at 1, while the other
    // observer goes on to 3.
    a.detach();
    EXPECT_EQ(awaitTask(a.result()), TaskObservationResult::stopped(Reason::detached));
    EXPECT_FALSE(b.isDone()) << "the other observer keeps the polling going";
    pollUntil(3);
    const auto result = awaitTask(b.result());
    ASSERT_TRUE(result.isFinished());
    EXPECT_EQ(result.snapshot()->status, Status::success);
    EXPECT_EQ(taskFetches(), 3u);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 3);
}

// The fetches run from 0 to 420 s, far short of the task's hour, so the limit of 15 ends the watch
// and not the task.
TEST_F(TaskSupervisorTest, FifteenFetchesWithoutAnEndStopTheWatchAndKeepTheReference) {
    const auto projectId = openProject();
    const auto taskId = startTask(projectId, 1h);
    const auto handle = watch(projectKey(projectId), taskId);
    ASSERT_TRUE(answered(1));
    pollUntil(15);
    // The clock stands still here, so the handle can become done only if the limit is applied
    // right after the last answer.
    ASSERT_TRUE(waitUntil([&] { return handle.isDone(); })) << "no wait after the 15th fetch";
    EXPECT_EQ(awaitTask(handle.result()), TaskObservationResult::stopped(Reason::timedOut));
    // One more interval shows that no poll was left waiting behind the stopped watch.
    advance(30s);
    EXPECT_EQ(taskFetches(), 15u);
    EXPECT_TRUE(savedRefIs(taskId, true)) << "an unfinished task stays for the recovery";
}

// Opening project B releases A. The case without a scheduled task expects the watch and its wait
// to be gone by the time openProject returns; the other expects both to survive.
TEST_F(TaskSupervisorTest, ReleasingAProjectDropsItsWatchesUnlessAScheduledTaskOfItStillWorks) {
    struct Case {
        const char* name;
        bool scheduledTaskRunning;
    };
    for (const auto& c : {Case{"idle project", false}, Case{"project with a running scheduled task", true}}) {
        SCOPED_TRACE(c.name);
        const auto a = openProject();
        const auto taskId = startTask(a, 1h);
        const int before = answeredCount();
        const auto handle = watch(projectKey(a), taskId);
        ASSERT_TRUE(answered(before + 1));
        EXPECT_TRUE(supervisor()->scopeRegistry().isRetained(a));
        EXPECT_EQ(supervisor()->scopeRegistry().pendingWaitCount(a), 1u) << "the wait before the next fetch";

        // The gate keeps the scheduled body unfinished across the project change. The body holds a
        // copy, and completing the one here still releases it.
        platform::AsyncEvent gate;
        std::optional<TaskSubmitResult<QString>> scheduled;
        if (c.scheduledTaskRunning) {
            auto& scheduler = *scope().read(workbenchTaskSchedulerProvider);
            scheduled = scheduler.submit(WorkbenchAiTaskRequest{.projectId = a, .targetId = QStringLiteral("export")},
                                         [gate](TaskExecutionContext) -> QCoro::Task<QString> {
                                             co_await gate.wait();
                                             co_return QStringLiteral("done");
                                         });
            ASSERT_TRUE(scheduled->isAccepted());
            // The supervisor's state has to know of the operation before B is opened, since the
            // release of A depends on whether work of that project is still registered.
            scope().read(workbenchTaskSupervisorStateProvider)->registerOperation(*scheduled->operation);
            // Gives the scheduler a turn to start the body without moving time, so A's 30 s wait
            // is not used up.
            m_clock.advance(0ms);
        }
        openProject();  // B becomes the active project

        if (c.scheduledTaskRunning) {
            EXPECT_FALSE(handle.isDone()) << "A's watch is kept while its scheduled task works";
            EXPECT_EQ(supervisor()->scopeRegistry().pendingWaitCount(a), 1u);
            // The observer leaves and the body is let go, so the case ends with no work held open.
            handle.detach();
            gate.complete();
            m_clock.advance(0ms);
        } else {
            ASSERT_TRUE(handle.isDone()) << "A's pending wait ends at once, without the 30 s";
            EXPECT_EQ(awaitTask(handle.result()), TaskObservationResult::stopped(Reason::detached));
            EXPECT_EQ(supervisor()->scopeRegistry().pendingWaitCount(a), 0u);
            EXPECT_FALSE(supervisor()->scopeRegistry().isRetained(a));
            EXPECT_EQ(supervisor()->observationCount(), 0u);
        }
    }
}

// The steps build on each other: the fetch totals run on from 1 to 4, and the first project stays
// stopped once it has been stopped, so the last part opens another.
TEST_F(TaskSupervisorTest, AWatchEndsEarlyWhenItsLastObserverLeavesItsProjectStopsOrTheSupervisorGoes) {
    const auto projectId = openProject();
    const auto taskId = startTask(projectId, 1h);

    // The only observer leaves: the tracked task ends, and the next watch polls from the start.
    const auto first = watch(projectKey(projectId), taskId);
    ASSERT_TRUE(answered(1));
    first.detach();
    EXPECT_EQ(awaitTask(first.result()), TaskObservationResult::stopped(Reason::detached));
    // The tracked task ends some time after the observer has left. Waiting for zero makes sure
    // that the second watch starts a polling of its own.
    ASSERT_TRUE(waitUntil([&] { return supervisor()->observationCount() == 0; }));
    const auto second = watch(projectKey(projectId), taskId);
    ASSERT_TRUE(answered(2)) << "fetched at once, not after the 30 s of the old watch";

    // An answer the client cannot read stops the watch instead of failing it.
    standin().injectFault("GET", kTaskPattern, standin::Fault::malformedBody(R"({"code":0,"message":"ok","data":{"taskId":1}})"));
    // The fault was set after the second fetch was answered, so it meets the third. The fetcher
    // counts failed fetches too, so the wait below holds either way.
    advance(30s);
    ASSERT_TRUE(answered(3));
    EXPECT_EQ(awaitTask(second.result()), TaskObservationResult::stopped(Reason::unsupportedRemoteStatus));
    // No end of the task was seen, so its reference must remain.
    EXPECT_TRUE(savedRefIs(taskId, true));

    // A stopped project is not followed any more.
    supervisor()->tracker()->stopProject(projectId);
    const auto blocked = watch(projectKey(projectId), taskId);
    // The refusal is immediate; no fetch is needed to find that the project is stopped.
    ASSERT_TRUE(blocked.isDone());
    EXPECT_EQ(awaitTask(blocked.result()), TaskObservationResult::stopped(Reason::detached));

    // The supervisor goes (the user signs out): running watches end, new ones are refused.
    const auto other = openProject();
    const auto otherTask = startTask(other, 1h);
    const auto running = watch(projectKey(other), otherTask);
    // The four are one fetch of the first watch, two of the second and this one, so the blocked
    // watch added none.
    ASSERT_TRUE(answered(4));
    // Holding the pointer lets the test call the same supervisor again after its disposal, without
    // asking the scope for one.
    const auto gone = supervisor();
    gone->dispose();
    EXPECT_EQ(awaitTask(running.result()), TaskObservationResult::stopped(Reason::detached));
    const auto refused = gone->watchTask(projectKey(other), clockDelay(m_clock), otherTask);
    EXPECT_EQ(awaitTask(refused.result()), TaskObservationResult::stopped(Reason::supervisorUnavailable));
}

// A change of user must not carry watches over: the old supervisor and its tracker are disposed,
// and the new tracker starts empty.
TEST_F(TaskSupervisorTest, ANewIdentityGetsItsOwnSupervisorAndTheOldOnesWatchesEnd) {
    const auto projectId = openProject();
    const auto taskId = startTask(projectId, 1h);
    // Kept so that the old supervisor can still be examined after the scope has replaced it.
    const auto before = supervisor();
    const auto handle = watch(projectKey(projectId), taskId);
    ASSERT_TRUE(answered(1));
    signInAs(scope(), QStringLiteral("7002"));
    // Invalidated after the sign-in, so that the identity read next is the new user's; the other
    // way round, the old one could be read again.
    scope().invalidate(currentIdentityProvider);
    EXPECT_EQ(awaitTask(handle.result()), TaskObservationResult::stopped(Reason::detached));
    EXPECT_TRUE(before->isDisposed());
    EXPECT_TRUE(before->tracker()->isDisposed());
    ASSERT_NE(supervisor(), nullptr);
    EXPECT_NE(supervisor(), before);
    EXPECT_EQ(supervisor()->tracker()->size(), 0u);
}

// The observer can still be read without a supervisor. A personal task then gives an unknown
// status with a stage that names the cause, not an exception.
TEST_F(TaskSupervisorTest, NobodySignedInMeansNoSupervisorAndObservingFailsPlainly) {
    signOut(scope());
    scope().invalidate(currentIdentityProvider);
    EXPECT_EQ(supervisor(), nullptr);
    const auto observer = scope().read(workbenchTaskObserverProvider);
    const auto personal = awaitTask(watchPersonalAssetImageTask(observer, 7001));
    EXPECT_EQ(personal.status, WorkbenchPersonalTaskSnapshot::Status::unknown);
    EXPECT_EQ(personal.stage, QStringLiteral("task_supervisor_unavailable"));
    // The token is cancelled before the call, and the cancellation is what gets reported, ahead of
    // the missing supervisor.
    WorkbenchCancellationToken cancelled;
    cancelled.cancel();
    const auto stopped = failureOf(observer->observe(WorkbenchTaskTarget::user(), 7001,
                                                     WorkbenchRecoverableTaskType::assetImageGeneration, cancelled));
    EXPECT_EQ(messageOf(stopped), QString::fromLatin1(kTaskPollingCancelled));
}

// Storyboard generation inside a scheduled task body, the way the storyboard command runs it.
QCoro::Task<WorkbenchCommandOutcome<>> storyboardBody(std::shared_ptr<const WorkbenchTaskObserver> observer,
                                                      std::int64_t projectId, std::int64_t taskId,
                                                      std::shared_ptr<int> applied, TaskExecutionContext context) {
    StoryboardGenerationPort port{
        .submit = [taskId]() -> QCoro::Task<std::int64_t> { co_return taskId; },
        .dropCachedEntry = {},
        .reloadStoryboards = [applied]() -> QCoro::Task<void> {
            ++*applied;
            co_return;
        },
        .ticketCurrent = [] { return true; },
        .progress = {},
    };
    // Passing the deadline lets the polling go on to the end of the body's time instead of
    // stopping after 15 fetches.
    co_await runStoryboardGeneration(port, observer, context.cancellation, projectId, 77, context.deadline);
    co_return WorkbenchCommandOutcome<>::applied();
}

// A plain follow with the default rounds, as a body that does not pass its deadline would.
QCoro::Task<WorkbenchCommandOutcome<>> defaultRoundsBody(std::shared_ptr<const WorkbenchTaskObserver> observer,
                                                         std::int64_t projectId, std::int64_t taskId,
                                                         TaskExecutionContext context) {
    // With no deadline given, the plain limit of 15 fetches holds. An observation that stops
    // without an end leaves by an exception, so the line below is reached only after a normal
    // return.
    co_await observer->observe(WorkbenchTaskTarget::copy(projectId, 77), taskId,
                               WorkbenchRecoverableTaskType::storyboardGeneration, context.cancellation);
    co_return WorkbenchCommandOutcome<>::applied();
}

// Runs bodies through the scheduler and the command wrapper, so the tests see the outcome a
// command would report and not just the result of a watch.
class ScheduledTaskObservationTest : public TaskSupervisorTest {
protected:
    QCoro::Task<WorkbenchCommandOutcome<>> runCommand(std::int64_t projectId, ScheduledTaskCommandBody<std::monostate> body) {
        hydrate(projectId);
        const auto controller = this->controller(projectId);
        ScheduledTaskCommandEnvironment environment{
            .scheduler = *scope().read(workbenchTaskSchedulerProvider),
            .supervisorState = scope().read(workbenchTaskSupervisorStateProvider),
            .nextCommandStamp = {}};
        WorkbenchAiTaskRequest request{.projectId = projectId,
                                       .scriptCopyId = 77,
                                       .taskType = WorkbenchAiTaskType::storyboardGeneration,
                                       .targetType = WorkbenchAiTaskTargetType::episode,
                                       .targetId = QStringLiteral("1"),
                                       .step = WorkbenchStep::storyboard,
                                       .episodeId = 1};
        return runScheduledTaskCommand<std::monostate>(environment, request,
                                                       controller->commitTarget().newCommandTicket(), body);
    }
    // The scheduler hands results over in posted turns of its loop, which run on the clock.
    WorkbenchCommandOutcome<> finish(QCoro::Task<WorkbenchCommandOutcome<>>& command) {
        // Each round runs posted turns without moving time, so waiting for the command cannot set
        // off another poll or reach the deadline.
        EXPECT_TRUE(waitUntil([&] {
            m_clock.advance(0ms);
            return command.isReady();
        }));
        return awaitTask(command);
    }
    // A storyboard command over a new task of the open project that runs `running`; its first
    // fetch has been answered.
    struct Started {
        std::int64_t taskId = 0;
        // Shared with the body's coroutine, which may still hold it when the test's own copy is
        // gone.
        std::shared_ptr<int> applied = std::make_shared<int>(0);
        int before = 0;
        std::optional<QCoro::Task<WorkbenchCommandOutcome<>>> command;
    };
    void startStoryboard(Started& started, std::chrono::milliseconds running) {
        const auto projectId = openProject();
        started.taskId = startTask(projectId, running, "success", "storyboard_gen", 77);
        started.command.emplace(runCommand(projectId, storyboard(projectId, started.taskId, started.applied)));
        // Taken before the clock turn that starts the body, so the first fetch counts as before +
        // 1 and later totals can be given as before + n.
        started.before = answeredCount();
        m_clock.advance(0ms);
        ASSERT_TRUE(answered(started.before + 1));
    }
    ScheduledTaskCommandBody<std::monostate> storyboard(std::int64_t projectId, std::int64_t taskId,
                                                        std::shared_ptr<int> applied) {
        const auto observer = scope().read(workbenchTaskObserverProvider);
        // The ids, the observer and the counter are captured by value and passed by value to a
        // free coroutine, whose frame then owns them. The running body does not depend on this
        // closure staying alive.
        return [=](TaskExecutionContext context, std::shared_ptr<WorkbenchTicketHolder>) {
            return storyboardBody(observer, projectId, taskId, applied, std::move(context));
        };
    }
};

TEST_F(ScheduledTaskObservationTest, ATaskOfTenMinutesInsideAScheduledBodyIsFollowedToItsSuccessAndApplied) {
    Started s;
    startStoryboard(s, 10min);
    // The 21st fetch, at 600 s, is the first to find the task finished.
    pollUntil(s.before + 21);  // 0 s to 600 s, 30 s apart: past the 15 fetches of a plain watch
    const auto outcome = finish(*s.command);
    EXPECT_EQ(outcome.status, WorkbenchCommandStatus::applied);
    EXPECT_EQ(*s.applied, 1);
    EXPECT_TRUE(savedRefIs(s.taskId, false));
}

TEST_F(ScheduledTaskObservationTest, ATaskStillRunningAtTheBodysDeadlineEndsCancelledAndKeepsItsReference) {
    Started s;
    startStoryboard(s, 1h);
    pollUntil(s.before + 40);  // 0 s to 1170 s
    // A plain advance, because pollUntil would wait for an answer that is not to come: the next
    // fetch and the deadline both fall at 1200 s.
    advance(30s);              // 1200 s: the deadline cancels the body before a 41st fetch
    const auto outcome = finish(*s.command);
    EXPECT_EQ(outcome.status, WorkbenchCommandStatus::cancelled);
    EXPECT_EQ(*s.applied, 0);
    EXPECT_EQ(answeredCount() - s.before, 40);
    EXPECT_TRUE(savedRefIs(s.taskId, true)) << "the recovery follows it later";
}

// The 15th fetch comes at 420 s, well before the deadline at 1200 s, so the command ends through
// the fetch limit. That gives a failure with the network reason, unlike the cancelled outcome of
// the deadline.
TEST_F(ScheduledTaskObservationTest, AStoppedObservationTellsTheUserTheTaskStateIsNotKnownYet) {
    const auto projectId = openProject();
    const auto taskId = startTask(projectId, 1h, "success", "storyboard_gen", 77);
    const auto observer = scope().read(workbenchTaskObserverProvider);
    auto command = runCommand(projectId, [=](TaskExecutionContext context, std::shared_ptr<WorkbenchTicketHolder>) {
        return defaultRoundsBody(observer, projectId, taskId, std::move(context));
    });
    // The body has not started yet, so its first fetch is not part of this number.
    const int before = answeredCount();
    m_clock.advance(0ms);
    ASSERT_TRUE(answered(before + 1));
    pollUntil(before + 15);
    const auto outcome = finish(command);
    EXPECT_EQ(outcome.status, WorkbenchCommandStatus::failed);
    EXPECT_EQ(outcome.reason, WorkbenchCommandReason::network);
    EXPECT_EQ(commandOutcomeMessage(outcome), QStringLiteral("任务恢复状态暂时无法确认，请稍后重试"));
    // The task still runs on the service, so the failed command must leave its reference saved.
    EXPECT_TRUE(savedRefIs(taskId, true));
}

}  // namespace
}  // namespace corvane::testing
