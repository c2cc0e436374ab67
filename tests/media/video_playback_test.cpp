#include "app/core/startup_media_layer.h"
#include "platform/libmpv/libmpv_backend.h"
#include "platform/libmpv/libmpv_library.h"
#include "platform/manual_clock.h"
#include "platform/video_playback.h"
#include "tests/media/media_test_support.h"
#include "tests/ui/shell_test_support.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using platform::VideoPlayback;
using platform::VideoPlayerController;
using platform::VideoSource;
using testing::awaitTask;
using testing::waitUntil;

class VideoPlaybackTest : public testing::MediaFixture {
protected:
    std::shared_ptr<VideoPlayerController> open(const standin::StandinClip& clip) {
        auto player = VideoPlayback::instance().createPlayer(VideoSource::network(clipUrl(clip)));
        awaitTask(player->initialize());
        return player;
    }
    // Shows the player's surface in a window of the clip's size and waits for a drawn frame.
    QImage firstFrame(VideoPlayerController& player, testing::TestWindow& window) {
        QWidget* surface = player.createSurface(&window);
        surface->setGeometry(window.rect());
        window.show();
        EXPECT_TRUE(waitUntil([&] { return player.renderedFrameCount() > 0; }));
        return surface->grab().toImage();
    }
};

// A clip from the stand-in opens paused at its start with its length and size, and its first
// frame shows the clip's colour: the render context was in place before the file loaded.
TEST_F(VideoPlaybackTest, AClipOpensWithItsLengthSizeAndFirstFrame) {
    EXPECT_EQ(VideoPlayback::instance().backend(), QStringLiteral("libmpv"));
    for (const char* colour : {"red", "green", "blue"}) {
        SCOPED_TRACE(colour);
        auto player = open({.colour = colour, .seconds = 2});
        const auto& value = player->value();
        EXPECT_TRUE(value.isInitialized);
        EXPECT_FALSE(value.isPlaying);
        EXPECT_FALSE(value.isCompleted);
        EXPECT_NEAR(value.duration.count(), 2'000'000, 100'000);
        EXPECT_EQ(value.size, QSize(320, 180));
        EXPECT_DOUBLE_EQ(value.aspectRatio(), 320.0 / 180.0);
        EXPECT_EQ(VideoPlayback::instance().playerIds(), QStringList{player->id()});

        testing::TestWindow window(320, 180);
        const QImage frame = firstFrame(*player, window);
        EXPECT_TRUE(testing::nearColour(testing::clipColourIn(frame), testing::clipColour(colour)))
            << testing::clipColourIn(frame).name().toStdString();
        frame.save(testing::screenshotPath(QStringLiteral("video_first_frame_%1.png").arg(QLatin1String(colour))));

        awaitTask(player->dispose());
        EXPECT_TRUE(player->isDisposed());
        EXPECT_TRUE(VideoPlayback::instance().playerIds().isEmpty());
    }
}

// Playing moves the position on and reports playing; at the end it reports completion with the
// position at the duration; a machine without sound plays through the null audio output. The
// clip is long, and the end is reached by a seek near it, so a slow machine sees every step.
TEST_F(VideoPlaybackTest, PlayingAdvancesAndCompletesAtTheEnd) {
    auto player = open({.colour = "yellow", .seconds = 20});
    awaitTask(player->play());
    ASSERT_TRUE(waitUntil([&] { return player->value().isPlaying && player->value().position > 0us; }));
    EXPECT_FALSE(player->value().isCompleted);
    EXPECT_LT(player->value().position, player->value().duration);

    awaitTask(player->seekTo(player->value().duration - 300ms));
    ASSERT_TRUE(waitUntil([&] { return player->value().isCompleted; }));
    const auto& end = player->value();
    EXPECT_FALSE(end.isPlaying);
    EXPECT_EQ(end.position, end.duration);

    // Playing a completed clip starts it over.
    awaitTask(player->play());
    ASSERT_TRUE(waitUntil([&] { return player->value().isPlaying && !player->value().isCompleted; }));
    EXPECT_LT(player->value().position, player->value().duration - 300ms);
    awaitTask(player->pause());
}

// A seek resumes once playback stands at the new place; past the end it stops at the end.
TEST_F(VideoPlaybackTest, ASeekLandsWhereItWasSent) {
    auto player = open({.colour = "cyan", .seconds = 3});
    struct Case {
        std::chrono::microseconds target;
        std::chrono::microseconds expected;
    };
    const std::vector<Case> cases = {{1500ms, 1500ms}, {500ms, 500ms}, {2250ms, 2250ms}, {0ms, 0ms}, {-2s, 0ms}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.count());
        awaitTask(player->seekTo(c.target));
        // Within a frame at 24 fps.
        EXPECT_NEAR(double(player->value().position.count()), double(c.expected.count()), 42'000.0);
    }
}

// Volume and looping given before the source opens are the player's from the start.
TEST_F(VideoPlaybackTest, VolumeAndLoopingSetBeforeOpeningStay) {
    auto player = VideoPlayback::instance().createPlayer(VideoSource::network(clipUrl({.colour = "white", .seconds = 1})));
    awaitTask(player->setVolume(0.25));
    awaitTask(player->setLooping(true));
    awaitTask(player->initialize());
    EXPECT_DOUBLE_EQ(player->value().volume, 0.25);
    EXPECT_TRUE(player->value().isLooping);
    awaitTask(player->setVolume(1.7));
    EXPECT_DOUBLE_EQ(player->value().volume, 1.0);
}

// A file the app chose plays from a file source.
TEST_F(VideoPlaybackTest, AFileSourcePlays) {
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("本地 片段.mp4"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const std::string bytes = standin::standinClipBytes({.colour = "magenta", .seconds = 1});
    file.write(bytes.data(), qint64(bytes.size()));
    file.close();

    auto player = VideoPlayback::instance().createPlayer(VideoSource::file(path));
    awaitTask(player->initialize());
    EXPECT_EQ(player->value().size, QSize(320, 180));
    testing::TestWindow window(320, 180);
    const QImage frame = firstFrame(*player, window);
    EXPECT_TRUE(testing::nearColour(testing::clipColourIn(frame), testing::clipColour("magenta")));
}

// What cannot open fails initialise with the service's error, on time or when cancelled, and
// leaves no player behind once disposed.
TEST_F(VideoPlaybackTest, OpeningFailsAsAnErrorATimeOutOrACancellation) {
    platform::ManualClock clock;
    struct Case {
        const char* name;
        std::function<std::shared_ptr<VideoPlayerController>()> make;
        std::function<void(platform::CancelSource&)> whileOpening;  // after the request is held
        const char* expected;  // the error's type
    };
    const standin::StandinClip held{.colour = "orange", .seconds = 1};
    const std::vector<Case> cases = {
        {"a missing clip",
         [&] { return VideoPlayback::instance().createPlayer(VideoSource::network(standinUrl("/standin/media/clips/grey.mp4"))); },
         nullptr, "error"},
        {"a missing file",
         [] { return VideoPlayback::instance().createPlayer(VideoSource::file(QStringLiteral("/nonexistent/clip.mp4"))); },
         nullptr, "error"},
        {"a clip held past the limit",
         [&] { return VideoPlayback::instance().createPlayer(VideoSource::network(clipUrl(held))); },
         [&](platform::CancelSource&) { clock.advance(15s); }, "timeout"},
        {"a clip held while cancelled",
         [&] { return VideoPlayback::instance().createPlayer(VideoSource::network(clipUrl(held))); },
         [](platform::CancelSource& cancel) { cancel.cancel(); }, "cancelled"},
        {"a clip held while disposed", [&] { return VideoPlayback::instance().createPlayer(VideoSource::network(clipUrl(held))); },
         nullptr, "disposed"},
    };
    holdClip(held);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto player = c.make();
        platform::CancelSource cancel;
        auto opening = player->initialize(cancel.token(), platform::VideoOpenLimit{.clock = &clock, .within = 15s});
        const std::string expected = c.expected;
        if (expected != "error") {
            ASSERT_TRUE(waitUntil([&] { return standin().heldRequestCount() >= 1; }));
            EXPECT_FALSE(opening.isReady());
            if (c.whileOpening) {
                c.whileOpening(cancel);
            } else {
                awaitTask(player->dispose());
            }
        }
        try {
            awaitTask(opening);
            ADD_FAILURE() << "initialise did not fail";
        } catch (const platform::VideoPlaybackTimeout&) {
            EXPECT_EQ(expected, "timeout");
        } catch (const platform::VideoPlaybackError& error) {
            EXPECT_TRUE(expected == "error" || expected == "disposed") << error.message().toStdString();
        } catch (const platform::OperationCancelled&) {
            EXPECT_EQ(expected, "cancelled");
        }
        EXPECT_FALSE(player->value().isInitialized);
        awaitTask(player->dispose());
        EXPECT_TRUE(VideoPlayback::instance().playerIds().isEmpty());
        standin().releaseHeldRequests();
        ASSERT_TRUE(waitUntil([&] { return standin().heldRequestCount() == 0; }));
    }
}

// libmpv loads at the first player's initialise, off the UI thread, and once: two players that
// ask while it loads share that load and both open; a later player opens without another load.
TEST_F(VideoPlaybackTest, TwoPlayersAskingDuringTheLoadShareOneLoad) {
    std::atomic<int> loads = 0;
    const platform::LibmpvLoader system = platform::systemLibmpvLoader();
    const auto library = std::make_shared<platform::LibmpvLibrary>(platform::LibmpvLoader{
        .locate = system.locate,
        .load = [&loads, system](const QString& path) {
            ++loads;
            return system.load(path);
        }});
    const auto backend = platform::makeLibmpvVideoBackend(library);
    const auto first = backend->createPlayer(VideoSource::network(clipUrl({.colour = "red", .seconds = 1})));
    const auto second = backend->createPlayer(VideoSource::network(clipUrl({.colour = "blue", .seconds = 1})));
    EXPECT_FALSE(library->isLoaded()) << "making a player loads nothing";
    auto firstOpening = first->initialize();
    auto secondOpening = second->initialize();
    // The outcome comes back through the UI loop, which has not turned yet: both wait on it.
    EXPECT_FALSE(library->isLoaded());
    awaitTask(secondOpening);
    awaitTask(firstOpening);
    EXPECT_TRUE(first->value().isInitialized);
    EXPECT_TRUE(second->value().isInitialized);
    EXPECT_EQ(loads, 1);

    const auto third = backend->createPlayer(VideoSource::network(clipUrl({.colour = "green", .seconds = 1})));
    awaitTask(third->initialize());
    EXPECT_TRUE(third->value().isInitialized);
    EXPECT_EQ(loads, 1);
    for (const auto& player : {first, second, third}) awaitTask(player->dispose());
}

// libmpv is located at start-up but fails to load at the first player: every player waiting on
// that load fails to open with the media layer's error, and the banner is printed once.
TEST_F(VideoPlaybackTest, AFailedLoadGivesEveryWaitingPlayerTheMediaLayerError) {
    resetLibmpvMediaLayerForTesting();
    initializeLibmpvMediaLayer({.locate = [] { return std::optional(QStringLiteral("/nonexistent/libmpv.so.2")); },
                                .load = platform::systemLibmpvLoader().load});
    registerLibmpvVideoPlayback();
    std::vector<std::shared_ptr<VideoPlayerController>> players;
    std::vector<QCoro::Task<void>> openings;
    for (const char* colour : {"red", "blue"}) {
        players.push_back(VideoPlayback::instance().createPlayer(VideoSource::network(clipUrl({.colour = colour}))));
        openings.push_back(players.back()->initialize());
    }
    ::testing::internal::CaptureStderr();
    for (size_t i = 0; i < players.size(); ++i) {
        SCOPED_TRACE(i);
        try {
            awaitTask(openings[i]);
            ADD_FAILURE() << "initialise did not fail";
        } catch (const MediaLayerError& error) {
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("libmpv could not be initialised: ")))
                << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(QStringLiteral("/nonexistent/libmpv.so.2")));
        }
        EXPECT_FALSE(players[i]->value().isInitialized);
    }
    const QString printed = QString::fromLocal8Bit(::testing::internal::GetCapturedStderr());
    EXPECT_EQ(printed.count(QString(80, u'-')), 2) << printed.toStdString();
    for (const auto& player : players) awaitTask(player->dispose());
    EXPECT_TRUE(VideoPlayback::instance().playerIds().isEmpty());
    resetLibmpvMediaLayerForTesting();
}

// A network source must have a network address (an http one with a host), and without a backend
// nothing plays.
TEST_F(VideoPlaybackTest, ANetworkSourceNeedsANetworkAddressAndABackend) {
    for (const char* address : {"file:///etc/hosts", "/etc/hosts", "edl://%5/etc/hosts", "slice://0-10@/etc/hosts",
                                "http:/a.wav", "https:///a.wav", "blob:/a.wav"}) {
        SCOPED_TRACE(address);
        EXPECT_THROW(VideoPlayback::instance().createPlayer(VideoSource::network(QUrl(QString::fromLatin1(address)))),
                     platform::VideoPlaybackError);
    }
    VideoPlayback::instance().resetForTesting();
    EXPECT_FALSE(VideoPlayback::instance().hasBackend());
    EXPECT_THROW(VideoPlayback::instance().createPlayer(VideoSource::network(clipUrl({}))), platform::VideoPlaybackError);
}

}  // namespace
}  // namespace corvane
