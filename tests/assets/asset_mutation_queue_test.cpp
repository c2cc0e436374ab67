/*
 * Runs the mutation queue of a script copy with scripted operations and checks how the version
 * passes from one mutation to the next. A Step gives the queue an operation that logs the version
 * it was started with and then hangs on a Completer, so the test decides when and how each
 * mutation ends. All steps of a test write to the fixture's one log, which therefore shows the
 * order in which the queue really started them. Results and failures are collected from the tasks
 * that enqueue and whenIdle return.
 */
#include "app/workbench/copy/asset_mutation_queue.h"

#include "app/core/app_exceptions.h"
#include "platform/completer.h"
#include "tests/support/await_task.h"
#include "tests/support/project_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>
#include <vector>

namespace corvane {
namespace {

using corvane::testing::awaitTask;
using corvane::testing::failureOf;
using corvane::testing::messageOf;

// One scripted mutation: it records the version it ran with, waits until released, then answers
// what it was told to (a version, or a failure).
struct Step {
    // Points into the fixture, so a Step and its operations must not outlive the test.
    std::vector<std::int64_t>* ranWith;
    // Copies share one result: the operation holds a copy, yet completing this one releases it.
    platform::Completer<std::int64_t> answer;

    AssetMutationQueue::Operation operation() {
        return [ranWith = ranWith, answer = answer](std::int64_t version) -> QCoro::Task<std::int64_t> {
            ranWith->push_back(version);
            co_return co_await answer.wait();
        };
    }
};

// Gives an empty name when the call returns normally; any exception other than ArgumentError
// passes through.
QString argumentErrorName(const std::function<void()>& call) {
    try {
        call();
    } catch (const ArgumentError& error) {
        return error.name();
    }
    return {};
}

class AssetMutationQueueTest : public ::testing::Test {
public:
    Step step() { return Step{.ranWith = &ranWith, .answer = {}}; }

