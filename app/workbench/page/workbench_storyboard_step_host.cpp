/*
 * Binds the storyboard step's callbacks to the controllers of one page session and keeps the
 * step's view in line with that page. The panel actions are built first, and the step actions copy
 * a few of them, so both open a detail the same way. The callbacks hold the page weakly and check
 * it when pressed; work that takes time goes into free coroutines that own their arguments. In the
 * host, controller changes and task list changes both end in follow(), which pushes a view to the
 * step page when it differs from the last one.
 */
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
#include "app/workbench/page/workbench_project_video_settings.h"
#include "app/workbench/page/workbench_settings_bindings.h"
#include "app/workbench/page/workbench_shot_dubbing.h"
#include "app/ui/media/video_player_factory.h"
#include "app/workbench/core/workbench_step_navigator.h"
#include "app/workbench/core/workbench_task_supervisor_state.h"
#include "app/workbench/kit/workbench_command_feedback.h"
#include "app/workbench/kit/workbench_confirm_dialogs.h"
#include "app/workbench/page/workbench_storyboard_settings_sheet.h"
#include "app/workbench/page/workbench_storyboard_video_bindings.h"
#include "app/workbench/storyboard/controller/storyboard_controller_providers.h"
#include "app/workbench/storyboard/prompt/shot_prompt_editor.h"
#include "app/workbench/storyboard/screens/storyboard_step_page.h"
#include "app/workbench/storyboard/storyboard_providers.h"

#include <QPointer>
#include <QVBoxLayout>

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

// The style controller belongs to this call alone: its shared pointer lives in the coroutine
// frame, so it stays until the save has answered.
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

// The callbacks come by value because the caller builds them as a local that is gone once its
// lambda returns, while the upload may still be suspended.
QCoro::Task<std::optional<WorkbenchAsset>> uploadOn(AssetDetailPanelCallbacks callbacks, WorkbenchAsset asset,
                                                    int slot) {
    auto uploading = callbacks.upload(std::move(asset), slot);
    std::optional<WorkbenchAsset> uploaded = co_await std::move(uploading);
    co_return uploaded;
}

// A finished task for callers that are not coroutines themselves. A lambda that awaited would find
// its captures gone if its function object died while it was suspended, so the lambdas here only
// return tasks.
QCoro::Task<bool> notSaved() { co_return false; }

QCoro::Task<WorkbenchCommandOutcome<>> pageGone() { co_return WorkbenchCommandOutcome<>::cancelled(); }

QCoro::Task<void> reloadStoryboards(std::shared_ptr<WorkbenchStoryboardController> storyboards, std::int64_t projectId) {
    auto loading = storyboards->loadStoryboardsForCopy(projectId);
    co_await std::move(loading);  // a failed load leaves the list as it was
}

QCoro::Task<WorkbenchCommandOutcome<>> deleteStoryboardOn(std::shared_ptr<StoryboardController> storyboards,
                                                          QPointer<QWidget> context, StoryboardItem item) {
    // QCoro tasks start running when they are called, so the delete is handed over as a function.
    // Passing a task here would start the delete before the user had confirmed it.
    std::function<QCoro::Task<WorkbenchCommandOutcome<>>()> remove = [storyboards, item] {
        return storyboards->deleteStoryboard(item);
    };
    auto confirmed = runConfirmedCommand(context, deleteStoryboardConfirmation(), std::move(remove));
    auto told = toldCommandOutcome(std::move(confirmed), context, QString::fromUtf8(kStoryboardDeleteFailedNotice));
    WorkbenchCommandOutcome<> outcome = co_await std::move(told);
    co_return outcome;
}

// Does nothing when the page is gone or disposed, so a late press cannot steer a closed page.
void goTo(const std::weak_ptr<WorkbenchController>& page, WorkbenchStep step) {
    const auto alive = page.lock();
    if (alive && !alive->isDisposed()) alive->stepNavigator()->goToStep(step);
}

}  // namespace

