#include "app/ui/media/app_video_controller.h"
#include "app/ui/media/video_player_factory.h"
#include "app/workbench/media/player/clip_preview_controller.h"
#include "platform/manual_clock.h"
#include "tests/media/media_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using platform::VideoPlayback;
using testing::awaitTask;
using testing::waitUntil;

class ClipPreviewControllerTest : public testing::MediaFixture {
protected:
    ClipPreviewControllerTest() {
        m_controller = std::make_unique<ClipPreviewController>(
            [this](const QString& url) {
                auto player = std::make_shared<AppVideoController>(m_factory.createVideoPlayerController(url));
                m_made.push_back(player->sharedController());
                return player;
            },
            [this](const QString& url) { return m_factory.createVideoPlayerController(url); },
            [](QString url) { return resolveNow(std::move(url)); }, m_clock);
        m_controller->addListener(m_controller.get(), [this] { m_published.push_back(m_controller->state()); });
    }
    void TearDown() override {
        testing::MediaFixture::TearDown();
        if (m_controller) awaitTask(m_controller->dispose());
    }
    static QCoro::Task<QString> resolveNow(QString url) { co_return resolveMediaUrl(url); }

    ClipSourceKey clip(const char* id, const standin::StandinClip& media, int version = 1) {
        return {.clipId = QString::fromLatin1(id), .videoUrl = clipUrl(media).toString(), .sourceVersion = version};
    }
    bool everPublishedLoaded(const ClipSourceKey& key) const {
        return std::any_of(m_published.begin(), m_published.end(),
                           [&](const ClipPreviewState& state) { return state.loadedClip == key; });
    }
    int requestsFor(const standin::StandinClip& media) {
        return int(standin().requestsMatching("GET", standin::standinClipPath(media)).size());
    }

    platform::ManualClock m_clock;
    VideoPlayerFactory m_factory;
    std::vector<std::shared_ptr<platform::VideoPlayerController>> m_made;
    std::vector<ClipPreviewState> m_published;
    std::unique_ptr<ClipPreviewController> m_controller;
};

// A new clip loads while the old one stays current; once it opened, sought and started it
// becomes the loaded clip and the old player is released after the frame.
TEST_F(ClipPreviewControllerTest, ALoadKeepsTheOldClipUntilTheNewOneIsReady) {
    const auto a = clip("a", {.colour = "red", .seconds = 20});
    const auto b = clip("b", {.colour = "blue", .seconds = 3});
    EXPECT_TRUE(awaitTask(m_controller->load(a, 1s, true)));
    const auto* playerA = m_controller->currentPlayer();
    ASSERT_NE(playerA, nullptr);
    EXPECT_EQ(m_controller->state(), (ClipPreviewState{.loadedClip = a, .ready = true, .playing = true}));
    // Sought to the start before playing; it may have played on since.
    EXPECT_GE(playerA->controller()->value().position, 950ms);

    m_published.clear();
    auto loadingB = m_controller->load(b, 0s, false);
    ASSERT_FALSE(m_published.empty());
    EXPECT_EQ(m_published.front().loadingClip, b);
    EXPECT_EQ(m_published.front().loadedClip, a);  // A still shows
    EXPECT_EQ(m_controller->currentPlayer(), playerA);
    EXPECT_TRUE(awaitTask(loadingB));
    EXPECT_EQ(m_controller->state(), (ClipPreviewState{.loadedClip = b, .ready = true, .playing = false}));
    ASSERT_EQ(m_made.size(), 2u);
    ASSERT_TRUE(waitUntil([&] { return m_made[0]->isDisposed(); }));
    EXPECT_EQ(VideoPlayback::instance().playerIds(), QStringList{m_made[1]->id()});

    // The clip that is ready, or the one loading, is not asked for again.
    const int requests = requestsFor({.colour = "blue", .seconds = 3});
    EXPECT_FALSE(awaitTask(m_controller->load(b, 0s, false)));
    EXPECT_EQ(requestsFor({.colour = "blue", .seconds = 3}), requests);
    EXPECT_EQ(m_made.size(), 2u);
}

