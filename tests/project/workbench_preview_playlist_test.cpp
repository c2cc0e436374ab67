/*
 * Checks how a preview timeline, an episode context and loaded dialogue become the clip list, the
 * sorted playlist and the export rows. Small builders make the inputs, and viewOf() reduces the
 * resulting clips to the fields that are compared, so a table row can hold a whole expected list.
 * The merge tests cover the choice between the two sources and the limits on durations; the reader
 * tests cover which episode, track and clips are taken from a timeline alone.
 */
#include "app/workbench/core/workbench_preview_playlist.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace corvane {
namespace {

// A track stores its kind as a plain int, so the enum values are cast once here.
constexpr int kVideo = static_cast<int>(TimelineTrackType::video);
constexpr int kDubbing = static_cast<int>(TimelineTrackType::dubbing);
constexpr int kSubtitle = static_cast<int>(TimelineTrackType::subtitle);
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

// A clip for the video track, with its text left empty. Neither the order of start and end nor the
// address is checked, which lets cases pass reversed spans and padded addresses.
PreviewTimelineClip span(const char* key, std::int64_t startMs, std::int64_t endMs, const char* videoUrl = "") {
    return {.storyboardKey = QString::fromUtf8(key),
            .startMs = startMs,
            .endMs = endMs,
            .videoUrl = QString::fromUtf8(videoUrl),
            .text = {}};
}

// A clip for a text track. Its span of 0 to 1 is filler, because the texts are matched by key and
// not by time.
PreviewTimelineClip line(const char* key, const char* text) {
    return {.storyboardKey = QString::fromUtf8(key), .startMs = 0, .endMs = 1, .videoUrl = {}, .text = QString::fromUtf8(text)};
}

PreviewEpisodeTimeline timelineOf(std::vector<PreviewTimelineClip> video, std::vector<PreviewTimelineClip> dubbing = {},
                                  std::vector<PreviewTimelineClip> subtitles = {}) {
    // The dubbing track stands before the video track, so code that took the first track instead
    // of looking for the kind would fail the cases.
    return {.episodeId = 5,
            .tracks = {{.kind = kDubbing, .clips = std::move(dubbing)},
                       {.kind = kVideo, .clips = std::move(video)},
                       {.kind = kSubtitle, .clips = std::move(subtitles)}},
            .episodes = {},
            .selectedEpisodeId = std::nullopt};
}

PreviewStoryboardClip shot(std::int64_t id, std::int64_t no, const char* videoUrl, std::int64_t durationMs) {
    return {.storyboardId = id,
            .storyboardNo = no,
            .videoUrl = QString::fromUtf8(videoUrl),
            .durationMs = durationMs,
            .available = true,
            .previewable = true,
            .mediaAssetId = std::nullopt,
            .vodId = {}};
}

PreviewEpisodeContext contextOf(std::vector<PreviewStoryboardClip> clips) { return {.episodeId = 5, .clips = std::move(clips)}; }

// The compared part of a merged clip. A field that is not copied here can change without failing
// these tests.
struct ClipView {
    QString key;
    QString videoUrl;
    std::int64_t position;
    std::int64_t durationMs;
    QString dubbing;
    QString subtitle;
    bool dialogueFailed;

