#pragma once

#include "app/workbench/core/workbench_asset_item_cache.h"
#include "app/workbench/core/workbench_commit_target.h"
#include "app/workbench/core/workbench_page_view_state.h"
#include "app/workbench/core/workbench_project_record.h"
#include "app/workbench/core/workbench_runtime_scope.h"
#include "app/workbench/core/workbench_state.h"
#include "app/workbench/core/workbench_step_loads.h"
#include "app/workbench/core/workbench_task_supervisor_state.h"
#include "platform/completer.h"
#include "platform/notifier.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class ProjectCreationCoordinator;
class WorkbenchPreviewController;
class WorkbenchProjectGateway;
class WorkbenchStepNavigator;
class WorkbenchProjectionStore;

// What the controller's provider holds: loading until the build publishes its first page view
// state, then that state (and every later one), or the build's failure.
struct WorkbenchControllerValue final {
    enum class Status { loading, data, error };

    Status status = Status::loading;
    std::optional<WorkbenchPageViewState> viewState;  // data
    std::exception_ptr error;                         // error

    bool operator==(const WorkbenchControllerValue&) const = default;
};

// The text the user types into the script input; every change raises the revision.
struct WorkbenchTextInput final {
    QString text;
    std::int64_t revision = 0;

    bool operator==(const WorkbenchTextInput&) const = default;
};

// The notifier of one open workbench page (one per session key: a project id, or 0 for the new
// creation draft). It alone publishes the page's WorkbenchState, keeps the projection store in
// step with it and decides, through its commit target, whether an asynchronous result may still
// be applied. The object lives as long as its scope; each build of its provider member (the
// first read, and every read after an invalidation) starts a new epoch and hydrates again.
class WorkbenchController final : public platform::Notifier<WorkbenchControllerValue> {
public:
    explicit WorkbenchController(std::int64_t sessionKey);
    ~WorkbenchController() override;
    WorkbenchController(const WorkbenchController&) = delete;
    WorkbenchController& operator=(const WorkbenchController&) = delete;

    std::int64_t sessionKey() const { return m_sessionKey; }

    // A new build: a new epoch and projection store, then the hydration of the key. Its disposal
    // is registered on ref, which the controller also keeps to read the scope's services.
    void build(platform::ProviderRef ref);
    // The current build's first page view state. Raises the build's failure, and
    // WorkbenchSupersededBuildException once the build was disposed or a newer one started.
    QCoro::Task<WorkbenchPageViewState> ready() const;
    // The scope is going: the build is disposed and every ticket answers disposed for good.
    void shutDown();

    // The cached state, else the published one, else the default state of the key; always with
    // the task-derived fields of its project's tasks.
    WorkbenchState currentState() const;
    // Merges the locally created assets, normalises, caches, applies to the projection store and
    // publishes. StateError "Workbench projection store is not initialized" before any build.
    void setWorkbenchState(WorkbenchState state);
    // The preview state is kept while the view stays on the same session key, else idle.
    WorkbenchPageViewState buildViewState(std::int64_t key, const WorkbenchState& state,
                                          std::optional<WorkbenchPreviewState> previewState = std::nullopt) const;
    WorkbenchPageViewState currentViewState() const;
    std::optional<WorkbenchPageViewState> publishedViewState() const { return state().viewState; }
    void setPreviewState(WorkbenchPreviewState previewState);

    bool isCurrentProjectGeneration(std::int64_t projectId, std::int64_t generation) const;
    bool isStateForProjectCopy(std::int64_t projectId, std::int64_t scriptCopyId) const;
    std::int64_t sessionEpoch() const { return m_target->sessionEpoch(); }
    std::int64_t sessionGeneration() const { return m_target->sessionGeneration(); }
    WorkbenchRuntimeScope runtimeScope() const;
    std::optional<std::int64_t> projectVersion() const { return m_projectVersion; }
    bool isDisposed() const { return m_target->isDisposed(); }