// The callbacks may be kept longer than the page, so they capture ref and the session key but no
// strong pointer to the page. The order of assignment matters: chooseImageModel is set before the
// two asset actions that copy it.
StoryboardPanelActions storyboardPanelActions(platform::ProviderRef ref, std::int64_t sessionKey) {
    const std::weak_ptr<WorkbenchController> weakPage = ref.read(workbenchControllerProvider, sessionKey);
    // Turns a destroyed page and a disposed one into the same null, so callers need a single test.
    const auto page = [weakPage]() -> std::shared_ptr<WorkbenchController> {
        auto alive = weakPage.lock();
        return alive && !alive->isDisposed() ? alive : nullptr;
    };
    // Looked up at each press, so building the actions does not itself read the storyboard
    // controller.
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
        // Moved to the heap because the save goes on after this lambda returns; a local controller
        // would be destroyed at the first suspension.
        auto styles = std::make_shared<StyleController>(makeStyleController(ref, *alive));
        return saveStyleOn(std::move(styles), std::move(name), std::move(prompt), generate, model, std::move(url));
    };
    // Without a page or a chosen project there is nothing to refresh. Otherwise it marks the
    // project's refresh signal stale and then starts a reload of the list, without waiting for it
    // to end.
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
    // The init capture copies chooseImageModel as it is at this moment. Were this assignment moved
    // above the one that sets the picker, the copy would be an empty function.
    actions.uploadReferenceToSlot = [ref, sessionKey, page, chooseModel = actions.chooseImageModel](
                                        QWidget* context, WorkbenchAsset asset,
                                        int slot) -> QCoro::Task<std::optional<WorkbenchAsset>> {
        // The widget may be closed during the upload. The callbacks ask for it through this
        // guarded pointer and get null then, not a dangling address.
        QPointer<QWidget> shown(context);
        const auto callbacks =
            assetDetailPanelCallbacks(assetDetailServicesFor(ref, sessionKey, page(), chooseModel), [shown] { return shown.data(); });
        // Slots count from 1 here: 0 and -2 both become 1, while 3 stays 3. There is no upper
        // limit at this point.
        return uploadOn(callbacks, std::move(asset), slot < 1 ? 1 : slot);
    };
    // The assets step has no uploader for new reference images here, so this stays unbound.
    actions.uploadNewReference = {};
    actions.runAssetAction = [ref, sessionKey, page, chooseModel = actions.chooseImageModel](QWidget* dialog,
                                                                                             WorkbenchAsset asset) {
        // Guarded as in the upload above, since generating can outlast the dialog it was started
        // from.
        QPointer<QWidget> shown(dialog);
        const auto callbacks =
            assetDetailPanelCallbacks(assetDetailServicesFor(ref, sessionKey, page(), chooseModel), [shown] { return shown.data(); });
        callbacks.generate(std::move(asset));
    };
    return actions;
}

// Takes panel by reference only while it runs: what it needs from it is copied into the result.
// The screen is a guarded pointer because generation and the video action may report after the
// host is destroyed.
StoryboardStepActions storyboardStepActions(platform::ProviderRef ref, std::int64_t sessionKey,
                                            const StoryboardPanelActions& panel, QPointer<QWidget> screen) {
    const std::weak_ptr<WorkbenchController> weakPage = ref.read(workbenchControllerProvider, sessionKey);
    const auto content = [ref, sessionKey] { return ref.read(scriptCopyContentControllerProvider, sessionKey); };
    const auto storyboards = [ref, sessionKey] { return ref.read(storyboardControllerProvider, sessionKey); };
    StoryboardStepActions actions;
    actions.openSettings = [ref, weakPage](QWidget* context) { showStoryboardSettingsSheet(context, ref, weakPage); };
    actions.openStylePicker = workbenchStylePickerOpener(ref, weakPage);
    // The dialog takes a strong pointer to the page, so the page is checked at the tap and nothing
    // opens if it is gone. The settings sheet and the style picker receive the weak pointer
    // instead.
    actions.openCustomStyle = [ref, weakPage](QWidget* context) {
        if (const auto alive = weakPage.lock(); alive && !alive->isDisposed())
            showWorkbenchCustomStyleDialog(context, ref, alive);
    };
    // The generation is already running when its task is passed on; the wrapper receives its
    // outcome together with the failure text and the screen.
    actions.generate = [ref, sessionKey, screen] {
        return toldCommandOutcome(
            ref.read(storyboardGenerationControllerProvider, sessionKey)->generate(StoryboardGenerationTrigger::primary),
            screen, QStringLiteral("分镜生成失败，请稍后重试"));
    };
    actions.deleteScriptShot = [content](std::int64_t shotId) { return content()->deleteShot(shotId); };
    actions.deleteScriptShots = [content](std::vector<std::int64_t> ids) { return content()->deleteShots(std::move(ids)); };
    actions.reorderShots = [content](std::int64_t episodeId, std::vector<std::int64_t> order) {
        return content()->reorderShots(episodeId, std::move(order));
    };
    actions.addShot = [content](std::int64_t episodeId, std::int64_t seconds) {
        return content()->addShot(episodeId, seconds);
    };
    // The controller takes the shot id last, the action takes it first. Id and version are both
    // 64-bit integers, so swapping them would still compile and address the wrong shot.
    actions.saveShot = [content](std::int64_t shotId, nlohmann::json changed, std::int64_t version) {
        return content()->saveShot(std::move(changed), version, shotId);
    };
    actions.deleteStoryboard = [storyboards](QWidget* context, StoryboardItem item) {
        return deleteStoryboardOn(storyboards(), context, std::move(item));
    };
    // Asks for the screen at the time of use, which gives null after the host has been destroyed.
    actions.shotVideoAction =
        storyboardShotVideoActionBinding(ref, sessionKey, weakPage, [screen]() -> QWidget* { return screen; });
    actions.shotVideoTile = storyboardShotVideoTileBinding(ref);
    // The editor is created with the given parent, which then owns it as a Qt child; the same
    // holds for the video settings below.
    actions.shotPromptEditor = [ref, sessionKey](const QString& storyboardId, QWidget* parent) -> QWidget* {
        return new ShotPromptEditor(ref, sessionKey, storyboardId, StoryboardPromptWorkspaceLayout::workspace, parent);
    };
    actions.projectVideoSettings = [ref, sessionKey](QWidget* parent) -> QWidget* {
        return new WorkbenchProjectVideoSettings(ref, sessionKey, parent);
    };
    actions.goToPreview = [weakPage] { goTo(weakPage, WorkbenchStep::preview); };
    actions.goBack = [weakPage] { goTo(weakPage, WorkbenchStep::assets); };
    // Copied out because the lambda outlives this function's reference to panel.
    const auto openDetail = panel.openStoryboardDetail;
    actions.openDetail = [openDetail](QWidget* context, StoryboardItem item) {
        // Calling an empty std::function throws, so an unbound panel action is skipped. The task
        // is started in the zone because this callback returns nothing that a caller could await.
        // Only the item's id is passed on.
        if (openDetail) runInZone(openDetail(context, item.id));
    };
    actions.openDubbing = shotDubbingOpeners(ref, sessionKey).openForStoryboard;
    actions.loadItemDetail = panel.loadItemDetail;
    actions.cancelQueuedRegeneration = [storyboards](QString taskId) { (void)storyboards()->cancelQueuedRegeneration(taskId); };
    return actions;
}

