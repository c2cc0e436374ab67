/*
 * Defines the providers that supply preview loading with its functions. The preview loader and the
 * timeline fetch raise StateError by default, the status loader answers none and the shot video
 * hand-off does nothing. Two providers do real work: the timeline loader wraps the fetch so that
 * equal requests share a flight, and the summary loader picks three values from a project record.
 */
#include "app/workbench/core/workbench_preview_loading.h"

#include "app/core/app_exceptions.h"
#include "app/workbench/core/workbench_providers.h"
#include "platform/single_flight.h"

#include <memory>
#include <utility>

namespace corvane {

namespace {

using TimelineFlights = platform::SingleFlight<PreviewTimelineLoadKey, PreviewEpisodeTimeline>;

QCoro::Task<WorkbenchPreviewState> noPreviewLoader(WorkbenchCancellationToken, std::int64_t, std::int64_t,
                                                   std::int64_t) {
    throw StateError(QStringLiteral("No preview loader is installed"));
    // Never reached, but the co_return makes this function a coroutine, so the error travels in
    // the task and appears when it is awaited, not at the call.
    co_return WorkbenchPreviewState{};
}

QCoro::Task<PreviewEpisodeTimeline> noTimelineFetch(WorkbenchCancellationToken, std::optional<std::int64_t>,
                                                    std::int64_t, std::int64_t) {
    throw StateError(QStringLiteral("No preview timeline fetch is installed"));
    co_return PreviewEpisodeTimeline{};
}

QCoro::Task<std::optional<WorkbenchPreviewLoadStatus>> noPreviewStatus(std::int64_t, std::int64_t) {
    // No status is an ordinary answer here, so a caller must handle none.
    co_return std::nullopt;
}

// Everything by value: the flight outlives the caller's frame when the caller stops waiting.
QCoro::Task<PreviewEpisodeTimeline> loadSharedTimeline(std::shared_ptr<TimelineFlights> flights,
                                                       std::shared_ptr<const PreviewTimelineFetch> fetch,
                                                       WorkbenchCancellationToken cancel, PreviewTimelineLoadKey key) {
    // Checked before the flight starts, so a bad id never occupies a key: 0 raises ArgumentError,
    // 1 passes.
    if (key.projectId < 1) {
        throw ArgumentError(QStringLiteral("projectId"), QStringLiteral("must be positive"),
                            QVariant::fromValue(key.projectId));
    }
    // The fetch takes the episode before the project, unlike the key's order. The ids are all
    // integers, so a swapped pair would still compile.
    const auto start = [fetch, cancel, key] { return (*fetch)(cancel, key.episodeId, key.projectId, key.scriptCopyId); };
    // Requests agree only when project, script copy and episode all match; a request without an
    // episode is a different key from one for episode 7.
    PreviewEpisodeTimeline timeline = co_await flights->run(key, start, cancel.cancelToken());
    co_return timeline;
}

QCoro::Task<PreviewProjectSummary> loadProjectSummary(platform::ProviderRef ref, std::int64_t projectId) {
    // The repository is looked up at each call, not when the loader is built, and the local handle
    // keeps it alive during the wait.
    const auto repository = ref.read(workbenchV2ProjectRepositoryProvider);
    const WorkbenchProjectRecord record = co_await repository->fetchProjectRecord(projectId);
    co_return PreviewProjectSummary{.videoRatio = record.context.videoRatio,
                                    .currentScriptCopyId = record.currentScriptCopyId,
                                    .title = record.title};
}

}  // namespace

const platform::Provider<const WorkbenchPreviewLoader> workbenchPreviewLoaderProvider{
    QStringLiteral("workbenchPreviewLoader"),
    [](platform::ProviderRef&) { return std::make_shared<const WorkbenchPreviewLoader>(noPreviewLoader); }};

const platform::Provider<const PreviewTimelineFetch> previewTimelineFetchProvider{
    QStringLiteral("previewTimelineFetch"),
    [](platform::ProviderRef&) { return std::make_shared<const PreviewTimelineFetch>(noTimelineFetch); }};

const platform::Provider<const PreviewTimelineLoader> previewTimelineLoaderProvider{
    QStringLiteral("previewTimelineLoader"), [](platform::ProviderRef& ref) {
        auto fetch = ref.watch(previewTimelineFetchProvider);
        // Created once per built loader and captured by it, so all calls through that loader meet
        // in the same set of flights.
        auto flights = std::make_shared<TimelineFlights>();
        return std::make_shared<const PreviewTimelineLoader>(
            [fetch, flights](WorkbenchCancellationToken cancel, std::int64_t projectId, std::int64_t scriptCopyId,
                             std::optional<std::int64_t> episodeId) {
                // This lambda is no coroutine itself: it passes its captures on by value, so the
                // task does not depend on the loader object staying alive.
                return loadSharedTimeline(flights, fetch, std::move(cancel),
                                          {.projectId = projectId, .scriptCopyId = scriptCopyId, .episodeId = episodeId});
            });
    }};

const platform::Provider<const WorkbenchPreviewStatusLoader> workbenchPreviewStatusLoaderProvider{
    QStringLiteral("workbenchPreviewStatusLoader"),
    [](platform::ProviderRef&) { return std::make_shared<const WorkbenchPreviewStatusLoader>(noPreviewStatus); }};

const platform::Provider<const PreviewProjectSummaryLoader> previewProjectSummaryLoaderProvider{
    QStringLiteral("previewProjectSummaryLoader"), [](platform::ProviderRef& ref) {
        // The captured ref is copied into each task, which can then outlast this function object.
        return std::make_shared<const PreviewProjectSummaryLoader>(
            [ref](std::int64_t projectId) { return loadProjectSummary(ref, projectId); });
    }};

const platform::Provider<const PreviewShotVideoHandoff> previewShotVideoHandoffProvider{
    QStringLiteral("previewShotVideoHandoff"), [](platform::ProviderRef&) {
        // An empty function instead of a null one lets refreshAfterShotVideoChange call the
        // hand-off without testing for it.
        return std::make_shared<const PreviewShotVideoHandoff>([](std::int64_t, const PreviewShotVideoChange&) {});
    }};

}  // namespace corvane
