#pragma once

#include "app/workbench/core/workbench_preview_state.h"
#include "app/workbench/core/workbench_records.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

// The builders of an episode's preview: the playlist and export rows of its episode context, the
// clip list merged from its timeline, and the readers of a loaded timeline.

namespace corvane {

// What the preview of one episode plays and offers for export.
struct PreviewPlaylist final {
    std::optional<PreviewEpisode> episode;
    std::vector<PreviewStoryboardClip> sortedClips;  // by storyboard number, then storyboard id
    std::vector<StoryboardItem> storyboardShots;
    std::vector<PreviewEpisode> episodes;  // by episode number, then episode id
    // One per episode of the context (the export takes episode ids), none selected.
    std::vector<ExportEpisodeCandidate> exportEpisodes;

    bool operator==(const PreviewPlaylist&) const = default;
};

// The dialogue loads of the storyboards, by storyboard id as text.
using PreviewDialogueByKey = std::map<QString, PreviewDialogueLoad>;

// The context's episodes carry clips only for the loaded one, so the others' rows last 0 s.
PreviewPlaylist buildPreviewPlaylist(std::optional<PreviewEpisode> episode,
                                     const std::optional<PreviewEpisodeContext>& episodeContext,
                                     std::vector<StoryboardItem> storyboardShots,
                                     std::vector<PreviewEpisode> contextEpisodes = {});

// The video track's clips as preview clips, ordered by start: spans of 0 ms or less are left out,
// durations are cut to kPreviewMaxDurationMs, and each clip takes the dubbing and subtitle texts
// of its storyboard key.
std::vector<WorkbenchPreviewClip> timelinePreviewClips(const std::optional<PreviewEpisodeTimeline>& timeline);

// The clips the preview shows: the timeline's when it yields any (the episode context supplying
// keys and addresses), else the episode context's with the timeline's durations; each marked
// when its storyboard's dialogue failed to load.
std::vector<WorkbenchPreviewClip> mergePreviewClips(const std::optional<PreviewEpisodeTimeline>& timeline,
                                                    const std::optional<PreviewEpisodeContext>& episodeContext,
                                                    const PreviewDialogueByKey& dialogueByKey);

// The timeline's selected episode, else its first with storyboard clips, else its first.
std::optional<PreviewEpisode> selectedEpisodeOf(const PreviewEpisodeTimeline& timeline);
// The playable clips of the selected episode; a skipped clip still takes its position.
std::vector<WorkbenchPreviewClip> previewClipsOf(const PreviewEpisodeTimeline& timeline);
// The first track of the video kind.
std::optional<PreviewTimelineTrack> videoTrackOf(const PreviewEpisodeTimeline& timeline);

}  // namespace corvane
