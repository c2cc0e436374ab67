/*
 * Checks the geometry of the home page's card grid and how the inspiration section picks its body.
 * The geometry tests compare homeGridMetrics with figures worked out by hand, then hold the
 * loading skeleton to the same metrics. The section tests feed one section a series of feed states
 * and check which of its parts show, then check that empty callbacks leave their entries out.
 * Clocks are declared before the widgets that take a pointer to them, so they are destroyed later.
 */
#include "app/shell/home/home_preview_grid.h"

#include "app/shell/home/home_cover_picture.h"
#include "app/shell/home/home_inspiration_section.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_error_state.h"
#include "platform/manual_clock.h"
#include "tests/ui/shell_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvane {
namespace {

TEST(HomeGridMetricsTest, ColumnsPaddingAndCardWidthFollowTheSectionWidth) {
    struct Case {
        qreal width;
        int columns;
        qreal padding;
        qreal spacing;
        qreal cardWidth;
    };
    // Card width is what remains after both paddings and the gaps between columns, shared out: at
    // 1180, 1180 - 2 * 20 - 4 * 14 = 1084, and 1084 / 5 = 216.8. The pairs 1180/1179, 900/899 and
    // 620/619 stand on either side of a change in columns. At width 10 the sum is 10 - 24 - 10 =
    // -24, and the card width stops at 0 instead of going negative.
    const std::vector<Case> cases = {
        {1180, 5, 20, 14, (1180 - 40 - 56) / 5.0},
        {1179, 4, 20, 14, (1179 - 40 - 42) / 4.0},
        {900, 4, 20, 14, (900 - 40 - 42) / 4.0},
        {899, 3, 20, 14, (899 - 40 - 28) / 3.0},
        {620, 3, 20, 14, (620 - 40 - 28) / 3.0},
        {619, 2, 20, 14, (619 - 40 - 14) / 2.0},
        {599, 2, 12, 10, (599 - 24 - 10) / 2.0},
        {10, 2, 12, 10, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const auto metrics = homeGridMetrics(c.width);
        EXPECT_EQ(metrics.columns, c.columns);
        EXPECT_DOUBLE_EQ(metrics.sidePadding, c.padding);
        EXPECT_DOUBLE_EQ(metrics.spacing, c.spacing);
        EXPECT_DOUBLE_EQ(metrics.cardWidth, c.cardWidth);
        EXPECT_DOUBLE_EQ(metrics.runSpacing, 22);
    }
    EXPECT_NEAR(homeGridMetrics(1180).cardWidth, 216.8, 1e-9);
}

TEST(HomeGridMetricsTest, TheSkeletonHasTenPlaceholdersInTheSameGeometry) {
    platform::ManualClock clock;
    HomeGridSkeleton skeleton(&clock);
    const auto blocks = skeleton.coverBlocks(1180);
    const auto bars = skeleton.titleBars(1180);
    ASSERT_EQ(blocks.size(), 10);
    const auto metrics = homeGridMetrics(1180);
    EXPECT_DOUBLE_EQ(blocks[0].width(), metrics.cardWidth);
    EXPECT_DOUBLE_EQ(blocks[0].height(), metrics.cardWidth * 0.55);
    // The second cover starts at 20 + 216.8 + 14 = 250.8.
    EXPECT_DOUBLE_EQ(blocks[1].left(), metrics.cardLeft(1));
    EXPECT_DOUBLE_EQ(blocks[5].left(), 20) << "the sixth starts the second run";
    // A run is as tall as its cover, a gap of 10, a title bar of 14 and the run spacing of 22:
    // 119.24 + 46 = 165.24.
    EXPECT_DOUBLE_EQ(blocks[5].top(), blocks[0].height() + 10 + 14 + 22);
    EXPECT_DOUBLE_EQ(bars[0].top(), blocks[0].bottom() + 10);
    EXPECT_DOUBLE_EQ(bars[0].width(), metrics.cardWidth * 0.58);
    EXPECT_DOUBLE_EQ(bars[0].height(), 14);
    // The narrow geometry applies as well: the card is (599 - 34) / 2 = 282.5 wide, so the second
    // cover starts at 304.5.
    EXPECT_DOUBLE_EQ(skeleton.coverBlocks(599)[1].left(), 12 + homeGridMetrics(599).cardWidth + 10);
}

// The home's work card: its cover corners rounded 6, and its title at 14 px on lines of 1.5, so a
// one-line title under a 200 wide cover of 110 takes 10 + 21 below it.
TEST(HomeWorkCardTest, TheCoverIsRoundedSixAndTheTitleLinesAreOneAndAHalfHigh) {
    HomeWorkCard card(HomeCardModel{.title = QStringLiteral("雾港来信"),
                                    .coverUrl = QString(),
                                    .ref = {.source = InspirationSource::userPublish, .id = 3}});
    EXPECT_DOUBLE_EQ(card.cover()->radius(), 6);
    EXPECT_EQ(card.heightForCardWidth(200), 141);
}

TEST(HomeInspirationSectionTest, TheBodyFollowsTheFeedState) {
    testing::ScopedReducedMotion still;
    using Kind = HomeFeedState::Kind;
    using Body = HomeInspirationSection::Body;
    const QList<HomeCardModel> cards{{.title = QStringLiteral("逆光而行"), .coverUrl = {},
                                      .ref = {.source = InspirationSource::official, .id = 1}}};
    struct Case {
        const char* name;
        HomeFeedState state;
        Body body;
    };
    // Both the kind and the presence of cards decide. Reloading looks the same as loaded, so a
    // refresh does not bring the skeleton back, and a failure keeps cards it already has below the
    // error.
    const std::vector<Case> cases = {
        {"loading", {.kind = Kind::loading}, Body::skeleton},
        {"loaded", {.kind = Kind::loaded, .cards = cards}, Body::cards},
        {"loaded empty", {.kind = Kind::loaded}, Body::empty},
        {"reloading with cards", {.kind = Kind::reloading, .cards = cards}, Body::cards},
        {"reloading empty", {.kind = Kind::reloading}, Body::empty},
        {"failed", {.kind = Kind::failed}, Body::error},
        {"failed with cards", {.kind = Kind::failed, .cards = cards}, Body::errorAndCards},
    };
    platform::ManualClock clock;
    int retries = 0;
    testing::TestWindow window(1000, 800);
    // The window is the parent and deletes the section, so there is no delete here.
    auto* section = new HomeInspirationSection(&clock, [] {}, [] {}, &window);
    QObject::connect(section, &HomeInspirationSection::retryRequested, [&] { ++retries; });
    section->resize(1000, 800);
    // isVisible() is true only when every ancestor is shown, so without this the checks in the
    // loop would fail.
    window.show();
    // One section goes through all the states in turn, so each state must also hide what the one
    // before it showed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        section->setState(c.state);
        EXPECT_EQ(section->body(), c.body);
        EXPECT_EQ(section->skeleton()->isVisible(), c.body == Body::skeleton);
        EXPECT_EQ(section->grid()->isVisible(), c.body == Body::cards || c.body == Body::errorAndCards);
        EXPECT_EQ(section->errorView()->isVisible(), c.body == Body::error || c.body == Body::errorAndCards);
        EXPECT_EQ(section->placeholder()->isVisible(), c.body == Body::empty);
    }
    // Relies on the last case, a failure with cards: the error view and its button are showing,
    // and the grid still has a card to read.
    EXPECT_EQ(section->errorView()->shownTitle(), QStringLiteral("内容加载失败，请稍后重试"));
    section->errorView()->actionButton()->click();
    // The section only signals the wish to retry; loading again is left to whoever is connected.
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(section->grid()->cards().value(0)->semanticLabel(), QStringLiteral("打开作品 逆光而行"));
}

TEST(HomeInspirationSectionTest, WithoutTheSquareOrTheWorkbenchItOffersNeither) {
    platform::ManualClock clock;
    HomeInspirationSection withBoth(&clock, [] {}, [] {});
    EXPECT_NE(withBoth.findChild<QWidget*>(QStringLiteral("home-inspiration-more")), nullptr);
    EXPECT_TRUE(withBoth.placeholder()->hasStartButton());
    EXPECT_NE(withBoth.placeholder()->findChild<QWidget*>(QStringLiteral("home-start-creation")), nullptr);

    // Empty callables mean that there is nowhere to go, so the link and the button are not
    // created, rather than created and hidden.
    HomeInspirationSection neither(&clock, {}, {});
    EXPECT_EQ(neither.findChild<QWidget*>(QStringLiteral("home-inspiration-more")), nullptr);
    EXPECT_EQ(neither.placeholder()->findChild<QWidget*>(QStringLiteral("home-start-creation")), nullptr);
}

}  // namespace
}  // namespace corvane
