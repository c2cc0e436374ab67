/*
 * Loads episode timelines for the preview in two stages: first the copy's context, which is cached
 * per project and copy, then the chosen episode's timeline, parsed against that context. The work
 * is done by free coroutines that share one State, so they don't depend on the repository object
 * itself. The providers at the end build the repository with a loader that can consult the held
 * source, and expose its timeline load as the workbench's fetch.
 */
#include "app/workbench/media/preview/workbench_v2_preview_repository.h"

#include "app/core/app_exceptions.h"
#include "app/workbench/copy/episode_timeline_reads.h"
#include "app/workbench/copy/preview_source.h"
#include "app/workbench/core/workbench_preview_loading.h"
#include "app/workbench/core/workbench_providers.h"
#include "platform/single_flight.h"

#include <map>
#include <utility>

namespace corvane {

using CopyKey = std::pair<std::int64_t, std::int64_t>;

// Held by shared pointer in each coroutine's parameters, so a load under way can still write its
// result after the repository is gone.
struct WorkbenchV2PreviewRepository::State {
    std::shared_ptr<ApiClient> api;
    ContextLoader loader;
    // Keyed by project id, then copy id. Only contexts that passed the identity check get in, and
    // an entry stays as long as the State does.
    std::map<CopyKey, PreviewEpisodeSource> contexts;
    platform::SingleFlight<CopyKey, PreviewEpisodeSource> contextLoads;
};

namespace {

using State = WorkbenchV2PreviewRepository::State;

QCoro::Task<PreviewEpisodeSource> loadAndKeepContext(std::shared_ptr<State> state, CopyKey key) {
    auto loading = state->loader(key.first, key.second);
    PreviewEpisodeSource context = co_await std::move(loading);
    // Checked before storing: a context for another copy would otherwise answer each later request
    // under this key. A throw leaves the map as it was, so the next request loads again.
    if (context.projectId != key.first || context.scriptCopyId != key.second)
        throw StateError(QStringLiteral("V2 preview context identity is invalid"));
    state->contexts[key] = context;
    co_return context;
}

QCoro::Task<PreviewEpisodeSource> loadContext(std::shared_ptr<State> state, CopyKey key) {
    // Returns a copy before any suspension, so no iterator into the map is held while other loads
    // may change it.
    if (const auto cached = state->contexts.find(key); cached != state->contexts.end())
        co_return PreviewEpisodeSource(cached->second);
    const auto start = [state, key] { return loadAndKeepContext(state, key); };
    // Runs under the copy's key, so that requests arriving before the cache is filled can share
    // one load.
    PreviewEpisodeSource context = co_await state->contextLoads.run(key, start);
    co_return context;
}

// The token reaches the timeline fetch only. The context load takes none, as its result is kept
// for other callers too.
QCoro::Task<PreviewEpisodeTimeline> loadTimeline(std::shared_ptr<State> state, WorkbenchCancellationToken cancel,
                                                 std::optional<std::int64_t> episodeId, std::int64_t projectId,
                                                 std::int64_t scriptCopyId) {
    auto loading = loadContext(state, {projectId, scriptCopyId});
    const PreviewEpisodeSource context = co_await std::move(loading);
    // Also stops ids that merely agree: a request for copy 0 answered by a context with copy 0
    // passes the earlier check and fails here.
    if (context.projectId != projectId || context.scriptCopyId < 1)
        throw StateError(QStringLiteral("V2 preview context identity is invalid"));
    // A given id is used as it is, without a lookup in the context. Without one the first episode
    // is taken: ids 31 and 32 give 31, and an empty list gives 0, which the next check rejects.
    const std::int64_t episode =
        episodeId ? *episodeId : (context.episodes.empty() ? 0 : context.episodes.front().episodeId);
    if (episode < 1) throw StateError(QStringLiteral("当前剧本副本没有可预览的分集"));
    auto fetching = fetchEpisodeTimeline(state->api, projectId, context.scriptCopyId, episode, cancel);
    const nlohmann::json response = co_await std::move(fetching);
    co_return parseEpisodeTimeline(response, context);
}

}  // namespace

WorkbenchV2PreviewRepository::WorkbenchV2PreviewRepository(std::shared_ptr<ApiClient> api, ContextLoader loader)
    : m_state(std::make_shared<State>()) {
    m_state->api = std::move(api);
    m_state->loader = std::move(loader);
}

// Not a coroutine itself: it hands a copy of m_state to one, so the returned task does not refer
// to this object.
QCoro::Task<PreviewEpisodeSource> WorkbenchV2PreviewRepository::loadCopyContext(std::int64_t projectId,
                                                                               std::int64_t scriptCopyId) {
    return loadContext(m_state, {projectId, scriptCopyId});
}

QCoro::Task<PreviewEpisodeTimeline> WorkbenchV2PreviewRepository::loadEpisodePreviewTimeline(
    WorkbenchCancellationToken cancel, std::optional<std::int64_t> episodeId, std::int64_t projectId,
    std::int64_t scriptCopyId) {
    return loadTimeline(m_state, std::move(cancel), episodeId, projectId, scriptCopyId);
}

// The meeting point of the two sides: the step load writes the page's copy here and the
// repository's loader reads it.
const platform::Provider<PreviewHeldSource> previewHeldSourceProvider{
    QStringLiteral("previewHeldSource"), [](platform::ProviderRef&) { return std::make_shared<PreviewHeldSource>(); }};

const platform::Provider<WorkbenchV2PreviewRepository> workbenchV2PreviewRepositoryProvider{
    QStringLiteral("workbenchV2PreviewRepository"), [](platform::ProviderRef& ref) {
        const auto api = ref.watch(workbenchV2ApiHandleProvider)->client;
        const auto projects = ref.watch(workbenchV2ProjectRepositoryProvider);
        const auto held = ref.read(previewHeldSourceProvider);
        // Weak, so the loader does not keep the holder alive; once it is gone, the reader reports
        // no held source.
        const std::weak_ptr<PreviewHeldSource> weakHeld = held;
        WorkbenchV2PreviewRepository::ContextLoader loader = [projects, weakHeld](std::int64_t projectId,
                                                                                  std::optional<std::int64_t> copyId) {
            // Looks at the holder when it is called, not when the repository is built, so it sees
            // the copy held at that time.
            HeldPreviewSourceReader reader = [weakHeld]() -> std::optional<PreviewEpisodeSource> {
                const auto alive = weakHeld.lock();
                return alive ? alive->held() : std::nullopt;
            };
            return resolvePreviewSource(projects, std::move(reader), projectId, copyId);
        };
        return std::make_shared<WorkbenchV2PreviewRepository>(api, std::move(loader));
    }};

platform::ProviderOverride previewTimelineFetchFromRepository() {
    return previewTimelineFetchProvider.overrideWith([](platform::ProviderRef& ref) {
        // The fetch captures this shared pointer, which keeps the repository and its cached
        // contexts alive as long as the fetch is.
        const auto repository = ref.watch(workbenchV2PreviewRepositoryProvider);
        return std::make_shared<const PreviewTimelineFetch>(
            [repository](WorkbenchCancellationToken cancel, std::optional<std::int64_t> episodeId,
                         std::int64_t projectId, std::int64_t scriptCopyId) {
                return repository->loadEpisodePreviewTimeline(std::move(cancel), episodeId, projectId, scriptCopyId);
            });
    });
}

}  // namespace corvane
