/*
 * Hosts the preview page of one workbench session and keeps it in step with the session's
 * controller and running tasks. State flows one way: each controller change or task notice runs
 * follow, which builds a fresh snapshot and a set of busy storyboard ids and hands both to the
 * page. User actions flow back through callbacks that hold a weak controller, or the provider
 * reference and session key, and do not refer to the panel itself. Loads and exports run as
 * coroutines that own what they need until they finish.
 */
#include "app/workbench/page/preview_step_panel.h"

#include "app/core/crash_report_zone.h"
#include "app/ui/media/video_player_factory.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_preview_snapshot.h"
#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/core/workbench_task_supervisor_state.h"
#include "app/workbench/export/export_providers.h"
#include "app/workbench/export/screens/export_dialog.h"
#include "app/workbench/export/screens/workbench_preview_page.h"
#include "app/workbench/media/preview/preview_clip_player.h"
#include "app/workbench/page/workbench_shot_dubbing.h"
#include "app/workbench/page/workbench_storyboard_step_host.h"
#include "app/workbench/storyboard/storyboard_regeneration_locks.h"

#include <QVBoxLayout>

namespace corvane {

namespace {

// The shared pointer is taken by value, so the coroutine's frame keeps the controller alive across
// the wait. Being alive does not rule out being disposed, hence the check before the load starts.
QCoro::Task<void> loadEpisode(std::shared_ptr<WorkbenchController> page, std::int64_t episodeId) {
    if (page->isDisposed()) co_return;
    auto loading = page->reloadPreviewEpisode(episodeId);
    const WorkbenchCommandOutcome<> outcome = co_await std::move(loading);
    Q_UNUSED(outcome);  // the preview state carries what the load gave
}

// Holds the port and the result by value for the same reason: the caller passes temporaries, which
// would be gone before the export is done.
QCoro::Task<WorkbenchCommandOutcome<>> submitThrough(std::shared_ptr<WorkbenchExportPort> port, ExportDialogResult result) {
    auto submitting = port->submitExport(std::move(result));
    WorkbenchCommandOutcome<> outcome = co_await std::move(submitting);
    co_return outcome;
}

PreviewPlayerFactory playerFactory(platform::ProviderRef ref) {
    // The providers are read once, when the factory is made; each player it later creates shares
    // these same objects and needs no provider reference.
    const auto players = ref.read(videoPlayerFactoryProvider);
    const auto resolver = ref.read(mediaUrlResolverProvider);
    const auto clock = ref.read(workbenchClockProvider);
    return [players, resolver, clock](QWidget* parent) -> PreviewPlayerSurface* {
        ClipPreviewController::PlayerFactory primary = [players](const QString& url) {
            return std::make_shared<AppVideoController>(players->createVideoPlayerController(url));
        };
        ClipPreviewController::StandbyFactory standby = [players](const QString& url) {
            return players->createVideoPlayerController(url);
        };
        return new PreviewClipPlayer(std::move(primary), std::move(standby), *resolver, *clock, parent);
    };
}

// The export dialog over the page, on the state of the moment with the page's candidates; its
// ticks go to the controller and its confirm to the page's export port.
void openExportDialog(platform::ProviderRef ref, std::int64_t sessionKey, QWidget* context,
                      const std::vector<ExportEpisodeCandidate>& candidates) {
    const auto controller = ref.read(workbenchControllerProvider, sessionKey);
    // The dialog's callbacks hold the controller weakly, so an open dialog does not prolong its
    // life; a tick made after it is gone does nothing.
    const std::weak_ptr<WorkbenchController> page = controller;
    controller->offerExportEpisodes(candidates);
    ExportDialogInputs inputs{
        .state = controller->currentState().copyWith({.exportEpisodes = candidates}),
        .onSelectAll = [page](bool selected) {
            if (const auto alive = page.lock()) alive->setAllExportEpisodesSelected(selected);
        },
        .onToggle = [page](std::int64_t episodeNo, bool selected) {
            if (const auto alive = page.lock()) alive->setExportEpisodeSelected(episodeNo, selected);
        },
        .submit = [ref, sessionKey](ExportDialogResult result) {
            // The port is looked up at the confirm, not when the dialog opens.
            return submitThrough(ref.read(workbenchExportPortProvider, sessionKey), std::move(result));
        }};
    showExportDialog(context, ref, std::move(inputs));
}

// Each callback owns copies of what it uses, because the local actions and openers end with this
// call. The openers can be empty functions and are tested before use.
WorkbenchPreviewPageCallbacks pageCallbacks(platform::ProviderRef ref, std::int64_t sessionKey,
                                            std::weak_ptr<WorkbenchController> page, PreviewDownloadOpener openDownloads) {
    const StoryboardPanelActions actions = storyboardPanelActions(ref, sessionKey);
    // Shared by the episode choice and the retry. The weak pointer is locked at the moment of the
    // call, and the coroutine then takes over a strong one.
    const auto reload = [page](std::int64_t episodeId) {
        if (const auto alive = page.lock()) runInZone(loadEpisode(alive, episodeId));
    };
    return {.openShotDetail =
                [open = actions.openStoryboardDetail](QWidget* context, const QString& id) {
                    if (open) runInZone(open(context, id));
                },
            // A clip's key is its storyboard's id.
            .openShotLines =
                [open = shotDubbingOpeners(ref, sessionKey).open](QWidget* context, const QString& clipId) {
                    if (open) open(context, clipId, std::nullopt);
                },
            .retryTimeline =
                [page, reload](const std::vector<StoryboardItem>&) {
                    const auto alive = page.lock();
                    // Retry loads the episode the preview state names at that moment and ignores
                    // the storyboards passed in; with no episode set it asks for id 0.
                    if (alive) reload(alive->currentViewState().previewState.episodeId.value_or(0));
                },
            .chooseEpisode = reload,
            .openDownloads = std::move(openDownloads),
            .openExport = [ref, sessionKey](QWidget* context, const std::vector<ExportEpisodeCandidate>& candidates) {
                openExportDialog(ref, sessionKey, context, candidates);
            }};
}

}  // namespace

PreviewStepPanel::PreviewStepPanel(platform::ProviderRef ref, std::int64_t sessionKey,
                                   PreviewDownloadOpener openDownloads, QWidget* parent)
    : QWidget(parent),
      m_controller(ref.read(workbenchControllerProvider, sessionKey)),
      m_supervisor(ref.read(workbenchTaskSupervisorStateProvider)) {
    setObjectName(QStringLiteral("workbench-step-body-preview"));
    // The page must exist before the connections below, since follow writes to it without a null
    // check.
    m_page = new WorkbenchPreviewPage(
        ref, buildPreviewSnapshot(m_controller->currentState(), m_controller->currentViewState().previewState),
        pageCallbacks(ref, sessionKey, m_controller, std::move(openDownloads)), playerFactory(ref), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
    connect(m_controller.get(), &platform::NotifierBase::changed, this, [this] { follow(); });
    m_tasks = std::make_unique<WorkbenchTaskListFollower>(m_supervisor, [this] { follow(); });
    // The first snapshot was given at construction, but the busy ids were not; this call supplies
    // them without waiting for a change.
    follow();
}

PreviewStepPanel::~PreviewStepPanel() = default;

// Runs in full on every notice, whichever source it came from, so the page gets a snapshot and
// busy ids taken together.
void PreviewStepPanel::follow() {
    // After disposal the page keeps the last snapshot it was given.
    if (m_controller->isDisposed()) return;
    const WorkbenchState state = m_controller->currentState();
    m_page->setSnapshot(buildPreviewSnapshot(state, m_controller->currentViewState().previewState));
    // Stays empty when the supervisor is gone or no project is set, and is passed on even then, so
    // marks from an earlier call are cleared.
    std::set<QString> busy;
    if (const auto supervisor = m_supervisor.lock(); supervisor && state.projectId)
        busy = activeStoryboardRegenerationIds(supervisor->tasksFor(*state.projectId), state.projectId, state.scriptCopyId);
    m_page->setBusyStoryboardIds(std::move(busy));
}

}  // namespace corvane
