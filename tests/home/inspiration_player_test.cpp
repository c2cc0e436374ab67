#include "app/discover/inspiration_episode_player.h"
#include "app/discover/inspiration_work_detail_view.h"
#include "app/shell/inspiration/inspiration_detail_opener.h"
#include "app/ui/media/app_video_controller.h"
#include "app/ui/media/video_player_factory.h"
#include "app/ui/widgets/app_button.h"
#include "standin/home_endpoints.h"
#include "tests/home/home_test_support.h"
#include "tests/media/media_test_support.h"
#include "tests/support/await_task.h"
#include "tests/ui/shell_test_support.h"

#include <QTest>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::awaitTask;
using testing::HomeHarness;
using testing::waitUntil;

// Episode 201 of user work 2 and its play tokens from the stand-in, played by real libmpv,
// with the token timer on the manual clock.
class InspirationPlayerTest : public ::testing::Test {
protected:
    static constexpr InspirationWorkRef kWork{.source = InspirationSource::userPublish, .id = 2};

    InspirationPlayerTest() {
        standin::standinClipBytes(*standin::standinInspirationClip("2", "201.mp4"));  // ffmpeg before any open
        standin::standinClipBytes(*standin::standinInspirationClip("2", "202.mp4"));
        standin::standinClipBytes(*standin::standinInspirationClip("2", "203.mp4"));
    }
    void tokensLast(std::int64_t seconds) {
        auto lock = m_harness.standin().lockState();
        auto& content = m_harness.standin().state<standin::StandinHomeContent>();
        content.playTokenLifetimeSeconds = seconds;
        content.playTokenIssuedAt = m_harness.clock->now() / 1000;
    }
    std::size_t tokenRequests() {
        return m_harness.standin().requestsMatching("POST", "/api/mobile/inspirations/{id}/episodes/{e}/play-token").size();
    }
    // Notes every platform player it makes.
    InspirationPlayerFactory recordingFactory() {
        // The closure holds its own shared pointer to the list, so a factory kept inside a player
        // or view can still write to it safely whatever the fixture's state.
        return [made = m_made](const QString& url) {
            auto player = createVideoPlayerController(url);
            made->push_back(player);
            return player;
        };
    }
    // The list keeps a strong reference to what the factory made, so a released player is
    // recognised by its disposed flag and not by its destruction.
    int livePlayers() const {
        int live = 0;
        for (const auto& player : *m_made) live += player->isDisposed() ? 0 : 1;
        return live;
    }

    // Declared before the harness, so playback is set up first and torn down last, after the
    // harness that may still use it.
    testing::ScopedLibmpvPlayback m_playback;
    HomeHarness m_harness;
    std::shared_ptr<std::vector<std::shared_ptr<platform::VideoPlayerController>>> m_made =
        std::make_shared<std::vector<std::shared_ptr<platform::VideoPlayerController>>>();
};

// Both halves fit a margin of 30 seconds before expiry: 100 - 30 gives a renewal at 70, while 30 -
// 30 leaves nothing to wait for and no timer is set.
TEST_F(InspirationPlayerTest, ATokenOfAHundredSecondsIsRenewedAfterSeventyAndOneOfThirtyNever) {
    tokensLast(100);
    InspirationEpisodePlayer player({201}, inspirationPlaybackLoader(m_harness.ref(), kWork), m_harness.clock.get(),
                                    recordingFactory());
    awaitTask(player.loadEpisode());
    ASSERT_NE(player.controller(), nullptr);
    EXPECT_TRUE(player.controller()->isInitialized());
    EXPECT_TRUE(player.hasRefreshTimer());
    // Kept for comparing addresses. After the renewal the player has let go of this controller, so
    // it must not be dereferenced any more.
    AppVideoController* first = player.controller();

    m_harness.clock->advance(std::chrono::seconds(69));
    EXPECT_EQ(tokenRequests(), 1u);
    m_harness.clock->advance(std::chrono::seconds(1));
    // Advancing the clock fires the timer, but the new token and the new player arrive through the
    // event loop. The pointer alone may change before the video is ready, so both are waited for.
    ASSERT_TRUE(waitUntil([&] { return player.controller() != first && player.controller()->isInitialized(); }));
    EXPECT_EQ(tokenRequests(), 2u);
    ASSERT_TRUE(waitUntil([&] { return livePlayers() == 1; })) << "the old controller is released";

    // The request count runs on from the first half: two so far, plus one for this load makes
    // three, and ten minutes of clock time must not add a fourth.
    tokensLast(30);
    awaitTask(player.loadEpisode());
    EXPECT_FALSE(player.hasRefreshTimer());
    m_harness.clock->advance(std::chrono::minutes(10));
    EXPECT_EQ(tokenRequests(), 3u);
    player.dispose();
    ASSERT_TRUE(waitUntil([&] { return livePlayers() == 0; }));
}

