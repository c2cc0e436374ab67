/*
 * Turns a loaded episode timeline and episode context into the clips, playlist and export rows of
 * a preview. Timeline clips pass through the video track, a sort by start and a span check before
 * mergePreviewClips pairs them with the context's clips. That pairing may change a clip's key,
 * which is why dialogue failures are looked up last. The functions keep no state between calls,
 * and durations are cut to 0 .. kPreviewMaxDurationMs before they reach a preview clip or an
 * export total.
 */
#include "app/workbench/core/workbench_preview_playlist.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace corvane {

namespace {

// end - start within 0 .. kPreviewMaxDurationMs; the service's numbers may be anything, so the
// difference must not overflow on the way.
std::int64_t clampedSpanMs(std::int64_t startMs, std::int64_t endMs) {
    // An empty or reversed span gives 0, the value timelinePreviewClips tests for to drop a clip.
    if (endMs <= startMs) return 0;
    // The subtraction can overflow only when the start is negative, and adding a negative start to
    // the maximum cannot overflow itself. With a start of -10, an end above the maximum minus 10
    // takes the cap at once.
    if (startMs < 0 && endMs > std::numeric_limits<std::int64_t>::max() + startMs) return kPreviewMaxDurationMs;
    return std::min(endMs - startMs, kPreviewMaxDurationMs);
}

std::int64_t clampedDurationMs(std::int64_t durationMs) { return std::clamp<std::int64_t>(durationMs, 0, kPreviewMaxDurationMs); }

std::int64_t wholeSeconds(std::int64_t durationMs) {
    if (durationMs < 1) return 0;
    // Rounds half up from the remainder, because adding 500 first could overflow near the maximum:
    // 1499 ms gives 1 s, 1500 ms gives 2 s.
    return durationMs / 1000 + (durationMs % 1000 >= 500 ? 1 : 0);
}

std::vector<PreviewStoryboardClip> sortedByStoryboard(std::vector<PreviewStoryboardClip> clips) {
    // Clips with the same number and id keep their incoming order, so equal input always gives the
    // same list.
    std::stable_sort(clips.begin(), clips.end(), [](const PreviewStoryboardClip& a, const PreviewStoryboardClip& b) {
        if (a.storyboardNo != b.storyboardNo) return a.storyboardNo < b.storyboardNo;
        return a.storyboardId < b.storyboardId;
    });
    return clips;
}

// Lookups compare this text with the timeline's storyboard keys and the dialogue map's keys, so
// all must be written alike: id 42 becomes "42".
QString keyOf(const PreviewStoryboardClip& clip) { return QString::number(clip.storyboardId); }

struct ClipTexts {
    QString dubbing;
    QString subtitle;
};

// The first non-empty text of each key on the dubbing and subtitle tracks.
std::map<QString, ClipTexts> textsByKey(const PreviewEpisodeTimeline& timeline) {
    std::map<QString, ClipTexts> texts;
    for (const PreviewTimelineTrack& track : timeline.tracks) {
        // Points at the member of ClipTexts that this track fills; it stays null for video and
        // unknown kinds, whose clips are passed over.
        QString ClipTexts::*field = nullptr;
        if (track.kind == static_cast<int>(TimelineTrackType::dubbing)) field = &ClipTexts::dubbing;
        if (track.kind == static_cast<int>(TimelineTrackType::subtitle)) field = &ClipTexts::subtitle;
        if (!field) continue;
        for (const PreviewTimelineClip& clip : track.clips) {
            // Tested before the map is indexed, since indexing would add an entry for a clip that
            // has no key or no text.
            if (clip.storyboardKey.isEmpty() || clip.text.isEmpty()) continue;
            QString& text = texts[clip.storyboardKey].*field;
            // A later clip of the same key, even on another track of the same kind, does not
            // replace the text already taken.
            if (text.isEmpty()) text = clip.text;
        }
    }
    return texts;
}

std::vector<PreviewTimelineClip> videoClipsByStart(const std::optional<PreviewEpisodeTimeline>& timeline) {
    if (!timeline) return {};
    const auto track = videoTrackOf(*timeline);
    if (!track) return {};
    std::vector<PreviewTimelineClip> clips = track->clips;
    // The track's own order is not relied on; clips that start together keep it.
    std::stable_sort(clips.begin(), clips.end(),
                     [](const PreviewTimelineClip& a, const PreviewTimelineClip& b) { return a.startMs < b.startMs; });
    return clips;
}

// The entry of the same key, else (when both lists are as long) the one at the same index.
template <typename T, typename KeyOf>
const T* matchOf(const std::vector<T>& candidates, const QString& key, std::size_t index, std::size_t otherSize,
                 KeyOf candidateKey) {
    for (const T& candidate : candidates)
        if (candidateKey(candidate) == key) return &candidate;
    // Position counts only when both lists have the same length: with 3 entries against 4, one
    // missing clip would shift the pairs after it. The returned pointer refers into candidates, so
    // that vector must outlive its use.
    if (candidates.size() == otherSize && index < candidates.size()) return &candidates[index];
    return nullptr;
}

}  // namespace

