/*
 * Assembles what an asset detail works with and makes the image model picker for a page. The
 * picker and the label callback hold the page's controller weakly and lock it on each call, so
 * once it is gone the picker does nothing and the label is empty. Model options are likewise
 * looked up at call time, not when the callbacks are made.
 */
#include "app/workbench/page/workbench_asset_detail_services.h"

#include "app/core/crash_report_zone.h"
#include "app/workbench/assets/asset_step_providers.h"
#include "app/workbench/assets/project_generation_settings_commands.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_model_options_store.h"
#include "app/workbench/core/workbench_providers.h"

#include <QPointer>

#include <algorithm>

namespace corvane {

namespace {

// Holds the commands while the sheet is open: the page may go meanwhile.
QCoro::Task<void> pickModelOn(std::shared_ptr<ProjectGenerationSettingsCommands> commands, QPointer<QWidget> screen,
                              std::optional<WorkbenchModelOptions> options) {
    // The QPointer is null once the widget has been destroyed, so no sheet is asked for over a
    // context that is gone.
    if (!screen) co_return;
    auto picking = commands->pickImageModel(screen, std::move(options));
    co_await std::move(picking);
}

}  // namespace

std::function<void(QWidget* context)> pageImageModelPicker(platform::ProviderRef ref, std::weak_ptr<WorkbenchController> page) {
    return [ref, page](QWidget* context) {
        const auto alive = page.lock();
        if (!alive || alive->isDisposed()) return;
        runInZone(pickModelOn(pageSettingsCommands(ref, *alive), context, ref.read(workbenchModelOptionsProvider)->state().options));
    };
}

QString imageModelLabelOf(const WorkbenchState& state, const WorkbenchModelOptionsLoad& models) {
    // Three cases give an empty name: no generation settings, no loaded options, or an id that the
    // list does not hold.
    if (!state.generationSettings || !models.options) return {};
    const auto& list = models.options->imageModels;
    const auto id = state.generationSettings->imageModelId;
    const auto found = std::find_if(list.begin(), list.end(), [id](const WorkbenchModelOption& m) { return m.modelId == id; });
    return found == list.end() ? QString() : found->name;
}

AssetDetailServices assetDetailServicesFor(platform::ProviderRef ref, std::int64_t sessionKey,
                                           std::shared_ptr<WorkbenchController> page,
                                           std::function<void(QWidget* context)> pickImageModel) {
    // Taken before page is moved into the result below; afterwards page would be empty and the
    // label callback could never lock it.
    const std::weak_ptr<WorkbenchController> weakPage = page;
    const std::weak_ptr<WorkbenchModelOptionsStore> models = ref.read(workbenchModelOptionsProvider);
    return AssetDetailServices{
        .assets = ref.read(assetStepControllerProvider, sessionKey),
        .page = std::move(page),
        .supervisor = ref.read(workbenchTaskSupervisorStateProvider),
        .repository = ref.read(workbenchV2AssetRepositoryProvider),
        .imagePicker = ref.read(workbenchAssetImagePickerProvider),
        .savePanels = ref.read(workbenchAssetSavePanelsProvider),
        .pickImageModel = std::move(pickImageModel),
        .imageModelLabel = [weakPage, models] {
            // Both locks are needed, since the label joins the page's chosen id with the store's
            // list of names.
            const auto alive = weakPage.lock();
            const auto store = models.lock();
            return alive && store ? imageModelLabelOf(alive->currentState(), store->state()) : QString();
        }};
}

}  // namespace corvane