    // GoogleTest builds a new fixture for each test, so no version or stored failure carries over
    // to the next one.
    AssetMutationQueues queues;
    std::vector<std::int64_t> ranWith;
};

TEST_F(AssetMutationQueueTest, EachMutationRunsWithTheVersionThePreviousOneReturned) {
    AssetMutationQueue queue = queues.queueFor(5, 1, 2);
    Step a = step();
    Step b = step();
    auto first = queue.enqueue(a.operation());
    auto second = queue.enqueue(b.operation());
    EXPECT_EQ(ranWith, std::vector<std::int64_t>{5});  // the second waits for the first
    // The count takes in the running mutation as well as the waiting one.
    EXPECT_EQ(queue.activeCount(), 2);
    EXPECT_TRUE(queue.isDraining());

    // Answering 6 moves the queue from 5 to 6, and b starts with 6 although it was enqueued while
    // the version was still 5.
    a.answer.complete(6);
    EXPECT_EQ(awaitTask(first), 6);
    EXPECT_EQ(ranWith, (std::vector<std::int64_t>{5, 6}));
    b.answer.complete(7);
    EXPECT_EQ(awaitTask(second), 7);
    EXPECT_EQ(queue.version(), 7);
    EXPECT_EQ(queue.activeCount(), 0);
    EXPECT_FALSE(queue.isDraining());

    // The same pair gives the same queue, whatever version it is asked with.
    EXPECT_EQ(queues.queueFor(1, 1, 2).version(), 7);
}

TEST_F(AssetMutationQueueTest, AVersionThatGoesBackOrStandsStillFailsItsMutation) {
    struct Case {
        const char* name;
        std::int64_t answer;
        bool allowSameVersion;
        const char* failure;  // empty: accepted
    };
    const Case cases[] = {
        {"older", 4, false, "Script mutation returned an older version"},
        {"older, even when unchanged is allowed", 4, true, "Script mutation returned an older version"},
        {"unchanged", 5, false, "Script mutation returned a non-increasing version"},
        {"unchanged and allowed", 5, true, ""},
        {"newer", 6, false, ""},
    };
    // Each case gets a copy of its own (11, 12, 13 and so on), because a failure stored by one
    // case would end the next on the same queue.
    std::int64_t copy = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AssetMutationQueue queue = queues.queueFor(5, 1, ++copy);
        Step s = step();
        s.answer.complete(c.answer);
        const auto error = failureOf(queue.enqueue(s.operation(), c.allowSameVersion));
        EXPECT_EQ(messageOf(error).toStdString(), c.failure);
        // A refused answer leaves the version where it was: 4 keeps it at 5, while 6 moves it to
        // 6.
        EXPECT_EQ(queue.version(), *c.failure ? 5 : c.answer);
        EXPECT_EQ(queue.hasFailure(), *c.failure != 0);
    }
}

TEST_F(AssetMutationQueueTest, AStoredFailureEndsTheWaitingMutationsUntilAReseed) {
    AssetMutationQueue queue = queues.queueFor(5, 1, 2);
    Step failing = step();
    Step behind = step();
    auto first = queue.enqueue(failing.operation());
    auto second = queue.enqueue(behind.operation());
    auto idle = queue.whenIdle();
    // Passing true makes the wait end normally in spite of a stored failure; the plain wait above
    // rethrows it.
    auto idleIgnoring = queue.whenIdle(true);

    failing.answer.fail(StateError(QStringLiteral("asset was deleted")));
    EXPECT_EQ(messageOf(failureOf(std::move(first))), QStringLiteral("asset was deleted"));
    EXPECT_EQ(messageOf(failureOf(std::move(second))), QStringLiteral("asset was deleted"));
    EXPECT_EQ(ranWith, std::vector<std::int64_t>{5});  // the one behind never ran
    EXPECT_EQ(messageOf(failureOf(std::move(idle))), QStringLiteral("asset was deleted"));
    awaitTask(idleIgnoring);
    EXPECT_EQ(queue.activeCount(), 0);
    EXPECT_EQ(queue.pendingCount(), 0u);

    // Enqueued while the failure is stored: ends with it at once. A re-seed lets the queue run on.
    Step late = step();
    // Nothing completes the answer of this step, so the call can end only through the stored
    // failure.
    EXPECT_EQ(messageOf(failureOf(queue.enqueue(late.operation()))), QStringLiteral("asset was deleted"));
    EXPECT_EQ(messageOf(failureOf(queues.whenIdle(1, 2))), QStringLiteral("asset was deleted"));
    EXPECT_EQ(argumentErrorName([&] { queue.reseed(0); }), QStringLiteral("serverVersion"));
    queue.reseed(9);
    EXPECT_FALSE(queue.hasFailure());
    Step resumed = step();
    resumed.answer.complete(10);
    EXPECT_EQ(awaitTask(queue.enqueue(resumed.operation())), 10);
    // The log holds just the first and the resumed mutation, the latter started from the re-seeded
    // 9.
    EXPECT_EQ(ranWith, (std::vector<std::int64_t>{5, 9}));
}

TEST_F(AssetMutationQueueTest, AFailureThatIsNotStoredReachesOnlyItsOwnCaller) {
    AssetMutationQueue queue = queues.queueFor(5, 1, 2);
    Step failing = step();
    Step next = step();
    // The last argument keeps the failure from being stored, so the queue goes on to the next
    // mutation.
    auto first = queue.enqueue(failing.operation(), false, false);
    auto second = queue.enqueue(next.operation());
    failing.answer.fail(StateError(QStringLiteral("image slot busy")));
    EXPECT_EQ(messageOf(failureOf(std::move(first))), QStringLiteral("image slot busy"));
    next.answer.complete(6);
    EXPECT_EQ(awaitTask(second), 6);
    // The failed mutation returned no version, so the second one starts from 5 again.
    EXPECT_EQ(ranWith, (std::vector<std::int64_t>{5, 5}));
    EXPECT_FALSE(queue.hasFailure());
    awaitTask(queue.whenIdle());
}

TEST_F(AssetMutationQueueTest, WhenIdleWaitsForTheDrainAndAnswersAtOnceWithoutAQueue) {
    awaitTask(queues.whenIdle(3, 4));  // no queue for the pair
    awaitTask(queues.whenProjectIdle(3));

    AssetMutationQueue queue = queues.queueFor(5, 1, 2);
    auto idleBefore = queue.whenIdle();
    EXPECT_TRUE(idleBefore.isReady());
    Step a = step();
    auto running = queue.enqueue(a.operation());
    auto idle = queue.whenIdle();
    // The wait for project 1 covers the queue of its copy 2.
    auto projectIdle = queues.whenProjectIdle(1);
    EXPECT_FALSE(idle.isReady());
    EXPECT_FALSE(projectIdle.isReady());
    a.answer.complete(6);
    awaitTask(idle);
    awaitTask(projectIdle);
    EXPECT_EQ(awaitTask(running), 6);
}

TEST_F(AssetMutationQueueTest, QueuesAreAskedForWithPositiveIdentitiesOnly) {
    // Each case has one value that is not positive, so that value alone must cause the refusal.
    for (const auto& [version, project, copy] : {std::tuple{0, 1, 1}, std::tuple{1, 0, 1}, std::tuple{1, 1, -1}}) {
        SCOPED_TRACE(std::to_string(version) + "/" + std::to_string(project) + "/" + std::to_string(copy));
        try {
            queues.queueFor(version, project, copy);
            ADD_FAILURE() << "accepted";
        } catch (const ArgumentError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("Project, copy, and version identities must be positive"));
        }
    }
    // The first case asked for project 1 and copy 1 with version 0; the refusal must not leave a
    // queue behind under that pair.
    EXPECT_FALSE(queues.find(1, 1));
}

}  // namespace
}  // namespace corvane
