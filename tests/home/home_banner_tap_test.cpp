#include "app/shell/home/home_banner_carousel.h"
#include "app/shell/home/home_page.h"
#include "platform/router.h"
#include "app/discover/inspiration_work_detail_view.h"
#include "app/ui/widgets/app_button.h"
#include "tests/home/home_test_support.h"
#include "tests/ui/shell_test_support.h"

#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace corvane {
namespace {

using testing::HomeHarness;

// The shown widget of a key: the stage of the other layouts keeps its own, hidden.
QWidget* shownChild(QWidget* window, const QString& key) {
    for (auto* child : window->findChildren<QWidget*>(key)) {
        if (child->isVisibleTo(window)) return child;
    }
    return nullptr;
}

// A click on the shown poster, sent to the window where the user sees it, opens the banner's
// target in every layout: the published work of banner 0 and the outside link of banner 1.
TEST(HomeBannerTapTest, AClickOnTheShownPosterOpensItsTargetInEveryLayout) {
    testing::ScopedReducedMotion still;
    struct Case {
        const char* name;
        int width;
        int height;
        int banner;
        QString location;  // where the router stays
        QString link;      // the outside link handed to the launcher; empty: the work's detail opens
    };
    const QString work = QStringLiteral("/");
    const QString link = QStringLiteral("https://example.com/events/drama-contest");
    const std::vector<Case> cases = {
        {"wide, work", 1440, 900, 0, work, {}},
        {"wide, link", 1440, 900, 1, QStringLiteral("/"), link},
        {"narrow, work", 700, 900, 0, work, {}},
        {"narrow, link", 700, 900, 1, QStringLiteral("/"), link},
        {"mobile, work", 500, 800, 0, work, {}},
        {"mobile, link", 500, 800, 1, QStringLiteral("/"), link},
    };
    const auto standin = std::make_shared<testing::ScopedStandin>();  // a fresh app per case, one server
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HomeHarness harness({.standin = standin});
        QWidget* window = harness.showApp(c.width, c.height);
        ASSERT_TRUE(corvane::testing::waitUntilExposed(window));
        ASSERT_TRUE(harness.waitForHomeContent());
        auto* carousel = harness.homePage()->carousel();
        carousel->controller().select(c.banner);
        auto* poster = shownChild(window, QStringLiteral("hero-poster-active-") + QString::number(c.banner));
        ASSERT_NE(poster, nullptr);

        testing::clickInWindow(poster);
        if (c.link.isEmpty()) {
            // The published work of the banner opens in its detail over the page.
            ASSERT_TRUE(testing::waitUntil([&] { return window->findChild<InspirationWorkDetailView*>() != nullptr; }));
            EXPECT_EQ(window->findChild<InspirationWorkDetailView*>()->model().workId, QStringLiteral("2"));
            EXPECT_EQ(harness.router().location(), c.location);
            EXPECT_TRUE(harness.launchedLinks->isEmpty());
        } else {
            ASSERT_TRUE(testing::waitUntil([&] { return !harness.launchedLinks->isEmpty(); }));
            EXPECT_EQ(*harness.launchedLinks, QList<QUrl>{QUrl(c.link)});
            EXPECT_EQ(harness.router().location(), c.location);
        }
    }
}

// Signed in at 500 × 800, the banner's work opens in the compact detail. Its 16:9 player once
// took its height from its own width inside a scroll whose bar that height showed and hid: the
// resizes recursed until the stack overflowed.
TEST(HomeBannerTapTest, ASignedInNarrowTapOpensTheCompactDetailWithItsFork) {
    testing::ScopedReducedMotion still;
    HomeHarness harness;
    harness.signInWithTokens("13800000077");
    QWidget* window = harness.showApp(500, 800);
    ASSERT_TRUE(corvane::testing::waitUntilExposed(window));
    ASSERT_TRUE(harness.waitForHomeContent());
    harness.homePage()->carousel()->controller().select(0);
    auto* poster = shownChild(window, QStringLiteral("hero-poster-active-0"));
    ASSERT_NE(poster, nullptr);
    testing::clickInWindow(poster);
    ASSERT_TRUE(testing::waitUntil([&] { return window->findChild<InspirationWorkDetailView*>() != nullptr; }));
    auto* view = window->findChild<InspirationWorkDetailView*>();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(view->isCompact());
    auto* player = view->findChild<QWidget*>(QStringLiteral("inspiration-detail-mobile-player"));
    ASSERT_NE(player, nullptr);
    EXPECT_NEAR(player->height(), player->width() * 9 / 16, 8) << "the player keeps 16:9 within the scroll bar";
    ASSERT_NE(view->forkButton(), nullptr);
    EXPECT_TRUE(view->forkButton()->isVisibleTo(window));
    EXPECT_TRUE(window->rect().contains(QRect(view->forkButton()->mapTo(window, QPoint()), view->forkButton()->size())));
}

// The posters beside the shown one take no tap: a click on one leaves the page where it is.
TEST(HomeBannerTapTest, AClickOnASidePosterOpensNothing) {
    testing::ScopedReducedMotion still;
    const auto standin = std::make_shared<testing::ScopedStandin>();
    for (const int width : {1440, 700}) {
        SCOPED_TRACE(width);
        HomeHarness harness({.standin = standin});
        QWidget* window = harness.showApp(width, 900);
        ASSERT_TRUE(corvane::testing::waitUntilExposed(window));
        ASSERT_TRUE(harness.waitForHomeContent());
        // Banner 1 opens a link when it is shown; beside banner 0 it must not.
        auto* side = shownChild(window, QStringLiteral("hero-poster-side-1"));
        ASSERT_NE(side, nullptr);
        auto* active = shownChild(window, QStringLiteral("hero-poster-active-0"));
        ASSERT_NE(active, nullptr);
        // The side poster's outer half, clear of the shown poster in front of it.
        const QRect sideRect(side->mapTo(window, QPoint()), side->size());
        const QRect activeRect(active->mapTo(window, QPoint()), active->size());
        const QPoint outer((std::max(sideRect.left(), activeRect.right()) + sideRect.right()) / 2, sideRect.center().y());
        ASSERT_FALSE(activeRect.contains(outer));
        testing::clickInWindow(window, outer);
        QCoreApplication::processEvents();
        EXPECT_TRUE(harness.launchedLinks->isEmpty());
        EXPECT_EQ(harness.router().location(), QStringLiteral("/"));
        EXPECT_EQ(harness.homePage()->carousel()->controller().currentIndex(), 0);
    }
}

}  // namespace
}  // namespace corvane
