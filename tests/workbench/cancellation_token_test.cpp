/*
 * Checks that one cancel call ends everything hanging on a token: a coroutine awaiting it, a sleep
 * on the manual clock, and a platform token converted from it beforehand. The first reason sticks,
 * and the second cancel changes nothing.
 */
#include "app/workbench/core/workbench_cancellation_token.h"

#include "platform/manual_clock.h"
#include "tests/support/task_result.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace std::chrono_literals;

TEST(CancellationTokenTest, CancelsOnceAndReachesPlatformWaits) {
    platform::ManualClock clock;
    WorkbenchCancellationToken token;
    // Converted before the cancel, so the later check proves that both objects share one state
    // rather than a snapshot.
    const platform::CancelToken converted = token;
    int woken = 0;
    auto waiter = [](WorkbenchCancellationToken t, int& count) -> QCoro::Task<void> {
        co_await t.whenCancelled();
        ++count;
    }(token, woken);
    // The clock never advances here, so cancellation is the sole way this 60 s sleep can end.
    auto sleeper = clock.sleep(60s, token);

    token.cancel(QStringLiteral("first"));
    token.cancel(QStringLiteral("second"));

    EXPECT_TRUE(token.isCancelled());
    EXPECT_TRUE(converted.isCancelled());
    EXPECT_EQ(token.reason(), QStringLiteral("first"));
    EXPECT_EQ(woken, 1);
    EXPECT_TRUE(waiter.isReady());
    try {
        testing::finishedResult(sleeper);
        ADD_FAILURE() << "the sleep was not aborted";
    } catch (const platform::OperationCancelled& cancelled) {
        EXPECT_EQ(cancelled.reason(), QStringLiteral("first"));
    }
    EXPECT_EQ(clock.pendingCount(), 0u) << "the aborted sleep left no timer behind";

    int late = 0;
    auto lateWaiter = [](WorkbenchCancellationToken t, int& count) -> QCoro::Task<void> {
        co_await t.whenCancelled();
        ++count;
    }(token, late);
    EXPECT_EQ(late, 1) << "waiting on a cancelled token resumes at once";
}

}  // namespace
}  // namespace corvane
