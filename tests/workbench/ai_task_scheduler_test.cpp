/*
 * Runs schedulers on a manual clock and checks lane order, limits, cancellation, results, task
 * contexts, stall reports and the passing of turns between owners. Most tests submit bodies, move
 * the clock to a chosen second and compare the event log or the operation's snapshot and result
 * with exact values. Work is given a chance to run by runUntil or settle, so a test that needs a
 * task to be running calls one of them before it cancels or submits more. Bodies that wait for the
 * gate stay open until the test or the harness destructor opens it.
 */
#include "tests/workbench/ai_task_scheduler_harness.h"

#include "app/core/app_exceptions.h"
#include "platform/http_client.h"
#include "platform/logger.h"
#include "standin/standin_server.h"
#include "tests/support/standin_fixture.h"
#include "tests/support/task_result.h"
#include "tests/support/wait_until.h"


#include <gtest/gtest.h>

#include <set>

namespace corvane::testing {
namespace {

// Picks the timed body for a planned task. The difference shows only after a cancel or a deadline:
// one sleep ends with the token, the other runs its full length and may use up the grace.
enum class Behaviour { honoursToken, ignoresToken };

// One task of an event case, submitted at second 0. Names must be unique within a case, because
// the name is the target id of the request and also the key under which a later cancel finds the
// operation.
struct TaskPlan {
    QString name;
    QString lane;  // see laneRequest
    int seconds = 0;
    // Rows that go on to set the owner write {} here. That value-initialises the enum to its first
    // enumerator rather than using this default, so honoursToken has to stay first.
    Behaviour behaviour = Behaviour::honoursToken;
    int owner = 0;
};

// A cancel at a second counted from the start of the harness. Rows must be in rising order, since
// runUntil does not go back and an earlier second would be applied late.
struct CancelAt {
    int second = 0;
    QString name;
};

// Submits the whole plan at second 0, applies the cancels in order, runs on to `until` and returns
// what was logged. Each call has its own harness, so cases share no lanes, slots or time.
std::vector<QString> runEventCase(int owners, const std::vector<TaskPlan>& tasks, const std::vector<CancelAt>& cancels,
                                  int until) {
    SchedulerHarness harness(owners);
    std::map<QString, TaskOperation<QString>> operations;
    // The clock stands still during this loop, so the order of the plan is the order in which
    // tasks queue up.
    for (const auto& plan : tasks) {
        const auto duration = std::chrono::seconds(plan.seconds);
        auto body = plan.behaviour == Behaviour::honoursToken ? honoursToken(harness.clock, duration)
                                                              : ignoresToken(harness.clock, duration);
        auto submitted = harness.submit(plan.owner, plan.name, laneRequest(plan.lane, plan.name), std::move(body));
        // ASSERT_EQ needs a function that returns void, so a refused submit only records a failure
        // here. Its name is then absent from the map, and a cancel for it would throw from at().
        EXPECT_EQ(submitted.status, TaskSubmitStatus::accepted) << plan.name.toStdString();
        if (submitted.operation) operations.emplace(plan.name, *submitted.operation);
    }
    for (const auto& cancel : cancels) {
        // Moving the clock first means that whatever is due at that second happens before the
        // cancel.
        harness.runUntil(std::chrono::seconds(cancel.second));
        operations.at(cancel.name).cancel();
    }
    harness.runUntil(std::chrono::seconds(until));
    // The entries are copied into the return value before the harness is destroyed. Events caused
    // by its teardown therefore never reach the expected list.
    return harness.log.entries();
}

// Each row is a small timetable. The comparison covers the full list in order, so the sequence of
// events within one second matters as much as the second itself, and an additional event fails the
// row too.
TEST(AiTaskSchedulerTest, RunsTasksInLaneOrderAndLanesInTurn) {
    struct Case {
        const char* name;
        int owners;
        std::vector<TaskPlan> tasks;
        std::vector<CancelAt> cancels;
        // The log is cut off here. Tasks still running at that second have a start and no end:
        // with two owners the second batch starts at 10 and would end at 20, but the row stops at
        // 15.
        int until;
        std::vector<QString> expected;
    };
    const auto ignoring = Behaviour::ignoresToken;
    // Four tasks run at once. With five lanes of two tasks, e1 to e4 start at 0 and e5 waits; at 1
    // the four free slots go to e5a, e1b, e2b and e3b, which leaves e4b and e5b for 2. With two
    // owners, the slots freed at 10 go to a5, b1, a6, b2. After a cancel at 5, a body that ends at
    // 7 frees its lane at 7, while one that runs on is detached at 5 + 5 = 10. The run deadline
    // adds the same grace: 1200 + 5 = 1205.
    const std::vector<Case> cases = {
        {"one lane runs first in first out, one task at a time",
         1,
         {{"a", "g", 10}, {"b", "g", 10}, {"c", "g", 10}},
         {},
         40,
         {"t=0 start a", "t=10 finish a", "t=10 start b", "t=20 finish b", "t=20 start c", "t=30 finish c"}},
        {"lanes take turns: a lane that had a task goes behind the lane that waited",
         1,
         {{"e1a", "e1", 1},
          {"e1b", "e1", 1},
          {"e2a", "e2", 1},
          {"e2b", "e2", 1},
          {"e3a", "e3", 1},
          {"e3b", "e3", 1},
          {"e4a", "e4", 1},
          {"e4b", "e4", 1},
          {"e5a", "e5", 1},
          {"e5b", "e5", 1}},
         {},
         5,
         {"t=0 start e1a",  "t=0 start e2a",  "t=0 start e3a",  "t=0 start e4a",  "t=1 finish e1a",
          "t=1 finish e2a", "t=1 finish e3a", "t=1 finish e4a", "t=1 start e5a",  "t=1 start e1b",
          "t=1 start e2b",  "t=1 start e3b",  "t=2 finish e5a", "t=2 finish e1b", "t=2 finish e2b",
          "t=2 finish e3b", "t=2 start e4b",  "t=2 start e5b",  "t=3 finish e4b", "t=3 finish e5b"}},
        {"episodes run side by side, one episode's tasks one after the other",
         1,
         {{"e1a", "e1", 5}, {"e2a", "e2", 5}, {"e3a", "e3", 5}, {"e1b", "e1", 5}},
         {},
         20,
         {"t=0 start e1a", "t=0 start e2a", "t=0 start e3a", "t=5 finish e1a", "t=5 finish e2a", "t=5 finish e3a",
          "t=5 start e1b", "t=10 finish e1b"}},
        {"a shot video and an asset image never share a lane",
         1,
         {{"video", "v", 5}, {"image", "g", 5}},
         {},
         10,
         {"t=0 start video", "t=0 start image", "t=5 finish video", "t=5 finish image"}},
        {"two owners waiting for the governor start one task per turn, alternating",
         2,
         {{"a1", "e1", 10, {}, 0},
          {"a2", "e2", 10, {}, 0},
          {"a3", "e3", 10, {}, 0},
          {"a4", "e4", 10, {}, 0},
          {"a5", "e5", 10, {}, 0},
          {"a6", "e6", 10, {}, 0},
          {"b1", "e1", 10, {}, 1},
          {"b2", "e2", 10, {}, 1}},
         {},
         15,
         {"t=0 start a1", "t=0 start a2", "t=0 start a3", "t=0 start a4", "t=10 finish a1", "t=10 finish a2",
          "t=10 finish a3", "t=10 finish a4", "t=10 start a5", "t=10 start b1", "t=10 start a6", "t=10 start b2"}},
        {"a cancelled queued task never starts",
         1,
         {{"a", "g", 10}, {"b", "g", 10}, {"c", "g", 10}},
         {{1, "b"}},
         30,
         {"t=0 start a", "t=1 cancel b", "t=10 finish a", "t=10 start c", "t=20 finish c"}},
        {"a cancelled body that stops at its token frees its lane at once",
         1,
         {{"a", "g", 100}, {"b", "g", 10}},
         {{5, "a"}},
         30,
         {"t=0 start a", "t=5 cancel a", "t=5 start b", "t=15 finish b"}},
        {"a cancelled body that ends within the grace frees its lane when it ends",
         1,
         {{"a", "g", 7, ignoring}, {"b", "g", 10}},
         {{5, "a"}},
         30,
         {"t=0 start a", "t=5 cancel a", "t=7 start b", "t=17 finish b"}},
        {"a cancelled body that ignores its token is detached after the 5 s grace",
         1,
         {{"a", "g", 100, ignoring}, {"b", "g", 10}},
         {{5, "a"}},
         30,
         {"t=0 start a", "t=5 cancel a", "t=10 detach a", "t=10 start b", "t=20 finish b"}},
        {"the run deadline cancels a long body at 1200 s",
         1,
         {{"a", "g", 1300}, {"b", "g", 10}},
         {},
         1300,
         {"t=0 start a", "t=1200 cancel a", "t=1200 start b", "t=1210 finish b"}},
        {"a body that ignores the deadline is detached after the grace",
         1,
         {{"a", "g", 1300, ignoring}, {"b", "g", 10}},
         {},
         1300,
         {"t=0 start a", "t=1200 cancel a", "t=1205 detach a", "t=1205 start b", "t=1215 finish b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runEventCase(c.owners, c.tasks, c.cancels, c.until), c.expected);
    }
}

// Each case brings a new scheduler to the edge of one limit and then submits a single request. The
// accepted cases mark the other side of the edge, where the same or similar work must be let in.
TEST(AiTaskSchedulerTest, RefusesWorkBeyondEachLimit) {
    struct Case {
        const char* name;
        // Must leave the scheduler in the exact state the case names, so most of these settle or
        // move the clock before they return.
        std::function<void(SchedulerHarness&)> fill;
        WorkbenchAiTaskRequest next;
        TaskSubmitStatus expected;
    };
    // The target stays "grid" for each index, so the grid index is the only thing that can tell
    // two of these requests apart.
    auto gridRequest = [](int grid) {
        auto request = laneRequest(QStringLiteral("g"), QStringLiteral("grid"));
        request.gridIndex = grid;
        return request;
    };
    const std::vector<Case> cases = {
        {"the same work while it waits is a duplicate",
         [](SchedulerHarness& h) {
             h.submit("a", "g", waitsForGate(h.gate));
             h.submit("b", "g", waitsForGate(h.gate));
             // After this "a" runs and "b" waits behind it in the lane, so the request for "b"
             // meets waiting work and not running work.
             h.settle();
         },
         laneRequest("g", "b"), TaskSubmitStatus::duplicate},
        {"the same work while it runs is a duplicate",
         [](SchedulerHarness& h) {
             h.submit("a", "g", waitsForGate(h.gate));
             h.settle();
         },
         laneRequest("g", "a"), TaskSubmitStatus::duplicate},
        {"the same work once its lane was released is accepted again",
         [](SchedulerHarness& h) {
             // The body lasts 1 s and the clock stops at 1 s, so the repeat arrives at the very
             // instant the lane is released.
             h.submit("a", "g", honoursToken(h.clock, 1s));
             h.runUntil(1s);
         },
         laneRequest("g", "a"), TaskSubmitStatus::accepted},
        {"the same work once it was cancelled while waiting is accepted again",
         [](SchedulerHarness& h) {
             h.submit("a", "g", waitsForGate(h.gate));
             // The cancel comes before the clock has run anything, and "b" stands behind "a", so
             // it is dropped from the queue without having started.
             h.submit("b", "g", waitsForGate(h.gate)).operation->cancel();
             h.settle();
         },
         laneRequest("g", "b"), TaskSubmitStatus::accepted},
        {"another grid index is other work",
         [&](SchedulerHarness& h) { h.submit(0, "grid1", gridRequest(1), waitsForGate(h.gate)); }, gridRequest(2),
         TaskSubmitStatus::accepted},
        {"a ninth waiting task in one lane is rejected; the running one does not count",
         [](SchedulerHarness& h) {
             h.submit("a0", "g", waitsForGate(h.gate));
             // "a0" has to start before the loop. Then a1 to a8 are the eight waiting tasks and
             // "a9" is the ninth; without this step "a0" would still be in the queue and take one
             // of the eight places.
             h.settle();
             for (int i = 1; i <= 8; ++i) h.submit(QStringLiteral("a%1").arg(i), "g", waitsForGate(h.gate));
         },
         laneRequest("g", "a9"), TaskSubmitStatus::rejected},
        {"the 33rd task of one owner is rejected",
         [](SchedulerHarness& h) {
             // Four lanes of eight make 32 tasks, and no lane goes over its own limit of eight
             // waiting. The next request opens a fifth lane, so only the limit per owner can
             // refuse it.
             for (int lane = 1; lane <= 4; ++lane)
                 for (int i = 0; i < 8; ++i)
                     h.submit(QStringLiteral("e%1-%2").arg(lane).arg(i), QStringLiteral("e%1").arg(lane),
                              waitsForGate(h.gate));
         },
         laneRequest("e5", "e5-0"), TaskSubmitStatus::rejected},
        {"four detached bodies refuse all new work",
         [](SchedulerHarness& h) {
             std::vector<TaskOperation<QString>> running;
             for (int lane = 1; lane <= 4; ++lane)
                 running.push_back(
                     *h.submit(QStringLiteral("e%1").arg(lane), QStringLiteral("e%1").arg(lane), waitsForGate(h.gate))
                          .operation);
             // The bodies must be running before the cancel, because a task cancelled in the queue
             // has no body to detach.
             h.settle();
             for (const auto& operation : running) operation.cancel();
             // The cancels happen at 0 and the grace lasts 5 s, so at 5 s all four bodies, still
             // waiting for the gate, are detached.
             h.runUntil(5s);
             // A failed ASSERT leaves only this lambda; the test would still go on to the submit.
             ASSERT_EQ(h.governor.detachedCount(), 4);
         },
         laneRequest("e5", "e5"), TaskSubmitStatus::rejected},
        {"a disposed scheduler rejects", [](SchedulerHarness& h) { h.owner().dispose(); }, laneRequest("g", "a"),
         TaskSubmitStatus::rejected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchedulerHarness harness;
        c.fill(harness);
        // Taken after the fill, so that a refused request can be shown to leave nothing behind in
        // the scheduler.
        const int held = harness.owner().taskCount();
        const auto submitted = harness.owner().submit(c.next, waitsForGate(harness.gate));
        EXPECT_EQ(submitted.status, c.expected);
        // Callers may rely on this link: an operation is there when the work was accepted and at
        // no other time.
        EXPECT_EQ(submitted.operation.has_value(), c.expected == TaskSubmitStatus::accepted);
        if (c.expected != TaskSubmitStatus::accepted) {
            EXPECT_EQ(harness.owner().taskCount(), held);
        }
    }
}

// Sets up two lanes, each with one running and one queued task, then disposes the scheduler. All
// four must end as cancelled, whether their body listens to the token, ignores it or never ran.
TEST(AiTaskSchedulerTest, DisposeCancelsRunningAndQueuedTasks) {
    SchedulerHarness harness;
    QString runningReason;
    auto running = harness.submit(0, "run", laneRequest("g", "run"), [&](TaskExecutionContext context) -> QCoro::Task<QString> {
        try {
            co_await harness.clock.sleep(1000s, context.cancellation);
        } catch (const platform::OperationCancelled& cancelled) {
            // Keeps the reason that travelled with the token, which shows that the running body
            // was told why it was stopped.
            runningReason = cancelled.reason();
            // Thrown on so that the body itself ends as cancelled rather than with a value.
            throw;
        }
        co_return QStringLiteral("done");
    });
    auto second = harness.submit("second", "g", waitsForGate(harness.gate));
    auto third = harness.submit("third", "e1", waitsForGate(harness.gate));
    // Lets "run" and "third" start while "second" stays queued behind "run".
    harness.settle();
    // The episode lane has started its only task too; park a queued one behind it.
    auto fourth = harness.submit("fourth", "e1", waitsForGate(harness.gate));
    harness.settle();

    harness.owner().dispose();
    harness.settle();

    // "third" is left out here and checked by its status below. Its body ignores the token and
    // stays open until the gate opens, yet its task is already cancelled.
    for (const auto* operation : {&*running.operation, &*second.operation, &*fourth.operation}) {
        SCOPED_TRACE(operation->taskId().toStdString());
        EXPECT_EQ(operation->snapshot().status, WorkbenchAiTaskStatus::cancelled);
        // The snapshot carries the general text for users, while the reason for the dispose is
        // found only in the error of the result.
        EXPECT_EQ(operation->snapshot().message, taskCancelledMessage());
        auto result = operation->result();
        const auto final = finishedResult(result);
        EXPECT_EQ(final.kind, WorkbenchAiTaskResultKind::cancelled);
        EXPECT_EQ(final.error->message(), QStringLiteral("Workbench task scheduler disposed"));
    }
    EXPECT_EQ(runningReason, QStringLiteral("Workbench task scheduler disposed"));
    EXPECT_EQ(third.operation->snapshot().status, WorkbenchAiTaskStatus::cancelled);
    // An empty start time shows that the task went from queued straight to cancelled.
    EXPECT_FALSE(second.operation->snapshot().startedAt.has_value());
    // dispose() leaves the scheduler object in place, unlike destroyOwner, so it can still be
    // asked and has to refuse.
    EXPECT_EQ(harness.owner().submit(laneRequest("g", "late"), waitsForGate(harness.gate)).status,
              TaskSubmitStatus::rejected);
}

// Runs one body per case and checks the three places where its end shows: the snapshot, the result
// and, for some errors, the developer log.
TEST(AiTaskSchedulerTest, EndsEachTaskByWhatItsBodyDid) {
    struct Case {
        const char* name;
        // A factory and not a plain body, because a timed body needs the clock of the harness that
        // is created later for its own case.
        std::function<TestTaskBody(SchedulerHarness&)> body;
        WorkbenchAiTaskStatus status;
        WorkbenchAiTaskResultKind kind;
        std::optional<QString> snapshotMessage;
        QString errorType;  // empty: no error
        QString errorMessage;
        QString logged;  // a developer log line that must be there
    };
    const std::vector<Case> cases = {
        {"a value completes the task", [](SchedulerHarness& h) { return honoursToken(h.clock, 1s); },
         WorkbenchAiTaskStatus::completed, WorkbenchAiTaskResultKind::completed, std::nullopt, {}, {}, {}},
        {"an app error fails it with the error's user-facing text",
         [](SchedulerHarness&) -> TestTaskBody {
             return [](TaskExecutionContext) -> QCoro::Task<QString> {
                 // The co_return after the throw is never reached, but it makes the lambda a
                 // coroutine. The exception is then kept in the returned task and comes out when
                 // that task is awaited.
                 throw ConflictError(QStringLiteral("version 3 is stale"));
                 co_return QString();
             };
         },
         WorkbenchAiTaskStatus::failed, WorkbenchAiTaskResultKind::failed, QStringLiteral("内容已更新，请刷新后重试"),
         QStringLiteral("ConflictError"), QStringLiteral("version 3 is stale"), {}},
        {"any other error fails it as unexpected and tells the developer log",
         [](SchedulerHarness&) -> TestTaskBody {
             return [](TaskExecutionContext) -> QCoro::Task<QString> {
                 // The text "boom" may appear only in the developer log; snapshot and result both
                 // carry the general message.
                 throw std::runtime_error("boom");
                 co_return QString();
             };
         },
         WorkbenchAiTaskStatus::failed, WorkbenchAiTaskResultKind::failed,
         QStringLiteral("Unexpected workbench task failure."), QStringLiteral("UnexpectedAppError"),
         QStringLiteral("Unexpected workbench task failure."),
         QStringLiteral("Unexpected assetImageGeneration task failure for asset: boom")},
        {"a body that throws before it returns a task fails the same way",
         [](SchedulerHarness&) -> TestTaskBody {
             // With no co_return this is an ordinary function, so it throws during the call itself
             // and no task ever exists to be awaited. The scheduler has to catch this path as
             // well.
             return [](TaskExecutionContext) -> QCoro::Task<QString> { throw std::logic_error("no task"); };
         },
         WorkbenchAiTaskStatus::failed, WorkbenchAiTaskResultKind::failed,
         QStringLiteral("Unexpected workbench task failure."), QStringLiteral("UnexpectedAppError"),
         QStringLiteral("Unexpected workbench task failure."), {}},
        {"a cancellation error from the body cancels the task",
         [](SchedulerHarness&) -> TestTaskBody {
             return [](TaskExecutionContext) -> QCoro::Task<QString> {
                 // Nobody cancels the task here. The type of the error alone makes it end as
                 // cancelled instead of failed, and its own text stays in the result.
                 throw AppCancelledError(QStringLiteral("user left"));
                 co_return QString();
             };
         },
         WorkbenchAiTaskStatus::cancelled, WorkbenchAiTaskResultKind::cancelled, taskCancelledMessage(),
         QStringLiteral("AppCancelledError"), QStringLiteral("user left"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::LogCapture logs;
        SchedulerHarness harness;
        auto submitted = harness.submit(0, "a", laneRequest("g", "a"), c.body(harness));
        // The longest body takes 1 s, so each case has ended by now.
        harness.runUntil(2s);
        const auto& operation = *submitted.operation;
        EXPECT_EQ(operation.snapshot().status, c.status);
        EXPECT_EQ(operation.snapshot().message, c.snapshotMessage);
        auto result = operation.result();
        const auto final = finishedResult(result);
        EXPECT_EQ(final.kind, c.kind);
        if (c.errorType.isEmpty()) {
            EXPECT_EQ(final.error, nullptr);
            EXPECT_EQ(final.value, QStringLiteral("done"));
        } else {
            ASSERT_NE(final.error, nullptr);
            EXPECT_EQ(final.error->typeName(), c.errorType);
            EXPECT_EQ(final.error->message(), c.errorMessage);
        }
        if (!c.logged.isEmpty()) {
            EXPECT_TRUE(logs.contains(c.logged)) << logs.joined().toStdString();
        }
        // The task must reach its end state once only; a second attempt to end it would leave this
        // line in the log.
        EXPECT_FALSE(logs.contains(QStringLiteral("Illegal task transition")));
        // However the body ended, the scheduler must let go of the task, or it would go on
        // counting towards the limits.
        EXPECT_EQ(harness.owner().taskCount(), 0);
    }
}

// The cancel comes at 5 s and the body returns "done" at 7 s, inside the grace that would run to
// 10 s. The result is settled by the cancel, so the late value must be dropped without an attempt
// to complete the task.
TEST(AiTaskSchedulerTest, ABodyThatEndsAfterItsCancelLeavesTheResultCancelled) {
    platform::LogCapture logs;
    SchedulerHarness harness;
    auto submitted = harness.submit("a", "g", ignoresToken(harness.clock, 7s));
    harness.runUntil(5s);
    submitted.operation->cancel();
    harness.runUntil(10s);

    auto result = submitted.operation->result();
    const auto final = finishedResult(result);
    EXPECT_EQ(final.kind, WorkbenchAiTaskResultKind::cancelled);
    // This is the reason given by a plain cancel(); a dispose gives a different one.
    EXPECT_EQ(final.error->message(), QStringLiteral("Workbench AI task cancelled."));
    EXPECT_FALSE(final.value.has_value());
    EXPECT_FALSE(logs.contains(QStringLiteral("Illegal task transition")));
    // The late end of the body must also clear what the governor counts for this owner.
    EXPECT_EQ(harness.governor.ownerCount(harness.owner().ownerId()), 0);
}

// Records the context each body receives. Two tasks in one lane are enough to see both values of
// `deferred`, since the second has to wait for the first.
TEST(AiTaskSchedulerTest, HandsEachBodyItsOwnContext) {
    SchedulerHarness harness;
    std::vector<TaskExecutionContext> seen;
    auto record = [&](TaskExecutionContext context) -> QCoro::Task<QString> {
        seen.push_back(context);
        co_return QStringLiteral("done");
    };
    auto payload = std::make_shared<WorkbenchTaskPayloadMap>();
    payload->set("prompt", "a quiet harbour");
    auto request = laneRequest("g", "first");
    request.payload = WorkbenchTaskPayloadValue(payload);
    harness.submit(0, "first", request, record);
    harness.submit(0, "second", laneRequest("g", "second"), record);
    // The test still shares this map with the request it submitted. The body must see the old
    // prompt, so the payload has to be fixed at submission and not when the task starts.
    payload->set("prompt", "changed after submission");
    // The clock has not moved since the submit, so this is also the moment the first task starts,
    // and its deadline is this time plus 1200 s.
    const QDateTime start = harness.clock.currentDateTime().toUTC();
    // The recording body never waits, so the first task ends and the second starts within the same
    // instant.
    harness.settle();

    ASSERT_EQ(seen.size(), 2u);
    const auto& first = seen[0];
    EXPECT_EQ(first.ownerScope, (OwnerScope{.userId = QStringLiteral("owner-0"), .sessionEpoch = 1}));
    EXPECT_EQ(first.request.payload.json(), (nlohmann::json{{"prompt", "a quiet harbour"}}));
    EXPECT_EQ(first.request.targetId, QStringLiteral("first"));
    EXPECT_EQ(first.deadline, start.addSecs(1200));
    EXPECT_EQ(first.polling.interval, 2s);
    EXPECT_FALSE(first.deferred);
    EXPECT_FALSE(first.cancellation.isCancelled());
    EXPECT_TRUE(seen[1].deferred) << "it waited behind the first task of its lane";
}

TEST(AiTaskSchedulerTest, MarksATaskThatWaitedForTheGovernorAsDeferred) {
    SchedulerHarness harness;
    // Four bodies in four lanes take all the slots. The fifth task is alone in its lane, so the
    // governor is the only thing it can be waiting for.
    for (int lane = 1; lane <= 4; ++lane)
        harness.submit(QStringLiteral("e%1").arg(lane), QStringLiteral("e%1").arg(lane), honoursToken(harness.clock, 10s));
    bool deferred = false;
    auto fifth = harness.submit(0, "e5", laneRequest("e5", "e5"), [&](TaskExecutionContext context) -> QCoro::Task<QString> {
        deferred = context.deferred;
        co_return QStringLiteral("done");
    });
    harness.settle();
    EXPECT_EQ(fifth.operation->snapshot().status, WorkbenchAiTaskStatus::queued);
    // At 10 s the four bodies end. The fifth has no wait of its own, so it starts and completes at
    // that same second.
    harness.runUntil(10s);
    EXPECT_EQ(fifth.operation->snapshot().status, WorkbenchAiTaskStatus::completed);
    EXPECT_TRUE(deferred);
}

// Every body must hand its token to its waits: a cancelled wait ends at once, and the body's
// slot is free without the grace and without a detach.
TEST(AiTaskSchedulerTest, ACancelledTokenAbortsTheBodysWaitAndFreesItsSlot) {
    struct Case {
        const char* name;
        // Each wait must end by throwing OperationCancelled once the token fires, because the
        // shared body below reads the reason from that exception.
        std::function<QCoro::Task<void>(SchedulerHarness&, const TaskExecutionContext&)> wait;
    };
    const std::vector<Case> cases = {
        {"a clock sleep",
         [](SchedulerHarness& h, const TaskExecutionContext& context) -> QCoro::Task<void> {
             co_await h.clock.sleep(1000s, context.cancellation);
         }},
        {"a cancel-aware wait for a result",
         [](SchedulerHarness&, const TaskExecutionContext& context) -> QCoro::Task<void> {
             // Nothing ever completes this, so the token is the only way out of the wait.
             platform::Completer<int> never;
             co_await never.wait(context.cancellation);
         }},
        {"a wait on the token itself",
         [](SchedulerHarness&, const TaskExecutionContext& context) -> QCoro::Task<void> {
             co_await context.cancellation.whenCancelled();
             // Waiting on the token returns normally when it fires, so the exception is thrown by
             // hand to end like the other two waits.
             throw platform::OperationCancelled(context.cancellation.reason());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchedulerHarness harness;
        QString abortedWith;
        bool bodyEnded = false;
        auto submitted = harness.submit(0, "a", laneRequest("g", "a"), [&](TaskExecutionContext context) -> QCoro::Task<QString> {
            try {
                co_await c.wait(harness, context);
            } catch (const platform::OperationCancelled& cancelled) {
                // The exception stops here and the body goes on to return a value. The task must
                // remain cancelled all the same, which is why the expected log has no "finish a".
                abortedWith = cancelled.reason();
            }
            bodyEnded = true;
            co_return QStringLiteral("stopped");
        });
        harness.submit("b", "g", honoursToken(harness.clock, 10s));
        harness.runUntil(3s);
        submitted.operation->cancel();

        // Checked before the clock is touched again: cancel() itself has to wake the wait and
        // carry the body to its end.
        EXPECT_TRUE(bodyEnded);
        EXPECT_EQ(abortedWith, QStringLiteral("Workbench AI task cancelled."));
        // Gives the scheduler its chance to release the slot and start "b", still at second 3.
        harness.settle();
        EXPECT_EQ(harness.governor.activeCount(), 1) << "only the next task of the lane holds a slot";
        EXPECT_EQ(harness.governor.detachedCount(), 0);
        // No detach and no delay between the cancel and the next start, so the grace was not used.
        EXPECT_EQ(harness.log.entries(),
                  (std::vector<QString>{"t=0 start a", "t=3 cancel a", "t=3 start b"}));
    }
}

// Bodies that ignore their token fill the detached slots for good, and then no owner can start
// anything; the lane that waits behind them is reported once as stalled.
TEST(AiTaskSchedulerTest, FourBodiesIgnoringTheirTokensStopAllWorkAndTheWaitingLaneIsReported) {
    platform::LogCapture logs;
    // Declared before the harness, so the list outlives the schedulers that may still call the
    // reporting callback.
    std::vector<WorkbenchLaneStallReport> reports;
    SchedulerHarness harness(1, WorkbenchSchedulerDiagnostics([&](const WorkbenchLaneStallReport& report) {
                                 reports.push_back(report);
                             }));
    const QDateTime start = harness.clock.currentDateTime().toUTC();
    for (int lane = 1; lane <= 4; ++lane)
        harness.submit(QStringLiteral("stuck%1").arg(lane), QStringLiteral("e%1").arg(lane), waitsForGate(harness.gate));
    // The lane is free but all four slots are taken, so this task waits without anything running
    // in front of it.
    auto waiting = harness.submit("waiting", "e5", honoursToken(harness.clock, 10s));
    // The stuck bodies meet the run deadline at 1200 s and are detached when the 5 s grace ends.
    harness.runUntil(1205s);
    EXPECT_EQ(harness.governor.detachedCount(), 4);
    // The target and the lane are both new, so the refusal can come only from the four detached
    // bodies.
    EXPECT_EQ(harness.owner().submit(laneRequest("e6", "more"), honoursToken(harness.clock, 1s)).status,
              TaskSubmitStatus::rejected);

    // Far beyond the time of the first report, so a report that was repeated would show up in the
    // count.
    harness.runUntil(4000s);
    ASSERT_EQ(reports.size(), 1u);
    // The lane has made no progress since its task was queued at the start, and the stall is
    // noticed 1500 s later. `running` is empty because the bodies that block it belong to other
    // lanes.
    EXPECT_EQ(reports[0], (WorkbenchLaneStallReport{.ownerId = QStringLiteral("owner-0:1"),
                                                    .laneKey = QStringLiteral("storyboard:1:episode:5"),
                                                    .lastProgressAt = start,
                                                    .detectedAt = start.addSecs(1500),
                                                    .running = std::nullopt,
                                                    .waiting = {waiting.operation->snapshot()}}));
    // The dates follow from the start time of the manual clock: 22:13:20 plus 1500 s, or 25
    // minutes, is 22:38:20.
    EXPECT_TRUE(logs.contains(QStringLiteral(
        "Workbench lane stalled: owner=owner-0:1, lane=storyboard:1:episode:5, active=, queued=1, "
        "lastProgressAt=2023-11-14T22:13:20.000Z, detectedAt=2023-11-14T22:38:20.000Z")))
        << logs.joined().toStdString();
    // Waiting has no deadline of its own here: even after 4000 s the task is still queued and not
    // cancelled.
    EXPECT_EQ(waiting.operation->snapshot().status, WorkbenchAiTaskStatus::queued);

    // Opening the gate ends the four bodies at 4000 s. The waiting task then starts and needs its
    // 10 s, hence 4010 below.
    harness.gate.complete();
    harness.runUntil(4010s);
    EXPECT_EQ(waiting.operation->snapshot().status, WorkbenchAiTaskStatus::completed)
        << "work goes on once the stuck bodies end";
}

// Three owners share the governor: one fills the slots and two wait. The owner whose turn it is
// gets destroyed before it starts anything, and the turn must move on instead of being lost with
// it.
TEST(AiTaskSchedulerTest, AnOwnerThatGoesAwayWithTheTurnPassesItOn) {
    SchedulerHarness harness(3);
    const int busy = 0, leaving = 1, staying = 2;
    std::vector<TaskSubmitResult<QString>> running;
    for (int lane = 1; lane <= 4; ++lane)
        running.push_back(harness.submit(busy, QStringLiteral("c%1").arg(lane), laneRequest(QStringLiteral("e%1").arg(lane),
                                                                                         QStringLiteral("c%1").arg(lane)),
                                         honoursToken(harness.clock, 10s)));
    // Submitted before the staying owner's task, so that the leaving owner is first in the row of
    // waiting owners.
    harness.submit(leaving, "a1", laneRequest("e1", "a1"), honoursToken(harness.clock, 10s));
    auto stayingTask = harness.submit(staying, "b1", laneRequest("e1", "b1"), honoursToken(harness.clock, 10s));
    harness.settle();
    ASSERT_TRUE(harness.owner(leaving).waitingInHub());

    // The first finished task hands the turn to the leaving owner; it signs out before it can use it.
    bool destroyedWithTurn = false;
    // Listens to the second task and not the first: the first to finish gives the turn away, so
    // when the second completes the leaving owner already holds it.
    running[1].operation->subscribe([&](const WorkbenchAiTaskSnapshot& snapshot) {
        if (snapshot.status != WorkbenchAiTaskStatus::completed) return;
        // Must be read before the destroy, which leaves an empty pointer at this index that
        // owner() would dereference.
        destroyedWithTurn = harness.owner(leaving).holdsTurn();
        harness.destroyOwner(leaving);
    });
    harness.runUntil(10s);
    // Without this check the test could pass although the owner left without ever having the turn.
    EXPECT_TRUE(destroyedWithTurn);
    // The task started at 10 s and lasts 10 s, so "running" is the state to expect at this moment.
    EXPECT_EQ(stayingTask.operation->snapshot().status, WorkbenchAiTaskStatus::running);
}

// The same promise as for clock waits, but with a real HTTP request. The harness clock never
// moves, so the grace cannot run out and a freed slot can only come from the request being
// aborted.
TEST(AiTaskSchedulerTest, ACancelledTokenAbortsTheBodysHttpRequestAndFreesItsSlot) {
    SchedulerHarness harness;
    ScopedStandin standin{ScopedStandin::Options{.serviceEndpoints = false}};
    standin->route("GET", "/t/slow", [](const standin::StandinRequest&) { return standin::ok({{"late", true}}); });
    // The server keeps the request open, so no answer can arrive before the cancel does.
    standin->injectFault("GET", "/t/slow", standin::Fault::hold());
    platform::HttpClientOptions options;
    options.baseUrl = standin.baseUrl();
    platform::HttpClient http(options, &harness.clock);

    std::optional<platform::HttpClientError> failure;
    bool bodyEnded = false;
    auto submitted = harness.submit(0, "fetch", laneRequest("g", "fetch"),
                                    [&](TaskExecutionContext context) -> QCoro::Task<QString> {
                                        platform::HttpRequestOptions request;
                                        request.path = QStringLiteral("/t/slow");
                                        // Hands the task's token to the request; without it the
                                        // cancel would not reach the client and the body would go
                                        // on waiting.
                                        request.cancel = context.cancellation;
                                        try {
                                            co_await http.send(request);
                                        } catch (const platform::HttpClientError& error) {
                                            failure = error;
                                        }
                                        bodyEnded = true;
                                        co_return QStringLiteral("stopped");
                                    });
    harness.submit("next", "g", honoursToken(harness.clock, 10s));
    harness.settle();
    // The request travels outside the manual clock, so the test waits until the server really
    // holds it. A cancel sent earlier might stop the request before it was ever under way.
    ASSERT_TRUE(waitUntil([&] { return standin->heldRequestCount() == 1; }));

    submitted.operation->cancel();
    ASSERT_TRUE(waitUntil([&] { return bodyEnded; }));
    harness.settle();

    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind(), platform::HttpClientErrorKind::cancel);
    // The client must have dropped its reply too, and not merely have stopped waiting for it.
    EXPECT_EQ(http.activeReplyCount(), 0);
    EXPECT_EQ(harness.governor.detachedCount(), 0);
    EXPECT_EQ(harness.log.entries(), (std::vector<QString>{"t=0 start fetch", "t=0 cancel fetch", "t=0 start next"}))
        << "the next task of the lane starts without waiting for the grace";
    standin->releaseHeldRequests();
}

// Checks the owner id from both ends: a blank one is refused by the constructor, and ownerIdFor
// builds a usable one with or without a signed-in user.
TEST(AiTaskSchedulerTest, RefusesABlankOwner) {
    platform::ManualClock clock;
    WorkbenchTaskGovernor governor(clock);
    // A null string and one of spaces only; both count as blank.
    for (const QString& owner : {QString(), QStringLiteral("   ")}) {
        try {
            WorkbenchTaskScheduler scheduler(owner, std::nullopt, governor);
            ADD_FAILURE() << "a blank owner was accepted";
        } catch (const ArgumentError& error) {
            EXPECT_EQ(error.name(), QStringLiteral("ownerId"));
            EXPECT_EQ(error.message(), QStringLiteral("Must not be blank."));
        }
    }
    // User id and session epoch are joined by a colon, so 42 in epoch 7 gives "42:7" and a new
    // session gives the same user another id.
    EXPECT_EQ(WorkbenchTaskScheduler::ownerIdFor(OwnerScope{.userId = QStringLiteral("42"), .sessionEpoch = 7}, nullptr),
              QStringLiteral("42:7"));
    // Only the addresses of these two matter. Both variables are alive at once, so the addresses
    // differ, and so must the ids made from them when there is no scope.
    int first = 0;
    int second = 0;
    EXPECT_NE(WorkbenchTaskScheduler::ownerIdFor(std::nullopt, &first),
              WorkbenchTaskScheduler::ownerIdFor(std::nullopt, &second));
    EXPECT_TRUE(WorkbenchTaskScheduler::ownerIdFor(std::nullopt, &first).startsWith(QStringLiteral("anonymous:")));
}

}  // namespace
}  // namespace corvane::testing