// B asked for while A's clip is held: A's player is released when its open completes and is
// never published; B becomes the loaded clip.
TEST_F(ClipPreviewControllerTest, ALoadOvertakenByAnotherIsReleasedUnpublished) {
    const standin::StandinClip heldMedia{.colour = "orange", .seconds = 2};
    const auto a = clip("a", heldMedia);
    const auto b = clip("b", {.colour = "green", .seconds = 2});
    holdClip(heldMedia);

    auto loadingA = m_controller->load(a, 0s, true);
    ASSERT_TRUE(waitUntil([&] { return standin().heldRequestCount() >= 1; }));
    EXPECT_FALSE(awaitTask(m_controller->load(a, 0s, true)));  // A is loading already
    EXPECT_TRUE(awaitTask(m_controller->load(b, 0s, true)));
    EXPECT_EQ(m_controller->state().loadedClip, b);

    standin().clearFaults();
    standin().releaseHeldRequests();
    EXPECT_FALSE(awaitTask(loadingA));
    EXPECT_FALSE(everPublishedLoaded(a));
    EXPECT_EQ(m_controller->state(), (ClipPreviewState{.loadedClip = b, .ready = true, .playing = true}));
    ASSERT_EQ(m_made.size(), 2u);
    ASSERT_TRUE(waitUntil([&] { return m_made[0]->isDisposed(); }));
    EXPECT_FALSE(m_made[1]->isDisposed());
}

// A clip that does not open within 15 s on the clock fails with itself as the failed clip and
// takes the old clip down with it; the next load clears the failure as it starts.
TEST_F(ClipPreviewControllerTest, AClipHeldPast15SecondsFailsAndTheNextLoadClearsIt) {
    const standin::StandinClip heldMedia{.colour = "white", .seconds = 1};
    const auto before = clip("before", {.colour = "yellow", .seconds = 1});
    const auto a = clip("a", heldMedia);
    const auto b = clip("b", {.colour = "cyan", .seconds = 1});
    EXPECT_TRUE(awaitTask(m_controller->load(before, 0s, false)));
    holdClip(heldMedia);

    auto loadingA = m_controller->load(a, 0s, true);
    ASSERT_TRUE(waitUntil([&] { return standin().heldRequestCount() >= 1; }));
    m_clock.advance(14'999ms);
    EXPECT_FALSE(loadingA.isReady());
    m_clock.advance(1ms);
    EXPECT_FALSE(awaitTask(loadingA));
    EXPECT_EQ(m_controller->state(), (ClipPreviewState{.failedClip = a}));
    EXPECT_EQ(m_controller->currentPlayer(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return VideoPlayback::instance().playerIds().isEmpty(); }));

    m_published.clear();
    auto loadingB = m_controller->load(b, 0s, false);
    ASSERT_FALSE(m_published.empty());
    EXPECT_EQ(m_published.front(), (ClipPreviewState{.loadingClip = b, .loading = true}));
    EXPECT_TRUE(awaitTask(loadingB));
    EXPECT_FALSE(m_controller->state().failedClip.has_value());
}

