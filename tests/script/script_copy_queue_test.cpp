#include "app/workbench/copy/workbench_v2_script_copy_repository.h"

#include "app/core/app_exceptions.h"
#include "app/workbench/copy/script_copy_loads.h"
#include "platform/completer.h"
#include "tests/script/script_test_support.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using corvane::testing::awaitTask;
using corvane::testing::failureOf;
using corvane::testing::messageOf;
using corvane::testing::ScriptCopyFixture;

const std::string kReplicatePattern = std::string(ScriptCopyFixture::kCopyPattern) + "/replicate";
const std::string kSwitchPattern = "/api/mobile/v2/workbench/projects/{id}/current-script-copy";

// A mutation that waits until the gate opens and then answers the next version.
AssetMutationQueue::Operation heldMutation(platform::AsyncEvent gate) {
    // The test completes its own gate and this captured copy wakes, so copies of the event must
    // share their state. The capture lives in the closure and not in the coroutine's frame, so the
    // Operation has to stay alive until the coroutine has ended.
    return [gate](std::int64_t version) -> QCoro::Task<std::int64_t> {
        co_await gate.wait();
        co_return version + 1;
    };
}

AssetMutationQueue::Operation failingMutation() {
    return [](std::int64_t) -> QCoro::Task<std::int64_t> {
        throw StateError(QStringLiteral("asset was deleted"));
        // Never reached, but needed: without a co_return the lambda would be an ordinary function
        // that throws when called, instead of a task that fails when awaited.
        co_return 0;
    };
}

class ScriptCopyQueueTest : public ScriptCopyFixture {
public:
    ScriptCopyQueueTest() : m_projectId(seedScriptProject(2)), m_copyIds(copyIdsOf(m_projectId)) {
        // The stored version 9 differs from the versions the first test gives its queues, so it
        // shows whether a number came from the service.
        editStoredCopy(m_copyIds[0], [](standin::StandinScriptCopy& copy) { copy.scriptVersion = 9; });
    }

    std::int64_t m_projectId;
    std::vector<std::int64_t> m_copyIds;
};

TEST_F(ScriptCopyQueueTest, ADetailLoadReseedsOnlyAStoppedQueue) {
    // The queue starts at 5 although the store holds 9. The first load must leave the 5 alone,
    // since a healthy queue may be ahead of what a load reads.
    AssetMutationQueue queue = m_queues->queueFor(5, m_projectId, m_copyIds[0]);
    awaitTask(m_copies->fetchCopy(m_projectId, m_copyIds[0]));
    EXPECT_EQ(queue.version(), 5);  // no failure: the queue's own version stands

    EXPECT_TRUE(failureOf(queue.enqueue(failingMutation())));
    ASSERT_TRUE(queue.hasFailure());
    awaitTask(m_copies->fetchCopy(m_projectId, m_copyIds[0]));
    EXPECT_FALSE(queue.hasFailure());
    EXPECT_EQ(queue.version(), 9);
    // The reseeded queue accepts work again and counts on from the loaded version: 9 + 1 = 10.
    EXPECT_EQ(awaitTask(queue.enqueue([](std::int64_t v) -> QCoro::Task<std::int64_t> { co_return v + 1; })), 10);

    // The asset step's refresh re-seeds in any case, and swallows a failed load.
    AssetMutationQueue other = m_queues->queueFor(3, m_projectId, m_copyIds[1]);
    const auto refreshed = awaitTask(refreshCopyDetailForAssets(m_api, m_projectId, m_copyIds[1], other));
    ASSERT_TRUE(refreshed);
    // This queue had no failure and stood at 3, yet it takes the second copy's stored version 1.
    EXPECT_EQ(other.version(), 1);
    standin().injectFault("GET", kCopyPattern, standin::Fault::status(404));
    // The failed load gives an empty result instead of throwing, and the queue keeps its version.
    EXPECT_FALSE(awaitTask(refreshCopyDetailForAssets(m_api, m_projectId, m_copyIds[1], other)));
    EXPECT_EQ(other.version(), 1);
}

TEST_F(ScriptCopyQueueTest, AReplicationWaitsForItsSourceQueueAndStopsAtItsFailure) {
    AssetMutationQueue queue = m_queues->queueFor(9, m_projectId, m_copyIds[0]);
    platform::AsyncEvent gate;
    auto mutation = queue.enqueue(heldMutation(gate));
    auto replication = m_copies->replicateCopy(m_projectId, m_copyIds[0], QStringLiteral("rep-1"));
    // Not ready and no POST seen: the replication is held back before its request, so the service
    // cannot copy a state that lacks the pending edit.
    EXPECT_FALSE(replication.isReady());
    EXPECT_EQ(countRequests("POST", kReplicatePattern), 0u);

    gate.complete();
    EXPECT_EQ(awaitTask(mutation), 10);
    EXPECT_GT(awaitTask(replication).scriptCopyId, 0);
    EXPECT_EQ(countRequests("POST", kReplicatePattern), 1u);

    EXPECT_TRUE(failureOf(queue.enqueue(failingMutation())));
    // The stopped queue's own error comes out of the replication, and the request count stays at 1
    // because nothing more is sent.
    EXPECT_EQ(messageOf(failureOf(m_copies->replicateCopy(m_projectId, m_copyIds[0], QStringLiteral("rep-2")))),
              QStringLiteral("asset was deleted"));
    EXPECT_EQ(countRequests("POST", kReplicatePattern), 1u);
}

TEST_F(ScriptCopyQueueTest, ASwitchWaitsForEveryQueueOfTheProjectButNotForTheirFailures) {
    AssetMutationQueue first = m_queues->queueFor(9, m_projectId, m_copyIds[0]);
    AssetMutationQueue second = m_queues->queueFor(1, m_projectId, m_copyIds[1]);
    // Uses another project id, to show that waiting is limited to the queues of the project being
    // switched.
    AssetMutationQueue elsewhere = m_queues->queueFor(1, m_projectId + 1000, 1);
    // This queue of the same project has already failed. Unlike a replication, the switch must go
    // ahead in spite of it.
    EXPECT_TRUE(failureOf(first.enqueue(failingMutation())));
    platform::AsyncEvent gate;
    platform::AsyncEvent otherGate;
    auto mutation = second.enqueue(heldMutation(gate));
    auto unrelated = elsewhere.enqueue(heldMutation(otherGate));

    auto switched = m_copies->selectCopy(m_projectId, m_copyIds[1]);
    EXPECT_FALSE(switched.isReady());
    EXPECT_EQ(countRequests("PUT", kSwitchPattern), 0u);

    gate.complete();
    awaitTask(mutation);
    awaitTask(switched);  // another project's running queue does not hold it
    EXPECT_EQ(countRequests("PUT", kSwitchPattern), 1u);
    EXPECT_EQ(storedProject(m_projectId).currentScriptCopyId, m_copyIds[1]);
    // Lets the unrelated edit finish before the test ends, so that no coroutine is left waiting on
    // a gate.
    otherGate.complete();
    awaitTask(unrelated);
}

}  // namespace
}  // namespace corvane