    bool operator==(const ClipView&) const = default;
};

std::vector<ClipView> viewOf(const std::vector<WorkbenchPreviewClip>& clips) {
    std::vector<ClipView> views;
    for (const auto& c : clips)
        views.push_back({c.key, c.videoUrl, c.position, c.durationMs, c.dubbingText, c.subtitleText, c.dialogueFailed});
    return views;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ClipView; without it a mismatch would be printed as raw bytes.
void PrintTo(const ClipView& v, std::ostream* os) {
    *os << "{" << v.key.toStdString() << ", " << v.videoUrl.toStdString() << ", pos " << v.position << ", "
        << v.durationMs << " ms, dub '" << v.dubbing.toStdString() << "', sub '" << v.subtitle.toStdString() << "', "
        << (v.dialogueFailed ? "failed" : "ok") << "}";
}

TEST(PreviewClipMergeTest, BuildsTheClipListFromTheTimelineOrTheEpisodeContext) {
    struct Case {
        const char* name;
        // No timeline differs from a timeline without usable clips. In the second case the video
        // track still sets spans: 500 to 500 gives 0, and 900 to 100 gives 0 rather than -800.
        // Context clips 13 and 14 have no span there and use their own durations, 3000000000 cut
        // to 2147483648 and -5 raised to 0. Without a timeline the context's 1500 ms stands.
        std::optional<PreviewEpisodeTimeline> timeline;
        // When both sources have clips, the context gives key and address and the timeline gives
        // the length. Key "x" matches no storyboard, so index 1 pairs it with storyboard 12; that
        // one has no address, so "t2.mp4" stays, and the length is 3000 - 1000 = 2000 ms, not
        // 9000.
        std::optional<PreviewEpisodeContext> context;
        // Loaded dialogue affects just the failure mark in these cases: clip "12" has a loaded
        // line, yet its dubbing and subtitle texts stay empty, since those come from the
        // timeline's tracks.
        PreviewDialogueByKey dialogue;
        std::vector<ClipView> expected;
    };
    // In the first case clip 12 runs from 2000 to 2000 and is dropped, so clip 13 moves to
    // position 1 with 2500 - 2000 = 500 ms, and the spaces around "a.mp4" are trimmed. In the text
    // case the empty subtitle for "11" is passed over for the next one with that key, and the
    // dubbing line without a key is not given to the clip without a key.
    const std::vector<Case> cases = {
        {"a zero-length clip is left out and positions count only the kept ones",
         timelineOf({span("11", 0, 2000, " a.mp4 "), span("12", 2000, 2000, "b.mp4"), span("13", 2000, 2500, "c.mp4")}),
         std::nullopt,
         {},
         {{"11", "a.mp4", 0, 2000, "", "", false}, {"13", "c.mp4", 1, 500, "", "", false}}},
        {"clips are ordered by start; a span above 2147483648 ms is cut to it",
         timelineOf({span("12", 3000000000, 3000001000), span("11", 0, 3000000000)}),
         std::nullopt,
         {},
         {{"11", "", 0, 2147483648, "", "", false}, {"12", "", 1, 1000, "", "", false}}},
        {"a span too wide for 64 bits is cut rather than overflowing",
         timelineOf({span("11", -kInt64Max, kInt64Max)}),
         std::nullopt,
         {},
         {{"11", "", 0, 2147483648, "", "", false}}},
        {"texts come from the dubbing and subtitle tracks by key; a clip without key gets one made",
         timelineOf({span("11", 0, 1000), span("", 1000, 2000)}, {line("11", "你好"), line("", "无主台词")},
                    {line("11", ""), line("11", "字幕")}),
         std::nullopt,
         {},
         {{"11", "", 0, 1000, "你好", "字幕", false}, {"timeline-clip-1", "", 1, 1000, "", "", false}}},
        {"the episode context supplies key and address, by key or else by index",
         timelineOf({span("11", 0, 1000, "t1.mp4"), span("x", 1000, 3000, "t2.mp4")}),
         contextOf({shot(11, 1, "c1.mp4", 9000), shot(12, 2, "", 9000)}),
         {},
         {{"11", "c1.mp4", 0, 1000, "", "", false}, {"12", "t2.mp4", 1, 2000, "", "", false}}},
        {"without timeline clips the context's clips keep their order and take the video track's spans",
         timelineOf({span("12", 500, 500), span("11", 900, 100)}, {line("12", "台词")}),
         contextOf({shot(12, 2, " v12.mp4", 4000), shot(11, 1, "v11.mp4", 4000), shot(13, 3, "v13.mp4", 3000000000),
                    shot(14, 4, "v14.mp4", -5)}),
         {},
         {{"12", "v12.mp4", 0, 0, "台词", "", false},
          {"11", "v11.mp4", 1, 0, "", "", false},
          {"13", "v13.mp4", 2, 2147483648, "", "", false},
          {"14", "v14.mp4", 3, 0, "", "", false}}},
        {"the same length pairs context and video track by index",
         timelineOf({span("a", 0, 0), span("b", 0, 0)}), contextOf({shot(21, 1, "", 1), shot(22, 2, "", 1)}),
         {},
         {{"21", "", 0, 0, "", "", false}, {"22", "", 1, 0, "", "", false}}},
        {"no timeline clips and no context clips: nothing", timelineOf({span("11", 0, 0)}), contextOf({}), {}, {}},
        {"no timeline at all: the context's own durations", std::nullopt, contextOf({shot(11, 1, "v.mp4", 1500)}), {},
         {{"11", "v.mp4", 0, 1500, "", "", false}}},
        {"a failed dialogue load marks its clip",
         timelineOf({span("11", 0, 1000), span("12", 1000, 2000)}),
         std::nullopt,
         {{QStringLiteral("11"), {.lines = {}, .failure = QStringLiteral("台词加载失败")}},
          {QStringLiteral("12"), {.lines = {QStringLiteral("台词")}, .failure = std::nullopt}}},
         {{"11", "", 0, 1000, "", "", true}, {"12", "", 1, 1000, "", "", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(viewOf(mergePreviewClips(c.timeline, c.context, c.dialogue)), c.expected);
    }
}

TEST(PreviewPlaylistTest, SortsTheClipsAndOffersEachEpisodeOfTheContextForExport) {
    // The export takes episode ids: a row per storyboard would export storyboards as episodes.
    const auto loaded = PreviewEpisode{.episodeId = 5, .episodeNo = 2, .title = QStringLiteral("第二集"),
                                       .storyboardClips = {shot(30, 2, "", 1499), shot(10, 2, "", 1500),
                                                           shot(40, 3, "", 2147483648)}};
    // Number 1 with the highest id: it has to come first, which an order by id alone would not
    // give.
    const auto other = PreviewEpisode{.episodeId = 9, .episodeNo = 1, .title = QStringLiteral("第一集"),
                                      .storyboardClips = {}};
    // Shares number 2 with the loaded episode but has the lower id, so the tie is settled by id: 3
    // before 5.
    const auto twin = PreviewEpisode{.episodeId = 3, .episodeNo = 2, .title = QStringLiteral("番外"), .storyboardClips = {}};
    // The context holds storyboard 20, which the loaded episode lacks. Its presence in the sorted
    // list shows that the clips are taken from the context.
    const auto playlist = buildPreviewPlaylist(
        loaded, contextOf({shot(30, 2, "", 1499), shot(20, 1, "", 0), shot(10, 2, "", 1500), shot(40, 3, "", 2147483648)}),
        {StoryboardItem{.id = QStringLiteral("10")}}, {loaded, other, twin});

    std::vector<std::int64_t> order;
    for (const auto& clip : playlist.sortedClips) order.push_back(clip.storyboardId);
    EXPECT_EQ(order, (std::vector<std::int64_t>{20, 10, 30, 40})) << "by storyboard number, then storyboard id";
    // The loaded episode's clips add up to 1499 + 1500 + 2147483648 = 2147486647 ms. The row
    // expects 2147487 seconds, the nearest whole second; cutting the fraction off would give
    // 2147486. Episodes without clips get 0.
    const std::vector<ExportEpisodeCandidate> rows = {
        {.episodeId = 9, .episodeNo = 1, .title = QStringLiteral("第一集"), .durationSeconds = 0, .inProgress = false,
         .selected = false},
        {.episodeId = 3, .episodeNo = 2, .title = QStringLiteral("番外"), .durationSeconds = 0, .inProgress = false,
         .selected = false},
        {.episodeId = 5, .episodeNo = 2, .title = QStringLiteral("第二集"), .durationSeconds = 2147487,
         .inProgress = false, .selected = false},
    };
    EXPECT_EQ(playlist.exportEpisodes, rows) << "by number then id, the clips' whole seconds, none selected";
    EXPECT_EQ(playlist.episodes.size(), 3u);
    EXPECT_EQ(playlist.episode->title, QStringLiteral("第二集"));
    ASSERT_EQ(playlist.storyboardShots.size(), 1u);

    // With neither an episode nor a context the playlist is empty rather than an error.
    const auto empty = buildPreviewPlaylist(std::nullopt, std::nullopt, {});
    EXPECT_TRUE(empty.sortedClips.empty());
    EXPECT_TRUE(empty.exportEpisodes.empty());
}

// The id doubles as the episode number, and the title stays empty.
PreviewEpisode episodeOf(std::int64_t id, std::vector<PreviewStoryboardClip> clips) {
    return {.episodeId = id, .episodeNo = id, .title = {}, .storyboardClips = std::move(clips)};
}

TEST(PreviewTimelineReadersTest, PicksTheEpisodeAndItsPlayableClips) {
    struct Case {
        const char* name;
        std::vector<PreviewEpisode> episodes;
        std::optional<std::int64_t> selected;
        std::optional<std::int64_t> expected;
    };
    // A known selection wins even without clips, as episode 2 does in the first case. Having clips
    // matters only once the selection matches nothing.
    const std::vector<Case> cases = {
        {"the selected one", {episodeOf(1, {shot(1, 1, "v", 1)}), episodeOf(2, {})}, 2, 2},
        {"an unknown selection: the first with clips", {episodeOf(1, {}), episodeOf(2, {shot(1, 1, "v", 1)})}, 9, 2},
        {"none with clips: the first", {episodeOf(1, {}), episodeOf(2, {})}, std::nullopt, 1},
        {"no episodes: none", {}, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The timeline's own episodeId is 0, which no listed episode has, so the result can come
        // only from the selection or the fallback.
        const PreviewEpisodeTimeline timeline{.episodeId = 0, .tracks = {}, .episodes = c.episodes, .selectedEpisodeId = c.selected};
        const auto episode = selectedEpisodeOf(timeline);
        EXPECT_EQ(episode ? std::optional(episode->episodeId) : std::nullopt, c.expected);
    }

    // The storyboards are listed out of order. By number they are 31, 32, 33, 34 at positions 0 to
    // 3; 32 has no address and 33 no duration, so both drop out while 34 keeps position 3. This
    // differs from the merge, where positions count the kept clips.
    const PreviewEpisodeTimeline timeline{
        .episodeId = 3,
        .tracks = {{.kind = kDubbing, .clips = {}}, {.kind = kVideo, .clips = {span("1", 0, 1)}}, {.kind = kVideo, .clips = {}}},
        .episodes = {episodeOf(3, {shot(34, 4, "d.mp4", 700), shot(33, 3, "c.mp4", 0), shot(31, 1, "a.mp4", 500),
                                   shot(32, 2, "", 600)})},
        .selectedEpisodeId = 3};
    // The clips come from the selected episode's storyboards: the video track's clip "1" does not
    // appear.
    EXPECT_EQ(viewOf(previewClipsOf(timeline)),
              (std::vector<ClipView>{{"31", "a.mp4", 0, 500, "", "", false}, {"34", "d.mp4", 3, 700, "", "", false}}))
        << "a clip without address or duration yields nothing, but keeps its place";
    ASSERT_TRUE(videoTrackOf(timeline).has_value());
    // The second video track is empty, so a size of 1 tells the two apart.
    EXPECT_EQ(videoTrackOf(timeline)->clips.size(), 1u) << "the first video track";
    EXPECT_FALSE(videoTrackOf(PreviewEpisodeTimeline{}).has_value());
    EXPECT_TRUE(previewClipsOf(PreviewEpisodeTimeline{}).empty());
}

}  // namespace
}  // namespace corvane