// Loads that cannot start fail with the clip as failed clip: a missing clip, an address the app
// does not play, a resolver that throws.
TEST_F(ClipPreviewControllerTest, AFailedOpenPublishesTheFailedClip) {
    struct Case {
        const char* name;
        QString url;
    };
    const std::vector<Case> cases = {
        {"missing on the service", standinUrl(QStringLiteral("/standin/media/clips/grey-2s.mp4")).toString()},
        {"a local file", QStringLiteral("file:///etc/hosts")},
        {"not a URL", QStringLiteral("http://[::1/a.mp4")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ClipSourceKey key{.clipId = QString::fromLatin1(c.name), .videoUrl = c.url, .sourceVersion = 1};
        EXPECT_FALSE(awaitTask(m_controller->load(key, 0s, true)));
        EXPECT_EQ(m_controller->state(), (ClipPreviewState{.failedClip = key}));
    }
    EXPECT_TRUE(waitUntil([] { return VideoPlayback::instance().playerIds().isEmpty(); }));
    EXPECT_FALSE(awaitTask(m_controller->load({.clipId = QStringLiteral("blank"), .videoUrl = QStringLiteral("  ")}, 0s, true)));
}

// The volume is clamped and kept: a load that is under way when it changes starts with it.
TEST_F(ClipPreviewControllerTest, TheVolumeIsStoredClampedAndUsedByTheNextLoad) {
    awaitTask(m_controller->setVolume(1.7));
    EXPECT_DOUBLE_EQ(m_controller->volume(), 1.0);
    const standin::StandinClip heldMedia{.colour = "magenta", .seconds = 1};
    holdClip(heldMedia);
    auto loading = m_controller->load(clip("a", heldMedia), 0s, false);
    ASSERT_TRUE(waitUntil([&] { return standin().heldRequestCount() >= 1; }));
    awaitTask(m_controller->setVolume(0.25));
    EXPECT_DOUBLE_EQ(m_controller->volume(), 0.25);
    standin().clearFaults();
    standin().releaseHeldRequests();
    EXPECT_TRUE(awaitTask(loading));
    EXPECT_DOUBLE_EQ(m_controller->currentPlayer()->controller()->value().volume, 0.25);
    awaitTask(m_controller->setVolume(-3));
    EXPECT_DOUBLE_EQ(m_controller->currentPlayer()->controller()->value().volume, 0.0);
}

// Playing, pausing and seeking reach the current player; reset returns to the first state.
TEST_F(ClipPreviewControllerTest, PlayPauseSeekAndReset) {
    const auto a = clip("a", {.colour = "green", .seconds = 20});
    EXPECT_FALSE(awaitTask(m_controller->seek(1s)));  // nothing loaded
    ASSERT_TRUE(awaitTask(m_controller->load(a, 0s, false)));
    auto* player = m_controller->currentPlayer()->controller();

    awaitTask(m_controller->setPlaying(true));
    EXPECT_TRUE(m_controller->state().playing);
    ASSERT_TRUE(waitUntil([&] { return player->value().isPlaying; }));
    awaitTask(m_controller->setPlaying(false));
    EXPECT_FALSE(m_controller->state().playing);
    EXPECT_TRUE(awaitTask(m_controller->seek(2s)));
    EXPECT_NEAR(double(player->value().position.count()), 2e6, 42'000.0);
    awaitTask(m_controller->switchStandby(0s, true));

    m_controller->reset();
    EXPECT_EQ(m_controller->state(), ClipPreviewState{});
    EXPECT_EQ(m_controller->currentPlayer(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return player->isDisposed(); }));
}

// After dispose nothing loads, nothing is published and the players are gone.
TEST_F(ClipPreviewControllerTest, NothingHappensAfterDispose) {
    ASSERT_TRUE(awaitTask(m_controller->load(clip("a", {.colour = "red", .seconds = 1}), 0s, true)));
    awaitTask(m_controller->dispose());
    EXPECT_TRUE(m_controller->isDisposed());
    EXPECT_TRUE(VideoPlayback::instance().playerIds().isEmpty());
    m_published.clear();

    EXPECT_FALSE(awaitTask(m_controller->load(clip("b", {.colour = "blue", .seconds = 1}), 0s, true)));
    m_controller->reset();
    awaitTask(m_controller->setPlaying(true));
    EXPECT_FALSE(awaitTask(m_controller->seek(0s)));
    m_controller->publish(ClipPreviewState{.ready = true});
    EXPECT_TRUE(m_published.empty());
    EXPECT_EQ(m_made.size(), 1u);
    awaitTask(m_controller->dispose());
}

// A load finishing after dispose is released, never published.
TEST_F(ClipPreviewControllerTest, ALoadFinishingAfterDisposeIsReleased) {
    const standin::StandinClip heldMedia{.colour = "cyan", .seconds = 1};
    holdClip(heldMedia);
    auto loading = m_controller->load(clip("a", heldMedia), 0s, true);
    ASSERT_TRUE(waitUntil([&] { return standin().heldRequestCount() >= 1; }));
    m_published.clear();
    awaitTask(m_controller->dispose());
    standin().clearFaults();
    standin().releaseHeldRequests();
    EXPECT_FALSE(awaitTask(loading));
    EXPECT_TRUE(m_published.empty());
    ASSERT_TRUE(waitUntil([] { return VideoPlayback::instance().playerIds().isEmpty(); }));
}

}  // namespace
}  // namespace corvane
