/*
 * Checks how loosely typed JSON becomes an episode timeline and how that JSON is fetched. Single
 * values go through the lenient readers first; then whole responses go through
 * parseEpisodeTimeline together with a context that fills in what they leave out. The helpers
 * clipsOf and spansOf cut a parsed timeline down to the parts a test compares. The fetch tests at
 * the end ask the fixture's server, change a stored shot between two reads and cancel requests
 * before and during their flight.
 */
#include "app/workbench/copy/episode_timeline_reads.h"

#include "app/workbench/copy/lenient_json_readers.h"
#include "platform/cancel_token.h"
#include "standin/media_endpoints.h"
#include "tests/storyboard/storyboard_support.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <functional>

namespace corvane {
namespace {

using nlohmann::json;
using testing::awaitTask;
using testing::failureOf;
using testing::messageOf;

TEST(LenientJsonReadersTest, EachReaderTakesWhatTheServiceMeansAndNothingElse) {
    // Each value goes through all four readers, and nullopt means that the reader must refuse it.
    struct Case {
        const char* name;
        json value;
        std::optional<std::int64_t> asInt;
        std::optional<std::int64_t> asPositive;
        std::optional<bool> asBool;
        std::optional<QString> asText;
    };
    // A real number is cut toward zero, so 2.9 gives 2, and 0.5 gives 0, which is not positive.
    // Text is trimmed but not cut: " 42 " gives 42 while "4.5" gives no integer. Integers other
    // than zero are true, even 18446744073709551615, which does not fit an int64; real numbers
    // give no boolean, and neither does the text "42", though "1" does.
    const std::vector<Case> cases = {
        {"integer", 7, 7, 7, true, std::nullopt},
        {"zero", 0, 0, std::nullopt, false, std::nullopt},
        {"negative", -3, -3, std::nullopt, true, std::nullopt},
        {"real is cut", 2.9, 2, 2, std::nullopt, std::nullopt},
        {"real below one is no positive", 0.5, 0, std::nullopt, std::nullopt, std::nullopt},
        {"real past the 64-bit range", 1e30, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"integer text", " 42 ", 42, 42, std::nullopt, QStringLiteral("42")},
        {"decimal text is no integer", "4.5", std::nullopt, std::nullopt, std::nullopt, QStringLiteral("4.5")},
        {"TRUE text", "TRUE", std::nullopt, std::nullopt, true, QStringLiteral("TRUE")},
        {"one text", "1", 1, 1, true, QStringLiteral("1")},
        {"False text", "False", std::nullopt, std::nullopt, false, QStringLiteral("False")},
        {"yes text is no boolean", "yes", std::nullopt, std::nullopt, std::nullopt, QStringLiteral("yes")},
        {"blank text", "   ", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"boolean", true, std::nullopt, std::nullopt, true, std::nullopt},
        {"null", nullptr, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"object", json{{"a", 1}}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"unsigned past int64", json(std::uint64_t(18446744073709551615ULL)), std::nullopt, std::nullopt, true,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readInt(c.value), c.asInt);
        EXPECT_EQ(readPositiveInt(c.value), c.asPositive);
        EXPECT_EQ(readBool(c.value), c.asBool);
        EXPECT_EQ(optionalNonBlankString(c.value), c.asText);
    }
    // A value of the wrong shape reads as an empty object and its members as null, so lookups can
    // be chained without testing the type at each step.
    EXPECT_EQ(asJsonObject(json::array({1})), json::object());
    EXPECT_EQ(jsonMember(json::array({1}), "a"), json());
}

ScriptEpisode episode(std::int64_t id, std::int64_t no, const char* title, const char* summary = "") {
    return {.episodeId = id, .episodeNo = no, .title = QString::fromUtf8(title), .summary = QString::fromUtf8(summary),
            .shots = {}};
}

// The title set here is the project title that the header checks expect, as none of those
// responses names a project. The ratio can be varied to test its fallback.
PreviewEpisodeSource contextOf(std::vector<ScriptEpisode> episodes, const char* ratio = "9:16") {
    return {.projectId = 11, .scriptCopyId = 21, .title = QStringLiteral("雨夜来信"),
            .aspectRatio = QString::fromUtf8(ratio), .episodes = std::move(episodes)};
}

// Returns a copy, so the clips outlive the timeline they came from. If no episode carries the
// selected id the list is empty; that is not reported as an error.
std::vector<PreviewStoryboardClip> clipsOf(const PreviewEpisodeTimeline& timeline) {
    for (const auto& e : timeline.episodes)
        if (e.episodeId == timeline.selectedEpisodeId) return e.storyboardClips;
    return {};
}

// A track clip cut down to its place and text, so that a whole track can be compared with one
// equality check.
struct Span {
    std::int64_t startMs;
    std::int64_t endMs;
    QString text;
    bool operator==(const Span&) const = default;
};

// Gathers the clips of every track of the kind, in track order. A missing track and an empty one
// both give an empty list, so tests that care about the difference check tracks.size() as well.
// The track stores its kind as a plain integer, hence the cast.
std::vector<Span> spansOf(const PreviewEpisodeTimeline& timeline, TimelineTrackType kind) {
    std::vector<Span> spans;
    for (const auto& track : timeline.tracks) {
        if (track.kind != static_cast<int>(kind)) continue;
        for (const auto& item : track.clips) spans.push_back({item.startMs, item.endMs, item.text});
    }
    return spans;
}

TEST(EpisodeTimelineParseTest, ClipsComeFromWhereverTheServicePutThemAndLieEndToEnd) {
    // The clips sit in timeline.items here, while later tests put them in storyboardClips at the
    // top level. Durations are in seconds: 2, 1 and 3 become 0 to 2000, 2000 to 3000 and 3000 to
    // 6000 milliseconds.
    const json response = {
        {"episodeId", 5},
        {"timeline",
         {{"items", json::array({json{{"id", 31}, {"durationSeconds", 2}}, "not a clip",
                                 json{{"id", 32}, {"durationSeconds", 1}}, json{{"durationSeconds", 3}}})}}}};
    const auto parsed = parseEpisodeTimeline(response, contextOf({episode(5, 1, "第一集")}));
    const auto clips = clipsOf(parsed);
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(clips[0].storyboardId, 31);
    EXPECT_EQ(clips[1].storyboardNo, 2);  // its position, counting only objects
    // An object without an id gets its position as its id. The text entry does not use up a
    // number, so this is 3 and not 4.
    EXPECT_EQ(clips[2].storyboardId, 3);
    EXPECT_EQ(clips[2].durationMs, 3000);
    EXPECT_EQ(spansOf(parsed, TimelineTrackType::video),
              (std::vector<Span>{{0, 2000, {}}, {2000, 3000, {}}, {3000, 6000, {}}}));
    ASSERT_EQ(parsed.tracks.size(), 1u);  // no dialogue lines: the video track alone
    EXPECT_EQ(parsed.tracks[0].name, QStringLiteral("视频"));
}

TEST(EpisodeTimelineParseTest, AClipKeepsItsAddressOnlyWhileItIsPreviewable) {
    struct Case {
        const char* name;
        json clip;
        QString url;
        QString availability;
        bool previewableFlag;
    };
    // An address is dropped when the availability is expired, whatever its letter case, or when
    // the flag is present and false. A missing flag keeps the address although previewable stays
    // false. The address may stand in previewUrl, videoUrl, url or the currentVideo object, and
    // blanks around it are removed. Without any availability the word is none.
    const std::vector<Case> cases = {
        {"expired in any case", {{"previewUrl", "http://x/a.mp4"}, {"videoAvailability", "EXPIRED"}}, {},
         QStringLiteral("EXPIRED"), false},
        {"ready, flag absent", {{"videoUrl", " http://x/b.mp4 "}, {"videoAvailability", "ready"}},
         QStringLiteral("http://x/b.mp4"), QStringLiteral("ready"), false},
        {"flag false", {{"url", "http://x/c.mp4"}, {"isCurrentVideoPreviewable", "false"}}, {}, QStringLiteral("none"),
         false},
        {"in the current video", {{"currentVideo", {{"videoUrl", "http://x/d.mp4"}, {"availability", "ok"}}},
                                  {"isCurrentVideoPreviewable", 1}},
         QStringLiteral("http://x/d.mp4"), QStringLiteral("ok"), true},
        {"no address at all", {{"videoAvailability", "ready"}}, {}, QStringLiteral("ready"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The context has no episodes, so the parser has to supply one and select it; without that
        // clipsOf would find no clips.
        const auto parsed = parseEpisodeTimeline({{"storyboardClips", json::array({c.clip})}}, contextOf({}));
        const auto clips = clipsOf(parsed);
        ASSERT_EQ(clips.size(), 1u);
        EXPECT_EQ(clips[0].videoUrl, c.url);
        EXPECT_EQ(clips[0].available, !c.url.isEmpty());
        EXPECT_EQ(clips[0].availability, c.availability);
        EXPECT_EQ(clips[0].previewable, c.previewableFlag);
        // The video track carries its own copy of the address and the availability, so both places
        // are checked against the same case.
        EXPECT_EQ(parsed.tracks[0].clips[0].videoUrl, c.url);
        EXPECT_EQ(parsed.tracks[0].clips[0].meta["videoAvailability"], c.availability.toStdString());
    }
}

TEST(EpisodeTimelineParseTest, DialogueLinesStayInsideTheirClip) {
    // Laid end to end these cover 0 to 2000, 2000 to 5000 and 5000 to 6000.
    const json clips = json::array({json{{"storyboardId", 1}, {"durationMs", 2000}},
                                    json{{"storyboardId", 2}, {"durationMs", 3000}},
                                    json{{"storyboardId", 3}, {"durationMs", 1000}}});
    // Clip 2 ends at 5000, so the end of 9000 is cut to that, and the second line, which has no
    // times, covers the whole clip: the group spans 2000 to 5000. The line of clip 1 has its start
    // of -50 raised to 0 and, lacking an end, runs to 2000. Clip 3 has no line and gets no span.
    // The line for 99 and the plain text entry are dropped.
    const json lines = json::array({
        json{{"storyboardId", 2}, {"text", " 你好 "}, {"subtitleStartMs", 100}, {"subtitleEndMs", 9000},
             {"voiceId", "8"}},
        json{{"storyboardId", 2}, {"text", "再见"}, {"subtitleText", "再见了"}},
        json{{"storyboardId", 1}, {"text", "  "}, {"subtitleStartMs", -50}},
        json{{"storyboardId", 99}, {"text", "不在片段里"}},
        "not a line",
    });
    const auto parsed = parseEpisodeTimeline({{"storyboardClips", clips}, {"dialogueLines", lines}}, contextOf({}));
    ASSERT_EQ(parsed.tracks.size(), 3u);
    EXPECT_EQ(parsed.tracks[1].name, QStringLiteral("配音信息"));
    EXPECT_EQ(parsed.tracks[2].name, QStringLiteral("字幕"));
    // Groups in order of first appearance; a start before the clip and an end past it are cut
    // to the clip; a line without times spans it; blank texts give an empty text.
    EXPECT_EQ(spansOf(parsed, TimelineTrackType::dubbing),
              (std::vector<Span>{{2000, 5000, QStringLiteral("你好 再见")}, {0, 2000, QString()}}));
    // Subtitles prefer subtitleText while dubbing takes text, so the second line ends in 再见了 here
    // and in 再见 above. A line without subtitleText falls back to its text.
    EXPECT_EQ(spansOf(parsed, TimelineTrackType::subtitle),
              (std::vector<Span>{{2000, 5000, QStringLiteral("你好 再见了")}, {0, 2000, QString()}}));
    // The id is text in the line and a number in the clip. Of the two lines in this group just the
    // first names a voice.
    EXPECT_EQ(parsed.tracks[1].clips[0].voiceId, 8);
    // The two lines are merged into one clip, but both stay available in its meta.
    EXPECT_EQ(parsed.tracks[1].clips[0].meta["dialogueLines"].size(), 2u);
    EXPECT_EQ(parsed.tracks[1].clips[0].resourceType, TimelineResourceType::audio);

    // The one line belongs to no clip, so the dubbing and subtitle tracks are left out instead of
    // being added empty.
    const auto unmatched = parseEpisodeTimeline(
        {{"storyboardClips", clips}, {"dialogueLines", json::array({json{{"storyboardId", 7}, {"text", "x"}}})}},
        contextOf({}));
    EXPECT_EQ(unmatched.tracks.size(), 1u);
}

TEST(EpisodeTimelineParseTest, TheEpisodeHeaderAndTaskFallBackToTheContextAndDefaults) {
    struct Case {
        const char* name;
        json response;
        PreviewEpisodeSource context;
        std::int64_t episodeId;
        std::vector<std::pair<std::int64_t, QString>> episodes;  // id, title
        QString aspectRatio;
        std::int64_t version;
    };
    // The episode id comes from the response, even as the text "8", then from the first context
    // episode, and is 1 if neither has one. The context's ratio is not trimmed: " 16:9" with its
    // blank gives the default 9:16. A timeline version of 0 counts as missing and becomes 1. With
    // no context episodes a single one is built, titled from the response or from its number, so
    // episodeNo 3 gives 第3集.
    const std::vector<Case> cases = {
        {"no id in the response: the context's first episode", {{"storyboardClips", json::array()}},
         contextOf({episode(7, 1, "第一集"), episode(8, 2, "第二集")}, "16:9"), 7,
         {{7, QStringLiteral("第一集")}, {8, QStringLiteral("第二集")}}, QStringLiteral("16:9"), 1},
        {"an id of the episode object, a version of the timeline object",
         {{"episode", {{"id", "8"}}}, {"timeline", {{"timelineVersion", 4}}}},
         contextOf({episode(7, 1, "第一集"), episode(8, 2, "第二集")}, " 16:9"), 8,
         {{7, QStringLiteral("第一集")}, {8, QStringLiteral("第二集")}}, QStringLiteral("9:16"), 4},
        {"no context episodes and no title", {{"episodeNo", 3}, {"timelineVersion", 0}}, contextOf({}), 1,
         {{1, QStringLiteral("第3集")}}, QStringLiteral("9:16"), 1},
        {"no context episodes, a titled episode", {{"episode", {{"episodeId", 4}, {"title", " 尾声 "}}}},
         contextOf({}), 4, {{4, QStringLiteral("尾声")}}, QStringLiteral("9:16"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parseEpisodeTimeline(c.response, c.context);
        EXPECT_EQ(parsed.selectedEpisodeId, c.episodeId);
        // Reduced to id and title because the cases list just those two for each episode.
        std::vector<std::pair<std::int64_t, QString>> episodes;
        for (const auto& e : parsed.episodes) episodes.emplace_back(e.episodeId, e.title);
        EXPECT_EQ(episodes, c.episodes);
        EXPECT_EQ(parsed.header.aspectRatio, c.aspectRatio);
        EXPECT_EQ(parsed.header.timelineVersion, c.version);
        EXPECT_EQ(parsed.header.projectTitle, QStringLiteral("雨夜来信"));
    }

    struct TaskCase {
        const char* name;
        json response;
        std::optional<PreviewTask> task;
    };
    // Progress is held between 0 and 100, so 140 becomes 100 and -4 becomes 0. The word Processing
    // maps to status 1 and an unknown word to 0, while an integer status is taken as it is. A
    // missing type becomes export. Without an id there is no task at all, even if a status is
    // given.
    const std::vector<TaskCase> tasks = {
        {"processing, progress past 100",
         {{"latestTask", {{"taskId", 9}, {"status", "Processing"}, {"progress", 140}}}},
         PreviewTask{.taskId = 9, .taskType = QStringLiteral("export"), .status = 1, .progress = 100, .stage = {}}},
        {"the active task, an integer status",
         {{"activeTask", {{"id", "5"}, {"status", 3}, {"taskType", "merge"}, {"stage", " 合成 "}, {"progress", -4}}}},
         PreviewTask{.taskId = 5, .taskType = QStringLiteral("merge"), .status = 3, .progress = 0,
                     .stage = QStringLiteral("合成")}},
        {"an unknown word", {{"latestTask", {{"taskId", 2}, {"status", "paused"}}}},
         PreviewTask{.taskId = 2, .taskType = QStringLiteral("export"), .status = 0, .progress = 0, .stage = {}}},
        {"no id, no task", {{"latestTask", {{"status", "running"}}}}, std::nullopt},
    };
    for (const auto& c : tasks) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseEpisodeTimeline(c.response, contextOf({})).task, c.task);
    }

    // The exports are handed on as raw JSON, so they are compared with the very array that went
    // in.
    const json exports = json::array({json{{"exportId", 3}}});
    EXPECT_EQ(parseEpisodeTimeline({{"lastExports", exports}}, contextOf({})).lastExports, exports);
}

// Takes the failure of a finished request and checks both its kind and its text. The text is
// fixed: a reason passed to the token, such as "another reason" below, does not appear in it.
void expectCancelled(const std::exception_ptr& failure) {
    try {
        // A request that succeeded leaves a null pointer, which std::rethrow_exception must not be
        // given.
        if (failure) std::rethrow_exception(failure);
        ADD_FAILURE() << "the request did not fail";
    } catch (const platform::HttpClientError& error) {
        EXPECT_EQ(error.kind(), platform::HttpClientErrorKind::cancel);
        EXPECT_EQ(error.message(), QStringLiteral("workbench preview cancelled"));
    } catch (...) {
        ADD_FAILURE() << "not a cancelled request: " << messageOf(failure).toStdString();
    }
}

class EpisodeTimelineFetchTest : public testing::StoryboardFixture {
public:
    // Serves both to count requests and to hold them, with the ids left as placeholders in braces.
    static constexpr const char* kTimelinePattern =
        "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}/episodes/{episodeId}/timeline";

    // Reads the stored copy anew on each call, so the ids are those the server holds at that
    // moment, in the copy's order.
    std::vector<std::int64_t> episodeIds() {
        std::vector<std::int64_t> ids;
        for (const auto& e : storedCopy(m_copyId).episodes) ids.push_back(e["episodeId"].get<std::int64_t>());
        return ids;
    }
    // The context passed on has just the two ids, so title, ratio and episodes must come from the
    // response or the parser's defaults.
    PreviewEpisodeTimeline fetchParsed(std::int64_t episodeId) {
        const json data = awaitTask(fetchEpisodeTimeline(m_api, m_projectId, m_copyId, episodeId));
        return parseEpisodeTimeline(data, PreviewEpisodeSource{.projectId = m_projectId, .scriptCopyId = m_copyId,
                                                               .title = {}, .aspectRatio = {}, .episodes = {}});
    }
};

TEST_F(EpisodeTimelineFetchTest, TheStandinsTimelinePlaysTheShotsThatHaveAClipAndMovesItsVersionOnChange) {
    const auto first = fetchParsed(episodeIds().front());
    const auto clips = clipsOf(first);
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_TRUE(clips[0].videoUrl.endsWith(QStringLiteral(".mp4")));  // the seeded clip of the first shot
    EXPECT_TRUE(clips[1].videoUrl.isEmpty());
    EXPECT_EQ(clips[1].availability, QStringLiteral("none"));
    EXPECT_EQ(spansOf(first, TimelineTrackType::subtitle).size(), 1u);  // one shot of the episode speaks
    // Reading again without a change must not move the version, or the greater-than check further
    // down would prove nothing.
    EXPECT_EQ(fetchParsed(episodeIds().front()).header.timelineVersion, first.header.timelineVersion);

    // Gives the second shot a finished video of two seconds. It had none in the first read, so its
    // address and its length both have to change.
    editStoryboard(shotIds()[1], [](standin::StandinStoryboard& board) {
        board.status = "done";
        board.videoPath = standin::standinClipPath({.colour = "red", .seconds = 2});
        board.videoDurationMs = 2000;
    });
    const auto changed = fetchParsed(episodeIds().front());
    EXPECT_GT(changed.header.timelineVersion, first.header.timelineVersion);
    EXPECT_FALSE(clipsOf(changed)[1].videoUrl.isEmpty());
    // The clip lasts as long as the video made for it, not the shot's planned length.
    EXPECT_NE(clips[1].durationMs, 2000);
    EXPECT_EQ(clipsOf(changed)[1].durationMs, 2000);
}

TEST_F(EpisodeTimelineFetchTest, BadIdsSendNothingAndACancelledPreviewAbortsTheRequest) {
    // Each row spoils one id with 0 or -1 and keeps the other two at 1, so the error has to name
    // exactly that argument.
    for (const auto& [name, project, copy, episode] :
         std::vector<std::tuple<QString, std::int64_t, std::int64_t, std::int64_t>>{
             {QStringLiteral("projectId"), 0, 1, 1},
             {QStringLiteral("scriptCopyId"), 1, -1, 1},
             {QStringLiteral("episodeId"), 1, 1, 0}}) {
        SCOPED_TRACE(name.toStdString());
        const auto error = testing::argumentErrorOf(fetchEpisodeTimeline(m_api, project, copy, episode));
        EXPECT_EQ(error.name(), name);
    }
    // The ids are checked before anything is sent, so the server has seen no request for this
    // route.
    EXPECT_EQ(countRequests("GET", kTimelinePattern), 0u);

    // This token is cancelled before the call, the second one while its request is under way.
    WorkbenchCancellationToken already;
    already.cancel(QStringLiteral("another reason"));
    expectCancelled(failureOf(fetchEpisodeTimeline(m_api, m_projectId, m_copyId, episodeIds().front(), already)));

    // The server holds the request back, so that it cannot finish before the cancel. Waiting until
    // it is held matters too: an earlier cancel would just repeat the case above.
    standin().injectFault("GET", kTimelinePattern, standin::Fault::hold());
    WorkbenchCancellationToken cancel;
    auto held = fetchEpisodeTimeline(m_api, m_projectId, m_copyId, episodeIds().front(), cancel);
    ASSERT_TRUE(testing::waitUntilHeld(standin(), 1));
    cancel.cancel();
    expectCancelled(failureOf(std::move(held)));
    // Nobody awaits the answer any more, but the server still holds the request until it is
    // released.
    standin().releaseHeldRequests();
}

}  // namespace
}  // namespace corvane
