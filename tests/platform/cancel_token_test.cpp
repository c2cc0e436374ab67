/*
 * Cancels a parent source twice and checks that a linked child follows with the first reason, and
 * that a removed callback stays silent.
 */
#include "platform/cancel_token.h"

#include <gtest/gtest.h>

using namespace corvane::platform;

TEST(CancelToken, CallbacksRunOnceAndLinkedSourcesFollowTheirParents) {
    CancelSource parent;
    auto child = CancelSource::linkedTo({parent.token()});
    int calls = 0;
    child.token().onCancel([&] { ++calls; });
    const int removed = child.token().onCancel([&] { calls += 100; });
    child.token().removeCallback(removed);

    parent.cancel(QStringLiteral("closed"));
    // Carries no reason, and must neither replace "closed" nor run the callback again.
    parent.cancel();
    EXPECT_TRUE(child.isCancelled());
    EXPECT_EQ(child.token().reason(), QStringLiteral("closed"));
    EXPECT_EQ(calls, 1);

    // A late registration on a cancelled token runs at once.
    child.token().onCancel([&] { ++calls; });
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(CancelToken().isCancelled());
}
