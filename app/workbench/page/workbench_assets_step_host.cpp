#include "app/workbench/page/workbench_assets_step_host.h"

#include "app/ui/widgets/app_text_controller.h"
#include "app/workbench/assets/screens/assets_step_body.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_step_navigator.h"
#include "app/workbench/script/script_copy_controller.h"
#include "app/workbench/script/script_copy_providers.h"
#include "app/workbench/script/script_step_controller.h"

#include <QVBoxLayout>

namespace corvane {

namespace {

AssetsStepViewState viewStateOf(const WorkbenchState& state) {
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
    view.busyArea = state.busy;
    view.projectId = state.projectId;
    view.projectTitle = state.projectTitle;
    return view;
}

// Each holds the step controller while its command runs: the page may go meanwhile.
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

}  // namespace

WorkbenchAssetsStepHost::WorkbenchAssetsStepHost(platform::ProviderRef ref, std::int64_t sessionKey, QWidget* parent)
    : QWidget(parent),
      m_controller(ref.read(workbenchControllerProvider, sessionKey)),
      m_revision(new AppTextController(QString(), this)) {
    setObjectName(QStringLiteral("workbench-step-body-assets"));
    WorkbenchAssetsStepActions actions;
    const std::weak_ptr<WorkbenchController> weakController = m_controller;
    actions.goToStoryboard = [weakController] {
        if (const auto alive = weakController.lock()) alive->stepNavigator()->goToStep(WorkbenchStep::storyboard);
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
    m_body = new WorkbenchAssetsStepBody(viewStateOf(m_controller->currentState()), std::move(actions), m_revision, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_body);
    connect(m_controller.get(), &platform::NotifierBase::changed, this, [this] { follow(); });
}

void WorkbenchAssetsStepHost::follow() {
    const AssetsStepViewState view = viewStateOf(m_controller->currentState());
    if (m_body->state() != view) m_body->setState(view);
}

}  // namespace corvane
