/*
 * Hosts the assets step: it turns the controller's state and the model options into one view state
 * for the body, and turns the body's actions into commands on the session's controllers. A change
 * in either source runs follow, which first moves the composer to the right draft and then updates
 * the body if the view differs. Text travels both ways between the composer and the draft
 * registry, and equality checks on both sides stop it from going round in a loop. Callbacks hold
 * the host and the page's controller weakly, while a running copy command holds its own controller
 * strongly.
 */
#include "app/workbench/kit/prompt_candidate_loaders.h"
#include "app/workbench/page/workbench_assets_step_host.h"

#include "app/ui/widgets/app_text_controller.h"
#include "app/workbench/assets/asset_step_providers.h"
#include "app/workbench/assets/project_generation_settings_commands.h"
#include "app/workbench/assets/screens/asset_command_feedback.h"
#include "app/workbench/assets/screens/asset_detail_opener.h"
#include "app/workbench/assets/screens/assets_step_body.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_draft_registry.h"
#include "app/workbench/core/workbench_model_options_store.h"
#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/core/workbench_step_navigator.h"
#include "app/workbench/page/workbench_asset_detail_services.h"
#include "app/workbench/page/workbench_settings_bindings.h"
#include "app/workbench/script/script_copy_controller.h"
#include "app/workbench/script/script_copy_providers.h"
#include "app/workbench/script/script_drafts.h"
#include "app/workbench/script/script_step_controller.h"
#include "app/workbench/storyboard/controller/storyboard_controller_providers.h"

#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

// Maps the whole state anew on each call and keeps nothing between calls, so two results can be
// compared to find out whether the body needs an update. Parts that are not known yet, such as
// generation settings or model lists, keep the defaults of AssetsStepViewState.
AssetsStepViewState viewStateOf(const WorkbenchState& state, const WorkbenchModelOptionsLoad& models) {
    AssetsStepViewState view;
    ScriptBoardState& board = view.board;
    board.copies = state.scriptCopies;
    for (const auto& entry : state.scriptConversation) board.conversations.push_back(scriptHistoryConversationOf(entry));
    board.currentCopyId = state.scriptCopyId;
    // The board gets 0 when there is no project, while view.projectId below takes the state's own
    // value unchanged.
    board.projectId = state.projectId.value_or(0);
    // Either source is enough: a command in progress, or a blocking task while the busy field
    // itself is none.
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

// The prompt is the copy's regeneration draft when it has one, else the text the composer holds.
QCoro::Task<void> regenerateOn(std::shared_ptr<ScriptStepController> script,
                               std::shared_ptr<WorkbenchDraftRegistry> drafts, WorkbenchDraftIdentity scope,
                               std::optional<std::int64_t> copyId, QString prompt) {
    // Gives nullopt when the registry is absent, disposed or without a draft for the key. hasDraft
    // is asked first so that requireDraft is called only for a draft that exists. The lambda holds
    // the registry strongly, so it lives as long as the reader does.
    const ScriptDraftTextReader read = [drafts](const WorkbenchDraftKey& key) -> std::optional<QString> {
        if (!drafts || drafts->isDisposed() || !drafts->hasDraft(key)) return std::nullopt;
        return drafts->requireDraft(key).current.text;
    };
    auto regenerating = submitScriptRegeneration(script->copies(), scope, copyId, read, std::move(prompt));
    co_await std::move(regenerating);
}

// screen is a QPointer because the body can be destroyed while the asset is being created. The
// literal is the message for a failed command.
QCoro::Task<void> createOn(std::shared_ptr<AssetStepController> assets, QPointer<QWidget> screen,
                           WorkbenchAssetKind kind, QString name, QString description) {
    auto creating = toldCommandOutcome(assets->createScriptCopyAsset(kind, std::move(name), std::move(description)), screen,
                                QStringLiteral("新增素材失败，请稍后重试"));
    co_await std::move(creating);
}

}  // namespace

