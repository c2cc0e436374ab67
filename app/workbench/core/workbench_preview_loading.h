#pragma once

#include "app/workbench/core/workbench_cancellation_token.h"
#include "app/workbench/core/workbench_preview_state.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QString>

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>

// What the workbench asks of the preview timeline, as narrow functions held by providers that
// the preview step overrides; unbound, each fails with StateError (or, for the hand-off and the
// status, does nothing).

namespace corvane {

// Builds the preview state of an episode of a script copy (the playlist and the merged clips):
// loadStatus success, partialFailure with previewUnavailable and the user message when the
// clips could not be loaded, stale when a newer load took over. Ends with OperationCancelled
// once the token is cancelled.
using WorkbenchPreviewLoader = std::function<QCoro::Task<WorkbenchPreviewState>(
    WorkbenchCancellationToken cancel, std::int64_t episodeId, std::int64_t projectId, std::int64_t scriptCopyId)>;
extern const platform::Provider<const WorkbenchPreviewLoader> workbenchPreviewLoaderProvider;

// The service's timeline of a script copy (of the requested episode, or of the one it picks).
using PreviewTimelineFetch = std::function<QCoro::Task<PreviewEpisodeTimeline>(
    WorkbenchCancellationToken cancel, std::optional<std::int64_t> episodeId, std::int64_t projectId,
    std::int64_t scriptCopyId)>;
extern const platform::Provider<const PreviewTimelineFetch> previewTimelineFetchProvider;

struct PreviewTimelineLoadKey final {
    std::int64_t projectId = 0;
    std::int64_t scriptCopyId = 0;
    std::optional<std::int64_t> episodeId;

    bool operator==(const PreviewTimelineLoadKey&) const = default;
    auto operator<=>(const PreviewTimelineLoadKey&) const = default;
};

// The timeline load every screen shares: while a load of a key is in flight, a caller of the
// same key receives its result instead of sending a request of its own. It runs with the first
// caller's cancellation; another caller's cancellation ends only that caller's wait. A project
// id below 1 fails with ArgumentError("projectId", "must be positive") and sends nothing.
using PreviewTimelineLoader = std::function<QCoro::Task<PreviewEpisodeTimeline>(
    WorkbenchCancellationToken cancel, std::int64_t projectId, std::int64_t scriptCopyId,
    std::optional<std::int64_t> episodeId)>;
extern const platform::Provider<const PreviewTimelineLoader> previewTimelineLoaderProvider;

// The preview status of the controller; none until the preview step reports one.
using WorkbenchPreviewStatusLoader = std::function<QCoro::Task<std::optional<WorkbenchPreviewLoadStatus>>(
    std::int64_t projectId, std::int64_t scriptCopyId)>;
extern const platform::Provider<const WorkbenchPreviewStatusLoader> workbenchPreviewStatusLoaderProvider;

// What the preview loader reads of a project: from its record, read afresh at each call.
struct PreviewProjectSummary final {
    QString videoRatio;
    std::optional<std::int64_t> currentScriptCopyId;
    QString title;

    bool operator==(const PreviewProjectSummary&) const = default;
};
using PreviewProjectSummaryLoader = std::function<QCoro::Task<PreviewProjectSummary>(std::int64_t projectId)>;
extern const platform::Provider<const PreviewProjectSummaryLoader> previewProjectSummaryLoaderProvider;

// A shot's new video, as the shot video step reports it.
struct PreviewShotVideoChange final {
    std::int64_t storyboardId = 0;
    QString videoUrl;

    bool operator==(const PreviewShotVideoChange&) const = default;
};
// Takes a project's shot video change to what the preview step keeps of it; does nothing until
// that step exists.
using PreviewShotVideoHandoff = std::function<void(std::int64_t projectId, const PreviewShotVideoChange& change)>;
extern const platform::Provider<const PreviewShotVideoHandoff> previewShotVideoHandoffProvider;

}  // namespace corvane
