#include "app/workbench/page/workbench_storyboard_step_host.h"

#include "app/core/crash_report_zone.h"
#include "app/workbench/assets/asset_step_providers.h"
#include "app/workbench/assets/project_generation_settings_commands.h"
#include "app/workbench/assets/screens/asset_detail_opener.h"
#include "app/workbench/assets/style_providers.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_model_options_store.h"
#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/page/workbench_asset_detail_services.h"
#include "app/workbench/page/workbench_settings_bindings.h"
#include "app/workbench/storyboard/storyboard_providers.h"

#include <QPointer>

namespace corvane {

namespace {

// Each holds what its command needs while it runs: the page may go meanwhile.
QCoro::Task<void> openDetailOn(std::shared_ptr<WorkbenchStoryboardController> storyboards, QPointer<QWidget> context,
                               QString storyboardId) {
    auto opening = storyboards->openStoryboardDetail(context, std::move(storyboardId));
    co_await std::move(opening);
}

QCoro::Task<std::optional<StoryboardItem>> itemDetailOn(std::shared_ptr<WorkbenchStoryboardController> storyboards,
                                                        StoryboardItem item) {
    auto fetching = storyboards->fetchStoryboardItemDetail(std::move(item));
    std::optional<StoryboardItem> detail = co_await std::move(fetching);
    co_return detail;
}

QCoro::Task<bool> saveStyleOn(std::shared_ptr<StyleController> styles, QString name, QString prompt, bool generate,
                              std::optional<std::int64_t> model, QString url) {
    auto saving = styles->saveStyle(std::move(name), std::move(prompt), generate, model, std::move(url));
    const bool saved = co_await std::move(saving);
    co_return saved;
}

QCoro::Task<WorkbenchCommandOutcome<>> applyModelOn(std::shared_ptr<ProjectGenerationSettingsCommands> commands,
                                                    std::int64_t modelId) {
    auto applying = commands->applyModelOption(modelId);
    const WorkbenchCommandOutcome<> outcome = co_await std::move(applying);
    co_return outcome;
}

QCoro::Task<std::optional<WorkbenchAsset>> uploadOn(AssetDetailPanelCallbacks callbacks, WorkbenchAsset asset,
                                                    int slot) {
    auto uploading = callbacks.upload(std::move(asset), slot);
    std::optional<WorkbenchAsset> uploaded = co_await std::move(uploading);
    co_return uploaded;
}

QCoro::Task<bool> notSaved() { co_return false; }

QCoro::Task<WorkbenchCommandOutcome<>> pageGone() { co_return WorkbenchCommandOutcome<>::cancelled(); }

QCoro::Task<void> reloadStoryboards(std::shared_ptr<WorkbenchStoryboardController> storyboards, std::int64_t projectId) {
    auto loading = storyboards->loadStoryboardsForCopy(projectId);
    co_await std::move(loading);  // a failed load leaves the list as it was
}

}  // namespace

StoryboardPanelActions storyboardPanelActions(platform::ProviderRef ref, std::int64_t sessionKey) {
    const std::weak_ptr<WorkbenchController> weakPage = ref.read(workbenchControllerProvider, sessionKey);
    const auto page = [weakPage]() -> std::shared_ptr<WorkbenchController> {
        auto alive = weakPage.lock();
        return alive && !alive->isDisposed() ? alive : nullptr;
    };
    const auto storyboards = [ref, sessionKey] { return ref.read(workbenchStoryboardControllerProvider, sessionKey); };
    StoryboardPanelActions actions;
    actions.openStoryboardDetail = [storyboards](QWidget* context, QString id) {
        return openDetailOn(storyboards(), context, std::move(id));
    };
    actions.loadItemDetail = [storyboards](StoryboardItem item) { return itemDetailOn(storyboards(), std::move(item)); };
    actions.saveCustomStyle = [ref, page](QString name, QString prompt, bool generate, std::optional<std::int64_t> model,
                                          QString url) -> QCoro::Task<bool> {
        const auto alive = page();
        if (!alive) return notSaved();
        auto styles = std::make_shared<StyleController>(makeStyleController(ref, *alive));
        return saveStyleOn(std::move(styles), std::move(name), std::move(prompt), generate, model, std::move(url));
    };
    actions.refreshWorkbenchData = [ref, page, storyboards] {
        const auto alive = page();
        const auto projectId = alive ? alive->currentState().projectId : std::nullopt;
        if (!projectId) return;
        ref.invalidate(storyboardRefreshSignalProvider, *projectId);
        runInZone(reloadStoryboards(storyboards(), *projectId));
    };
    actions.chooseImageModel = pageImageModelPicker(ref, weakPage);
    actions.applyImageModel = [ref, page](std::int64_t modelId) -> QCoro::Task<WorkbenchCommandOutcome<>> {
        const auto alive = page();
        if (!alive) return pageGone();
        return applyModelOn(pageSettingsCommands(ref, *alive), modelId);
    };
    actions.uploadReferenceToSlot = [ref, sessionKey, page, chooseModel = actions.chooseImageModel](
                                        QWidget* context, WorkbenchAsset asset,
                                        int slot) -> QCoro::Task<std::optional<WorkbenchAsset>> {
        QPointer<QWidget> shown(context);
        const auto callbacks =
            assetDetailPanelCallbacks(assetDetailServicesFor(ref, sessionKey, page(), chooseModel), [shown] { return shown.data(); });
        return uploadOn(callbacks, std::move(asset), slot < 1 ? 1 : slot);
    };
    // The assets step has no uploader for new reference images here, so this stays unbound.
    actions.uploadNewReference = {};
    actions.runAssetAction = [ref, sessionKey, page, chooseModel = actions.chooseImageModel](QWidget* dialog,
                                                                                             WorkbenchAsset asset) {
        QPointer<QWidget> shown(dialog);
        const auto callbacks =
            assetDetailPanelCallbacks(assetDetailServicesFor(ref, sessionKey, page(), chooseModel), [shown] { return shown.data(); });
        callbacks.generate(std::move(asset));
    };
    return actions;
}

WorkbenchStoryboardStepHost::WorkbenchStoryboardStepHost(platform::ProviderRef ref, std::int64_t sessionKey,
                                                         QWidget* parent)
    : QWidget(parent),
      m_controller(ref.read(workbenchControllerProvider, sessionKey)),
      m_models(ref.read(workbenchModelOptionsProvider)),
      m_view(storyboardStepViewOf(m_controller->currentState())),
      m_actions(storyboardPanelActions(ref, sessionKey)) {
    setObjectName(QStringLiteral("workbench-step-body-storyboard"));
    connect(m_controller.get(), &platform::NotifierBase::changed, this, [this] { follow(); });
    new WorkbenchSettingsFollower(m_controller, m_models, this);
}

void WorkbenchStoryboardStepHost::follow() {
    StoryboardStepView next = storyboardStepViewOf(m_controller->currentState());
    if (next == m_view) return;
    m_view = std::move(next);
    emit viewChanged();
}

}  // namespace corvane