PreviewPlaylist buildPreviewPlaylist(std::optional<PreviewEpisode> episode,
                                     const std::optional<PreviewEpisodeContext>& episodeContext,
                                     std::vector<StoryboardItem> storyboardShots,
                                     std::vector<PreviewEpisode> contextEpisodes) {
    std::stable_sort(contextEpisodes.begin(), contextEpisodes.end(), [](const PreviewEpisode& a, const PreviewEpisode& b) {
        if (a.episodeNo != b.episodeNo) return a.episodeNo < b.episodeNo;
        return a.episodeId < b.episodeId;
    });
    // The arguments are moved into the playlist here, so the export rows below have to read
    // playlist.episodes, not contextEpisodes.
    PreviewPlaylist playlist{.episode = std::move(episode),
                             .sortedClips = sortedByStoryboard(episodeContext ? episodeContext->clips
                                                                              : std::vector<PreviewStoryboardClip>{}),
                             .storyboardShots = std::move(storyboardShots),
                             .episodes = std::move(contextEpisodes),
                             .exportEpisodes = {}};
    playlist.exportEpisodes.reserve(playlist.episodes.size());
    for (const PreviewEpisode& row : playlist.episodes) {
        std::int64_t totalMs = 0;
        // Each duration is limited before it is added, so one negative or huge value cannot
        // distort the total. Rounding waits for the sum: two clips of 400 ms give 800 ms and so 1
        // s, where rounding each would give 0.
        for (const PreviewStoryboardClip& clip : row.storyboardClips) totalMs += clampedDurationMs(clip.durationMs);
        playlist.exportEpisodes.push_back({.episodeId = row.episodeId,
                                           .episodeNo = row.episodeNo,
                                           .title = row.title,
                                           .durationSeconds = wholeSeconds(totalMs),
                                           .inProgress = false,
                                           .selected = false});
    }
    return playlist;
}

std::vector<WorkbenchPreviewClip> timelinePreviewClips(const std::optional<PreviewEpisodeTimeline>& timeline) {
    if (!timeline) return {};
    const auto texts = textsByKey(*timeline);
    std::vector<WorkbenchPreviewClip> clips;
    for (const PreviewTimelineClip& clip : videoClipsByStart(timeline)) {
        if (clampedSpanMs(clip.startMs, clip.endMs) == 0) continue;
        // Counts the clips kept so far, so a dropped clip leaves no gap: if the second of three
        // has no span, the third gets position 1. The made-up key uses the same number.
        const auto position = static_cast<std::int64_t>(clips.size());
        WorkbenchPreviewClip kept{
            .key = clip.storyboardKey.isEmpty() ? QStringLiteral("timeline-clip-%1").arg(position) : clip.storyboardKey,
            .videoUrl = clip.videoUrl.trimmed(),
            .position = position,
            .durationMs = clampedSpanMs(clip.startMs, clip.endMs),
            .subtitleText = {},
            .dubbingText = {},
            .dialogueFailed = false};
        // Looked up by the timeline's own key, before mergePreviewClips may replace that key with
        // the context's storyboard id.
        if (const auto found = texts.find(kept.key); found != texts.end()) {
            kept.dubbingText = found->second.dubbing;
            kept.subtitleText = found->second.subtitle;
        }
        clips.push_back(std::move(kept));
    }
    return clips;
}

