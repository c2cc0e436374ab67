#include "app/ui/media/app_video_controller.h"
#include "app/ui/media/video_player_factory.h"
#include "platform/provider_scope.h"
#include "tests/media/media_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using platform::VideoPlayback;
using testing::awaitTask;

class PlayerLayerTest : public testing::MediaFixture {
protected:
    std::unique_ptr<AppVideoController> openClip(const standin::StandinClip& clip) {
        auto controller = std::make_unique<AppVideoController>(createVideoPlayerController(clipUrl(clip).toString()));
        awaitTask(controller->initialize());
        return controller;
    }
};

// Only http and https addresses with a host and data: URLs make players, whatever their case; a
// file path, a file: URL, an http URL without a host (which libmpv would open as a local file), a
// blob: URL or any other scheme is a format error, which owners show as a failed load.
TEST_F(PlayerLayerTest, TheSchemeOfAUrlChoosesANetworkPlayerOrAFormatError) {
    struct Case {
        QString url;
        bool network;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("http://127.0.0.1:9/standin/media/clips/red.mp4"), true},
        {QStringLiteral("HTTPS://cdn.example.com/a.mp4?token=x"), true},
        {QStringLiteral("Https://cdn.example.com/a.mp4"), true},
        {QStringLiteral("https://host/a.mp4"), true},
        {QStringLiteral("data:video/mp4;base64,AAAAIGZ0eXA="), true},
        {QStringLiteral("DATA:video/mp4;base64,AAAAIGZ0eXA="), true},
        {QStringLiteral("http:/a.wav"), false},
        {QStringLiteral("https:///a.wav"), false},
        {QStringLiteral("http:a.wav"), false},
        {QStringLiteral("HTTP:///etc/hosts"), false},
        {QStringLiteral("blob:/a.wav"), false},
        {QStringLiteral("blob:https://example.com/5b1c2d"), false},
        {QStringLiteral("file:///etc/hosts"), false},
        {QStringLiteral("FILE:///etc/hosts"), false},
        {QStringLiteral("/etc/hosts"), false},
        {QStringLiteral("clips/a.mp4"), false},
        {QStringLiteral("C:/clips/a.mp4"), false},
        {QStringLiteral("ftp://example.com/a.mp4"), false},
        {QStringLiteral("edl://%5/etc/hosts"), false},
        {QStringLiteral("http://[::1/a.mp4"), false},
        {QString(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        if (!c.network) {
            EXPECT_THROW(createVideoPlayerController(c.url), MediaUrlFormatError);
            continue;
        }
        const auto player = createVideoPlayerController(c.url);
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->source().kind, platform::VideoSource::Kind::Network);
        EXPECT_FALSE(player->value().isInitialized);
    }
    // Refusals never echo the address, which may carry a play token.
    try {
        createVideoPlayerController(QStringLiteral("file:///secret?token=abc"));
    } catch (const MediaUrlFormatError& error) {
        EXPECT_FALSE(error.message().contains(QStringLiteral("secret")));
        EXPECT_FALSE(error.message().contains(QStringLiteral("abc")));
    }
}

// The media switch follows start-up: on while a video backend is installed, off without one, and
// then no player is made at all.
TEST_F(PlayerLayerTest, TheMediaSwitchIsOffOnlyWithoutAVideoBackend) {
    EXPECT_TRUE(isVideoMediaEnabled());
    VideoPlayback::instance().resetForTesting();
    EXPECT_FALSE(isVideoMediaEnabled());
    EXPECT_THROW(createVideoPlayerController(clipUrl({}).toString()), platform::VideoPlaybackError);
}

// The root scope provides the factory and the resolver; the resolver only trims.
TEST_F(PlayerLayerTest, TheRootScopeProvidesTheFactoryAndTheResolver) {
    platform::ProviderScope scope;
    const auto factory = scope.read(videoPlayerFactoryProvider);
    const auto player = factory->createVideoPlayerController(clipUrl({}).toString());
    EXPECT_EQ(player->source().location, clipUrl({}).toString(QUrl::FullyEncoded));
    const auto resolver = scope.read(mediaUrlResolverProvider);
    EXPECT_EQ(awaitTask((*resolver)(QStringLiteral("  http://a/b.mp4 \n"))), QStringLiteral("http://a/b.mp4"));
    EXPECT_EQ(awaitTask((*resolver)(QStringLiteral("   "))), QString());

    int made = 0;
    platform::ProviderScope overridden({videoPlayerFactoryProvider.overrideWithValue(
        std::make_shared<const VideoPlayerFactory>([&](const QString& url) {
            ++made;
            return createVideoPlayerController(url);
        }))});
    overridden.read(videoPlayerFactoryProvider)->createVideoPlayerController(clipUrl({}).toString());
    EXPECT_EQ(made, 1);
}

