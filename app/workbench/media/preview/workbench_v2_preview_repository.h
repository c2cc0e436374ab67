#pragma once

#include "app/workbench/copy/script_copy_detail.h"
#include "app/workbench/core/workbench_cancellation_token.h"
#include "app/workbench/core/workbench_preview_state.h"
#include "platform/provider_scope.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class ApiClient;

// What the preview plays an episode from: the copy's context (title, ratio, episodes), the
// episode chosen, its timeline read against that context.
class WorkbenchV2PreviewRepository final {
public:
    // The copy's context; none asks for the project's current copy.
    using ContextLoader =
        std::function<QCoro::Task<PreviewEpisodeSource>(std::int64_t projectId, std::optional<std::int64_t> scriptCopyId)>;

    WorkbenchV2PreviewRepository(std::shared_ptr<ApiClient> api, ContextLoader loader);

    // Cached for the repository's life once loaded; callers of one (project, copy) share one
    // load. A context of another project or copy fails with StateError "V2 preview context
    // identity is invalid" and is not kept, so the next call tries again.
    QCoro::Task<PreviewEpisodeSource> loadCopyContext(std::int64_t projectId, std::int64_t scriptCopyId);

    // The requested episode's timeline, or the context's first episode's; a context without
    // episodes (and none requested) fails with StateError "当前剧本副本没有可预览的分集".
    QCoro::Task<PreviewEpisodeTimeline> loadEpisodePreviewTimeline(WorkbenchCancellationToken cancel,
                                                                   std::optional<std::int64_t> episodeId,
                                                                   std::int64_t projectId, std::int64_t scriptCopyId);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// What the page last showed of its copy (title, ratio, episodes): the context loader falls back
// to it before asking for the project's record.
class PreviewHeldSource final {
public:
    void hold(PreviewEpisodeSource source) { m_source = std::move(source); }
    std::optional<PreviewEpisodeSource> held() const { return m_source; }

private:
    std::optional<PreviewEpisodeSource> m_source;
};
extern const platform::Provider<PreviewHeldSource> previewHeldSourceProvider;

// Over the workbench's API client, its context loader resolvePreviewSource with the held source.
extern const platform::Provider<WorkbenchV2PreviewRepository> workbenchV2PreviewRepositoryProvider;

// previewTimelineFetchProvider bound to the repository's episode load.
platform::ProviderOverride previewTimelineFetchFromRepository();

}  // namespace corvane
