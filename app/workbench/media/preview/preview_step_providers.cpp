/*
 * Supplies the provider overrides that join the workbench's preview hooks to the repository and
 * the project's controller. A step load first puts the page's copy into the shared held source,
 * then asks the controller for the dialogue tracks; the repository's context loader can read that
 * same source.
 */
#include "app/workbench/media/preview/preview_step_providers.h"

#include "app/workbench/core/workbench_step_data_loader.h"
#include "app/workbench/media/preview/preview_controller.h"
#include "app/workbench/media/preview/workbench_v2_preview_repository.h"

namespace corvane {

namespace {

QCoro::Task<std::optional<WorkbenchPreviewState>> loadStepPreview(std::shared_ptr<PreviewHeldSource> held,
                                                                  std::shared_ptr<PreviewController> controller,
                                                                  StepLoadRequest request) {
    // Without valid ids the load ends here, before the held source is replaced.
    if (request.projectId < 1 || !request.scriptCopyId || *request.scriptCopyId < 1) co_return std::nullopt;
    // Must precede the controller's load, so that a context resolved during it finds this copy and
    // not the one held before.
    held->hold(PreviewEpisodeSource{.projectId = request.projectId,
                                    .scriptCopyId = *request.scriptCopyId,
                                    .title = request.projectTitle,
                                    .aspectRatio = request.aspectRatio,
                                    .episodes = request.scriptEpisodes});
    std::vector<StoryboardItem> storyboards;
    // Keeps storyboards whose id is a positive number: "12" stays, while "0" and "draft-1" are
    // dropped. toLongLong() sets ok before && reads it.
    for (const StoryboardItem& item : request.storyboardShots) {
        bool ok = false;
        if (item.id.toLongLong(&ok) > 0 && ok) storyboards.push_back(item);
    }
    auto loading = controller->loadPreviewDialogueTracks(std::nullopt, request.projectId, *request.scriptCopyId,
                                                         std::move(storyboards));
    WorkbenchPreviewState state = co_await std::move(loading);
    // A newer load has taken over, so the caller gets no state instead of an outdated snapshot.
    if (state.loadStatus == WorkbenchPreviewLoadStatus::stale) co_return std::nullopt;
    co_return state;
}

}  // namespace

std::vector<platform::ProviderOverride> previewStepOverrides() {
    std::vector<platform::ProviderOverride> overrides;
    overrides.push_back(previewTimelineFetchFromRepository());
    overrides.push_back(workbenchPreviewLoaderFromController());
    overrides.push_back(workbenchPreviewStepLoaderProvider.overrideWith([](platform::ProviderRef& ref) {
        // The lambda outlives this call, so it captures a copy of the ref, not the reference. The
        // controller is then looked up per request, by that request's project.
        platform::ProviderRef kept = ref;
        return std::make_shared<const WorkbenchPreviewStepLoader>([kept](StepLoadRequest request) mutable {
            return loadStepPreview(kept.read(previewHeldSourceProvider),
                                   kept.read(previewControllerProvider, request.projectId), std::move(request));
        });
    }));
    return overrides;
}

}  // namespace corvane
