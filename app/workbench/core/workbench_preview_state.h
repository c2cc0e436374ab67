#pragma once

#include "app/core/value_hash.h"
#include "app/workbench/core/workbench_records.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

enum class WorkbenchPreviewLoadStatus { idle, loading, success, partialFailure, error, stale };
enum class WorkbenchPreviewFailureKind { none, previewUnavailable, timelineUnavailable };

QString toString(WorkbenchPreviewLoadStatus status);    // "WorkbenchPreviewLoadStatus.partialFailure"
QString toString(WorkbenchPreviewFailureKind kind);     // "WorkbenchPreviewFailureKind.previewUnavailable"

// The records below hold what the workbench core reads of an episode's preview; the preview
// step adds the rest of their fields when it loads them.

// The longest span a preview clip may claim; longer ones are cut to it.
inline constexpr std::int64_t kPreviewMaxDurationMs = 2147483648LL;

// The service's numbers of the timeline's track kinds.
enum class TimelineTrackType { video = 0, dubbing = 1, subtitle = 2 };
// What a timeline item carries.
enum class TimelineResourceType { video = 0, audio = 1, subtitle = 2 };

// One storyboard clip of an episode, in the episode's own order.
struct PreviewStoryboardClip final {
    std::int64_t storyboardId = 0;
    std::int64_t storyboardNo = 0;
    QString videoUrl;
    std::int64_t durationMs = 0;
    bool available = false;
    bool previewable = false;
    std::optional<std::int64_t> mediaAssetId;
    QString vodId;
    // The service's word on the clip's video ("ready", "expired", ...; "none" when it gave none).
    QString availability = QStringLiteral("none");

    bool operator==(const PreviewStoryboardClip&) const = default;
    std::size_t hash() const {
        return hashValues(storyboardId, storyboardNo, videoUrl, durationMs, available, previewable, mediaAssetId,
                          vodId, availability);
    }
};

// The episode as the preview loaded it, with its storyboard clips.
struct PreviewEpisode final {
    std::int64_t episodeId = 0;
    std::int64_t episodeNo = 0;
    QString title;
    std::vector<PreviewStoryboardClip> storyboardClips;
    std::optional<QString> summary;

    bool operator==(const PreviewEpisode&) const = default;
    std::size_t hash() const { return hashValues(episodeId, episodeNo, title, storyboardClips, summary); }
};

// The episode's storyboard clips and their order.
struct PreviewEpisodeContext final {
    std::int64_t episodeId = 0;
    std::vector<PreviewStoryboardClip> clips;

    bool operator==(const PreviewEpisodeContext&) const = default;
    std::size_t hash() const { return hashValues(episodeId, clips); }
};

// One clip on a timeline track: a span of the episode with its storyboard key and text.
struct PreviewTimelineClip final {
    QString storyboardKey;
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
    QString videoUrl;
    QString text;
    TimelineResourceType resourceType = TimelineResourceType::video;
    std::optional<std::int64_t> mediaAssetId;  // video items only
    std::optional<std::int64_t> voiceId;       // dubbing items only
    // The video's availability and previewable flag (and vodVid), or a dialogue item's lines as
    // the service delivered them.
    nlohmann::json meta = nlohmann::json::object();

    bool operator==(const PreviewTimelineClip&) const = default;
    std::size_t hash() const {
        return hashValues(storyboardKey, startMs, endMs, videoUrl, text, resourceType, mediaAssetId, voiceId, meta);
    }
};

struct PreviewTimelineTrack final {
    int kind = 0;  // the service's track type number
    std::vector<PreviewTimelineClip> clips;
    QString name;
    int order = 0;

    bool operator==(const PreviewTimelineTrack&) const = default;
    std::size_t hash() const { return hashValues(kind, clips, name, order); }
};

// Whose timeline it is and which of its versions.
struct PreviewTimelineHeader final {
    std::int64_t projectId = 0;
    QString projectTitle;
    QString aspectRatio = QStringLiteral("9:16");  // "16:9" or "9:16"
    std::int64_t timelineVersion = 1;

    bool operator==(const PreviewTimelineHeader&) const = default;
    std::size_t hash() const { return hashValues(projectId, projectTitle, aspectRatio, timelineVersion); }
};

// The episode's latest or running task (an export, unless the service says otherwise).
struct PreviewTask final {
    std::int64_t taskId = 0;
    QString taskType = QStringLiteral("export");
    int status = 0;  // 0 queued, 1 running, 2 success, 3 failed, 4 cancelled
    int progress = 0;  // 0..100
    QString stage;

