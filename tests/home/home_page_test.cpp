#include "app/shell/home/home_page.h"

#include "app/shell/app_shell.h"
#include "app/shell/home/home_banner_carousel.h"
#include "app/shell/home/home_inspiration_section.h"
#include "app/shell/home/home_preview_grid.h"
#include "app/shell/home/home_start_actions.h"
#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_accessibility.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_error_state.h"
#include "app/ui/widgets/app_image_loader.h"
#include "app/ui/widgets/app_pressable.h"
#include "platform/router.h"
#include "standin/fault.h"
#include "standin/home_endpoints.h"
#include "standin/standin_server.h"
#include "app/discover/inspiration_work_detail_view.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "tests/home/home_test_support.h"
#include "tests/support/await_task.h"
#include "tests/ui/shell_test_support.h"

#include <QPointer>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace corvane {
namespace {

using testing::awaitTask;
using testing::HomeHarness;

// Feature flags are fixed when the harness is built, so a derived fixture hands its options up
// through the constructor. gtest creates fixtures without arguments, which the default covers.
class HomePageTest : public ::testing::Test {
protected:
    explicit HomePageTest(HomeHarness::Options options = {}) : m_harness(options) {}

    // The wait is an EXPECT, so a page that does not settle is recorded as a failure and the test
    // still goes on. A feed that ended in an error counts as settled too; the failed-preview test
    // relies on that.
    HomePage* open(int width, int height = 900) {
        m_harness.showApp(width, height);
        EXPECT_TRUE(m_harness.waitForHomeContent());
        return m_harness.homePage();
    }
    // findChild searches the whole tree and returns hidden widgets as well, so null means that the
    // widget does not exist. Use visible() to tell hidden from shown.
    QWidget* find(const QString& key) { return m_harness.window()->findChild<QWidget*>(key); }
    bool visible(const QString& key) {
        auto* widget = find(key);
        // isVisibleTo looks at the chain of parents up to the window and does not ask whether the
        // window itself is shown. A missing widget counts as not visible.
        return widget && widget->isVisibleTo(m_harness.window());
    }
    void setBanners(std::vector<nlohmann::json> banners) {
        // The lock lasts until the function returns, so the list is replaced while it is held.
        // Call this before open(), or the page's first load has already used the old list.
        auto lock = m_harness.standin().lockState();
        m_harness.standin().state<standin::StandinHomeContent>().banners = std::move(banners);
    }

