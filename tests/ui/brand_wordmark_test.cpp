/*
 * Checks the animated brand mark in two stages: first the plain function that turns a cycle
 * position into a dot's pulse, then the widget itself. A manual clock drives the widget, so each
 * phase is reached exactly and without waiting. Reduced motion is switched by scoped objects, and
 * a mark that already exists takes up the change through syncMotion().
 */
#include "app/ui/brand_wordmark.h"

#include "platform/manual_clock.h"
#include "tests/ui/shell_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace corvane {
namespace {

TEST(BrandWordmarkTest, EachDotRisesFallsAndRestsBehindTheOneBefore) {
    struct Case {
        qreal t;
        int dot;
        qreal pulse;
    };
    // Each dot runs 200 ms behind the one before in a 1400 ms cycle, about 0.143 of it. A dot
    // rises until 0.4, falls until 0.8 and then rests. At t = 0.1 dot 2 hasn't reached its start
    // at 0.286, so its pulse is 0.
    const qreal lag = 200.0 / 1400.0;
    const std::vector<Case> cases = {
        {0.0, 0, 0.0},   {0.2, 0, 0.5},   {0.4, 0, 1.0},         {0.6, 0, 0.5}, {0.8, 0, 0.0},
        {0.9, 0, 0.0},   {lag, 1, 0.0},   {lag + 0.4, 1, 1.0},   {0.1, 2, 0.0}, {2 * lag + 0.2, 2, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "t=" << c.t << " dot=" << c.dot);
        EXPECT_NEAR(brandDotPulse(c.t, c.dot), c.pulse, 1e-6);
    }
    EXPECT_NEAR(brandEaseInOut(0.25), 0.1291, 1e-3) << "the (0.42, 0, 0.58, 1) curve, not a plain cubic";
}

TEST(BrandWordmarkTest, WithReducedMotionItStandsStillWithEveryDotShown) {
    // Declared first so that it outlives the marks that hold a pointer to it.
    platform::ManualClock clock;
    {
        testing::ScopedReducedMotion still;
        BrandWordmark mark(true, QStringLiteral("正在生成分镜"), &clock);
        EXPECT_FALSE(mark.isAnimating());
        EXPECT_DOUBLE_EQ(mark.shimmerValue(), 0.5);
        EXPECT_DOUBLE_EQ(mark.shimmerControllerValue(), 0.5);
        EXPECT_DOUBLE_EQ(mark.dotsControllerValue(), 0.25);
        // The full pulse isn't computed from the controller: at 0.25, dot 2 would still be resting
        // at 0.
        for (int dot = 0; dot < 3; ++dot) EXPECT_DOUBLE_EQ(mark.dotPulse(dot), 1.0);
        EXPECT_EQ(mark.findChild<QWidget*>(QStringLiteral("workbench-brand-shimmer-line"))->size(), QSize(44, 2));
        EXPECT_EQ(mark.findChild<QWidget*>(QStringLiteral("workbench-brand-dot-2"))->size(), QSize(5, 5));
    }

    BrandWordmark moving(false, QStringLiteral("正在生成剧本"), &clock);
    EXPECT_TRUE(moving.isAnimating());
    EXPECT_EQ(moving.findChild<QWidget*>(QStringLiteral("workbench-brand-shimmer-line"))->size(), QSize(60, 3));
    clock.advance(std::chrono::milliseconds(560));  // 0.4 of the dots' cycle
    EXPECT_NEAR(moving.dotPulse(0), 1.0, 1e-6);
    // 560 ms is 0.28 of the shimmer's cycle, which is therefore 2000 ms long.
    EXPECT_NEAR(moving.shimmerControllerValue(), 0.28, 1e-6);
    {
        testing::ScopedReducedMotion still;
        moving.syncMotion();
        EXPECT_FALSE(moving.isAnimating());
    }
    moving.syncMotion();
    EXPECT_TRUE(moving.isAnimating()) << "motion allowed again: both controllers repeat";
    // Stopping moved the dots from 0.4 to the still position 0.25, and they resume there; the
    // clock hasn't advanced since.
    EXPECT_NEAR(moving.dotsControllerValue(), 0.25, 1e-6) << "from where they stood";
}

}  // namespace
}  // namespace corvane