WorkbenchAssetsStepHost::WorkbenchAssetsStepHost(platform::ProviderRef ref, std::int64_t sessionKey, QWidget* parent)
    : QWidget(parent),
      m_ref(ref),
      m_controller(ref.read(workbenchControllerProvider, sessionKey)),
      m_models(ref.read(workbenchModelOptionsProvider)),
      m_revision(new AppTextController(QString(), this)) {
    setObjectName(QStringLiteral("workbench-step-body-assets"));
    // The actions are handed to the body as free-standing callbacks, so they reach the host
    // through this guard and not through a bare this.
    QPointer<WorkbenchAssetsStepHost> self(this);
    // Looks m_body up on each call. The body is created only at the end of this constructor, so a
    // pointer taken here would still be null.
    const auto screen = [self]() -> QPointer<QWidget> { return self ? QPointer<QWidget>(self->m_body) : nullptr; };
    // Reads the asset controller at each use, so the actions do not hold one between commands.
    const auto assets = [ref, sessionKey] { return ref.read(assetStepControllerProvider, sessionKey); };
    // The host owns the controller strongly; the callbacks get this weak handle, so a stored
    // callback alone does not keep the controller alive.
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
    // The services are put together at each press, with the same picker that the step's own model
    // control uses. The page has to be alive and not disposed, and the body has to exist, before
    // anything opens.
    actions.openDetail = [ref, sessionKey, weakController, screen, pickModel](const WorkbenchAsset& asset) {
        const auto page = weakController.lock();
        if (!page || page->isDisposed()) return;
        if (const QPointer<QWidget> context = screen())
            openAssetDetailWithVoice(context, assetDetailServicesFor(ref, sessionKey, page, pickModel), asset);
    };
    actions.board.switchCopy = [ref, sessionKey](std::int64_t copyId) {
        switchCopyOn(ref.read(scriptStepControllerProvider, sessionKey), copyId);
    };
    actions.board.replicateCopy = [ref, sessionKey](std::int64_t copyId) {
        replicateCopyOn(ref.read(scriptStepControllerProvider, sessionKey), copyId);
    };
    actions.board.regenerate = [ref, sessionKey, weakController](QString text) -> QCoro::Task<void> {
        const auto page = weakController.lock();
        // Without a live page there is no draft scope to ask. The null registry makes the reader
        // in regenerateOn answer nullopt, which leaves the composer's text as the prompt.
        if (!page || page->isDisposed()) return regenerateOn(ref.read(scriptStepControllerProvider, sessionKey), nullptr, {}, {}, text);
        // Scope and copy id are taken at the press, so the draft looked up belongs to the copy
        // that is current then, not to the one current when the step was built.
        const WorkbenchDraftIdentity scope = draftIdentityOf(page->currentViewState());
        return regenerateOn(ref.read(scriptStepControllerProvider, sessionKey),
                            ref.read(workbenchDraftRegistryProvider, scope), scope, page->currentState().scriptCopyId,
                            std::move(text));
    };
    actions.board.projectAssetCandidates = ref.read(promptCandidateLoadersProvider)->projectAssets;
    actions.board.revisionTextChanged = [self](const QString& text, const std::vector<nlohmann::json>&) {
        if (self) self->recordRegenerationText(text);
    };
    // A copy of the callback, made before actions is moved into the body below.
    actions.board.next = actions.goToStoryboard;
    const WorkbenchSettingsChoices choices = workbenchSettingsChoices(ref, weakController, QPointer<QWidget>(this));
    actions.board.imageModelChosen = choices.imageModel;
    actions.board.videoSettingsChosen = choices.video;
    actions.board.openStyleMenu = workbenchStylePickerOpener(ref, weakController);
    // Runs before the body exists, which works because it touches only m_revision and the draft
    // members. The body is thus built over a composer that already holds the draft's text.
    followRegenerationDraft();
    m_body = new WorkbenchAssetsStepBody(viewStateOf(m_controller->currentState(), m_models->state()), std::move(actions),
                                         m_revision, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_body);
    // Connected only after m_body is set, since follow uses it without a null check. With this as
    // context, both connections end with the host.
    connect(m_controller.get(), &platform::NotifierBase::changed, this, [this] { follow(); });
    connect(m_models.get(), &platform::NotifierBase::changed, this, [this] { follow(); });
    new WorkbenchSettingsFollower(m_controller, m_models, this);
}

// Runs on each change of the controller or the model options. The draft is switched first, so the
// composer already holds the new copy's text when the body takes the new state.
void WorkbenchAssetsStepHost::follow() {
    followRegenerationDraft();
    const AssetsStepViewState view = viewStateOf(m_controller->currentState(), m_models->state());
    // Many changes do not touch this step; comparing the views spares the body an update for them.
    if (m_body->state() != view) m_body->setState(view);
}

void WorkbenchAssetsStepHost::followRegenerationDraft() {
    if (m_controller->isDisposed()) return;
    const WorkbenchPageViewState view = m_controller->currentViewState();
    const WorkbenchDraftIdentity scope = draftIdentityOf(view);
    const auto key = regenerationDraftKeyFor(scope, view.state.scriptCopyId);
    // The key is the same for most state changes, and returning here leaves the typed text and the
    // existing watch alone. Only a change of scope or copy goes on.
    if (key == m_draftKey) return;
    // Stored before any setText below, so an edit reported during the switch is checked against
    // the new draft and not written into the previous one.
    m_draftKey = key;
    m_drafts = key ? m_ref.read(workbenchDraftRegistryProvider, scope) : nullptr;
    // With no key there is no draft to show. The composer is emptied, and recordRegenerationText
    // ignores edits until a key is there again.
    if (!key) {
        m_revision->setText(QString());
        return;
    }
    QPointer<WorkbenchAssetsStepHost> self(this);
    // The state's idea text and referenced assets are offered as the starting value. What the
    // composer shows is the text of the entry that comes back, which need not be the seed.
    const WorkbenchDraftValue seed{.text = view.state.ideaText, .items = view.state.referencedAssets};
    const WorkbenchDraftEntry entry =
        watchWorkbenchDraft(seed, *key, this, m_drafts, [self, key](const WorkbenchDraftEntry& changed) {
            const QString text = changed.current.text.value_or(QString());
            // The captured key drops late news: if copy 1's draft changes after the composer has
            // moved to copy 2, the keys differ and nothing is set. The text check skips changes
            // that began as typing here, because the composer already shows them.
            if (self && self->m_draftKey == key && self->m_revision->text() != text) self->m_revision->setText(text);
        });
    m_revision->setText(entry.current.text.value_or(QString()));
}

// Writes typed text into the current draft, and does nothing when there is no key, the registry is
// disposed or the draft is gone.
void WorkbenchAssetsStepHost::recordRegenerationText(const QString& text) {
    if (!m_draftKey || !m_drafts || m_drafts->isDisposed() || !m_drafts->hasDraft(*m_draftKey)) return;
    // Works on a copy of the whole value and replaces only the text, so the draft's items survive
    // the edit.
    WorkbenchDraftValue value = m_drafts->requireDraft(*m_draftKey).current;
    // Ends the round trip when the composer was filled from the draft itself. A draft without text
    // differs from an empty string, so clearing the field is still stored as an empty text.
    if (value.text == text) return;
    value.text = text;
    m_drafts->editDraft(*m_draftKey, value);
}

}  // namespace corvane