    bool operator==(const PreviewTask&) const = default;
    std::size_t hash() const { return hashValues(taskId, taskType, status, progress, stage); }
};

// The episode's timeline with its video, dubbing and subtitle tracks, and the episodes of the
// script copy it was loaded from.
struct PreviewEpisodeTimeline final {
    std::int64_t episodeId = 0;
    std::vector<PreviewTimelineTrack> tracks;
    std::vector<PreviewEpisode> episodes;
    std::optional<std::int64_t> selectedEpisodeId;
    PreviewTimelineHeader header;
    std::optional<PreviewTask> task;
    // The response's "lastExports" as delivered (null when it had none), for the export's reader.
    nlohmann::json lastExports;

    bool operator==(const PreviewEpisodeTimeline&) const = default;
    std::size_t hash() const {
        return hashValues(episodeId, tracks, episodes, selectedEpisodeId, header, task, lastExports);
    }
};

// What loading one storyboard's dialogue gave: its lines, or the failure's message.
struct PreviewDialogueLoad final {
    std::vector<QString> lines;
    std::optional<QString> failure;

    bool operator==(const PreviewDialogueLoad&) const = default;
    std::size_t hash() const { return hashValues(lines, failure); }
};

// One clip as the preview shows and plays it.
struct WorkbenchPreviewClip final {
    QString key;  // the storyboard id as text
    QString videoUrl;
    std::int64_t position = 0;
    std::int64_t durationMs = 0;
    QString subtitleText;
    QString dubbingText;
    bool dialogueFailed = false;

    bool operator==(const WorkbenchPreviewClip&) const = default;
    std::size_t hash() const {
        return hashValues(key, videoUrl, position, durationMs, subtitleText, dubbingText, dialogueFailed);
    }
};

struct WorkbenchPreviewStateChanges;

// What the preview step shows of one episode of the current script copy. The idle state (the
// default) belongs to no project: ids 0, lists empty, nothing loaded.
struct WorkbenchPreviewState final {
    std::int64_t projectId = 0;
    std::int64_t scriptCopyId = 0;
    std::optional<PreviewEpisode> episode;
    std::optional<PreviewEpisodeTimeline> timeline;
    std::optional<PreviewEpisodeContext> episodeContext;
    std::vector<WorkbenchPreviewClip> clips;
    std::vector<PreviewStoryboardClip> sortedClips;
    std::vector<StoryboardItem> storyboardShots;
    std::vector<ExportEpisodeCandidate> exportEpisodes;
    std::vector<PreviewEpisode> episodes;  // the copy's, by number then id
    std::optional<std::int64_t> episodeId;
    WorkbenchPreviewLoadStatus loadStatus = WorkbenchPreviewLoadStatus::idle;
    WorkbenchPreviewFailureKind failureKind = WorkbenchPreviewFailureKind::none;
    std::optional<QString> message;
    // The timeline's version, or the content version a dialogue-track load was given.
    std::optional<std::int64_t> contentVersion;

    static WorkbenchPreviewState idle() { return {}; }

    // sortedClips, exportEpisodes and episodes are built with the playlist and never replaced.
    WorkbenchPreviewState copyWith(const WorkbenchPreviewStateChanges& changes) const;

    bool operator==(const WorkbenchPreviewState&) const = default;
    std::size_t hash() const {
        return hashValues(projectId, scriptCopyId, episode, timeline, episodeContext, clips, sortedClips,
                          storyboardShots, exportEpisodes, episodes, episodeId, loadStatus, failureKind, message,
                          contentVersion);
    }
};

// The arguments of WorkbenchPreviewState::copyWith; a clearing flag wins over a value.
struct WorkbenchPreviewStateChanges final {
    std::optional<std::int64_t> projectId;
    std::optional<std::int64_t> scriptCopyId;
    std::optional<PreviewEpisode> episode;
    std::optional<PreviewEpisodeTimeline> timeline;
    std::optional<PreviewEpisodeContext> episodeContext;
    std::optional<std::vector<WorkbenchPreviewClip>> clips;
    std::optional<std::vector<StoryboardItem>> storyboardShots;
    std::optional<std::int64_t> episodeId;
    std::optional<WorkbenchPreviewLoadStatus> loadStatus;
    std::optional<WorkbenchPreviewFailureKind> failureKind;
    std::optional<QString> message;
    std::optional<std::int64_t> contentVersion;

    bool clearEpisode = false;
    bool clearTimeline = false;
    bool clearEpisodeContext = false;
    bool clearMessage = false;
    bool clearContentVersion = false;
};

}  // namespace corvane