    // Tickets and committers; the target's counters and registries are the controller's.
    WorkbenchCommitTarget& commitTarget() { return *m_target; }
    // A latest-wins operation of this epoch; an earlier ticket of the key turns stale.
    WorkbenchOperationTicket issueOperation(const WorkbenchOperationKey& key);
    // disposed; applied while the ticket is its key's current one in this epoch; else stale.
    WorkbenchCommitStatus scopeStatus(const WorkbenchOperationTicket& ticket) const;
    // scopeStatus, and the state still on the key's project in the key's generation.
    WorkbenchCommitStatus scopeStatusForProject(const WorkbenchOperationTicket& ticket) const;
    WorkbenchCommandTicket ticketForScope(const WorkbenchOperationTicket& ticket);

    // The store of the current build; null before the first build.
    const std::shared_ptr<WorkbenchProjectionStore>& projectionStore() const { return m_store; }
    WorkbenchAssetItemCache& assetItemCache() { return m_assetItems; }
    const WorkbenchTextInput& scriptTextInput() const { return m_scriptText; }
    std::shared_ptr<const WorkbenchProjectGateway> projectGateway();
    // The page's step navigator, made on first use, for the controller's lifetime.
    std::shared_ptr<WorkbenchStepNavigator> stepNavigator();
    // The state's project id; else the draft made a project once, however many ask, with the
    // source and the normalised title. None when the creation's answer no longer counts.
    QCoro::Task<std::optional<std::int64_t>> ensureWorkbenchProject(
        WorkbenchProjectCreateSource source = WorkbenchProjectCreateSource::home, QString title = {});
    // A ticket for the persisted project, the draft made a project first (once, however many
    // ask); none when the creation's answer no longer counts or the page moved on.
    QCoro::Task<std::optional<WorkbenchCommandTicket>> ensurePersistedProject(
        WorkbenchProjectCreateSource source = WorkbenchProjectCreateSource::home);
    // The project of the token's scope: a draft is made a project once, and the token is rebound
    // to it (rebindTicket), so an operation begun on the draft goes on for the project. None when
    // the token is no longer current, before or after the creation.
    QCoro::Task<std::optional<WorkbenchScopedProject>> ensureProjectForScope(
        WorkbenchOperationTicket token, WorkbenchProjectCreateSource source = WorkbenchProjectCreateSource::home);

    // The state still shows the project in the session generation a load was started for.
    bool isLoadCurrent(std::int64_t projectId, std::int64_t sessionGeneration) const;
    // Loads the current copy's script workspace again, latest wins (key "script"), and folds it in
    // through the operation (a new one when none is given). Skipped without a project or copy, and
    // while the script text holds edits not yet saved.
    QCoro::Task<StepLoadOutcome> refreshScriptScope(std::optional<WorkbenchCommandTicket> operation = std::nullopt);
    // Loads the assets step's data of the current copy again, latest wins (key "assets:<copy>"),
    // and folds it in. Skipped without a project or copy.
    QCoro::Task<StepLoadOutcome> reloadAssetsStep();
    // The refresh after a commit: the assets step's data, and for a script generation scope the
    // script scope of that copy while the page shows it.
    WorkbenchRefreshService refreshService();
    QCoro::Task<void> refreshAfterCommit(std::vector<WorkbenchRefreshScope> scopes = {});
    // The loads of this controller's steps, latest wins per key.
    const std::shared_ptr<StepLoadTracker>& stepLoads() const { return m_stepLoads; }

    // Built on first use; lives as long as the controller.
    WorkbenchPreviewController& previewController();
    QCoro::Task<WorkbenchCommandOutcome<>> reloadPreviewEpisode(std::int64_t episodeId);

    // --- the export part of the state ---

