/*
 * Fetches an episode's timeline and turns its loosely shaped JSON into the preview model. Clips
 * are read first and laid end to end, which gives each storyboard a time range; the dialogue lines
 * are then placed inside those ranges as dubbing and subtitle tracks. Values that are missing or
 * unusable fall back to other field names, to the known episodes of the context or to fixed
 * defaults. The fetch only returns the unwrapped answer, and parseEpisodeTimeline is a separate
 * step over it.
 */
#include "app/workbench/copy/episode_timeline_reads.h"

#include "app/core/api_client.h"
#include "app/core/api_envelope.h"
#include "app/core/api_request.h"
#include "app/workbench/copy/lenient_json_readers.h"
#include "app/workbench/copy/script_copy_reads.h"
#include "app/workbench/core/workbench_v2_project_repository_checks.h"

#include <algorithm>
#include <map>
#include <vector>

namespace corvane {

namespace {

using nlohmann::json;

// Kept in lower case, because parseClips lowers the service's word before looking it up.
const QStringList kUnpreviewable = {QStringLiteral("none"),    QStringLiteral("pending"),
                                    QStringLiteral("unpreviewable"), QStringLiteral("expired"),
                                    QStringLiteral("missing"), QStringLiteral("load_failed")};

// The clip list: the first list among the places services have put it.
const json* clipListOf(const json& response, const json& episode, const json& timeline, const json& snapshot) {
    const std::pair<const json*, const char*> places[] = {
        {&response, "storyboardClips"}, {&response, "storyboards"}, {&response, "items"},
        {&response, "list"},            {&episode, "storyboards"},  {&timeline, "storyboards"},
        {&timeline, "items"},           {&snapshot, "storyboards"}, {&snapshot, "items"}};
    // The order of the places is their priority. An empty array counts as found and ends the
    // search, while a value of another type is passed over. The returned pointer leads into the
    // response, which must outlive it.
    for (const auto& [object, key] : places) {
        const json& value = jsonMember(*object, key);
        if (value.is_array()) return &value;
    }
    return nullptr;
}

// Milliseconds win over seconds, and within each unit the clip wins over its video. A value that
// is not positive or is too large falls through to the next, and with none left the clip lasts
// 1000 ms. The result is at least 1, so no clip has an empty range.
std::int64_t clipDurationMs(const json& clip, const json& video) {
    if (const auto ms = firstOf(clip, {"durationMs"}, readPositiveInt)) return *ms;
    if (const auto ms = readPositiveInt(jsonMember(video, "durationMs"))) return *ms;
    for (const json* value : {&jsonMember(clip, "durationSeconds"), &jsonMember(clip, "totalDurationSeconds"),
                              &jsonMember(video, "durationSeconds")}) {
        // Seconds may come as reals: 2.5 s is 2500 ms, not 2000.
        if (value->is_number_float() && value->get<double>() > 0) {
            const double ms = value->get<double>() * 1000.0;
            // The bound keeps the cast within 64 bits, as converting a larger double is undefined.
            // A tiny length such as 0.0004 s would be cut to 0 ms and is raised to 1.
            if (ms < 9.2e18) return std::max<std::int64_t>(1, static_cast<std::int64_t>(ms));
        }
        // The limit is checked before multiplying, so the product stays below
        // 9'000'000'000'000'000. Whole seconds convert exactly: 3 gives 3000.
        if (const auto seconds = readPositiveInt(*value); seconds && *seconds < 9'000'000'000'000'000LL / 1000)
            return *seconds * 1000;
    }
    return 1000;
}

struct ParsedClips {
    std::vector<PreviewStoryboardClip> clips;
    std::vector<PreviewTimelineClip> videoItems;
    // Start and end of each storyboard on the episode's timeline, in milliseconds; dialogueTracks
    // needs them to place its lines.
    std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>> rangeById;
};

// Builds the clip model and the video track items in one pass, with a running offset. Clips of
// 2000 ms and 3000 ms take the ranges 0 to 2000 and 2000 to 5000. A null list gives an empty
// result.
ParsedClips parseClips(const json* list) {
    ParsedClips parsed;
    if (!list) return parsed;
    std::int64_t offset = 0;
    std::int64_t position = 0;
    for (const json& element : *list) {
        if (!element.is_object()) continue;
        // Counts from 1 and only over objects, so in [clip, 5, clip] the last one is at position
        // 2. The position stands in for a missing id or number.
        ++position;
        const json& video = asJsonObject(jsonMember(element, "currentVideo"));
        PreviewStoryboardClip clip;
        clip.storyboardId = firstOf(element, {"storyboardId", "id"}, readPositiveInt).value_or(position);
        clip.storyboardNo = firstOf(element, {"storyboardNo", "index"}, readPositiveInt).value_or(position);
        clip.durationMs = clipDurationMs(element, video);
        QString url = firstOf(element, {"previewUrl", "videoUrl", "mediaUrl", "url"}, optionalNonBlankString)
                          .value_or(firstOf(video, {"previewUrl", "videoUrl"}, optionalNonBlankString).value_or(QString()));
        const auto availability = optionalNonBlankString(jsonMember(element, "videoAvailability"))
                                      .value_or(optionalNonBlankString(jsonMember(video, "availability")).value_or(QString()));
        const auto previewableFlag = readBool(jsonMember(element, "isCurrentVideoPreviewable"));
        // A missing flag does not block the preview, nor does a missing availability, since the
        // empty word is not in the list. A URL is required in any case.
        const bool previewable = !url.isEmpty() && previewableFlag.value_or(true) &&
                                 !kUnpreviewable.contains(availability.toLower());
        if (!previewable) url.clear();
        clip.videoUrl = url;
        // available holds the verdict worked out above, while previewable below repeats the
        // service's flag and is false when none was sent. A clip with a URL and no flag thus has
        // available true and previewable false.
        clip.available = previewable;
        // "none" is filled in only after the check above; set earlier, it would make each clip
        // without an availability unpreviewable.
        clip.availability = availability.isEmpty() ? QStringLiteral("none") : availability;
        clip.previewable = previewableFlag.value_or(false);
        clip.mediaAssetId = readPositiveInt(jsonMember(element, "mediaAssetId"));
        const auto vodVid = optionalNonBlankString(jsonMember(element, "vodVid"));
        clip.vodId = vodVid.value_or(QString());

        // Durations are capped far below the 64-bit range, so the running offset cannot overflow.
        const std::int64_t durationMs = std::min(clip.durationMs, kPreviewMaxDurationMs);
        json meta = {{"videoAvailability", clip.availability.toStdString()},
                     {"isCurrentVideoPreviewable", clip.previewable}};
        if (vodVid) meta["vodVid"] = vodVid->toStdString();
        parsed.videoItems.push_back({.storyboardKey = QString::number(clip.storyboardId),
                                     .startMs = offset,
                                     .endMs = offset + durationMs,
                                     .videoUrl = url,
                                     .text = {},
                                     .resourceType = TimelineResourceType::video,
                                     .mediaAssetId = clip.mediaAssetId,
                                     .voiceId = std::nullopt,
                                     .meta = std::move(meta)});
        // If a storyboard id comes twice, the later range replaces the earlier one, while both
        // clips stay in the lists.
        parsed.rangeById[clip.storyboardId] = {offset, offset + durationMs};
        offset += durationMs;
        // Moved last, because the item and the range above still read the clip.
        parsed.clips.push_back(std::move(clip));
    }
    return parsed;
}

QString joinedTexts(const std::vector<const json*>& lines, bool subtitle) {
    QStringList texts;
    for (const json* line : lines) {
        // Subtitles prefer subtitleText and fall back to text line by line; a line with neither
        // adds nothing, not even a space.
        auto text = subtitle ? optionalNonBlankString(jsonMember(*line, "subtitleText")) : std::nullopt;
        if (!text) text = optionalNonBlankString(jsonMember(*line, "text"));
        if (text) texts << *text;
    }
    return texts.join(u' ');
}

// Groups the lines by storyboard and gives each group one clip in both tracks, with the same
// times. The groups point into the given JSON, so it must stay alive during the call.
std::vector<PreviewTimelineTrack> dialogueTracks(const json& lines, const ParsedClips& clips) {
    if (!lines.is_array()) return {};
    std::vector<std::int64_t> order;
    std::map<std::int64_t, std::vector<const json*>> groups;
    for (const json& element : lines) {
        const json& line = asJsonObject(element);
        const auto id = readPositiveInt(jsonMember(line, "storyboardId"));
        // A line without a usable storyboard id, or for a storyboard that has no clip, is dropped.
        // This also makes the at() lookup below certain to find its range.
        if (!id || !clips.rangeById.contains(*id)) continue;
        auto& group = groups[*id];
        // The map sorts by id, so this list keeps the order in which storyboards first appear
        // among the lines.
        if (group.empty()) order.push_back(*id);
        group.push_back(&line);
    }
    // With no line placed there are no dialogue tracks at all, rather than two empty ones.
    if (order.empty()) return {};

    PreviewTimelineTrack dubbing{.kind = static_cast<int>(TimelineTrackType::dubbing), .clips = {},
                                 .name = QStringLiteral("配音信息"), .order = 1};
    PreviewTimelineTrack subtitles{.kind = static_cast<int>(TimelineTrackType::subtitle), .clips = {},
                                   .name = QStringLiteral("字幕"), .order = 2};
    for (const std::int64_t id : order) {
        const auto& group = groups[id];
        const auto [clipStart, clipEnd] = clips.rangeById.at(id);
        std::optional<std::int64_t> rawStart;
        std::optional<std::int64_t> rawEnd;
        json delivered = json::array();
        for (const json* line : group) {
            delivered.push_back(*line);
            // The group spans from its earliest start to its latest end. Lines at 2500 to 3000 and
            // 3200 to 5600 give 2500 to 5600 before clamping.
            if (const auto start = readInt(jsonMember(*line, "subtitleStartMs")); start && *start >= 0)
                rawStart = std::min(rawStart.value_or(*start), *start);
            if (const auto end = readPositiveInt(jsonMember(*line, "subtitleEndMs")))
                rawEnd = std::max(rawEnd.value_or(*end), *end);
        }
        // The times are taken as positions on the whole timeline and held inside the clip. In a
        // clip from 2000 to 5000, the span 2500 to 5600 becomes 2500 to 5000, and a start of 500
        // becomes 2000. Stopping at clipEnd - 1 leaves at least 1 ms for the end, so the bounds of
        // the next clamp are never reversed.
        const std::int64_t start = std::clamp(rawStart.value_or(clipStart), clipStart, clipEnd - 1);
        const std::int64_t end = std::clamp(rawEnd.value_or(clipEnd), start + 1, clipEnd);
        // Carries the raw lines of the group, in the order they came; both tracks get a copy.
        const json meta = {{"dialogueLines", delivered}};
        const QString key = QString::number(id);
        // A merged clip has a single voice, so the first line of the group decides it.
        dubbing.clips.push_back({.storyboardKey = key, .startMs = start, .endMs = end, .videoUrl = {},
                                 .text = joinedTexts(group, false), .resourceType = TimelineResourceType::audio,
                                 .mediaAssetId = std::nullopt,
                                 .voiceId = readPositiveInt(jsonMember(*group.front(), "voiceId")), .meta = meta});
        subtitles.clips.push_back({.storyboardKey = key, .startMs = start, .endMs = end, .videoUrl = {},
                                   .text = joinedTexts(group, true), .resourceType = TimelineResourceType::subtitle,
                                   .mediaAssetId = std::nullopt, .voiceId = std::nullopt, .meta = meta});
    }
    return {std::move(dubbing), std::move(subtitles)};
}

// Reads the export task shown with the timeline; without a positive id there is none.
std::optional<PreviewTask> taskOf(const json& response) {
    const json* found = &jsonMember(response, "latestTask");
    // activeTask is consulted only if latestTask is null, not if it is there but has no usable id.
    if (found->is_null()) found = &jsonMember(response, "activeTask");
    const json& task = asJsonObject(*found);
    const auto id = firstOf(task, {"taskId", "id"}, readPositiveInt);
    if (!id) return std::nullopt;
    PreviewTask read;
    read.taskId = *id;
    const json& status = jsonMember(task, "status");
    // The type is tested first because get<std::string>() throws on any other JSON type.
    const QString word = status.is_string() ? QString::fromStdString(status.get<std::string>()).toLower() : QString();
    // Known words map to 0 through 4. A number is clamped to -1 through 99 before it is narrowed
    // to int, so 250 becomes 99; an unknown word leaves the status that PreviewTask starts with.
    if (word == u"queued") read.status = 0;
    else if (word == u"running" || word == u"processing") read.status = 1;
    else if (word == u"success") read.status = 2;
    else if (word == u"failed") read.status = 3;
    else if (word == u"cancelled") read.status = 4;
    else if (status.is_number_integer()) read.status = static_cast<int>(std::clamp<std::int64_t>(readInt(status).value_or(0), -1, 99));
    read.taskType = optionalNonBlankString(jsonMember(task, "taskType")).value_or(QStringLiteral("export"));
    // Clamped to a percentage: 130 becomes 100, and a missing value becomes 0.
    read.progress = static_cast<int>(std::clamp<std::int64_t>(readInt(jsonMember(task, "progress")).value_or(0), 0, 100));
    read.stage = optionalNonBlankString(jsonMember(task, "stage")).value_or(QString());
    return read;
}

}  // namespace

// Checks nothing itself; fetchEpisodeTimeline makes sure the ids are positive before it builds the
// path.
QString episodeTimelinePath(std::int64_t projectId, std::int64_t scriptCopyId, std::int64_t episodeId) {
    return scriptCopyPath(projectId, scriptCopyId) + QStringLiteral("/episodes/%1/timeline").arg(episodeId);
}

QCoro::Task<nlohmann::json> fetchEpisodeTimeline(std::shared_ptr<ApiClient> api, std::int64_t projectId,
                                                 std::int64_t scriptCopyId, std::int64_t episodeId,
                                                 std::optional<WorkbenchCancellationToken> cancel) {
    const QString label = QStringLiteral("V2 episode timeline");
    requirePositive(projectId, QStringLiteral("projectId"));
    requirePositive(scriptCopyId, QStringLiteral("scriptCopyId"));
    requirePositive(episodeId, QStringLiteral("episodeId"));
    // Held in a local so that it lives in the coroutine frame until the answer has arrived, as
    // does the client through its by-value shared_ptr.
    const auto request = cancelTokenForPreview(cancel);
    auto sending = api->get(episodeTimelinePath(projectId, scriptCopyId, episodeId), {}, {}, request.token());
    const auto response = co_await guardApiRequest(QStringLiteral("Failed to ") + label, std::move(sending));
    co_return parseApiEnvelope(response.body, label);
}

// Each value is looked up in the response first, then in its nested objects, and last in the
// context.
PreviewEpisodeTimeline parseEpisodeTimeline(const json& response, const PreviewEpisodeSource& context) {
    const json& episode = asJsonObject(jsonMember(response, "episode"));
    const json& timeline = asJsonObject(jsonMember(response, "timeline"));
    const json& snapshot = asJsonObject(jsonMember(response, "snapshot"));

    std::int64_t episodeId = readPositiveInt(jsonMember(response, "episodeId"))
                                 .value_or(firstOf(episode, {"episodeId", "id"}, readPositiveInt).value_or(0));
    // Without an id in the answer the first known episode is assumed, and 1 if none is known.
    if (episodeId < 1) episodeId = context.episodes.empty() ? 1 : context.episodes.front().episodeId;
    std::int64_t episodeNo = readPositiveInt(jsonMember(response, "episodeNo"))
                                 .value_or(firstOf(episode, {"episodeNo", "no"}, readPositiveInt).value_or(0));
    // Runs after the id is settled, because the number is looked up among the known episodes by
    // that id.
    if (episodeNo < 1) {
        const auto known = std::find_if(context.episodes.begin(), context.episodes.end(),
                                        [&](const ScriptEpisode& e) { return e.episodeId == episodeId; });
        episodeNo = known != context.episodes.end() ? known->episodeNo : 1;
    }
    const std::int64_t version = readPositiveInt(jsonMember(response, "timelineVersion"))
                                     .value_or(readPositiveInt(jsonMember(timeline, "timelineVersion")).value_or(1));

    ParsedClips clips = parseClips(clipListOf(response, episode, timeline, snapshot));
    PreviewEpisodeTimeline parsed;
    parsed.episodeId = episodeId;
    parsed.selectedEpisodeId = episodeId;
    // The video track is there even when no clip was found. Only videoItems is moved out; the
    // ranges and the clip list are still needed below.
    parsed.tracks.push_back({.kind = static_cast<int>(TimelineTrackType::video), .clips = std::move(clips.videoItems),
                             .name = QStringLiteral("视频"), .order = 0});
    for (auto& track : dialogueTracks(jsonMember(response, "dialogueLines"), clips))
        parsed.tracks.push_back(std::move(track));
    // Every ratio other than "16:9" is shown as "9:16", an empty one included.
    parsed.header = {.projectId = context.projectId,
                     .projectTitle = context.title,
                     .aspectRatio = context.aspectRatio == u"16:9" ? QStringLiteral("16:9") : QStringLiteral("9:16"),
                     .timelineVersion = version};

    // With no known episodes, a single one is made up from the answer, titled for example 第3集 when
    // its number is 3 and no title came.
    if (context.episodes.empty()) {
        const QString title = optionalNonBlankString(jsonMember(episode, "title"))
                                  .value_or(QStringLiteral("第%1集").arg(episodeNo));
        parsed.episodes.push_back({.episodeId = episodeId, .episodeNo = episodeNo, .title = title,
                                   .storyboardClips = std::move(clips.clips), .summary = std::nullopt});
    } else {
        // The known episodes keep their order and titles, and only the one with the answered id
        // gets clips. They are copied, not moved, since this runs in a loop.
        for (const ScriptEpisode& known : context.episodes) {
            parsed.episodes.push_back(
                {.episodeId = known.episodeId, .episodeNo = known.episodeNo, .title = known.title,
                 .storyboardClips = known.episodeId == episodeId ? clips.clips : std::vector<PreviewStoryboardClip>{},
                 .summary = known.summary.isEmpty() ? std::nullopt : std::optional(known.summary)});
        }
    }
    parsed.task = taskOf(response);
    // Handed on as raw JSON, without any check of its shape.
    parsed.lastExports = jsonMember(response, "lastExports");
    return parsed;
}

}  // namespace corvane
