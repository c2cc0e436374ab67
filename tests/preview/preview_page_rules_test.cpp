/*
 * GoogleTest cases that pin the rules behind a video preview page by calling its state objects and
 * free functions directly, with no widget built. Small builders make clips, storyboard shots and
 * episodes, and most tests run a table of cases, naming the failing row through SCOPED_TRACE. A
 * preview state and its storyboards go into a snapshot, from which the timeline clips, the current
 * shot and the episode strip are derived, while playback is a state machine stepped by select,
 * toggle, report and end calls. The playback steps after the two tables share one notifier, so
 * their order matters.
 */
#include "app/workbench/core/workbench_preview_snapshot.h"
#include "app/workbench/export/screens/preview_playback_state.h"
#include "app/workbench/export/screens/workbench_preview_page.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// The URL is built from the key, so "a" gives "/v/a.mp4". The clip's position is left at its
// default, which the timeline cases rely on when they expect 0 for clips passed through as given.
WorkbenchPreviewClip clip(const QString& key, std::int64_t durationMs) {
    return {.key = key, .videoUrl = QStringLiteral("/v/") + key + QStringLiteral(".mp4"), .durationMs = durationMs};
}

// The id doubles as the key that ties a clip to its storyboard: the timeline fallback yields it as
// the clip key, and the current shot is looked up by it.
StoryboardItem shot(const QString& id, std::int64_t episodeNo, std::int64_t shotNo, const QString& video,
                    std::int64_t durationMs) {
    StoryboardItem item;
    item.id = id;
    item.episodeNo = episodeNo;
    item.shotNo = shotNo;
    item.videoUrl = video;
    item.durationMs = durationMs;
    return item;
}

PreviewEpisode episode(std::int64_t id, std::int64_t number) { return {.episodeId = id, .episodeNo = number}; }

// The two flags are positional: the third argument is selected and the fourth is in progress, the
// reverse of their order in the initializer. The title derives from the number, so two candidates
// built from the same arguments compare equal as a whole.
ExportEpisodeCandidate candidate(std::int64_t id, std::int64_t number, bool selected = false, bool inProgress = false) {
    return {.episodeId = id, .episodeNo = number, .title = QStringLiteral("E%1").arg(number), .inProgress = inProgress,
            .selected = selected};
}

// Keeps the candidates' order and does not drop id 0, so a selected row without a real id still
// shows up in the result.
std::vector<std::int64_t> selectedIds(const std::vector<ExportEpisodeCandidate>& candidates) {
    std::vector<std::int64_t> ids;
    for (const auto& c : candidates)
        if (c.selected) ids.push_back(c.episodeId);
    return ids;
}

