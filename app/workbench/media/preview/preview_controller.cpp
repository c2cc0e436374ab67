/*
 * Loads the preview of a project's episode, builds a WorkbenchPreviewState from it and publishes
 * that state. A load calls begin, which cancels the one before it, then fetches the timeline and
 * the episode context side by side; buildState adds the dialogue of the context's storyboards and
 * merges the lot. After a wait the load checks that it is still the current one, and if not it
 * returns a stale snapshot and publishes nothing more. The providers at the end create a
 * controller per project and route the workbench's preview loader to it.
 */
#include "app/workbench/media/preview/preview_controller.h"

#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "app/workbench/core/workbench_preview_playlist.h"
#include "platform/async_semaphore.h"
#include "platform/http_types.h"
#include "platform/logger.h"

#include <algorithm>
#include <set>
#include <utility>

namespace corvane {

namespace {

// One of the two is set: value when the load succeeded, error when it threw.
struct Captured {
    std::optional<PreviewEpisodeTimeline> value;
    std::exception_ptr error;
};

// Turns a throw into a result, so that when one half fails the other is still awaited and can be
// used.
QCoro::Task<Captured> capture(QCoro::Task<PreviewEpisodeTimeline> task) {
    Captured captured;
    try {
        PreviewEpisodeTimeline value = co_await std::move(task);
        captured.value = std::move(value);
    } catch (...) {
        captured.error = std::current_exception();
    }
    co_return captured;
}

QCoro::Task<Captured> failedCapture(std::exception_ptr error) {
    Captured captured;
    captured.error = std::move(error);
    co_return captured;
}

// An ordinary function that hands back the running task. QCoro tasks start when called, so two
// calls in a row have both halves under way before either is awaited.
QCoro::Task<Captured> startHalf(const std::optional<PreviewTimelineLoader>& source, WorkbenchCancellationToken token,
                                std::int64_t projectId, std::int64_t scriptCopyId, std::optional<std::int64_t> episodeId) {
    // A source can be missing as an empty optional or as an empty function; both give a captured
    // error instead of a call that would throw here.
    if (!source || !*source)
        return failedCapture(std::make_exception_ptr(StateError(QStringLiteral("Workbench preview status remote is unavailable"))));
    return capture((*source)(std::move(token), projectId, scriptCopyId, episodeId));
}

// Loads one storyboard's lines. A loader that fails does not make this throw: the error becomes a
// PreviewDialogueLoad with a failure message, so one bad storyboard does not spoil the whole
// preview.
QCoro::Task<std::optional<PreviewDialogueLoad>> loadOneDialogue(PreviewDialogueLoader loader,
                                                                std::shared_ptr<platform::AsyncSemaphore> pool,
                                                                WorkbenchCancellationToken token, std::int64_t projectId,
                                                                std::int64_t storyboardId) {
    auto acquiring = pool->acquire();
    // The permit lives until the coroutine returns, so it covers the whole loader call and bounds
    // how many run at once.
    const platform::AsyncSemaphore::Permit permit = co_await std::move(acquiring);
    if (token.isCancelled()) co_return PreviewDialogueLoad{};
    std::optional<PreviewDialogueLoad> result;
    try {
        auto loading = loader(projectId, storyboardId, token);
        std::optional<PreviewDialogueLoad> loaded = co_await std::move(loading);
        // No result counts as no lines, so the storyboard still gets an entry in the map.
        result = loaded ? std::move(loaded) : PreviewDialogueLoad{};
    } catch (...) {
        platform::logWarning(QStringLiteral("preview_controller.dialogue.error"),
                             QStringLiteral("projectId=%1 storyboardId=%2").arg(projectId).arg(storyboardId));
        result = PreviewDialogueLoad{.lines = {}, .failure = previewFailureMessage(std::current_exception())};
    }
    co_return result;
}

// The clips the context plays of its chosen episode, in the order the preview plays them.
std::optional<PreviewEpisodeContext> episodeContextOf(const std::optional<PreviewEpisodeTimeline>& context) {
    if (!context) return std::nullopt;
    const auto episode = selectedEpisodeOf(*context);
    if (!episode) return std::nullopt;
    PreviewEpisodeContext playing{.episodeId = episode->episodeId, .clips = {}};
    // Clip keys are storyboard ids in decimal, so key 42 finds storyboardId 42 and takes its
    // details from the episode; a clip with no such storyboard is left out.
    for (const WorkbenchPreviewClip& clip : previewClipsOf(*context)) {
        const auto source = std::find_if(episode->storyboardClips.begin(), episode->storyboardClips.end(),
                                         [&](const PreviewStoryboardClip& c) { return QString::number(c.storyboardId) == clip.key; });
        if (source != episode->storyboardClips.end()) playing.clips.push_back(*source);
    }
    return playing;
}

// The defaults describe a full success; a load with a missing half sets status, failureKind and
// message together.
struct BuildInput {
    std::optional<std::int64_t> contentVersion;
    std::optional<PreviewEpisodeTimeline> context;
    std::optional<PreviewEpisodeTimeline> timeline;
    std::vector<StoryboardItem> storyboards;
    WorkbenchPreviewLoadStatus status = WorkbenchPreviewLoadStatus::success;
    WorkbenchPreviewFailureKind failureKind = WorkbenchPreviewFailureKind::none;
    std::optional<QString> message;
};

// controller and load are taken by value: the coroutine waits on dialogue, and the shared pointer
// keeps the controller alive for that time. Without a context no dialogue is asked for, and the
// merge has the timeline alone to work from.
QCoro::Task<WorkbenchPreviewState> buildState(std::shared_ptr<PreviewController> controller,
                                              PreviewController::Load load, BuildInput input) {
    PreviewDialogueByKey dialogue;
    if (input.context) {
        std::vector<std::int64_t> ids;
        std::set<std::int64_t> seen;
        for (const WorkbenchPreviewClip& clip : previewClipsOf(*input.context)) {
            bool ok = false;
            // Keys that are not numbers are skipped and repeats are loaded once: 7, x, 7, 9 gives
            // ids 7 and 9.
            const std::int64_t id = clip.key.toLongLong(&ok);
            if (ok && seen.insert(id).second) ids.push_back(id);
        }
        const auto pool = std::make_shared<platform::AsyncSemaphore>(kPreviewDialogueLoadsAtOnce);
        std::vector<QCoro::Task<std::optional<PreviewDialogueLoad>>> loads;
        loads.reserve(ids.size());
        // All loads are started before the first is awaited, with the shared pool setting the
        // pace.
        for (const std::int64_t id : ids)
            loads.push_back(loadOneDialogue(controller->sources().dialogue, pool, load.token, load.projectId, id));
        for (std::size_t i = 0; i < ids.size(); ++i) {
            std::optional<PreviewDialogueLoad> result = co_await std::move(loads[i]);
            if (result) dialogue[QString::number(ids[i])] = std::move(*result);
        }
    }
    const auto episodeContext = episodeContextOf(input.context);
    const auto episode = input.context ? selectedEpisodeOf(*input.context) : std::nullopt;
    PreviewPlaylist playlist = buildPreviewPlaylist(episode, episodeContext, std::move(input.storyboards),
                                                    input.context ? input.context->episodes : std::vector<PreviewEpisode>{});
    WorkbenchPreviewState state;
    state.projectId = load.projectId;
    state.scriptCopyId = load.scriptCopyId;
    state.contentVersion = input.contentVersion;
    state.episode = playlist.episode;
    state.timeline = input.timeline;
    state.episodeContext = episodeContext;
    state.clips = mergePreviewClips(input.timeline, episodeContext, dialogue);
    state.sortedClips = std::move(playlist.sortedClips);
    state.storyboardShots = std::move(playlist.storyboardShots);
    state.exportEpisodes = std::move(playlist.exportEpisodes);
    state.episodes = std::move(playlist.episodes);
    // The id comes from the context's chosen episode, not from the request; without a context it
    // is empty.
    state.episodeId = episode ? std::optional(episode->episodeId) : std::nullopt;
    state.loadStatus = input.status;
    state.failureKind = input.failureKind;
    state.message = input.message;
    co_return state;
}

// Given to the caller of an overtaken load and not published, so the state of the newer load stays
// in place.
WorkbenchPreviewState staleSnapshot(std::int64_t projectId, std::int64_t scriptCopyId,
                                    std::optional<std::int64_t> contentVersion) {
    WorkbenchPreviewState stale;
    stale.projectId = projectId;
    stale.scriptCopyId = scriptCopyId;
    stale.contentVersion = contentVersion;
    stale.loadStatus = WorkbenchPreviewLoadStatus::stale;
    return stale;
}

// Reloads one episode within the state already held. The context is required here, while a missing
// timeline still yields a partial result.
QCoro::Task<WorkbenchPreviewState> runTimelineLoad(std::shared_ptr<PreviewController> controller,
                                                   std::int64_t episodeId, std::int64_t projectId,
                                                   std::int64_t scriptCopyId, WorkbenchCancellationToken outer) {
    const WorkbenchPreviewState previous = controller->state();
    const PreviewController::Load load = controller->begin(previous.projectId, scriptCopyId, outer);
    // Starting from a copy keeps the episode list and storyboards in view while loading; the
    // timeline, context and clips are cleared so that they do not show under the new episodeId.
    WorkbenchPreviewState loading = previous;
    loading.scriptCopyId = scriptCopyId;
    loading.loadStatus = WorkbenchPreviewLoadStatus::loading;
    loading.episodeId = episodeId;
    loading.timeline.reset();
    loading.episodeContext.reset();
    loading.clips.clear();
    loading.message.reset();
    controller->publish(loading);

    auto timelineHalf = startHalf(controller->sources().timeline, load.token, projectId, scriptCopyId, episodeId);
    auto contextHalf = startHalf(controller->sources().status, load.token, projectId, scriptCopyId, episodeId);
    const Captured timeline = co_await std::move(timelineHalf);
    const Captured context = co_await std::move(contextHalf);
    // Needed after a wait: meanwhile begin may have moved the generation on, or another project or
    // script copy may have been published.
    const auto stillCurrent = [&] {
        return controller->isCurrent(load) && controller->state().projectId == projectId &&
               controller->state().scriptCopyId == scriptCopyId;
    };
    if (!stillCurrent()) co_return staleSnapshot(projectId, scriptCopyId, previous.contentVersion);

    std::exception_ptr failure = context.error;
    if (!failure) {
        try {
            // With no timeline there is no new version number, so the previous one is kept. The
            // storyboards are reused from the earlier state because this load does not fetch them.
            BuildInput input{.contentVersion = timeline.value ? std::optional(timeline.value->header.timelineVersion)
                                                              : previous.contentVersion,
                             .context = context.value,
                             .timeline = timeline.value,
                             .storyboards = previous.storyboardShots,
                             .status = timeline.value ? WorkbenchPreviewLoadStatus::success
                                                      : WorkbenchPreviewLoadStatus::partialFailure,
                             .failureKind = timeline.value ? WorkbenchPreviewFailureKind::none
                                                           : WorkbenchPreviewFailureKind::timelineUnavailable,
                             .message = timeline.value ? std::nullopt
                                                       : std::optional(previewFailureMessage(timeline.error))};
            auto building = buildState(controller, load, std::move(input));
            WorkbenchPreviewState built = co_await std::move(building);
            if (!stillCurrent()) co_return staleSnapshot(projectId, scriptCopyId, previous.contentVersion);
            controller->publish(built);
            co_return built;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!stillCurrent()) co_return staleSnapshot(projectId, scriptCopyId, previous.contentVersion);
    // The failure is published on top of the loading copy, so the previous lists survive it, and
    // the status is partialFailure rather than error.
    loading.message = previewFailureMessage(failure);
    loading.failureKind = WorkbenchPreviewFailureKind::previewUnavailable;
    loading.loadStatus = WorkbenchPreviewLoadStatus::partialFailure;
    controller->publish(loading);
    co_return loading;
}

// Loads the project afresh: it publishes an empty loading state, names no episode and takes the
// storyboards from the caller. Unlike in runTimelineLoad, either half is enough for a result.
QCoro::Task<WorkbenchPreviewState> runDialogueTracksLoad(std::shared_ptr<PreviewController> controller,
                                                         std::optional<std::int64_t> contentVersion,
                                                         std::int64_t projectId, std::int64_t scriptCopyId,
                                                         std::vector<StoryboardItem> storyboards,
                                                         WorkbenchCancellationToken outer) {
    const PreviewController::Load load = controller->begin(projectId, scriptCopyId, outer);
    WorkbenchPreviewState fresh;
    fresh.projectId = projectId;
    fresh.scriptCopyId = scriptCopyId;
    fresh.contentVersion = contentVersion;
    fresh.loadStatus = WorkbenchPreviewLoadStatus::loading;
    controller->publish(fresh);

    auto timelineHalf = startHalf(controller->sources().timeline, load.token, projectId, scriptCopyId, std::nullopt);
    auto contextHalf = startHalf(controller->sources().status, load.token, projectId, scriptCopyId, std::nullopt);
    const Captured timeline = co_await std::move(timelineHalf);
    const Captured context = co_await std::move(contextHalf);
    const auto stillCurrent = [&] {
        return controller->isCurrent(load) && controller->state().projectId == projectId &&
               controller->state().scriptCopyId == scriptCopyId;
    };
    if (!stillCurrent()) co_return staleSnapshot(projectId, scriptCopyId, contentVersion);

    // Both halves failed, so there is nothing to build from; the message comes from the timeline's
    // error.
    if (!timeline.value && !context.value) {
        WorkbenchPreviewState failed = fresh;
        failed.loadStatus = WorkbenchPreviewLoadStatus::error;
        failed.failureKind = WorkbenchPreviewFailureKind::timelineUnavailable;
        failed.message = previewFailureMessage(timeline.error ? timeline.error : context.error);
        controller->publish(failed);
        co_return failed;
    }
    BuildInput input{.contentVersion = timeline.value ? std::optional(timeline.value->header.timelineVersion) : contentVersion,
                     .context = context.value,
                     .timeline = timeline.value,
                     .storyboards = std::move(storyboards),
                     .status = WorkbenchPreviewLoadStatus::success,
                     .failureKind = WorkbenchPreviewFailureKind::none,
                     .message = std::nullopt};
    // At most one branch applies, since the case of both missing has returned above. A missing
    // timeline leaves contentVersion as the caller gave it.
    if (!timeline.value) {
        input.status = WorkbenchPreviewLoadStatus::partialFailure;
        input.failureKind = WorkbenchPreviewFailureKind::timelineUnavailable;
        input.message = previewFailureMessage(timeline.error);
    } else if (!context.value) {
        input.status = WorkbenchPreviewLoadStatus::partialFailure;
        input.failureKind = WorkbenchPreviewFailureKind::previewUnavailable;
        input.message = previewFailureMessage(context.error);
    }
    auto building = buildState(controller, load, std::move(input));
    WorkbenchPreviewState built = co_await std::move(building);
    if (!stillCurrent()) co_return staleSnapshot(projectId, scriptCopyId, contentVersion);
    controller->publish(built);
    co_return built;
}

// The default dialogue source; loadOneDialogue turns its empty result into a load without lines.
QCoro::Task<std::optional<PreviewDialogueLoad>> noDialogue(std::int64_t, std::int64_t, WorkbenchCancellationToken) {
    co_return std::nullopt;
}

}  // namespace

// Rethrowing is the way to learn the type behind an exception_ptr. An HTTP error gets its message
// by way of appErrorFromHttpError; any other type is swallowed by the second catch and looked up
// by userMessageForError, with the general text as the last resort.
QString previewFailureMessage(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const platform::HttpClientError& failed) {
        return appErrorFromHttpError(failed)->userMessage();
    } catch (...) {
    }
    return userMessageForError(error).value_or(QStringLiteral("预览加载失败，请稍后重试"));
}

PreviewController::PreviewController(Sources sources) : m_sources(std::move(sources)) {}

// Makes the load that is starting the current one. Cancelling tells the previous load to stop, and
// the generation catches it if it finishes anyway: a load begun as 4 fails isCurrent once this has
// made the counter 5.
PreviewController::Load PreviewController::begin(std::int64_t projectId, std::int64_t scriptCopyId,
                                                 const WorkbenchCancellationToken& outer) {
    m_current.cancel();
    m_current = WorkbenchCancellationToken();
    ++m_generation;
    // The workbench's token ends this load too; the registration lives as long as the token.
    WorkbenchCancellationToken token = m_current;
    // The closure holds its own copy of this load's token, not m_current, so a late cancel from
    // outside ends the load it was registered for and not a newer one.
    outer.cancelToken().onCancel([token]() mutable { token.cancel(); });
    return {.generation = m_generation, .token = m_current, .projectId = projectId, .scriptCopyId = scriptCopyId};
}

bool PreviewController::isCurrent(const Load& load) const { return load.generation == m_generation; }

// shared_from_this keeps the controller alive for the coroutine, which requires that a shared_ptr
// own it, as previewControllerProvider arranges.
QCoro::Task<WorkbenchPreviewState> PreviewController::loadPreviewTimeline(std::int64_t episodeId,
                                                                         std::int64_t projectId,
                                                                         std::int64_t scriptCopyId,
                                                                         WorkbenchCancellationToken cancel) {
    return runTimelineLoad(shared_from_this(), episodeId, projectId, scriptCopyId, std::move(cancel));
}

QCoro::Task<WorkbenchPreviewState> PreviewController::loadPreviewDialogueTracks(
    std::optional<std::int64_t> contentVersion, std::int64_t projectId, std::int64_t scriptCopyId,
    std::vector<StoryboardItem> storyboards, WorkbenchCancellationToken cancel) {
    return runDialogueTracksLoad(shared_from_this(), contentVersion, projectId, scriptCopyId, std::move(storyboards),
                                 std::move(cancel));
}

// Gives no dialogue unless it is overridden, so previews can be built without a dialogue source.
const platform::Provider<const PreviewDialogueLoader> previewDialogueLoaderProvider{
    QStringLiteral("previewDialogueLoader"),
    [](platform::ProviderRef&) { return std::make_shared<const PreviewDialogueLoader>(noDialogue); }};

const platform::FamilyProvider<PreviewController, std::int64_t> previewControllerProvider{
    QStringLiteral("previewController"), [](platform::ProviderRef& ref, const std::int64_t&) {
        const auto shared = ref.watch(previewTimelineLoaderProvider);
        const auto dialogue = ref.watch(previewDialogueLoaderProvider);
        // Both halves go through the shared load, so asking for them together sends one request.
        PreviewTimelineLoader half = [shared](WorkbenchCancellationToken cancel, std::int64_t projectId,
                                              std::int64_t scriptCopyId, std::optional<std::int64_t> episodeId) {
            return (*shared)(std::move(cancel), projectId, scriptCopyId, episodeId);
        };
        return std::make_shared<PreviewController>(
            PreviewController::Sources{.timeline = half, .status = half, .dialogue = *dialogue});
    }};

platform::ProviderOverride workbenchPreviewLoaderFromController() {
    return workbenchPreviewLoaderProvider.overrideWith([](platform::ProviderRef& ref) {
        // The loader outlives this callback, so it holds a copy of ref and not the reference.
        platform::ProviderRef kept = ref;
        return std::make_shared<const WorkbenchPreviewLoader>(
            [kept](WorkbenchCancellationToken cancel, std::int64_t episodeId, std::int64_t projectId,
                   std::int64_t scriptCopyId) mutable {
                // The controller is looked up by project id on each call, so loads for the same
                // project meet in one controller and a later one cancels the earlier.
                const auto controller = kept.read(previewControllerProvider, projectId);
                return controller->loadPreviewTimeline(episodeId, projectId, scriptCopyId, std::move(cancel));
            });
    });
}

}  // namespace corvane