    // Declared before the harness, so reduced motion is in force before the app is built and ends
    // only after the app is gone.
    testing::ScopedReducedMotion m_still;
    HomeHarness m_harness;
};

TEST_F(HomePageTest, TheCarouselPlacesThePostersAndAdvancesOnTheClock) {
    auto* page = open(1440);
    ASSERT_NE(page, nullptr);
    auto* carousel = page->carousel();
    ASSERT_EQ(carousel->banners().size(), 4);
    EXPECT_EQ(carousel->layoutKind(), HeroCarouselLayout::wide);
    EXPECT_TRUE(visible(QStringLiteral("hero-poster-active-0")));
    EXPECT_TRUE(visible(QStringLiteral("hero-poster-side-1")));
    // The neighbours wrap round: with four banners and index 0 active, the one before it is (0 +
    // 3) % 4 = 3.
    EXPECT_TRUE(visible(QStringLiteral("hero-poster-side-3")));
    EXPECT_FALSE(visible(QStringLiteral("hero-slide-state-2"))) << "two ahead is a hidden far slide";

    auto* indicator = dynamic_cast<AppAccessibleNode*>(find(QStringLiteral("hero-indicator-1")));
    ASSERT_NE(indicator, nullptr);
    // Keys count from 0 and the spoken label from 1, so indicator 1 reads as page 2 of 4.
    EXPECT_EQ(indicator->accessibleLabel(), QStringLiteral("第 2 页，共 4 页"));

    // The countdown runs on the harness clock, not on real time, so this call fires it and the
    // index can be read on the next line without a wait.
    m_harness.clock->advance(std::chrono::milliseconds(4000));
    EXPECT_EQ(carousel->controller().currentIndex(), 1);
    EXPECT_TRUE(visible(QStringLiteral("hero-poster-active-1")));
    EXPECT_TRUE(visible(QStringLiteral("hero-poster-side-0")));

    auto* region = find(QStringLiteral("hero-indicators-hit-region"));
    ASSERT_NE(region, nullptr);
    // The width comes to 30 + 54 + 44 = 128 for four banners, and the click below uses y = 22,
    // half of the height of 44.
    EXPECT_EQ(region->size(), QSize(30 + 3 * 18 + 44, 44));
    // The arguments have to match the state at this moment: 3 is the page to hit, 1 the current
    // index after the advance, 4 the number of banners.
    QTest::mouseClick(region, Qt::LeftButton, {}, QPoint(int(heroIndicatorCenter(3, 1, 4)), 22));
    EXPECT_EQ(carousel->controller().currentIndex(), 3);
    m_harness.clock->advance(std::chrono::milliseconds(3999));
    EXPECT_EQ(carousel->controller().currentIndex(), 3) << "a tap restarts the countdown";
}

// Off screen the carousel keeps no countdown, so it draws no animation frames nobody sees; back
// on the home page it counts the full 4 s again.
TEST_F(HomePageTest, TheCarouselStandsStillWhileAnotherPageIsShown) {
    m_harness.signIn();
    auto* page = open(1440);
    ASSERT_NE(page, nullptr);
    // A QPointer turns null when its object is deleted, so the check after the navigation can tell
    // a kept page from a destroyed one without touching freed memory.
    QPointer<HomeBannerCarousel> carousel = page->carousel();
    ASSERT_EQ(carousel->banners().size(), 4);
    // Half of the countdown is used up before leaving. If that half were remembered, the carousel
    // would move 2000 ms after the return, and the check at 3999 ms would catch it.
    m_harness.clock->advance(std::chrono::milliseconds(2000));
    awaitTask(m_harness.shell()->navigateFromShellAsync(QStringLiteral("/my-dramas")));
    ASSERT_EQ(m_harness.router().location(), QStringLiteral("/my-dramas"));
    ASSERT_FALSE(carousel.isNull()) << "the home page is kept while another page shows";
    EXPECT_FALSE(carousel->isVisible());
    EXPECT_FALSE(carousel->controller().hasPendingTimer());
    // Three full countdowns of 4000 ms pass while hidden; a timer still alive would have moved the
    // index off 0.
    m_harness.clock->advance(std::chrono::milliseconds(12000));
    EXPECT_EQ(carousel->controller().currentIndex(), 0);

    awaitTask(m_harness.shell()->navigateFromShellAsync(QStringLiteral("/")));
    ASSERT_TRUE(carousel->isVisible());
    m_harness.clock->advance(std::chrono::milliseconds(3999));
    EXPECT_EQ(carousel->controller().currentIndex(), 0) << "the countdown starts again when shown";
    // The last millisecond completes 4000, which pins the restart to the full interval from both
    // sides.
    m_harness.clock->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(carousel->controller().currentIndex(), 1);
}

TEST_F(HomePageTest, HoveringASideShowsItsArrowWhichMovesTheCarousel) {
    auto* page = open(1440);
    auto* zone = find(QStringLiteral("hero-next-hover-zone"));
    ASSERT_NE(zone, nullptr);
    EXPECT_FALSE(visible(QStringLiteral("hero-next-button")));
    // The enter event is sent straight to the zone, so the test does not depend on where the real
    // mouse pointer is.
    testing::sendEnter(zone);
    EXPECT_EQ(page->carousel()->hoveredSide(), HoveredCarouselSide::next);
    ASSERT_TRUE(visible(QStringLiteral("hero-next-button")));
    EXPECT_FALSE(visible(QStringLiteral("hero-previous-button")));
    // The click comes while the zone still counts as hovered, since the arrow shows only for the
    // hovered side.
    QTest::mouseClick(find(QStringLiteral("hero-next-button")), Qt::LeftButton);
    EXPECT_EQ(page->carousel()->controller().currentIndex(), 1);
    testing::sendLeave(zone);
    EXPECT_FALSE(page->carousel()->hoveredSide().has_value());
    EXPECT_FALSE(visible(QStringLiteral("hero-next-button")));
}

TEST_F(HomePageTest, ATapOnTheActivePosterOpensItsTarget) {
    open(1440);
    QTest::mouseClick(find(QStringLiteral("hero-slide-1")), Qt::LeftButton);
    EXPECT_EQ(m_harness.router().location(), QStringLiteral("/")) << "a side poster does not open";

    QTest::mouseClick(find(QStringLiteral("hero-slide-0")), Qt::LeftButton);
    // The detail view appears some time after the click, so its existence is waited for before it
    // is looked up and read.
    ASSERT_TRUE(testing::waitUntil([&] { return m_harness.window()->findChild<InspirationWorkDetailView*>() != nullptr; }));
    auto* detail = m_harness.window()->findChild<InspirationWorkDetailView*>();
    EXPECT_EQ(detail->model().workId, QStringLiteral("2")) << "the banner's published work";
    AppDialogRoute::popFrom(detail);
    // Deferred deletions are not handled by a plain processEvents(), so they are sent here by
    // type. Do not use the detail pointer after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Only the active poster opens, so banner 1 is made current before its slide is clicked.
    m_harness.homePage()->carousel()->controller().select(1);
    *m_harness.linksOpen = false;
    QTest::mouseClick(find(QStringLiteral("hero-slide-1")), Qt::LeftButton);
    ASSERT_TRUE(testing::waitUntil([&] { return !m_harness.toasts->isEmpty(); }));
    // The address is recorded even though opening it is set to fail, so both the attempt and the
    // error toast can be checked.
    EXPECT_EQ(m_harness.launchedLinks->value(0), QUrl(QStringLiteral("https://example.com/events/drama-contest")));
    EXPECT_EQ(m_harness.toasts->value(0),
              (AppToastMessage{.tone = AppFeedbackTone::error, .message = QStringLiteral("无法打开链接")}));

    m_harness.homePage()->carousel()->controller().select(3);
    QTest::mouseClick(find(QStringLiteral("hero-slide-3")), Qt::LeftButton);
    // Gives queued work a chance to run, so that the unchanged counts below mean nothing happened,
    // not that it had yet to happen. The one link and one toast are those of banner 1.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_harness.launchedLinks->size(), 1) << "a banner without a target is not tappable";
    EXPECT_EQ(m_harness.toasts->size(), 1);
}

TEST_F(HomePageTest, WithoutBannersThePlaceholderShowsAndNoTimerRuns) {
    setBanners({});
    auto* page = open(1440);
    EXPECT_TRUE(visible(QStringLiteral("hero-placeholder-panel")));
    EXPECT_FALSE(visible(QStringLiteral("hero-indicators-hit-region")));
    EXPECT_FALSE(page->carousel()->controller().hasPendingTimer());
    // An empty banner list leaves the rest of the page alone: the cards and both start buttons
    // still appear.
    EXPECT_EQ(page->inspirationSection()->body(), HomeInspirationSection::Body::cards);
    EXPECT_EQ(page->inspirationSection()->grid()->cards().size(), 12);
    EXPECT_TRUE(visible(QStringLiteral("home-start-creation")));
    EXPECT_TRUE(visible(QStringLiteral("home-upload-script")));
}

TEST_F(HomePageTest, AFailedPreviewShowsTheErrorAloneUnderTheBannersAndRetries) {
    // The fault is injected without kUnlimited because it must be used up by the first load; the
    // retry below needs a proper answer to reach the cards.
    m_harness.standin().injectFault("GET", "/api/mobile/inspirations", standin::Fault::notJson());
    auto* page = open(1440);
    auto* section = page->inspirationSection();
    EXPECT_EQ(section->body(), HomeInspirationSection::Body::error);
    EXPECT_EQ(page->carousel()->banners().size(), 4);
    section->errorView()->actionButton()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return section->body() == HomeInspirationSection::Body::cards; }));
    EXPECT_EQ(section->grid()->cards().size(), 12);
}