    // The candidate with the episode number (or every candidate) takes the flag; its in-progress
    // mark is cleared. Through a ticket, so a page that moved on changes nothing.
    void setExportEpisodeSelected(std::int64_t episodeNo, bool selected);
    void setAllExportEpisodesSelected(bool selected);
    // The episodes an export dialog offers become the state's export rows, so that the dialog's
    // ticks, mirrored through the two operations above, describe its own list.
    void offerExportEpisodes(std::vector<ExportEpisodeCandidate> candidates);
    // Remembers the option and says so in the notice ("已选择" + its name).
    void selectPreviewOption(const WorkbenchPreviewChoice& option);
    // For the state's project only: busy `kind` ends, the running flag is cleared when asked, and
    // the success flag is set when given; published only when something changed.
    void updateExportState(WorkbenchBusy kind, std::int64_t projectId, bool clearExportRunning = false,
                           std::optional<bool> exportSucceeded = std::nullopt);
    // An export task of the session ended (or its submission came back stale or cancelled): the
    // export's busy mark ends, the running flag too unless another export task of the project is
    // still queued or running. clearSucceeded false keeps a success the run just committed, for
    // the page to show. Nothing for another store, generation or project.
    void onExportTaskSettled(std::int64_t projectId, const std::shared_ptr<WorkbenchProjectionStore>& store,
                             std::int64_t sessionGeneration, bool clearSucceeded = true);

private:
    // Each build settles its own completer, so a late continuation never settles a newer build.
    QCoro::Task<void> hydrate(std::int64_t epoch, platform::Completer<WorkbenchPageViewState> build);
    void finishBuild(std::int64_t epoch, platform::Completer<WorkbenchPageViewState> build, const WorkbenchState& state,
                     std::optional<WorkbenchPreviewState> previewState);
    void failBuild(std::int64_t epoch, platform::Completer<WorkbenchPageViewState> build,
                   const std::exception_ptr& error);
    void disposeBuild(std::int64_t epoch);
    bool isCurrentBuild(std::int64_t epoch) const;
    void onTasksChanged(std::int64_t epoch);
    QCoro::Task<StepLoadOutcome> reloadStepOfCopy(QString key, std::optional<WorkbenchCommandTicket> operation);

    void publish(WorkbenchPageViewState viewState);
    void setScriptText(const QString& text);
    std::vector<WorkbenchAiTaskSnapshot> tasksOf(const std::optional<std::int64_t>& projectId) const;
    std::shared_ptr<WorkbenchTaskSupervisorState> supervisorState() const;
    std::optional<SessionIdentity> signedInIdentity() const;
    WorkbenchProjectionStore& requireStore() const;

    const std::int64_t m_sessionKey;
    std::shared_ptr<WorkbenchCommitTarget> m_target;
    std::optional<platform::ProviderRef> m_ref;
    std::shared_ptr<WorkbenchProjectionStore> m_store;
    std::optional<WorkbenchState> m_cachedState;
    std::optional<std::int64_t> m_projectVersion;
    // The AI work that blocks the page, by the block it shows; refilled by the running commands.
    std::map<WorkbenchBlockingTask, WorkbenchTaskSupervisorState::OperationState> m_blockingTasks;
    WorkbenchTextInput m_scriptText;
    WorkbenchAssetItemCache m_assetItems;
    std::shared_ptr<const WorkbenchProjectGateway> m_gateway;
    std::shared_ptr<WorkbenchStepNavigator> m_navigator;
    // The draft's project creation, single flight per build.
    std::shared_ptr<ProjectCreationCoordinator> m_creation;
    std::unique_ptr<WorkbenchPreviewController> m_preview;
    std::shared_ptr<StepLoadTracker> m_stepLoads = std::make_shared<StepLoadTracker>();

    platform::Completer<WorkbenchPageViewState> m_build;
    std::weak_ptr<WorkbenchTaskSupervisorState> m_taskListenerOwner;
    int m_taskListener = 0;
    bool m_hadStoryboardGeneration = false;
    std::size_t m_activeVideoExports = 0;
};

// An export task of the project is queued or running.
bool hasActiveVideoExportTask(const std::vector<WorkbenchAiTaskSnapshot>& tasks);

// Closes an export that still shows as running on the project: busy `export` ends, the running and
// success flags are cleared. Nothing for another project or an export that is not running.
void resetExportProgress(std::int64_t projectId, const std::function<WorkbenchState()>& readState,
                         const std::function<void(WorkbenchState)>& commit);

// The controller's ensurePersistedProject and ensureProjectForScope for the commands of its
// steps, holding it while they run; none once the controller is gone.
QCoro::Task<std::optional<WorkbenchCommandTicket>> ensurePersistedProjectOf(std::weak_ptr<WorkbenchController> page,
                                                                            WorkbenchProjectCreateSource source);
QCoro::Task<std::optional<WorkbenchScopedProject>> ensureProjectForScopeOf(std::weak_ptr<WorkbenchController> page,
                                                                           WorkbenchOperationTicket token,
                                                                           WorkbenchProjectCreateSource source);

}  // namespace corvane