// The page's edge cases on three clips of 4000, 3000 and 5000 ms.
TEST(PreviewPageRulesTest, PlaybackAndSeekOnClipsOf4000And3000And5000Ms) {
    const std::vector<WorkbenchPreviewClip> clips = {clip("a", 4000), clip("b", 3000), clip("c", 5000)};
    struct Seek {
        std::int64_t t;
        int index;
        std::int64_t seekMs;
        std::optional<std::int64_t> positionMs;  // none: the position is not touched
    };
    // The clips start at 0, 4000 and 7000 and end at 12000. 5000 lies 1000 into the second clip.
    // 4000 is a boundary and stays at the end of the first clip, not at the start of the second.
    // 20000 is clamped to the last clip's end as a seek of 5000, yet the position stays at 0,
    // whereas exactly 12000 sets both to 5000.
    for (const Seek& c : std::vector<Seek>{{5000, 1, 1000, 1000}, {20000, 2, 5000, std::nullopt}, {4000, 0, 4000, 4000},
                                           {0, 0, 0, 0}, {12000, 2, 5000, 5000}}) {
        SCOPED_TRACE(c.t);
        PreviewPlaybackNotifier playback;
        // The stale 777 makes the past-the-end row meaningful: its expected 0 can only come from
        // the selection resetting the position.
        playback.setState({.index = std::nullopt, .positionMs = 777, .playing = true});
        seekPreviewTimeline(playback, clips, c.t);
        EXPECT_EQ(playback.state().index, c.index);
        EXPECT_EQ(playback.state().seekMs, c.seekMs);
        EXPECT_EQ(playback.state().positionMs, c.positionMs.value_or(0)) << "select starts the clip at 0";
        EXPECT_TRUE(playback.state().playing) << "a seek keeps playing as it was";
    }

    struct Position {
        const char* name;
        PreviewPlaybackState state;
        std::int64_t ms;
    };
    // The result is the length of the clips before the index plus the offset in the current one:
    // 4000 + 1500 = 5500, or 4000 + 200 = 4200 when a seek is pending. An index that names no clip
    // gives 0, whatever the position says.
    for (const auto& c : std::vector<Position>{
             {"index 1 at 1500 without a seek", {.index = 1, .positionMs = 1500}, 5500},
             {"a pending seek wins over the position", {.index = 1, .positionMs = 1500, .seekMs = 200}, 4200},
             {"no index", {.positionMs = 1500}, 0},
             {"an index past the clips", {.index = 3, .positionMs = 1500}, 0}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(previewTimelinePositionMs(c.state, clips), c.ms);
    }

    PreviewPlaybackNotifier playback;
    playback.select(0, 3);
    // The second argument is the clip count, so 3 is the first index past the end. A rejected
    // select leaves the current clip in place.
    for (const int outside : {3, -1}) {
        playback.select(outside, 3, 100);
        EXPECT_EQ(playback.state().index, 0) << outside << " is no clip of three";
    }
    playback.togglePlay();
    // A nonzero position before the clip ends lets the next check prove that moving on resets it.
    playback.reportPosition(0, 2500);
    playback.clipEnded(3);
    EXPECT_EQ(playback.state(), (PreviewPlaybackState{.index = 1, .positionMs = 0, .playing = true}))
        << "the end of a clip plays the next from 0 without a seek";
    // Reports carry the index of the clip they come from. Without that check, a late report from
    // clip 0 would put clip 1 at 900.
    playback.reportPosition(0, 900);
    EXPECT_EQ(playback.state().positionMs, 0) << "a report of the clip that ended is dropped";
    // The first end moves from clip 1 to clip 2. The second finds no next clip, so it keeps index
    // 2, stops playing and marks the run completed.
    playback.clipEnded(3);
    playback.clipEnded(3);
    EXPECT_EQ(playback.state(), (PreviewPlaybackState{.index = 2, .positionMs = 0, .playing = false, .completed = true}));
    playback.togglePlay();
    EXPECT_EQ(playback.state(), (PreviewPlaybackState{.index = 0, .positionMs = 0, .playing = true, .seekMs = 0}))
        << "after the last clip a toggle starts over at the first";

    // Zoom is bounded at both ends: repeated steps in must land on exactly 200, and a step out
    // from 10 must stay at 10.
    PreviewTimelineZoom zoom;
    for (int i = 0; i < 16; ++i) zoom.zoomIn();
    EXPECT_EQ(zoom.state(), 200);
    zoom.setState(10);
    zoom.zoomOut();
    EXPECT_EQ(zoom.state(), 10);
}

TEST(PreviewPageRulesTest, TheTimelineFallsBackToTheFirstEpisodesShotsWithVideoOnlyWhileNothingIsChosen) {
    // Listed out of order on purpose of the check: episode 2 comes first and shot 2 precedes shot
    // 1, so the expected result holds only if the rule goes by episode and shot number, not by
    // list order.
    const std::vector<StoryboardItem> storyboards = {
        shot("21", 2, 1, "/v/21.mp4", 1000),  // another episode
        shot("12", 1, 2, "/v/12.mp4", 3000),
        shot("11", 1, 1, "/v/11.mp4", 2000),
        shot("13", 1, 3, QString(), 2000),      // no video
        shot("14", 1, 4, "/v/14.mp4", 0),       // no duration
    };
    struct Case {
        const char* name;
        std::vector<WorkbenchPreviewClip> clips;
        std::optional<std::int64_t> episodeId;
        std::vector<StoryboardItem> storyboards;
        std::vector<std::pair<QString, std::int64_t>> shown;  // key, position
    };
    // The preview's own clips come back with their positions untouched, hence 0 for both, while
    // fallback clips are numbered 0 and 1 after sorting. A chosen episode with no clips yet gives
    // an empty timeline, so shots of a different episode are not shown in its place.
    const std::vector<Case> cases = {
        {"the preview's clips", {clip("a", 10), clip("b", 20)}, std::nullopt, storyboards, {{"a", 0}, {"b", 0}}},
        {"an episode chosen but not loaded", {}, 7, storyboards, {}},
        {"the first episode's playable shots in order", {}, std::nullopt, storyboards, {{"11", 0}, {"12", 1}}},
        {"no playable shot", {}, std::nullopt, {shot("13", 1, 3, QString(), 2000)}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkbenchPreviewSnapshot snapshot{.storyboards = c.storyboards};
        snapshot.preview.clips = c.clips;
        snapshot.preview.episodeId = c.episodeId;
        std::vector<std::pair<QString, std::int64_t>> shown;
        for (const auto& item : previewTimelineClips(snapshot)) shown.emplace_back(item.key, item.position);
        EXPECT_EQ(shown, c.shown);
    }
    WorkbenchPreviewSnapshot fallback{.storyboards = storyboards};
    const auto clips = previewTimelineClips(fallback);
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[1].videoUrl, QStringLiteral("/v/12.mp4"));
    EXPECT_EQ(clips[1].durationMs, 3000);
}

TEST(PreviewPageRulesTest, TheStripOffersTheCopysEpisodesElseTheCurrentShotsEpisode) {
    // Both shots belong to episode 3, so an entry for 3 can only come from a storyboard; with no
    // shot found the strip falls back to episode 1.
    const std::vector<StoryboardItem> storyboards = {shot("31", 3, 1, "/v/31.mp4", 1000), shot("32", 3, 2, QString(), 0)};
    struct Case {
        const char* name;
        std::vector<PreviewEpisode> episodes;
        std::optional<std::int64_t> chosen;
        std::vector<WorkbenchPreviewClip> clips;
        std::optional<int> index;
        std::vector<PreviewEpisodeEntry> entries;
        std::optional<std::int64_t> selected;
    };
    // With no episode list, the entry uses the episode number as its id as well. In the fourth row
    // index 1 picks clip "31", whose storyboard has episodeNo 3, giving id 3. Clip "99" matches no
    // storyboard id, so that row ends at 1.
    const std::vector<Case> cases = {
        {"the copy's episodes, the first when none is chosen", {episode(501, 1), episode(502, 2)}, std::nullopt, {}, {},
         {{501, QStringLiteral("第1集")}, {502, QStringLiteral("第2集")}}, 501},
        {"the chosen one", {episode(501, 1), episode(502, 2)}, 502, {}, {},
         {{501, QStringLiteral("第1集")}, {502, QStringLiteral("第2集")}}, 502},
        {"no episodes and no shot", {}, std::nullopt, {}, {}, {{1, QStringLiteral("第1集")}}, 1},
        {"no episodes: the current shot's episode", {}, std::nullopt, {clip("32", 10), clip("31", 10)}, 1,
         {{3, QStringLiteral("第3集")}}, 3},
        {"a clip without its storyboard counts as no shot", {}, std::nullopt, {clip("99", 10)}, 0,
         {{1, QStringLiteral("第1集")}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkbenchPreviewSnapshot snapshot{.storyboards = storyboards};
        snapshot.preview.episodes = c.episodes;
        snapshot.preview.episodeId = c.chosen;
        snapshot.preview.clips = c.clips;
        const auto entries = previewEpisodeEntries(snapshot.preview,
                                                   previewCurrentShot(snapshot, PreviewPlaybackState{.index = c.index}));
        EXPECT_EQ(entries, c.entries);
        EXPECT_EQ(selectedPreviewEpisode(snapshot.preview, entries), c.selected);
    }
}

TEST(PreviewPageRulesTest, TheSnapshotSelectsOnlyThePreviewedEpisode) {
    const std::vector<PreviewEpisode> episodes = {episode(501, 1), episode(502, 2)};
    struct Case {
        const char* name;
        std::optional<std::int64_t> chosen;
        std::optional<std::int64_t> contextEpisode;
        std::vector<PreviewEpisode> episodes;
        std::vector<ExportEpisodeCandidate> candidates;
        std::vector<std::int64_t> selected;
    };
    // The sources are tried in order: chosen id, context episode, first listed episode. A match by
    // id moves the selection, clearing the old one. In the fourth row no candidate has id 502, so
    // its number 2 is looked up and both 602 and 0 are selected. Id 999 has no listed number to
    // fall back on, so 601 stays selected.
    const std::vector<Case> cases = {
        {"the chosen episode by id", 502, 501, episodes, {candidate(501, 1, true), candidate(502, 2)}, {502}},
        {"else the loaded context's", std::nullopt, 502, episodes, {candidate(501, 1), candidate(502, 2)}, {502}},
        {"else the copy's first", std::nullopt, std::nullopt, episodes, {candidate(501, 1), candidate(502, 2, true)}, {501}},
        {"an id no candidate has: those of its number", 502, std::nullopt, episodes,
         {candidate(601, 1, true), candidate(602, 2), candidate(0, 2)}, {602, 0}},
        {"an episode of neither: unchanged", 999, std::nullopt, episodes, {candidate(601, 1, true), candidate(602, 2)}, {601}},
        {"no episode known: unchanged", std::nullopt, std::nullopt, {}, {candidate(601, 1), candidate(602, 2, true)}, {602}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkbenchPreviewState preview;
        preview.episodeId = c.chosen;
        if (c.contextEpisode) preview.episodeContext = PreviewEpisodeContext{.episodeId = *c.contextEpisode};
        preview.episodes = c.episodes;
        EXPECT_EQ(selectedIds(selectPreviewedEpisode(c.candidates, preview)), c.selected);
    }

    // The snapshot reads the preview's rows and storyboards, the state's while the preview has none,
    // and clears every in-progress mark of a selection it makes.
    WorkbenchState state;
    state.projectId = 8;
    state.scriptCopyId = 9;
    // Nothing is chosen in the preview built below, so its first episode, 501, takes the selection
    // from 502.
    state.exportEpisodes = {candidate(501, 1, false, true), candidate(502, 2, true, true)};
    state.storyboardShots = {shot("11", 1, 1, QString(), 0)};
    WorkbenchPreviewState preview;
    preview.episodes = episodes;
    auto snapshot = buildPreviewSnapshot(state, preview);
    EXPECT_EQ(snapshot.projectId, 8);
    EXPECT_EQ(snapshot.scriptCopyId, 9);
    EXPECT_EQ(snapshot.storyboards, state.storyboardShots);
    EXPECT_EQ(snapshot.exportCandidates, (std::vector{candidate(501, 1, true), candidate(502, 2)}));
    // Once the preview has rows of its own they replace the state's two instead of being merged
    // with them, hence a size of 3.
    preview.exportEpisodes = {candidate(501, 1), candidate(502, 2), candidate(503, 3)};
    preview.storyboardShots = {shot("21", 2, 1, QString(), 0)};
    snapshot = buildPreviewSnapshot(state, preview);
    EXPECT_EQ(snapshot.exportCandidates.size(), 3u);
    EXPECT_EQ(snapshot.storyboards, preview.storyboardShots);
}

TEST(PreviewPageRulesTest, ExportNeedsAnEpisodeTheServiceKnowsSelectedOrNot) {
    struct Case {
        const char* name;
        std::vector<ExportEpisodeCandidate> candidates;
        bool enabled;
    };
    // Id 0 marks an episode the service does not know. Selection plays no part: a selected row
    // with id 0 does not enable export, while an unselected row with id 7 does.
    for (const auto& c : std::vector<Case>{{"none", {}, false},
                                           {"every id 0, some selected", {candidate(0, 1, true), candidate(0, 2)}, false},
                                           {"a known one, unselected", {candidate(0, 1, true), candidate(7, 2)}, true}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(canOpenExport(c.candidates), c.enabled);
    }
    // Two labels map to fixed English suffixes; the third shows that another label is appended to
    // the prefix as it is.
    EXPECT_EQ(PreviewActionTile::keyFor(QStringLiteral("下载")), QStringLiteral("preview-mobile-primary-download"));
    EXPECT_EQ(PreviewActionTile::keyFor(QStringLiteral("导出视频")), QStringLiteral("preview-mobile-primary-export"));
    EXPECT_EQ(PreviewActionTile::keyFor(QStringLiteral("分享")), QStringLiteral("preview-mobile-primary-分享"));
    EXPECT_EQ(previewClipSignature(5, {clip("a", 10), clip("b", 20)}),
              QStringLiteral("5:5a:/v/a.mp4:10|b:/v/b.mp4:20"));
}

}  // namespace
}  // namespace corvane