std::vector<WorkbenchPreviewClip> mergePreviewClips(const std::optional<PreviewEpisodeTimeline>& timeline,
                                                    const std::optional<PreviewEpisodeContext>& episodeContext,
                                                    const PreviewDialogueByKey& dialogueByKey) {
    const std::vector<WorkbenchPreviewClip> fromTimeline = timelinePreviewClips(timeline);
    const std::vector<PreviewStoryboardClip> contextClips =
        episodeContext ? episodeContext->clips : std::vector<PreviewStoryboardClip>{};
    std::vector<WorkbenchPreviewClip> clips;

    if (!fromTimeline.empty()) {
        for (std::size_t i = 0; i < fromTimeline.size(); ++i) {
            WorkbenchPreviewClip clip = fromTimeline[i];
            // The index i follows start order on the timeline side but the context's own order on
            // the other, so the fallback pairs correctly only if both orders agree.
            if (const auto* context = matchOf(contextClips, clip.key, i, fromTimeline.size(), keyOf)) {
                clip.key = keyOf(*context);
                // The context's address wins unless it is blank; the timeline's address then
                // stays. Duration, position and texts remain the timeline's in either case.
                if (!context->videoUrl.trimmed().isEmpty()) clip.videoUrl = context->videoUrl.trimmed();
            }
            clips.push_back(std::move(clip));
        }
    } else if (!contextClips.empty()) {
        // A timeline that yielded no preview clips may still carry dubbing and subtitle texts, so
        // they are read here for the context's clips.
        const auto texts = timeline ? textsByKey(*timeline) : std::map<QString, ClipTexts>{};
        const std::vector<PreviewTimelineClip> videoClips = videoClipsByStart(timeline);
        const auto videoKey = [](const PreviewTimelineClip& clip) { return clip.storyboardKey; };
        for (std::size_t i = 0; i < contextClips.size(); ++i) {
            const PreviewStoryboardClip& context = contextClips[i];
            WorkbenchPreviewClip clip{.key = keyOf(context),
                                      .videoUrl = context.videoUrl.trimmed(),
                                      .position = static_cast<std::int64_t>(i),
                                      .durationMs = clampedDurationMs(context.durationMs),
                                      .subtitleText = {},
                                      .dubbingText = {},
                                      .dialogueFailed = false};
            if (const auto* video = matchOf(videoClips, clip.key, i, contextClips.size(), videoKey))
                clip.durationMs = clampedSpanMs(video->startMs, video->endMs);
            if (const auto found = texts.find(clip.key); found != texts.end()) {
                clip.dubbingText = found->second.dubbing;
                clip.subtitleText = found->second.subtitle;
            }
            clips.push_back(std::move(clip));
        }
    }

    for (WorkbenchPreviewClip& clip : clips) {
        // Runs after both branches because the keys are final only now. A storyboard without a
        // dialogue entry does not count as failed.
        const auto dialogue = dialogueByKey.find(clip.key);
        clip.dialogueFailed = dialogue != dialogueByKey.end() && dialogue->second.failure.has_value();
    }
    return clips;
}

std::optional<PreviewEpisode> selectedEpisodeOf(const PreviewEpisodeTimeline& timeline) {
    const auto& episodes = timeline.episodes;
    // An id that is not among the episodes falls through to the choices below instead of giving no
    // episode.
    if (timeline.selectedEpisodeId) {
        const auto selected = std::find_if(episodes.begin(), episodes.end(), [&](const PreviewEpisode& episode) {
            return episode.episodeId == *timeline.selectedEpisodeId;
        });
        if (selected != episodes.end()) return *selected;
    }
    const auto withClips = std::find_if(episodes.begin(), episodes.end(),
                                        [](const PreviewEpisode& episode) { return !episode.storyboardClips.empty(); });
    if (withClips != episodes.end()) return *withClips;
    if (!episodes.empty()) return episodes.front();
    return std::nullopt;
}

std::vector<WorkbenchPreviewClip> previewClipsOf(const PreviewEpisodeTimeline& timeline) {
    const auto episode = selectedEpisodeOf(timeline);
    if (!episode) return {};
    const std::vector<PreviewStoryboardClip> sorted = sortedByStoryboard(episode->storyboardClips);
    std::vector<WorkbenchPreviewClip> clips;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const PreviewStoryboardClip& clip = sorted[i];
        // The position is the index in the sorted list, unlike in timelinePreviewClips: if the
        // second of three clips has no address, the remaining two keep positions 0 and 2.
        if (clip.videoUrl.isEmpty() || clip.durationMs <= 0) continue;
        clips.push_back({.key = keyOf(clip),
                         .videoUrl = clip.videoUrl,
                         .position = static_cast<std::int64_t>(i),
                         .durationMs = clampedDurationMs(clip.durationMs),
                         .subtitleText = {},
                         .dubbingText = {},
                         .dialogueFailed = false});
    }
    return clips;
}

std::optional<PreviewTimelineTrack> videoTrackOf(const PreviewEpisodeTimeline& timeline) {
    const auto found = std::find_if(timeline.tracks.begin(), timeline.tracks.end(), [](const PreviewTimelineTrack& track) {
        // The kind is a plain number from the service, so the enum is cast to int and an unknown
        // kind simply does not match.
        return track.kind == static_cast<int>(TimelineTrackType::video);
    });
    if (found == timeline.tracks.end()) return std::nullopt;
    return *found;
}

}  // namespace corvane