// The initialiser list fills everything viewNow() and the step actions read, so the body can use
// both at once.
WorkbenchStoryboardStepHost::WorkbenchStoryboardStepHost(platform::ProviderRef ref, std::int64_t sessionKey,
                                                         QWidget* parent)
    : QWidget(parent),
      m_controller(ref.read(workbenchControllerProvider, sessionKey)),
      m_models(ref.read(workbenchModelOptionsProvider)),
      m_supervisor(ref.read(workbenchTaskSupervisorStateProvider)),
      m_actions(storyboardPanelActions(ref, sessionKey)) {
    setObjectName(QStringLiteral("workbench-step-body-storyboard"));
    // Taken before the page is built, so the page starts with the current state and the first
    // follow() has something to compare with.
    m_view = viewNow();
    const StoryboardCardMedia media{.factory = ref.read(videoPlayerFactoryProvider),
                                    .resolver = ref.read(mediaUrlResolverProvider),
                                    .clock = ref.read(workbenchClockProvider).get()};
    // The step actions receive this host as their screen, so their messages are tied to the step
    // and not to a single card.
    m_page = new StoryboardStepPage(m_view, storyboardStepActions(ref, sessionKey, m_actions, QPointer<QWidget>(this)),
                                    media, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
    // With this as the context object, Qt drops the connection when the host is destroyed.
    connect(m_controller.get(), &platform::NotifierBase::changed, this, [this] { follow(); });
    // Tasks change apart from the page's own state, so they need a second trigger. It is created
    // after m_page because follow() uses that pointer without a check.
    m_tasks = std::make_unique<WorkbenchTaskListFollower>(m_supervisor, [this] { follow(); });
    new WorkbenchSettingsFollower(m_controller, m_models, this);
}

// Defined here and not in the header, where WorkbenchTaskListFollower is only declared: deleting
// through the unique_ptr needs the complete type.
WorkbenchStoryboardStepHost::~WorkbenchStoryboardStepHost() = default;

// Builds a fresh view from a copy of the state and does not touch m_view, so follow() can compare
// old and new.
StoryboardStepView WorkbenchStoryboardStepHost::viewNow() const {
    const WorkbenchState state = m_controller->currentState();
    StoryboardStepView view = storyboardStepViewOf(state);
    // If the supervisor is gone or no project is chosen, the tasks stay as storyboardStepViewOf
    // left them.
    if (const auto supervisor = m_supervisor.lock(); supervisor && state.projectId)
        view.tasks = supervisor->tasksFor(*state.projectId);
    return view;
}

// Runs for each change from either source, but passes on only real differences: if two
// notifications give equal views, the second ends at the comparison, with no page update and no
// signal.
void WorkbenchStoryboardStepHost::follow() {
    if (m_controller->isDisposed()) return;
    StoryboardStepView next = viewNow();
    if (next == m_view) return;
    // Stored before the page and the listeners are told, so a slot of viewChanged that calls
    // view() already reads the new one.
    m_view = std::move(next);
    m_page->setView(m_view);
    emit viewChanged();
}

}  // namespace corvane
