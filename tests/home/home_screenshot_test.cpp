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

#include <algorithm>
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

// The home page at a desktop width with its carousel's pictures loaded, and the poster stage.
struct CarouselOnScreen {
    testing::HomeHarness harness;
    QWidget* window = nullptr;
    HomeBannerCarousel* carousel = nullptr;
    QRect stageArea;  // in the window

    bool show() {
        window = harness.showApp(1440, 900);
        if (!harness.waitForHomeContent()) return false;
        carousel = window->findChild<HomeBannerCarousel*>();
        if (!carousel || carousel->banners().size() < 3) return false;
        const bool loaded = testing::waitUntil([&] {
            for (int i = 0; i < carousel->banners().size(); ++i) {
                if (carousel->images().stateOf(i) == HeroBannerImages::State::loading) return false;
            }
            return true;
        });
        auto* stage = window->findChild<QWidget*>(QStringLiteral("hero-poster-stage"));
        if (!loaded || !stage) return false;
        stageArea = QRect(stage->mapTo(window, QPoint(0, 0)), stage->size());
        return true;
    }
    QImage shot() const { return window->grab(stageArea).toImage(); }

    // Advances and holds every animation that then runs, so that a test sets their time.
    QList<QVariantAnimation*> turnAndHold() {
        carousel->controller().next();
        QList<QVariantAnimation*> held;
        for (auto* animation : window->findChildren<QVariantAnimation*>()) {
            if (animation->state() != QAbstractAnimation::Running) continue;
            animation->pause();
            held.append(animation);
        }
        return held;
    }
    bool waitUntilStill() const {
        return testing::waitUntil([&] {
            for (auto* animation : window->findChildren<QVariantAnimation*>()) {
                if (animation->state() != QAbstractAnimation::Stopped) return false;
            }
            return true;
        });
    }
};

// The carousel's turn caught at fixed moments of its motion (every running animation paused and
// set to the same time), for a person to compare with earlier builds. The motion's last frame is
// the picture the stage then keeps at rest, so the turn ends without a jump.
TEST(HomeScreenshotTest, TheCarouselTurnEndsOnThePictureItKeepsAtRest) {
    QTemporaryDir run(QDir::temp().filePath(QStringLiteral("corvane-home-XXXXXX")));
    ASSERT_TRUE(run.isValid());
    const QString chosen = qEnvironmentVariable("CORVANE_SCREENSHOTS");
    const QDir folder(chosen.isEmpty() ? run.path() : chosen);
    CarouselOnScreen screen;
    ASSERT_TRUE(screen.show());
    const QImage atRest = screen.shot();
    EXPECT_TRUE(atRest.save(folder.filePath(QStringLiteral("carousel_rest.png"))));

    const auto animations = screen.turnAndHold();
    ASSERT_FALSE(animations.isEmpty());
    QImage last;
    for (const int ms : {70, 140, 210, 280, 350, 420}) {
        for (auto* animation : animations) animation->setCurrentTime(ms);
        last = screen.shot();
        EXPECT_TRUE(last.save(folder.filePath(QStringLiteral("carousel_turn_%1.png").arg(ms, 3, 10, QLatin1Char('0')))));
        if (ms == 140) {
            EXPECT_NE(last, atRest) << "mid-turn the stage moves";
        }
    }
    ASSERT_TRUE(screen.waitUntilStill());
    const QImage settled = screen.shot();
    EXPECT_TRUE(settled.save(folder.filePath(QStringLiteral("carousel_next_rest.png"))));
    EXPECT_EQ(settled, last) << "the turn's last frame is the picture at rest";
    EXPECT_NE(settled, atRest);
}

// Stepped tick by tick of a 60 Hz screen, a turn shows a new picture at most every other tick
// (about 30 frames a second), not one per tick, and its last picture is the one at rest.
TEST(HomeScreenshotTest, ATurnShowsANewPictureAtMostEveryOtherTick) {
    CarouselOnScreen screen;
    ASSERT_TRUE(screen.show());
    const auto animations = screen.turnAndHold();
    ASSERT_FALSE(animations.isEmpty());
    constexpr int kTickMs = 16;
    QImage shown = screen.shot();
    std::vector<int> changedAt;  // the ticks at which the picture changed
    for (int tick = 1; tick * kTickMs <= 480; ++tick) {
        for (auto* animation : animations) animation->setCurrentTime(std::min(tick * kTickMs, animation->duration()));
        const QImage now = screen.shot();
        if (now != shown) changedAt.push_back(tick);
        shown = now;
    }
    ASSERT_FALSE(changedAt.empty());
    EXPECT_GE(changedAt.size(), 8u) << "a turn still reads as motion";
    for (size_t i = 1; i < changedAt.size(); ++i) {
        EXPECT_GE(changedAt[i] - changedAt[i - 1], 2) << "new pictures at ticks " << changedAt[i - 1] << " and "
                                                      << changedAt[i];
    }
    ASSERT_TRUE(screen.waitUntilStill());
    EXPECT_EQ(screen.shot(), shown) << "the last picture of the turn is the one at rest";
}

}  // namespace
}  // namespace corvane