// Initialise records the value's duration, size and shape; a value that later says it is not
// initialised is put back, keeping what it still reports and taking the fallbacks for zeros.
TEST_F(PlayerLayerTest, AnUninitialisedValueIsRepairedFromTheFallbacks) {
    auto controller = openClip({.colour = "green", .seconds = 2});
    EXPECT_TRUE(controller->isInitialized());
    EXPECT_EQ(controller->fallbackSize(), QSize(320, 180));
    EXPECT_NEAR(controller->fallbackDuration().count(), 2'000'000, 100'000);
    EXPECT_DOUBLE_EQ(controller->aspectRatio(), 320.0 / 180.0);
    auto* platformPlayer = controller->controller();

    struct Case {
        const char* name;
        std::chrono::microseconds duration;
        QSize size;
        std::chrono::microseconds expectedDuration;  // 0: the fallback
        QSize expectedSize;                          // invalid: the fallback
    };
    const std::vector<Case> cases = {
        {"0 x 0 and no duration", 0us, QSize(0, 0), 0us, QSize()},
        {"a real size", 0us, QSize(640, 360), 0us, QSize(640, 360)},
        {"a real duration", 1500ms, QSize(0, 0), 1500ms, QSize()},
        {"one side 0 is a real report", 0us, QSize(320, 0), 0us, QSize(320, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto broken = platformPlayer->value();
        broken.isInitialized = false;
        broken.duration = c.duration;
        broken.size = c.size;
        platformPlayer->setValue(broken);
        EXPECT_DOUBLE_EQ(platformPlayer->value().aspectRatio(), 1.0);

        awaitTask(controller->seekTo(250ms));
        const auto& repaired = platformPlayer->value();
        EXPECT_TRUE(repaired.isInitialized);
        EXPECT_EQ(repaired.duration, c.expectedDuration.count() == 0 ? controller->fallbackDuration() : c.expectedDuration);
        EXPECT_EQ(repaired.size, c.expectedSize.isValid() ? c.expectedSize : controller->fallbackSize());
    }
    // An initialised value is never touched.
    auto fine = platformPlayer->value();
    fine.size = QSize(100, 100);
    platformPlayer->setValue(fine);
    controller->ensureValueInitialized();
    EXPECT_EQ(platformPlayer->value().size, QSize(100, 100));
}

// Volume reaches the player clamped to 0..1.
TEST_F(PlayerLayerTest, TheVolumeIsClamped) {
    auto controller = openClip({.colour = "blue", .seconds = 1});
    for (const auto& [given, applied] : std::vector<std::pair<double, double>>{{1.7, 1.0}, {-0.5, 0.0}, {0.4, 0.4}}) {
        SCOPED_TRACE(given);
        awaitTask(controller->setVolume(given));
        EXPECT_DOUBLE_EQ(controller->controller()->value().volume, applied);
    }
}

// Release disposes the platform player on the next turn of the loop, never within the current
// one; every call shares that one disposal.
TEST_F(PlayerLayerTest, ReleaseDisposesOnlyAfterTheCurrentFrame) {
    auto controller = openClip({.colour = "red", .seconds = 1});
    const auto platformPlayer = controller->sharedController();
    auto first = controller->release();
    auto second = controller->release();
    EXPECT_TRUE(controller->isReleased());
    EXPECT_FALSE(platformPlayer->isDisposed());
    EXPECT_FALSE(first.isReady());
    EXPECT_EQ(VideoPlayback::instance().playerIds().size(), 1);

    awaitTask(first);
    EXPECT_TRUE(second.isReady());
    awaitTask(second);
    EXPECT_TRUE(platformPlayer->isDisposed());
    EXPECT_TRUE(VideoPlayback::instance().playerIds().isEmpty());
    auto late = controller->release();
    EXPECT_TRUE(late.isReady());
    // A released player takes calls without effect.
    awaitTask(controller->play());
    EXPECT_FALSE(platformPlayer->value().isPlaying);
}

}  // namespace
}  // namespace corvane