TEST_F(InspirationPlayerTest, QuickEpisodeSwitchesLeaveOneControllerOfTheLastEpisode) {
    InspirationEpisodePlayer player({201, 202, 203}, inspirationPlaybackLoader(m_harness.ref(), kWork),
                                    m_harness.clock.get(), recordingFactory());
    // The three loads are started before one is awaited, so they overlap and the earlier ones are
    // overtaken by a newer selection.
    auto first = player.loadEpisode();
    player.setSelectedEpisodeIndex(1);
    auto second = player.loadEpisode();
    player.setSelectedEpisodeIndex(2);
    auto third = player.loadEpisode();
    awaitTask(first);
    awaitTask(second);
    awaitTask(third);
    ASSERT_NE(player.controller(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return livePlayers() == 1; }));
    EXPECT_FALSE(player.errorText().has_value());
    // Three loads give generation 3; the two index changes in between do not count.
    EXPECT_EQ(player.loadGeneration(), 3);

    // Its frame shows the third episode's colour, not a blank surface.
    testing::TestWindow window(320, 180);
    QWidget* surface = player.controller()->controller()->createSurface(&window);
    surface->setGeometry(window.rect());
    window.show();
    ASSERT_TRUE(waitUntil([&] { return player.controller()->controller()->renderedFrameCount() > 0; }));
    const auto clip = standin::standinInspirationClip("2", "203.mp4");
    EXPECT_TRUE(testing::nearColour(testing::clipColourIn(surface->grab().toImage()), testing::clipColour(clip->colour)));
    player.dispose();
    ASSERT_TRUE(waitUntil([&] { return livePlayers() == 0; }));
}

TEST_F(InspirationPlayerTest, AFileAddressFailsAndTheRetryLoadsTheSameEpisodeAgain) {
    // One entry is used up per load: the first swaps in a local file address, the second leaves
    // the service's own address alone.
    auto answers = std::make_shared<QStringList>(
        QStringList{QStringLiteral("file:///etc/hosts"), QString()});
    auto asked = std::make_shared<QList<qint64>>();
    const auto real = inspirationPlaybackLoader(m_harness.ref(), kWork);
    // The captures live in the closure and not in the coroutine's frame, so the loader has to
    // outlive a load that is still suspended.
    InspirationPlaybackLoader loader = [answers, asked, real](qint64 episodeId) -> QCoro::Task<InspirationPlaybackSource> {
        asked->append(episodeId);
        auto issuing = real(episodeId);
        auto source = co_await std::move(issuing);
        if (!answers->isEmpty()) {
            const QString replaced = answers->takeFirst();
            if (!replaced.isEmpty()) source.url = replaced;
        }
        co_return source;
    };
    InspirationWorkDetailModel model;
    model.title = QStringLiteral("长安夜雨");
    model.episodeLabels = {QStringLiteral("第1集")};
    model.episodes = {{.episodeId = 201, .label = QStringLiteral("第1集"), .durationMs = 6000}};
    model.loadPlaybackSource = loader;
    testing::TestWindow window(1200, 800);
    auto* view = new InspirationWorkDetailView(model, m_harness.clock.get(), recordingFactory(), &window);
    view->setGeometry(window.rect());
    window.show();
    // The test starts no load itself: the view does so for the first episode, and the refused
    // address surfaces as error text.
    ASSERT_TRUE(waitUntil([&] { return view->player()->errorText().has_value(); }));
    EXPECT_EQ(*view->player()->errorText(), QStringLiteral("视频暂时无法播放，请稍后重试"));
    EXPECT_TRUE(m_made->empty()) << "nothing local was opened";
    auto* retry = view->findChild<AppButton*>(QString::fromLatin1(InspirationPlayerPane::kRetryKey));
    ASSERT_NE(retry, nullptr);
    ASSERT_TRUE(waitUntil([&] { return retry->isVisible(); }));
    testing::clickInWindow(retry);
    ASSERT_TRUE(waitUntil([&] { return view->player()->controller() && view->player()->controller()->isInitialized(); }));
    // Two entries show that the retry went back to the loader for a new source instead of reusing
    // the refused one.
    EXPECT_EQ(*asked, (QList<qint64>{201, 201}));
    EXPECT_FALSE(retry->isVisible());
    auto* surface = view->findChild<QWidget*>(QString::fromLatin1(InspirationPlayerPane::kSurfaceKey));
    ASSERT_NE(surface, nullptr);
    EXPECT_TRUE(surface->isVisible());
    delete view;  // closing the detail releases its controller
    ASSERT_TRUE(waitUntil([&] { return livePlayers() == 0; }));
}

}  // namespace
}  // namespace corvane