TEST_F(HomePageTest, ANarrowWindowShowsOneSlideAndHalfWidthStartButtons) {
    auto* page = open(500, 800);
    EXPECT_EQ(page->carousel()->layoutKind(), HeroCarouselLayout::mobile);
    auto* stage = find(QStringLiteral("hero-mobile-stage"));
    ASSERT_NE(stage, nullptr);
    // Widget sizes are whole pixels, hence the tolerance of 1: a width of 468 gives 263.25, and a
    // height of 263 passes.
    EXPECT_NEAR(stage->height(), stage->width() * 9.0 / 16.0, 1.0);
    EXPECT_NE(stage->findChild<QWidget*>(QStringLiteral("hero-mobile-banner-semantics-0")), nullptr);
    EXPECT_NE(stage->findChild<QWidget*>(QStringLiteral("hero-poster-active-0")), nullptr);
    EXPECT_FALSE(visible(QStringLiteral("hero-previous-hover-zone")));
    auto* actions = page->startActions();
    EXPECT_TRUE(actions->isCompact());
    // Two equal buttons share the row with a gap of 12; a row 400 wide gives (400 - 12) / 2 = 194.
    // The division is in integers, so an odd remainder is dropped.
    EXPECT_EQ(actions->startCreationButton()->width(), (actions->width() - 12) / 2);
    EXPECT_EQ(page->inspirationSection()->grid()->metrics().columns, 2);
}

