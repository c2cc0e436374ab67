/*
 * Runs a preview player on clips without video, so that its position comes from a clock the test
 * moves by hand. The fixture puts the player in a shown window, gives it its factories and address
 * resolver, and records what its callbacks report. A test hands over a whole set of inputs, lets
 * queued events run with settle(), steps the time with tick(), and then compares the recorded
 * positions and counts.
 */
#include "app/workbench/media/preview/preview_clip_player.h"

#include "app/workbench/media/player/shot_preview_player_view.h"
#include "platform/manual_clock.h"
#include "tests/ui/shell_test_support.h"
#include "tests/support/wait_until.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using std::chrono::milliseconds;

// The address is two spaces rather than empty, so it turns blank only once resolveNow trims it.
WorkbenchPreviewClip silentClip(const char* key, std::int64_t durationMs, const char* subtitle = "") {
    return {.key = QString::fromLatin1(key), .videoUrl = QStringLiteral("  "), .position = 0, .durationMs = durationMs,
            .subtitleText = QString::fromUtf8(subtitle), .dubbingText = {}, .dialogueFailed = false};
}

QCoro::Task<QString> resolveNow(QString url) { co_return url.trimmed(); }

// A player on the manual clock whose factories count what they are asked for.
class PreviewClipPlayerTest : public ::testing::Test {
public:
    PreviewClipPlayerTest() : m_window(640, 360) {
        auto* layout = new QVBoxLayout(&m_window);
        m_player = new PreviewClipPlayer(
            [this](const QString& url) {
                // Counted before the controller is built, so a request shows in m_made even when
                // building it throws.
                ++m_made;
                return std::make_shared<AppVideoController>(m_factory.createVideoPlayerController(url));
            },
            [this](const QString& url) { return m_factory.createVideoPlayerController(url); },
            [](QString url) { return resolveNow(std::move(url)); }, m_clock, &m_window);
        layout->addWidget(m_player);
        m_player->setCallbacks({.onTap = [this] { ++taps; },
                                .onEnded = [this] { ++ended; },
                                .onPosition = [this](int index, std::int64_t ms) { positions.emplace_back(index, ms); },
                                .onSeekApplied = [this] { ++seeksApplied; }});
        m_window.show();
    }
    void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    // Time moves in separate 50 ms steps, not one jump, so each position on the way can be
    // reported: tick(24) is 24 steps and ends 1200 ms on.
    void tick(int count) {
        for (int i = 0; i < count; ++i) m_clock.advance(milliseconds(50));
    }
    std::vector<std::int64_t> msOf(int index) const {
        std::vector<std::int64_t> ms;
        for (const auto& [i, at] : positions)
            if (i == index) ms.push_back(at);
        return ms;
    }

    // The clock and the factory are declared before the window, so they outlive the player that
    // the window owns as its child.
    platform::ManualClock m_clock;
    VideoPlayerFactory m_factory{[](const QString&) -> std::shared_ptr<platform::VideoPlayerController> {
        throw std::runtime_error("no player in this test");
    }};
    testing::TestWindow m_window;
    PreviewClipPlayer* m_player = nullptr;
    int m_made = 0;
    int taps = 0;
    int ended = 0;
    int seeksApplied = 0;
    std::vector<std::pair<int, std::int64_t>> positions;
};

TEST_F(PreviewClipPlayerTest, AClipWithoutVideoRunsOnTheTickerToItsEndOnce) {
    m_player->setInputs({.clips = {silentClip("1", 3000, "第一句")}, .selectedIndex = 0, .playing = true});
    settle();
    // 70 steps make 3500 ms, 500 more than the clip lasts, so a second end or a position past 3000
    // would show up below.
    tick(70);
    std::vector<std::int64_t> expected{0};
    for (std::int64_t ms = 50; ms <= 3000; ms += 50) expected.push_back(ms);
    EXPECT_EQ(msOf(0), expected);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(m_made, 0) << "a blank address never asks for a player";
    EXPECT_TRUE(m_player->frame()->view()->model().noVideo);
    EXPECT_EQ(m_player->frame()->view()->model().caption, QStringLiteral("第一句"));
}

TEST_F(PreviewClipPlayerTest, PausingKeepsThePositionAndPlayingGoesOnFromIt) {
    PreviewClipPlayerInputs inputs{.clips = {silentClip("1", 3000), silentClip("2", 1000)}, .selectedIndex = 0,
                                   .playing = true};
    m_player->setInputs(inputs);
    settle();
    tick(24);
    EXPECT_EQ(msOf(0).back(), 1200);
    inputs.playing = false;
    m_player->setInputs(inputs);
    // These 500 ms pass while paused and must not be caught up later: the first step after
    // resuming gives 1250, not 1750.
    tick(10);
    EXPECT_EQ(msOf(0).back(), 1200);
    inputs.playing = true;
    m_player->setInputs(inputs);
    tick(1);
    EXPECT_EQ(msOf(0).back(), 1250);

    // Another clip without video starts again from 0; a seek past its end ends it when playing.
    inputs.selectedIndex = 1;
    m_player->setInputs(inputs);
    settle();
    EXPECT_EQ(msOf(1), std::vector<std::int64_t>{0});
    // 5000 lies past this clip's 1000 ms, so the position is cut to 1000 and the clip ends at
    // once, without a tick.
    inputs.seekPositionMs = 5000;
    m_player->setInputs(inputs);
    settle();
    EXPECT_EQ(msOf(1).back(), 1000);
    EXPECT_EQ(seeksApplied, 1);
    EXPECT_EQ(ended, 1);
    // More time after the end must not report the end again.
    tick(5);
    EXPECT_EQ(ended, 1);
}

TEST_F(PreviewClipPlayerTest, TheVolumeIsClampedAndNothingSelectedShowsThePlaceholder) {
    m_player->setInputs({.clips = {silentClip("1", 3000)}, .selectedIndex = std::nullopt, .playing = false});
    auto* placeholder = m_player->findChild<QWidget*>(QString::fromLatin1(PreviewClipPlayer::kPlaceholderKey));
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(placeholder->isVisible());
    EXPECT_FALSE(m_player->frame()->isVisible());

    // 1.4 is cut to 1.0 and -2 to 0.0, while 0.3 lies in the range and comes back unchanged.
    m_player->setVolume(1.4);
    EXPECT_EQ(m_player->volume(), 1.0);
    m_player->setVolume(0.3);
    EXPECT_EQ(m_player->volume(), 0.3);
    m_player->setVolume(-2);
    EXPECT_EQ(m_player->volume(), 0.0);
}

}  // namespace
}  // namespace corvane
