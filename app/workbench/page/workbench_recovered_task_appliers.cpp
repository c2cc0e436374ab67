#include "app/workbench/page/workbench_recovered_task_appliers.h"

#include "app/workbench/assets/asset_step_providers.h"
#include "app/workbench/core/workbench_task_supervisor_providers.h"
#include "app/workbench/export/export_providers.h"
#include "app/workbench/script/script_scope_reload.h"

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
        appliers->loadExports = [](platform::ProviderRef ref, std::int64_t projectId) {
            return loadRecoveredExports(ref, projectId);
        };
        return std::static_pointer_cast<const WorkbenchRecoveredTaskAppliers>(appliers);
    });
}

}  // namespace corvane
