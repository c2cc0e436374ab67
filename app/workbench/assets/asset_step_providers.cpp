#include "app/workbench/assets/asset_step_providers.h"

#include "app/workbench/copy/script_copy_repository_providers.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/core/workbench_task_scheduler.h"
#include "app/workbench/core/workbench_task_supervisor_providers.h"
#include "platform/qt_file_dialogs.h"

namespace corvane {

const platform::Provider<WorkbenchV2AssetRepository> workbenchV2AssetRepositoryProvider{
    QStringLiteral("workbenchV2AssetRepository"), [](platform::ProviderRef& ref) {
        return std::make_shared<WorkbenchV2AssetRepository>(ref.watch(workbenchV2ApiHandleProvider)->client);
    }};

const platform::FamilyProvider<AssetStepController, std::int64_t> assetStepControllerProvider{
    QStringLiteral("assetStepController"), [](platform::ProviderRef& ref, const std::int64_t& sessionKey) {
        const auto page = ref.watch(workbenchControllerProvider, sessionKey);
        const auto api = ref.watch(workbenchV2ApiHandleProvider)->client;
        return std::make_shared<AssetStepController>(AssetStepController::Dependencies{
            .target = page->commitTarget().weak_from_this(),
            .copies = ref.watch(workbenchV2ScriptCopyRepositoryProvider),
            .assets = ref.watch(workbenchV2AssetRepositoryProvider),
            .taskObserver = ref.watch(workbenchTaskObserverProvider),
            .scheduler = ref.watch(workbenchTaskSchedulerProvider),
            .supervisor = ref.watch(workbenchTaskSupervisorStateProvider),
            .ensureProject = {},
            .voiceLoader = [api] { return fetchCreationVoices(api); },
        });
    }};

const platform::Provider<platform::FilePicker> workbenchAssetImagePickerProvider{
    QStringLiteral("workbenchAssetImagePicker"),
    [](platform::ProviderRef&) -> std::shared_ptr<platform::FilePicker> { return std::make_shared<platform::QtFilePicker>(); }};

const platform::Provider<platform::FilePanels> workbenchAssetSavePanelsProvider{
    QStringLiteral("workbenchAssetSavePanels"),
    [](platform::ProviderRef&) -> std::shared_ptr<platform::FilePanels> { return std::make_shared<platform::QtFilePanels>(); }};

}  // namespace corvane
