#include "app/workbench/page/workbench_assets_step_host.h"

#include "app/ui/widgets/app_text_controller.h"
#include "app/workbench/assets/asset_step_providers.h"
#include "app/workbench/assets/project_generation_settings_commands.h"
#include "app/workbench/assets/screens/asset_command_feedback.h"
#include "app/workbench/assets/screens/asset_detail_opener.h"
#include "app/workbench/assets/screens/assets_step_body.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_model_options_store.h"
#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/core/workbench_step_navigator.h"
#include "app/workbench/page/workbench_asset_detail_services.h"
#include "app/workbench/page/workbench_settings_bindings.h"
#include "app/workbench/script/script_copy_controller.h"
#include "app/workbench/script/script_copy_providers.h"
#include "app/workbench/script/script_step_controller.h"
#include "app/workbench/storyboard/controller/storyboard_controller_providers.h"

#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

AssetsStepViewState viewStateOf(const WorkbenchState& state, const WorkbenchModelOptionsLoad& models) {
    AssetsStepViewState view;
    ScriptBoardState& board = view.board;
    board.copies = state.scriptCopies;
    for (const auto& entry : state.scriptConversation) board.conversations.push_back(scriptHistoryConversationOf(entry));
    board.currentCopyId = state.scriptCopyId;
    board.busy = state.busy != WorkbenchBusy::none || state.blockingTask.has_value();
    board.styleName = state.selectedStyle ? state.selectedStyle->name : QString();
    if (const auto& settings = state.generationSettings) {
        board.imageModelId = settings->imageModelId;
        board.videoModelId = settings->videoModelId;
        board.videoSettings = {.videoModelId = settings->videoModelId,
                               .videoDuration = settings->videoDuration,
                               .videoRatio = settings->videoRatio,
                               .videoResolution = settings->videoResolution};
    }
    if (models.options) {
        board.imageModels = models.options->imageModels;
        board.videoModels = models.options->videoModels;
    }
    board.outlineText = state.scriptOutline;
    board.characters = state.personAssets;
    board.scenes = state.sceneAssets;
    board.props = state.propAssets;
    board.characterCount = state.personTotal;
    board.sceneCount = state.sceneTotal;
    board.propCount = state.propTotal;
    for (const auto& key : state.imageGenerationKeys) board.generatingAssetIds.insert(key);
    for (const auto& key : state.queuedImageGenerationKeys) board.queuedAssetIds.insert(key);
    // A copy whose storyboards exist only shows them: the step's button opens the storyboard step.
    view.assetsConfirmed = state.storyboardGenerated;
    view.busyArea = state.busy;
    view.projectId = state.projectId;
    view.projectTitle = state.projectTitle;
    view.imageModelLabel = imageModelLabelOf(state, models);
    return view;
}

// Each holds its controller while its command runs: the page may go meanwhile.
QCoro::Task<void> switchCopyOn(std::shared_ptr<ScriptStepController> script, std::int64_t copyId) {
    auto switching = script->copies().switchScriptCopy(copyId);
    co_await std::move(switching);
}

QCoro::Task<void> replicateCopyOn(std::shared_ptr<ScriptStepController> script, std::int64_t copyId) {
    auto replicating = script->copies().replicateScriptCopy(copyId);
    co_await std::move(replicating);
}

QCoro::Task<void> regenerateOn(std::shared_ptr<ScriptStepController> script, QString prompt) {
    auto regenerating = script->copies().regenerateScript(std::move(prompt));
    co_await std::move(regenerating);
}

QCoro::Task<void> createOn(std::shared_ptr<AssetStepController> assets, QPointer<QWidget> screen,
                           WorkbenchAssetKind kind, QString name, QString description) {
    auto creating = toldCommandOutcome(assets->createScriptCopyAsset(kind, std::move(name), std::move(description)), screen,
                                QStringLiteral("新增素材失败，请稍后重试"));
    co_await std::move(creating);
}

}  // namespace

