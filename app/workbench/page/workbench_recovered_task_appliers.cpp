#include "app/workbench/page/workbench_recovered_task_appliers.h"

#include "app/workbench/assets/asset_step_providers.h"
#include "app/workbench/core/workbench_task_supervisor_providers.h"
#include "app/workbench/export/export_providers.h"
#include "app/workbench/script/script_scope_reload.h"
#include "app/workbench/storyboard/storyboard_providers.h"

namespace corvane {

namespace {

// The copy the page shows takes the groups into its state; another copy's are only read, so the
// step's next load of it finds the service's state.
QCoro::Task<void> reloadAssetGroups(platform::ProviderRef ref, std::int64_t projectId, std::int64_t scriptCopyId) {
    if (!ref.mounted()) co_return;
    const auto assets = ref.read(assetStepControllerProvider, projectId);
    auto loading = assets->loadWorkbenchAssetGroups(scriptCopyId);
    co_await std::move(loading);
}

// Only the copy the page shows holds a storyboard list; another copy's is read when it is opened.
// The copy is read first: the step rules admit the storyboard step once it says its storyboards
// exist, and its fold gives the items of its shots, which the list then replaces with the
// storyboards' own.
QCoro::Task<void> reloadStoryboardList(platform::ProviderRef ref, std::int64_t projectId, std::int64_t scriptCopyId,
                                       bool isCurrentCopy) {
    if (!ref.mounted() || !isCurrentCopy) co_return;
    auto reading = reloadScriptScopeOfPage(ref, projectId);
    co_await std::move(reading);
    if (!ref.mounted()) co_return;
    const auto storyboards = ref.read(workbenchStoryboardControllerProvider, projectId);
    auto loading = storyboards->loadStoryboardsForCopy(projectId, std::nullopt, scriptCopyId);
    const StepLoadOutcome loaded = co_await std::move(loading);
    (void)loaded;  // a failed read leaves the list; the step's next load reads it again
}

}  // namespace

platform::ProviderOverride recoveredTaskAppliersFromSteps() {
    return workbenchRecoveredTaskAppliersProvider.overrideWith([](platform::ProviderRef&) {
        auto appliers = std::make_shared<WorkbenchRecoveredTaskAppliers>();
        appliers->reloadProject = [](platform::ProviderRef ref, std::int64_t projectId) {
            return reloadScriptScopeOfPage(ref, projectId);
        };
        appliers->reloadAssets = [](platform::ProviderRef ref, std::int64_t projectId, std::int64_t scriptCopyId, bool) {
            return reloadAssetGroups(ref, projectId, scriptCopyId);
        };
        appliers->reloadStoryboards = [](platform::ProviderRef ref, std::int64_t projectId, std::int64_t scriptCopyId,
                                         bool isCurrentCopy) {
            return reloadStoryboardList(ref, projectId, scriptCopyId, isCurrentCopy);
        };
        appliers->loadExports = [](platform::ProviderRef ref, std::int64_t projectId) {
            return loadRecoveredExports(ref, projectId);
        };
        return std::static_pointer_cast<const WorkbenchRecoveredTaskAppliers>(appliers);
    });
}

}  // namespace corvane