class HomePageWithoutFeaturesTest : public HomePageTest {
protected:
    HomePageWithoutFeaturesTest() : HomePageTest({.flags = {.commercial = false, .mvMaker = false}}) {}
};

TEST_F(HomePageWithoutFeaturesTest, NoStartButtonsAndNoMoreLink) {
    auto* page = open(1440);
    EXPECT_EQ(page->startActions(), nullptr);
    // find() also returns hidden widgets, so null shows that the button was not built at all.
    EXPECT_EQ(find(QStringLiteral("home-start-creation")), nullptr);
    EXPECT_EQ(find(QStringLiteral("home-upload-script")), nullptr);
    EXPECT_EQ(find(QStringLiteral("home-inspiration-more")), nullptr);
}

// Each flag gates its own entries: creation the start and import buttons, commercial the link
// to the inspiration square; a banner and an inspiration card open whatever the flags.
TEST(HomeCreationEntriesTest, EachFlagOffersOnlyItsOwnEntries) {
    testing::ScopedReducedMotion still;
    struct Case {
        const char* name;
        FeatureFlags flags;
        bool creation;
        bool commercial;
    };
    const std::vector<Case> cases = {
        {"both", {.commercial = true, .mvMaker = true}, true, true},
        {"creation only", {.commercial = false, .mvMaker = true}, true, false},
        {"commercial only", {.commercial = true, .mvMaker = false}, false, true},
        {"neither", {.commercial = false, .mvMaker = false}, false, false},
    };
    // One server serves all four cases, while each case builds its own app with its own flags.
    const auto shared = std::make_shared<testing::ScopedStandin>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HomeHarness harness({.flags = c.flags, .standin = shared});
        harness.showApp(1440, 900);
        ASSERT_TRUE(harness.waitForHomeContent());
        auto* window = harness.window();
        EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("home-start-creation")) != nullptr, c.creation);
        EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("home-upload-script")) != nullptr, c.creation);
        EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("home-inspiration-more")) != nullptr, c.commercial);

        // The entries are also built directly from the flags, with mvMaker feeding creation. An
        // entry that is not offered is an empty callable and converts to false, so callers can
        // test it before use.
        const auto entries = HomeCreationEntries::build({.creation = c.flags.mvMaker, .commercial = c.flags.commercial},
                                                        harness.homePage(), harness.ref());
        EXPECT_EQ(bool(entries.startCreation), c.creation);
        EXPECT_EQ(bool(entries.importScript), c.creation);
        EXPECT_EQ(bool(entries.openCommercial), c.commercial);
        EXPECT_TRUE(entries.openBanner && entries.openInspirationWork);
        harness.closeApp();
    }
}

