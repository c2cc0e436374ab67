#include "app/shell/app_shell.h"
#include "app/shell/home/home_banner_carousel.h"
#include "app/shell/home/home_page.h"
#include "app/shell/navigation/app_sidebar.h"
#include "tests/home/home_test_support.h"
#include "tests/support/wait_until.h"
#include "tests/ui/shell_test_support.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QVariantAnimation>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace corvane {
namespace {

// The home page in the shell against the stand-in, as a user sees it at a desktop width and at a
// narrow one. The pictures go to CORVANE_SCREENSHOTS when it names a folder, for a person to look
// at; otherwise to a folder of this run alone, so that runs side by side keep apart.
TEST(HomeScreenshotTest, TheHomePageInTheShellAtADesktopAndANarrowWidth) {
    testing::ScopedReducedMotion still;
    QTemporaryDir run(QDir::temp().filePath(QStringLiteral("corvane-home-XXXXXX")));
    ASSERT_TRUE(run.isValid());
    const QString chosen = qEnvironmentVariable("CORVANE_SCREENSHOTS");
    const QDir folder(chosen.isEmpty() ? run.path() : chosen);
    struct Case {
        int width;
        int height;
        const char* name;
        bool bottomBar;
    };
    const std::vector<Case> cases = {{1440, 900, "home_1440.png", false}, {500, 800, "home_500.png", true}};
    const auto standin = std::make_shared<testing::ScopedStandin>();  // a fresh app per case, one server
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::HomeHarness harness({.standin = standin});
        harness.showApp(c.width, c.height);
        ASSERT_TRUE(harness.waitForHomeContent());
        auto* shell = harness.shell();
        ASSERT_NE(shell, nullptr);
        EXPECT_EQ(shell->isBottomBarShown(), c.bottomBar);
        EXPECT_EQ(shell->sidebarWidth(), c.bottomBar ? 0 : AppSidebar::kWideWidth);
        const QImage shot = harness.window()->grab().toImage();
        EXPECT_EQ(shot.size() / shot.devicePixelRatio(), QSize(c.width, c.height));
        EXPECT_TRUE(shot.save(folder.filePath(QString::fromLatin1(c.name))));
    }
}

// The carousel's turn caught at fixed moments of its motion (every running animation paused and
// set to the same time), for a person to compare with earlier builds. The motion's last frame is
// the picture the stage then keeps at rest, so the turn ends without a jump.
TEST(HomeScreenshotTest, TheCarouselTurnEndsOnThePictureItKeepsAtRest) {
    QTemporaryDir run(QDir::temp().filePath(QStringLiteral("corvane-home-XXXXXX")));
    ASSERT_TRUE(run.isValid());
    const QString chosen = qEnvironmentVariable("CORVANE_SCREENSHOTS");
    const QDir folder(chosen.isEmpty() ? run.path() : chosen);
    testing::HomeHarness harness;
    auto* window = harness.showApp(1440, 900);
    ASSERT_TRUE(harness.waitForHomeContent());
    auto* carousel = window->findChild<HomeBannerCarousel*>();
    ASSERT_NE(carousel, nullptr);
    ASSERT_GE(carousel->banners().size(), 3);
    ASSERT_TRUE(testing::waitUntil([&] {
        for (int i = 0; i < carousel->banners().size(); ++i) {
            if (carousel->images().stateOf(i) == HeroBannerImages::State::loading) return false;
        }
        return true;
    }));
    auto* stage = window->findChild<QWidget*>(QStringLiteral("hero-poster-stage"));
    ASSERT_NE(stage, nullptr);
    const QRect area(stage->mapTo(window, QPoint(0, 0)), stage->size());
    auto shot = [&] { return window->grab(area).toImage(); };
    const QImage atRest = shot();
    EXPECT_TRUE(atRest.save(folder.filePath(QStringLiteral("carousel_rest.png"))));

    carousel->controller().next();
    QList<QVariantAnimation*> animations;
    for (auto* animation : window->findChildren<QVariantAnimation*>()) {
        if (animation->state() != QAbstractAnimation::Running) continue;
        animation->pause();
        animations.append(animation);
    }
    ASSERT_FALSE(animations.isEmpty());
    QImage last;
    for (const int ms : {70, 140, 210, 280, 350, 420}) {
        for (auto* animation : animations) animation->setCurrentTime(ms);
        last = shot();
        EXPECT_TRUE(last.save(folder.filePath(QStringLiteral("carousel_turn_%1.png").arg(ms, 3, 10, QLatin1Char('0')))));
        if (ms == 140) {
            EXPECT_NE(last, atRest) << "mid-turn the stage moves";
        }
    }
    ASSERT_TRUE(testing::waitUntil([&] {
        for (auto* animation : window->findChildren<QVariantAnimation*>()) {
            if (animation->state() != QAbstractAnimation::Stopped) return false;
        }
        return true;
    }));
    const QImage settled = shot();
    EXPECT_TRUE(settled.save(folder.filePath(QStringLiteral("carousel_next_rest.png"))));
    EXPECT_EQ(settled, last) << "the turn's last frame is the picture at rest";
    EXPECT_NE(settled, atRest);
}

}  // namespace
}  // namespace corvane
