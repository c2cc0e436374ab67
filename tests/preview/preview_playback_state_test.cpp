/*
 * Drives the preview's playback state by direct calls, with no page or player, and compares the
 * state after each step. A seek takes one time on the whole timeline and splits it into a clip
 * index and an offset in that clip; the reverse mapping gives the playhead. The second test
 * follows the order a player causes: select, play, position reports, clip ends.
 */
#include "app/workbench/export/screens/preview_playback_state.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

std::vector<WorkbenchPreviewClip> clipsOf(std::vector<std::int64_t> durations) {
    std::vector<WorkbenchPreviewClip> clips;
    for (std::size_t i = 0; i < durations.size(); ++i)
        clips.push_back({.key = QString::number(i + 1), .videoUrl = {}, .position = std::int64_t(i),
                         .durationMs = durations[i], .subtitleText = {}, .dubbingText = {}, .dialogueFailed = false});
    return clips;
}

TEST(PreviewPlaybackTest, ASeekOnTheTimelineSelectsTheClipHoldingItAtItsOffset) {
    const auto clips = clipsOf({2000, 1000, 3000});
    struct Case {
        const char* name;
        std::int64_t t;
        std::optional<int> index;
        std::optional<std::int64_t> seekMs;
        std::int64_t positionMs;
        std::int64_t playheadMs;
    };
    // With clips of 2000, 1000 and 3000 ms, 4500 lies 1500 into index 2. Past the end positionMs
    // is 0 while the playhead is at 6000, so the playhead does not follow from positionMs alone.
    const std::vector<Case> cases = {
        {"inside the first", 500, 0, 500, 500, 500},
        {"the end of a clip stays in it", 2000, 0, 2000, 2000, 2000},
        {"inside the third", 4500, 2, 1500, 1500, 4500},
        {"past the end: the last at its end", 9000, 2, 3000, 0, 6000},
        {"before the start", -50, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewPlaybackNotifier playback;
        seekPreviewTimeline(playback, clips, c.t);
        EXPECT_EQ(playback.state().index, c.index);
        EXPECT_EQ(playback.state().seekMs, c.seekMs);
        EXPECT_EQ(playback.state().positionMs, c.positionMs);
        EXPECT_EQ(previewTimelinePositionMs(playback.state(), clips), c.playheadMs);
    }
    // Without clips a seek leaves the default state untouched.
    PreviewPlaybackNotifier untouched;
    seekPreviewTimeline(untouched, {}, 100);
    EXPECT_EQ(untouched.state(), PreviewPlaybackState{});
}

TEST(PreviewPlaybackTest, EndsPlayOnToTheLastClipAndAToggleThenStartsOver) {
    PreviewPlaybackNotifier playback;
    playback.select(0, 2);
    playback.togglePlay();
    EXPECT_TRUE(playback.state().playing);
    playback.reportPosition(1, 700);
    EXPECT_EQ(playback.state().positionMs, 0) << "a report of another clip is ignored";
    playback.reportPosition(0, 700);
    EXPECT_EQ(playback.state().positionMs, 700);
    // The argument is the number of clips: of two, the end of index 0 moves on to 1, and the end
    // of index 1 stops.
    playback.clipEnded(2);
    EXPECT_EQ(playback.state().index, 1);
    EXPECT_TRUE(playback.state().playing);
    playback.clipEnded(2);
    EXPECT_FALSE(playback.state().playing);
    EXPECT_TRUE(playback.state().completed);
    playback.togglePlay();
    EXPECT_EQ(playback.state(),
              (PreviewPlaybackState{.index = 0, .positionMs = 0, .playing = true, .seekMs = 0, .completed = false}));
    playback.select(5, 2);
    EXPECT_EQ(playback.state().index, 0) << "an index outside the clips is ignored";

    PreviewTimelineZoom zoom;
    EXPECT_EQ(zoom.state(), 50);
    for (int i = 0; i < 20; ++i) zoom.zoomIn();
    EXPECT_EQ(zoom.state(), 200);
    for (int i = 0; i < 30; ++i) zoom.zoomOut();
    EXPECT_EQ(zoom.state(), 10);
}

}  // namespace
}  // namespace corvane