// Quitting while the pictures load leaves none of their requests running: the pages' pictures
// end their fetches as the pages go.
TEST_F(HomePageTest, APageThatGoesAwayEndsItsPictureFetches) {
    // Both picture routes are held without limit, so no fetch can finish by itself and make the
    // final zero true for another reason.
    for (const char* pictures : {"/standin/assets/banners/{id}", "/standin/assets/inspirations/{id}/cover.png"}) {
        m_harness.standin().injectFault("GET", pictures, standin::Fault::hold(), standin::StandinServer::kUnlimited);
    }
    m_harness.showApp(1440, 900);
    const auto& loader = AppImageLoader::shared();
    // Requests must be known to be running before the app closes; otherwise a count of 0
    // afterwards would prove nothing.
    ASSERT_TRUE(testing::waitUntil([&] { return m_harness.standin().heldRequestCount() > 0; }));
    EXPECT_GT(loader.runningRequestCount(), 0);
    m_harness.closeApp();
    EXPECT_EQ(loader.runningRequestCount(), 0);
}

// The slides keep their drawing between frames; a picture that arrives after the first paint
// still replaces the plain poster the user saw while it loaded.
TEST_F(HomePageTest, APosterDrawnWhileItsPictureLoadsShowsThePictureOnceItArrives) {
    m_harness.standin().injectFault("GET", "/standin/assets/banners/{id}", standin::Fault::hold(),
                                    standin::StandinServer::kUnlimited);
    m_harness.showApp(1440, 900);
    auto* window = m_harness.window();
    ASSERT_TRUE(testing::waitUntil([&] { return find(QStringLiteral("hero-poster-active-0")) != nullptr; }));
    ASSERT_TRUE(testing::waitUntil([&] { return m_harness.standin().heldRequestCount() > 0; }));
    auto* poster = find(QStringLiteral("hero-poster-active-0"));
    // Taken once and used for both samples, which needs the poster to stay in place; reduced
    // motion and the unmoved clock see to that.
    const QPoint centre = poster->mapTo(window, poster->rect().center());
    const auto colourAtCentre = [&] {
        const QImage shot = window->grab().toImage();
        // The grab is in device pixels while the point is in logical ones: at a ratio of 2, (700,
        // 300) is read at (1400, 600).
        return shot.pixelColor(centre * shot.devicePixelRatio());
    };
    EXPECT_EQ(colourAtCentre(), appColor(AppPalette::kSurface)) << "the plain poster while the picture loads";

    m_harness.standin().releaseHeldRequests();
    auto* carousel = m_harness.homePage()->carousel();
    // The state is waited for before sampling, because releasing the requests only lets the
    // answers start to arrive.
    ASSERT_TRUE(testing::waitUntil(
        [&] { return carousel->images().stateOf(0) == HeroBannerImages::State::loaded; }));
    const QImage picture = carousel->images().imageOf(0);
    const QColor drawn = colourAtCentre();
    EXPECT_NE(drawn, appColor(AppPalette::kSurface)) << "a stale drawing of the plain poster";
    const QColor wanted = picture.pixelColor(picture.rect().center());
    // The largest difference of the three channels decides, with room for scaling: (120, 80, 60)
    // against (130, 70, 90) gives 30 and fails.
    EXPECT_LE(std::max({std::abs(drawn.red() - wanted.red()), std::abs(drawn.green() - wanted.green()),
                        std::abs(drawn.blue() - wanted.blue())}),
              24)
        << drawn.name().toStdString() << " against the picture's " << wanted.name().toStdString();
}

TEST_F(HomePageTest, MoreOpensTheInspirationSquare) {
    open(1440);
    auto* more = qobject_cast<AppPressable*>(find(QStringLiteral("home-inspiration-more")));
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->semanticLabel(), QStringLiteral("查看更多灵感作品"));
    // Emitting the signal skips mouse handling and checks just what the page does with a tap.
    emit more->tapped();
    EXPECT_EQ(m_harness.router().location(), QStringLiteral("/commercial"));
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// Counts the paint events delivered to one widget; those of its children go to the children and
// are not counted here. Declare it after the harness, so it goes before the widget it watches.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        // Returning false passes the event on; true would swallow the paint and leave the widget
        // undrawn.
        return false;
    }
};

