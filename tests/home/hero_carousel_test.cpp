/*
 * Drives the home carousel's controller with a clock moved by hand, then checks the arithmetic
 * that places its slides, hover zones and indicators. Most timing checks stop a millisecond before
 * a deadline and then step onto it, which pins the moment of a change without real waiting. The
 * change callback counts into the fixture, so a test can also check how many changes were
 * announced. The layout tests call free functions with fixed widths and share no state.
 */
#include "app/shell/home/hero_carousel_controller.h"
#include "app/shell/home/hero_carousel_layout.h"

#include "platform/manual_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace corvane {
namespace {

using std::chrono::milliseconds;

class HeroCarouselControllerTest : public ::testing::Test {
protected:
    // The callback captures the fixture, so the controller must not outlive it. The tests hold it
    // in a local, which is destroyed before m_clock and m_changes.
    std::unique_ptr<HeroCarouselController> make(int count) {
        return std::make_unique<HeroCarouselController>(m_clock, count, [this] { ++m_changes; });
    }

    platform::ManualClock m_clock;
    int m_changes = 0;
};

TEST_F(HeroCarouselControllerTest, AdvancesOneSlideFourSecondsAfterTheLastChange) {
    auto carousel = make(3);
    m_clock.advance(milliseconds(3999));
    EXPECT_EQ(carousel->currentIndex(), 0);
    m_clock.advance(milliseconds(1));
    EXPECT_EQ(carousel->currentIndex(), 1);
    // One advance runs past two deadlines: the timer set at 4000 fires at 8000, and the one set by
    // that change fires at 12000, giving slide 2 and then slide 0. With the first change, that
    // makes three.
    m_clock.advance(milliseconds(8000));
    EXPECT_EQ(carousel->currentIndex(), 0) << "from the last slide to the first";
    EXPECT_EQ(m_changes, 3);
    EXPECT_TRUE(carousel->hasPendingTimer());
}

TEST_F(HeroCarouselControllerTest, AManualChangeStartsTheCountdownAgain) {
    auto carousel = make(5);
    m_clock.advance(milliseconds(3000));
    carousel->previous();
    EXPECT_EQ(carousel->currentIndex(), 4) << "previous from the first goes to the last";
    // The change at 3000 moved the deadline from 4000 to 7000, so this stops at 6999, well past
    // the old one.
    m_clock.advance(milliseconds(3999));
    EXPECT_EQ(carousel->currentIndex(), 4) << "the old countdown was dropped";
    m_clock.advance(milliseconds(1));
    EXPECT_EQ(carousel->currentIndex(), 0);

    m_clock.advance(milliseconds(2000));
    carousel->select(2);
    m_clock.advance(milliseconds(3999));
    EXPECT_EQ(carousel->currentIndex(), 2);
    carousel->select(2);  // the same slide: no change, but the countdown restarts
    // The second select came at 12999 and moved the deadline from 13000 to 16999; this stops at
    // 16998.
    m_clock.advance(milliseconds(3999));
    EXPECT_EQ(carousel->currentIndex(), 2);
    m_clock.advance(milliseconds(1));
    EXPECT_EQ(carousel->currentIndex(), 3);
}

TEST_F(HeroCarouselControllerTest, FewerThanTwoSlidesKeepNoTimer) {
    struct Case {
        const char* name;
        int count;
    };
    for (const auto& c : std::vector<Case>{{"none", 0}, {"one", 1}}) {
        SCOPED_TRACE(c.name);
        m_changes = 0;
        auto carousel = make(c.count);
        EXPECT_FALSE(carousel->hasPendingTimer());
        m_clock.advance(milliseconds(20000));
        EXPECT_EQ(carousel->currentIndex(), 0);
        carousel->next();
        EXPECT_EQ(carousel->currentIndex(), 0);
        EXPECT_FALSE(carousel->hasPendingTimer());
        EXPECT_EQ(m_changes, 0);
    }
    EXPECT_EQ(m_clock.pendingCount(), 0u);
}

TEST_F(HeroCarouselControllerTest, ANewCountBringsTheIndexIntoRangeAndRestarts) {
    auto carousel = make(5);
    carousel->select(4);
    carousel->updateCount(3);
    EXPECT_EQ(carousel->currentIndex(), 1) << "4 modulo 3";
    // Zero has no remainder to take, so the index goes to 0 and the timer is dropped. The next
    // count of two must start a timer again without any other call.
    carousel->updateCount(0);
    EXPECT_EQ(carousel->currentIndex(), 0);
    EXPECT_FALSE(carousel->hasPendingTimer());
    carousel->updateCount(2);
    EXPECT_TRUE(carousel->hasPendingTimer());
    m_clock.advance(milliseconds(4000));
    EXPECT_EQ(carousel->currentIndex(), 1);
}

TEST_F(HeroCarouselControllerTest, APausedControllerKeepsNoTimerAndCountsAgainOnResuming) {
    auto carousel = make(3);
    m_clock.advance(milliseconds(3000));
    carousel->setPaused(true);
    EXPECT_FALSE(carousel->hasPendingTimer());
    m_clock.advance(milliseconds(10000));
    EXPECT_EQ(carousel->currentIndex(), 0);
    carousel->next();  // a tap still moves it, and sets no timer
    EXPECT_EQ(carousel->currentIndex(), 1);
    EXPECT_FALSE(carousel->hasPendingTimer());
    EXPECT_EQ(m_clock.pendingCount(), 0u);
    // Resuming starts a full four seconds, not the 1000 ms that were left when the pause came.
    carousel->setPaused(false);
    m_clock.advance(milliseconds(3999));
    EXPECT_EQ(carousel->currentIndex(), 1);
    m_clock.advance(milliseconds(1));
    EXPECT_EQ(carousel->currentIndex(), 2);
}

TEST_F(HeroCarouselControllerTest, ADisposedControllerIgnoresEverything) {
    auto carousel = make(3);
    // Without this, the 10000 ms below would bring two changes and next() a third.
    carousel->dispose();
    m_clock.advance(milliseconds(10000));
    carousel->next();
    carousel->updateCount(5);
    EXPECT_EQ(carousel->currentIndex(), 0);
    EXPECT_FALSE(carousel->hasPendingTimer());
    EXPECT_EQ(m_changes, 0);
}

TEST(HeroCarouselLayoutTest, SlidesTakeTheirPlaceByCircularOffset) {
    struct Case {
        const char* name;
        int index;
        int current;
        int count;
        HeroSlideRole role;
        QString key;
    };
    // The offset is index minus current, wrapped around the count: with five slides, 4 becomes -1
    // and 3 becomes -2. With two slides the other one could be either neighbour, so the choice of
    // side is a rule of its own.
    const std::vector<Case> cases = {
        {"two banners: the other is the right side", 1, 0, 2, HeroSlideRole::rightSide, QStringLiteral("hero-poster-side-1")},
        {"active", 0, 0, 2, HeroSlideRole::active, QStringLiteral("hero-poster-active-0")},
        {"five: the last is the left side", 4, 0, 5, HeroSlideRole::leftSide, QStringLiteral("hero-poster-side-4")},
        {"five: two ahead is far right", 2, 0, 5, HeroSlideRole::farRight, QString()},
        {"five: three ahead is far left", 3, 0, 5, HeroSlideRole::farLeft, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto placement = heroSlidePlacement(c.index, c.current, c.count, 1300, true);
        EXPECT_EQ(placement.role, c.role);
        EXPECT_EQ(placement.posterKey(c.index), c.key);
        EXPECT_EQ(placement.shown, !c.key.isEmpty());
    }

    const auto active = heroSlidePlacement(0, 0, 3, 1300, true);
    EXPECT_DOUBLE_EQ(active.width, 468);  // 0.36 × 1300
    EXPECT_DOUBLE_EQ(active.left, (1300 - 468) / 2.0);
    EXPECT_DOUBLE_EQ(active.height(), 260);
    const auto right = heroSlidePlacement(1, 0, 3, 1300, true);
    EXPECT_DOUBLE_EQ(right.left, 1300 - 403 - 18);
    EXPECT_DOUBLE_EQ(right.turn, -0.12);
    EXPECT_DOUBLE_EQ(right.dim, 0.38);
    // 0.36 × 2000 would be 720, above the limit of 540. The other mode takes 0.78 of the width,
    // and its 546 at 700 passes that limit.
    EXPECT_DOUBLE_EQ(heroSlidePlacement(0, 0, 3, 2000, true).width, 540) << "clamped";
    EXPECT_DOUBLE_EQ(heroSlidePlacement(0, 0, 3, 700, false).width, 0.78 * 700);
}

TEST(HeroCarouselLayoutTest, LayoutsAndHoverZonesFollowTheWidth) {
    EXPECT_EQ(heroCarouselLayoutFor(599), HeroCarouselLayout::mobile);
    EXPECT_EQ(heroCarouselLayoutFor(600), HeroCarouselLayout::narrow);
    EXPECT_EQ(heroCarouselLayoutFor(760), HeroCarouselLayout::wide);
    EXPECT_EQ(heroStageHeight(HeroCarouselLayout::wide), 310);
    EXPECT_EQ(heroStageHeight(HeroCarouselLayout::narrow), 220);

    const auto zones = heroHoverZones(1300);
    // The zone follows the side poster scaled to 0.94 about its centre, 378.82 wide, and reaches
    // 16 beyond it on both sides: left 14.09, width 410.82.
    const qreal g = 0.94 * 403;
    EXPECT_DOUBLE_EQ(zones.previous.left(), 18 + (403 - g) / 2 - 16);
    EXPECT_DOUBLE_EQ(zones.previous.width(), g + 32);
    EXPECT_DOUBLE_EQ(zones.next.left(), 1300 - 403 - 18 + (403 - g) / 2 - 16);
    EXPECT_DOUBLE_EQ(zones.previousButton.x(), 16);
    // Button positions are relative to their zone: a button 34 wide ends 16 before the zone's
    // right edge, so its x is 360.82.
    EXPECT_DOUBLE_EQ(zones.nextButton.x() + 34 + 16, zones.next.width());
}

TEST(HeroCarouselLayoutTest, ATapSelectsTheNearestIndicatorAndTiesGoLow) {
    // Three indicators, current 0: slots 30, 18, 18 after 22; centres 37, 61, 79.
    EXPECT_DOUBLE_EQ(heroIndicatorCenter(0, 0, 3), 37);
    EXPECT_DOUBLE_EQ(heroIndicatorCenter(1, 0, 3), 61);
    EXPECT_DOUBLE_EQ(heroIndicatorCenter(2, 0, 3), 79);
    EXPECT_DOUBLE_EQ(heroIndicatorRegionWidth(0, 3), 110);
    struct Case {
        qreal x;
        int index;
    };
    // 49 lies halfway between 37 and 61, and 70 halfway between 61 and 79; both go to the lower
    // index. 0 and 110 are the ends of the region, beyond the outer centres, and still select an
    // indicator.
    for (const auto& c : std::vector<Case>{{0, 0}, {48, 0}, {49, 0}, {50, 1}, {70, 1}, {71, 2}, {110, 2}}) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(heroIndicatorAt(c.x, 0, 3), c.index);
    }
}

}  // namespace
}  // namespace corvane
