#include "app/workbench/page/workbench_assets_step_host.h"

#include "app/ui/widgets/app_text_controller.h"
#include "app/workbench/assets/screens/assets_step_body.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_step_navigator.h"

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