// A frame of the carousel's turn is one paint of the stage over the backdrop it draws itself; the
// page under it, which paints the backdrop for everything else, is not painted again for it.
TEST(HomeCarouselTurnTest, AFrameOfTheTurnRepaintsTheStageAloneNotThePageUnderIt) {
    // Reduced motion is not switched on here, because the test needs the turn to be animated.
    testing::HomeHarness harness;
    auto* window = harness.showApp(1440, 900);
    ASSERT_TRUE(harness.waitForHomeContent());
    auto* page = harness.homePage();
    auto* stage = window->findChild<QWidget*>(QStringLiteral("hero-poster-stage"));
    ASSERT_NE(stage, nullptr);
    ASSERT_TRUE(stage->isVisible());
    PaintCounter pagePaints(page);
    PaintCounter stagePaints(stage);

    page->carousel()->controller().next();
    // Everything that moves is held; only the stage's own motion is stepped below.
    for (auto* animation : window->findChildren<QVariantAnimation*>()) {
        // A paused animation no longer follows real time but still applies setCurrentTime(), so
        // each frame below is the test's own.
        if (animation->state() == QAbstractAnimation::Running) animation->pause();
    }
    auto* motion = stage->findChild<QVariantAnimation*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(motion, nullptr);
    ASSERT_EQ(motion->state(), QAbstractAnimation::Paused) << "the turn runs as one motion of the stage";
    int pageBefore = 0;
    for (const int ms : {60, 120, 180, 240, 300}) {
        motion->setCurrentTime(ms);
        // Setting the time only schedules a repaint. The count is noted first, and waitUntil then
        // runs until the paint has come.
        const int seen = stagePaints.count;
        ASSERT_TRUE(testing::waitUntil([&] { return stagePaints.count > seen; })) << ms << " ms";
        // The first frame also shows the indicators' new places; from then on the stage alone moves.
        if (ms == 60) pageBefore = pagePaints.count;
    }
    // The baseline was taken after the frame at 60 ms, so the four frames from 120 to 300 ms must
    // add no paint of the page.
    EXPECT_EQ(pagePaints.count, pageBefore);
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// Sees the first paint inside the home page and how many requests were on the wire then.
class HomeFirstPaintWatch : public QObject {
public:
    // The filter sits on the application because the page does not exist yet when the watch
    // starts. It keeps a reference to the client, so it must not outlive the harness.
    explicit HomeFirstPaintWatch(ApiClient& api) : m_api(api) { qApp->installEventFilter(this); }
    ~HomeFirstPaintWatch() override { qApp->removeEventFilter(this); }
    std::optional<int> repliesAtFirstPaint;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The first result is final: once it is set, later paints are ignored. The isWidgetType()
        // check is what makes the static_cast below valid.
        if (repliesAtFirstPaint || event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
        // The first paint may reach a child of the page or the page itself, so the search starts
        // at the painted widget and climbs its parents.
        for (auto* w = static_cast<QWidget*>(watched); w; w = w->parentWidget()) {
            if (w->objectName() == QLatin1String(HomePage::kKey)) {
                repliesAtFirstPaint = m_api.httpClient().activeReplyCount();
                break;
            }
        }
        return false;
    }

private:
    ApiClient& m_api;
};

// The first frame shows the feed loading; nothing of the feed, and so no TLS set-up of the run's
// first HTTPS request, runs before it. The feed then loads as before.
TEST(HomeFeedStartTest, TheFeedsRequestsGoOutAfterThePagesFirstFrame) {
    testing::HomeHarness harness;
    ASSERT_NE(harness.api, nullptr);
    // Must exist before showApp(), or the first paint could pass unseen.
    HomeFirstPaintWatch watch(*harness.api);
    harness.showApp(1440, 900);
    ASSERT_TRUE(testing::waitUntil([&] { return watch.repliesAtFirstPaint.has_value(); }));
    EXPECT_EQ(*watch.repliesAtFirstPaint, 0);
    EXPECT_TRUE(harness.waitForHomeContent());
    EXPECT_FALSE(harness.homePage()->carousel()->banners().isEmpty());
}

}  // namespace
}  // namespace corvane