WorkbenchAssetsStepHost::WorkbenchAssetsStepHost(platform::ProviderRef ref, std::int64_t sessionKey, QWidget* parent)
    : QWidget(parent),
      m_controller(ref.read(workbenchControllerProvider, sessionKey)),
      m_models(ref.read(workbenchModelOptionsProvider)),
      m_revision(new AppTextController(QString(), this)) {
    setObjectName(QStringLiteral("workbench-step-body-assets"));
    QPointer<WorkbenchAssetsStepHost> self(this);
    const auto screen = [self]() -> QPointer<QWidget> { return self ? QPointer<QWidget>(self->m_body) : nullptr; };
    const auto assets = [ref, sessionKey] { return ref.read(assetStepControllerProvider, sessionKey); };
    const std::weak_ptr<WorkbenchController> weakController = m_controller;
    const auto pickModel = pageImageModelPicker(ref, weakController);

    WorkbenchAssetsStepActions actions;
    actions.goToStoryboard = [weakController] {
        if (const auto alive = weakController.lock()) alive->stepNavigator()->goToStep(WorkbenchStep::storyboard);
    };
    // Started from here the list is not followed: the page enters the storyboard step at the end.
    actions.startStoryboardGeneration = [ref, sessionKey] {
        return ref.read(storyboardGenerationControllerProvider, sessionKey)
            ->generate(StoryboardGenerationTrigger::primary, false);
    };
    actions.generateAll = [assets, screen](WorkbenchAssetKind kind) {
        return toldCommandOutcome(assets()->generateAssetsFromScript(kind), screen(), QStringLiteral("一键生成失败，请稍后重试"));
    };
    actions.createAsset = [assets, screen](WorkbenchAssetKind kind, QString name, QString description) {
        return createOn(assets(), screen(), kind, std::move(name), std::move(description));
    };
    actions.deleteAsset = [assets, screen](WorkbenchAsset asset) {
        return toldCommandOutcome(assets()->deleteScriptCopyAsset(std::move(asset)), screen(),
                           QStringLiteral("删除素材失败，请稍后重试"));
    };
    actions.cancel = [assets](const WorkbenchAsset& asset) { assets()->cancelQueuedMainImageGeneration(asset); };
    actions.pickModel = [pickModel, screen] {
        if (const QPointer<QWidget> context = screen()) pickModel(context);
    };
    actions.openDetail = [ref, sessionKey, weakController, screen, pickModel](const WorkbenchAsset& asset) {
        const auto page = weakController.lock();
        if (!page || page->isDisposed()) return;
        if (const QPointer<QWidget> context = screen())
            openAssetDetailDialog(context, assetDetailServicesFor(ref, sessionKey, page, pickModel), asset);
    };
    actions.board.switchCopy = [ref, sessionKey](std::int64_t copyId) {
        switchCopyOn(ref.read(scriptStepControllerProvider, sessionKey), copyId);
    };
    actions.board.replicateCopy = [ref, sessionKey](std::int64_t copyId) {
        replicateCopyOn(ref.read(scriptStepControllerProvider, sessionKey), copyId);
    };
    actions.board.regenerate = [ref, sessionKey](QString text) {
        return regenerateOn(ref.read(scriptStepControllerProvider, sessionKey), std::move(text));
    };
    actions.board.next = actions.goToStoryboard;
    const WorkbenchSettingsChoices choices = workbenchSettingsChoices(ref, weakController, QPointer<QWidget>(this));
    actions.board.imageModelChosen = choices.imageModel;
    actions.board.videoSettingsChosen = choices.video;
    actions.board.openStyleMenu = workbenchStylePickerOpener(ref, weakController);
    m_body = new WorkbenchAssetsStepBody(viewStateOf(m_controller->currentState(), m_models->state()), std::move(actions),
                                         m_revision, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_body);
    connect(m_controller.get(), &platform::NotifierBase::changed, this, [this] { follow(); });
    connect(m_models.get(), &platform::NotifierBase::changed, this, [this] { follow(); });
    new WorkbenchSettingsFollower(m_controller, m_models, this);
}

void WorkbenchAssetsStepHost::follow() {
    const AssetsStepViewState view = viewStateOf(m_controller->currentState(), m_models->state());
    if (m_body->state() != view) m_body->setState(view);
}

}  // namespace corvane
