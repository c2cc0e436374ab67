/*
 * Loads the data a workbench step needs when it is entered, and folds a copy's asset groups into
 * the page state. The override at the end supplies an entry loader that calls loadOnEntry, which
 * hands one callback per kind of load to loadStepDataOnEnter. Those callbacks hold the page
 * controller weakly, so a pending entry does not by itself keep a closed page alive, and each load
 * checks for the page again when it starts. Asset results are written only through the operation's
 * ticket, after checks that the page still wants them.
 */
#include "app/workbench/page/workbench_step_entry_loads.h"

#include "app/workbench/assets/asset_step_providers.h"
#include "app/workbench/assets/workbench_v2_asset_repository.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_step_data_loader.h"
#include "app/workbench/script/script_state_folds.h"
#include "app/workbench/script/step_loading.h"

namespace corvane {

namespace {

QCoro::Task<void> refreshScriptScopeOf(std::weak_ptr<WorkbenchController> weakPage, WorkbenchCommandTicket ticket) {
    // The lock is held across the await, so the controller can't be destroyed during the refresh.
    // It can still be disposed, which is why that is tested separately.
    const auto page = weakPage.lock();
    if (!page || page->isDisposed()) co_return;
    auto refreshing = page->refreshScriptScope(std::move(ticket));
    co_await std::move(refreshing);
}

QCoro::Task<void> loadAssetGroupsOf(std::weak_ptr<WorkbenchController> weakPage,
                                    std::shared_ptr<WorkbenchV2AssetRepository> assets, WorkbenchCommandTicket ticket) {
    auto loading = loadCopyAssetGroups(std::move(weakPage), std::move(assets), std::move(ticket));
    co_await std::move(loading);
}

QCoro::Task<void> loadPreviewOf(std::weak_ptr<WorkbenchController> weakPage) {
    const auto page = weakPage.lock();
    if (!page || page->isDisposed()) co_return;
    const auto episodeId = page->currentViewState().previewState.episodeId;
    // Uses the episode shown when the load starts, not when the step was entered; a page without
    // one passes 0.
    auto loading = page->reloadPreviewEpisode(episodeId.value_or(0));
    co_await std::move(loading);
}

QCoro::Task<bool> loadOnEntry(platform::ProviderRef ref, std::int64_t sessionKey, WorkbenchState state,
                              WorkbenchStep step, WorkbenchCommandTicket operation) {
    // The shared pointer that was read is narrowed to a weak one, which all the callbacks below
    // capture.
    const std::weak_ptr<WorkbenchController> page = ref.read(workbenchControllerProvider, sessionKey);
    WorkbenchStepLoader loaders{
        .loadAssetsStep = [page](WorkbenchCommandTicket ticket) { return refreshScriptScopeOf(page, std::move(ticket)); },
        .loadStoryboardStep =
            [page, ref](WorkbenchCommandTicket ticket) {
                // The repository is read only when this loader runs, so entering another step does
                // not ask for it here.
                return loadAssetGroupsOf(page, ref.read(workbenchV2AssetRepositoryProvider), std::move(ticket));
            },
        .loadPreviewStep = [page](std::int64_t, WorkbenchCommandTicket) { return loadPreviewOf(page); },
        .projectVersion = [page]() -> std::optional<std::int64_t> {
            // Evaluated on each call, so the answer is the page's version at that moment, or
            // nothing once the page is gone.
            const auto alive = page.lock();
            return alive ? alive->projectVersion() : std::nullopt;
        }};
    auto loading = loadStepDataOnEnter(std::move(loaders), std::move(state), step, std::move(operation));
    const bool loadedPreview = co_await std::move(loading);
    co_return loadedPreview;
}

}  // namespace

WorkbenchState withCopyAssetGroups(const WorkbenchState& state, const WorkbenchAssetGroups& groups) {
    return applyScriptCopyContent(state, ScriptCopyContent{.scenes = groups.scenes,
                                                           .characters = groups.persons,
                                                           .props = groups.props,
                                                           .sceneCount = groups.sceneCount(),
                                                           .characterCount = groups.personCount(),
                                                           .propCount = groups.propCount()});
}

QCoro::Task<StepLoadOutcome> loadCopyAssetGroups(std::weak_ptr<WorkbenchController> weakPage,
                                                 std::shared_ptr<WorkbenchV2AssetRepository> assets,
                                                 WorkbenchCommandTicket operation) {
    const auto page = weakPage.lock();
    if (!page || page->isDisposed() || !assets) co_return StepLoadOutcome::skipped;
    const WorkbenchState state = page->currentState();
    // A copy id must be at least 1; an id of 0 is treated like a missing one and nothing is
    // fetched.
    if (!state.projectId || !state.scriptCopyId || *state.scriptCopyId < 1) co_return StepLoadOutcome::skipped;
    const std::int64_t projectId = *state.projectId;
    const std::int64_t copyId = *state.scriptCopyId;
    // Project, copy and generation are fixed before the fetch, so that its result can be compared
    // with what the page shows when it arrives.
    const std::int64_t generation = page->sessionGeneration();
    const auto tracker = page->stepLoads();

    std::function<QCoro::Task<WorkbenchAssetGroups>()> loader = [assets, projectId, copyId] {
        return assets->fetchAssetsForCopy(projectId, copyId);
    };
    std::function<bool(std::int64_t, std::int64_t)> isCurrent = [weakPage](std::int64_t id, std::int64_t g) {
        const auto alive = weakPage.lock();
        return alive && alive->isLoadCurrent(id, g);
    };
    std::function<bool(const WorkbenchAssetGroups&)> apply = [weakPage, operation, copyId](const WorkbenchAssetGroups& groups) {
        const auto alive = weakPage.lock();
        // The project and generation may be unchanged although the user has switched copies. If
        // the fetch began for copy 7 and the page now shows copy 8, this returns false and nothing
        // is written.
        if (!alive || alive->currentState().scriptCopyId != copyId) return false;
        // The fold works on the state passed in at commit time, not on the snapshot taken above,
        // so changes made during the fetch are not overwritten by older values.
        const WorkbenchStateUpdate fold = [groups](const WorkbenchState& current) {
            return withCopyAssetGroups(current, groups);
        };
        // Only an applied commit counts as success; any other status is reported as not applied.
        return operation.commit(fold) == WorkbenchCommitStatus::applied;
    };
    // The copy id is part of the key, so loads for two copies carry different keys, "assets:7" and
    // "assets:8". The copy check in apply is what turns away the one that no longer matches.
    auto loading = runLatestStepLoad<WorkbenchAssetGroups>(tracker, std::move(loader), std::move(isCurrent), projectId,
                                                           generation, std::move(apply),
                                                           QStringLiteral("assets:") + QString::number(copyId));
    const StepLoadOutcome outcome = co_await std::move(loading);
    co_return outcome;
}

platform::ProviderOverride stepEntryLoaderFromSteps() {
    return workbenchStepEntryLoaderProvider.overrideWith([](platform::ProviderRef& ref) {
        // The callback's ref is only a reference, while the loader outlives the callback, so a
        // copy is kept.
        platform::ProviderRef kept = ref;
        return std::make_shared<const WorkbenchStepEntryLoader>(
            [kept](std::int64_t sessionKey, WorkbenchState state, WorkbenchStep step, WorkbenchCommandTicket operation) {
                return loadOnEntry(kept, sessionKey, std::move(state), step, std::move(operation));
            });
    });
}

}  // namespace corvane
