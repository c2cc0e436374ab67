/*
 * Runs one workbench page's session: it hydrates a project or starts an empty draft, keeps the
 * current state, and publishes it as a view state. Each build gets an epoch from the commit
 * target, and work that resumes after a wait compares epochs before it touches anything. Commands
 * change the state through tickets, which end in setWorkbenchState, where the cache, the
 * projection store and the published value are updated together. Task changes from the supervisor,
 * step reloads, project creation and the step navigator feed into the same state. A build has to
 * run before state can be set, since it creates the store.
 */
#include "app/workbench/core/workbench_controller.h"

#include "app/account/root_scope_providers.h"
#include "app/core/app_exceptions.h"
#include "app/workbench/core/active_session_providers.h"
#include "app/workbench/core/project_command_queue_providers.h"
#include "app/workbench/core/project_creation_coordinator.h"
#include "app/workbench/core/workbench_hydration_failure.h"
#include "app/workbench/core/workbench_preview_controller.h"
#include "app/workbench/core/workbench_project_gateway.h"
#include "app/workbench/core/workbench_project_opening.h"
#include "app/workbench/core/workbench_projection_store.h"
#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/core/workbench_state_derivation.h"
#include "app/workbench/core/workbench_step_data_loader.h"
#include "app/workbench/core/workbench_step_navigator.h"
#include "app/workbench/core/workbench_v2_project_repository_current_copy.h"

#include <QPointer>

#include <algorithm>

namespace corvane {

namespace {

// A key of 0 or less stands for a draft and leaves projectId empty; key 42 gives a state that
// already names project 42.
WorkbenchState defaultStateFor(std::int64_t key) {
    WorkbenchState state;
    if (key > 0) state.projectId = key;
    return state;
}

// A count and not a flag, because onTasksChanged has to notice one export ending while another
// still runs: 2 falling to 1 is an end, though exports remain active.
std::size_t activeVideoExportCount(const std::vector<WorkbenchAiTaskSnapshot>& tasks) {
    return std::size_t(std::count_if(tasks.begin(), tasks.end(), [](const WorkbenchAiTaskSnapshot& task) {
        return task.taskType == WorkbenchAiTaskType::videoExport && WorkbenchTaskSupervisorState::isScheduledTaskActive(task);
    }));
}

bool hasActiveTask(const std::vector<WorkbenchAiTaskSnapshot>& tasks, WorkbenchAiTaskType type) {
    return std::any_of(tasks.begin(), tasks.end(), [type](const WorkbenchAiTaskSnapshot& task) {
        return task.taskType == type && WorkbenchTaskSupervisorState::isScheduledTaskActive(task);
    });
}

// Strictly earlier steps by enum order, so the given step itself isn't counted as completed.
std::set<WorkbenchStep> stepsBefore(WorkbenchStep step) {
    std::set<WorkbenchStep> steps;
    for (const WorkbenchStep earlier : kWorkbenchSteps)
        if (earlier < step) steps.insert(earlier);
    return steps;
}

// Completed steps follow from the current step, not from the furthest one reached, so a project
// reopened at an earlier step shows only the steps before that one as completed.
WorkbenchState stateFromSnapshot(const WorkbenchProjectSnapshot& snapshot, std::optional<std::int64_t> scriptCopyId) {
    WorkbenchState state;
    state.projectId = snapshot.projectId;
    state.projectTitle = snapshot.title;
    state.currentStep = snapshot.currentStep;
    state.furthestStep = snapshot.progressStep;
    state.completedSteps = stepsBefore(snapshot.currentStep);
    state.scriptCopyId = scriptCopyId;
    state.generationSettings = snapshot.generationSettings;
    // A version of 0 or less leaves the state's own default in place.
    if (snapshot.contextVersion > 0) state.contextVersion = snapshot.contextVersion;
    state.inputVersion = snapshot.inputVersion;
    state.inputFile = snapshot.uploadedFile;
    state.canUploadNewFile = snapshot.canUploadNewFile;
    return state;
}

std::exception_ptr supersededBuild() { return std::make_exception_ptr(WorkbenchSupersededBuildException()); }

// An exception_ptr can't be inspected directly, so it is rethrown and sorted by the handler that
// catches it. The pointer must not be null.
bool isSuperseded(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const WorkbenchSupersededBuildException&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

// The bindings capture a raw this. That holds because the destructor calls shutDown, which empties
// them before the members go, and because tickets keep the target only weakly.
WorkbenchController::WorkbenchController(std::int64_t sessionKey)
    : m_sessionKey(sessionKey),
      m_target(WorkbenchCommitTarget::create({
          .readState = [this] { return currentState(); },
          .writeState = [this](WorkbenchState state) { setWorkbenchState(std::move(state)); },
          .readSignedInIdentity = [this] { return signedInIdentity(); },
      })) {}

WorkbenchController::~WorkbenchController() { shutDown(); }

// Starts a build from scratch and may run many times on one controller. The epoch moves first, so
// that work of the previous build is already out of date while its store, blocking tasks and
// completer are being replaced.
void WorkbenchController::build(platform::ProviderRef ref) {
    m_ref = ref;
    const std::int64_t epoch = m_target->beginEpoch();
    // The coordinator is shared with the gateway, which outlives builds, so it is reset in place
    // and not replaced.
    if (m_creation) m_creation->reset();
    if (m_store) m_store->dispose();
    m_store = std::make_shared<WorkbenchProjectionStore>(defaultStateFor(m_sessionKey));
    m_blockingTasks.clear();
    // A hydration holds its own copy of the completer it was started with, so replacing the member
    // here doesn't redirect an older run to the new build's waiters.
    m_build = platform::Completer<WorkbenchPageViewState>();
    setState({});

    QPointer self(this);
    // The listener id is about to be overwritten. Without this removal the previous build's
    // listener would stay registered with no id left to remove it by.
    if (const auto previous = m_taskListenerOwner.lock()) previous->removeChangeListener(m_taskListener);
    if (const auto supervisor = supervisorState()) {
        // Takes the starting values that onTasksChanged compares against, so a task that had ended
        // before this build isn't reported as ending now.
        m_hadStoryboardGeneration =
            hasActiveTask(supervisor->tasksFor(m_sessionKey), WorkbenchAiTaskType::storyboardGeneration);
        m_activeVideoExports = activeVideoExportCount(supervisor->tasksFor(m_sessionKey));
        m_taskListener = supervisor->addChangeListener([self, epoch] {
            if (self) self->onTasksChanged(epoch);
        });
        m_taskListenerOwner = supervisor;
    }
    // The epoch is captured so that a disposal arriving after a newer build has begun is
    // recognised by disposeBuild and ignored.
    ref.onDispose([self, epoch] {
        if (self) self->disposeBuild(epoch);
    });

    // The scope keeps every controller until its member is invalidated, so nothing needs to
    // hold it alive while no page watches it.
    if (m_sessionKey <= 0) {
        // A draft has nothing to fetch, so its build is complete before this method returns, and
        // no project version is left over from an earlier build.
        m_projectVersion.reset();
        finishBuild(epoch, m_build, defaultStateFor(0), std::nullopt);
        return;
    }
    hydrate(epoch, m_build);
}

QCoro::Task<WorkbenchPageViewState> WorkbenchController::ready() const {
    // The copy lives in the coroutine frame: a rebuild that replaces m_build during the wait
    // doesn't change which build this caller waits for.
    auto build = m_build;
    co_return co_await build.wait();
}

// Can be called more than once; the destructor calls it too, so an explicit shutdown beforehand is
// fine.
void WorkbenchController::shutDown() {
    if (m_target->isShutDown()) return;
    if (m_navigator) m_navigator->dispose();
    // Must come before the target's shutDown. That call sets the disposed flag, on which
    // disposeBuild returns early, leaving the task listener registered and callers of ready()
    // waiting.
    disposeBuild(m_target->sessionEpoch());
    m_target->shutDown();
    m_ref.reset();
}

// Opens the project in three stages: find its snapshot, settle the script copy, then load the
// current step's data. After each wait it first checks that the controller still exists and then
// that its build is still the current one. Errors from the stages meet in the outer catch and go
// to failBuild, which tells a superseded build from a real failure.
QCoro::Task<void> WorkbenchController::hydrate(std::int64_t epoch, platform::Completer<WorkbenchPageViewState> build) {
    QPointer self(this);
    const std::int64_t key = m_sessionKey;
    std::exception_ptr failure;
    try {
        const auto session = m_ref->read(activeWorkbenchSessionStateProvider)->state();
        // The active session may belong to another project. Its id and step count only when the
        // project ids match.
        const bool sessionOfProject = session && session->projectId == key;
        const auto sessionId = sessionOfProject ? std::optional(session->sessionId) : std::nullopt;
        const auto handoff = m_ref->read(projectHandoffSlotProvider)->takeHandoff(key, sessionId);
        const auto gateway = projectGateway();

        std::optional<WorkbenchProjectSnapshot> snapshot;
        if (handoff) {
            // The gateway learns the version from the handoff, since no snapshot is fetched on
            // this path.
            gateway->recordKnownProject(key, handoff->projectVersion);
            snapshot = handoff->snapshot;
            snapshot->currentStep = handoff->sessionStep;
            // Takes the later of the two steps, so a step reached while opening isn't lost to a
            // snapshot that was taken before it.
            snapshot->progressStep = std::max(handoff->openedStep, handoff->snapshot.progressStep);
        } else {
            // The error is kept and not thrown on at once, so that the checks below come first: if
            // a newer build has begun meanwhile, this run ends as superseded and its fetch error
            // isn't shown.
            std::exception_ptr fetchFailure;
            try {
                WorkbenchProjectSnapshot fetched = co_await gateway->fetchSnapshot(key);
                snapshot = std::move(fetched);
            } catch (...) {
                fetchFailure = std::current_exception();
            }
            // Once the pointer is null no member may be touched, and isCurrentBuild is a member,
            // so this test has to stay ahead of it.
            if (!self) co_return;
            if (!isCurrentBuild(epoch)) throw WorkbenchSupersededBuildException();
            if (fetchFailure)
                throw WorkbenchHydrationException(WorkbenchHydrationFailureSource::projectMetadata, fetchFailure);
            // The session can move the page forward but not back: when the snapshot's step is the
            // later one, it stands.
            if (sessionOfProject) snapshot->currentStep = std::max(session->currentStep, snapshot->currentStep);
        }
        if (!isCurrentBuild(epoch)) throw WorkbenchSupersededBuildException();
        // Guards both sources, handed over or fetched. A state built for another project would be
        // cached and published under this key.
        if (snapshot->projectId != key) {
            throw StateError(QStringLiteral("Project %1 was not opened before hydration").arg(key));
        }

        std::optional<std::int64_t> scriptCopyId = snapshot->currentScriptCopyId;
        // An id below 1 is treated as no id. A snapshot with 0 therefore goes through the list
        // lookup below, unless the project is at the script step.
        if (scriptCopyId && *scriptCopyId < 1) scriptCopyId.reset();
        // At the script step a project may go without a copy, so no list is fetched. At other
        // steps one is picked from the project's copies, and a failed listing fails the build.
        if (!scriptCopyId && snapshot->currentStep != WorkbenchStep::script) {
            const auto source = m_ref->read(workbenchScriptCopySourceProvider);
            std::vector<ScriptCopySummary> copies;
            std::exception_ptr listFailure;
            try {
                std::vector<ScriptCopySummary> listed = co_await source->fetchCopies(key);
                copies = std::move(listed);
            } catch (...) {
                listFailure = std::current_exception();
            }
            if (!self) co_return;
            if (!isCurrentBuild(epoch)) throw WorkbenchSupersededBuildException();
            if (listFailure) throw WorkbenchHydrationException(WorkbenchHydrationFailureSource::stepResource, listFailure);
            scriptCopyId = pickCurrentScriptCopyId(copies);
        }

        const WorkbenchState opened = stateFromSnapshot(*snapshot, scriptCopyId);
        // Moves once per successful opening and before the step load, so tickets, loads and
        // operations bound to the previous generation are out of date from here on.
        m_target->advanceSessionGeneration();
        // Cached before the wait below, so currentState already answers with the opened project
        // while its step data is loading.
        m_cachedState = opened;
        m_projectVersion = snapshot->projectVersion;

        auto loader = *m_ref->read(workbenchStepResourceLoaderProvider);
        StepLoadRequest request = stepLoadRequestOf(opened, scriptCopyId, opened.currentStep);
        request.projectId = key;
        request.reload = true;
        std::optional<StepLoadResult> loaded;
        std::exception_ptr loadFailure;
        try {
            StepLoadResult result = co_await loadStepData(std::move(loader), std::move(request));
            loaded = std::move(result);
        } catch (...) {
            loadFailure = std::current_exception();
        }
        if (!self) co_return;
        if (!isCurrentBuild(epoch)) throw WorkbenchSupersededBuildException();
        if (loadFailure) throw WorkbenchHydrationException(WorkbenchHydrationFailureSource::stepResource, loadFailure);

        // The result is folded into the cached state as it is now, not into the one opened above,
        // so a change made during the load is kept.
        finishBuild(epoch, build, applyStepLoadResult(*m_cachedState, *loaded), loaded->previewState);
    } catch (...) {
        failure = std::current_exception();
    }
    // The catch above can also be reached after a wait, so the controller's existence is tested
    // again before failBuild uses its members.
    if (!self) co_return;
    if (failure) failBuild(epoch, build, failure);
}

// Ends a build with a state. The cache, the store and the held script text are set and the view
// state is published before the completer is completed, so whoever waits in ready() finds
// everything in place.
void WorkbenchController::finishBuild(std::int64_t epoch, platform::Completer<WorkbenchPageViewState> build,
                                      const WorkbenchState& state, std::optional<WorkbenchPreviewState> previewState) {
    // Only this run's own completer is failed. The cache and the published value belong to the
    // newer build and stay untouched.
    if (!isCurrentBuild(epoch)) {
        build.fail(supersededBuild());
        return;
    }
    m_cachedState = state;
    requireStore().apply(deriveTaskState(state, tasksOf(state.projectId)));
    // The held text starts out equal to the state's text. refreshScriptScope later reads a
    // difference between the two as typing not yet saved.
    setScriptText(state.pastedScriptText);
    WorkbenchPageViewState viewState = buildViewState(m_sessionKey, state, std::move(previewState));
    publish(viewState);
    build.complete(std::move(viewState));
}

// A superseded run tells its waiters and publishes nothing. A real failure reaches both sides: the
// page through the published error value and callers of ready() through the completer.
void WorkbenchController::failBuild(std::int64_t epoch, platform::Completer<WorkbenchPageViewState> build,
                                    const std::exception_ptr& error) {
    if (isSuperseded(error) || !isCurrentBuild(epoch)) {
        // The newer build (or nobody, after a drop) owns what is published.
        build.fail(supersededBuild());
        return;
    }
    setState({.status = WorkbenchControllerValue::Status::error, .viewState = std::nullopt, .error = error});
    build.fail(error);
}

// Tears down one build and leaves the controller able to start another. With epoch 3 running, a
// late disposal for epoch 2 returns at the first line, as does a second disposal of the same
// build.
void WorkbenchController::disposeBuild(std::int64_t epoch) {
    if (epoch != m_target->sessionEpoch() || m_target->isDisposed()) return;
    // Set before the cleanup, so any check made while loads are cancelled and registries cleared
    // already answers disposed.
    m_target->markDisposed();
    if (m_preview) m_preview->cancelRunningLoad();
    m_target->operations().clear();
    m_target->scopes()->clear();
    if (m_store) m_store->dispose();
    // The supervisor is held weakly and may be gone already, in which case there is no listener
    // left to remove.
    if (const auto supervisor = m_taskListenerOwner.lock()) supervisor->removeChangeListener(m_taskListener);
    m_taskListenerOwner.reset();
    m_taskListener = 0;
    // A caller still waiting in ready() for this build gets the superseded error and isn't left
    // hanging.
    m_build.fail(supersededBuild());
}

// Both tests are needed. Disposal leaves the epoch unchanged, so the epoch alone would accept a
// disposed build; the next build clears the disposed flag, so the flag alone would accept an older
// one.
bool WorkbenchController::isCurrentBuild(std::int64_t epoch) const {
    return !m_target->isDisposed() && m_target->sessionEpoch() == epoch;
}

// Compares the supervisor's tasks with the values remembered from the previous call and reacts to
// what ended in between. Works on a copy of the cached state and publishes it once at the end.
void WorkbenchController::onTasksChanged(std::int64_t epoch) {
    if (!isCurrentBuild(epoch) || !m_cachedState) return;
    WorkbenchState state = *m_cachedState;
    const auto tasks = tasksOf(state.projectId);
    const bool storyboardGeneration = hasActiveTask(tasks, WorkbenchAiTaskType::storyboardGeneration);
    const auto blocking = m_blockingTasks.find(WorkbenchBlockingTask::storyboardGeneration);
    // The blocking entry keeps its own task snapshot. While that snapshot is still active, the
    // generation isn't taken as finished even if the supervisor lists no such task.
    const bool blockingStoryboard = blocking != m_blockingTasks.end() && blocking->second &&
                                    WorkbenchTaskSupervisorState::isScheduledTaskActive(blocking->second->snapshot);
    // True only on the change from running to not running. Without the remembered flag, every
    // later notification would clear a busy state that something else had set.
    if (m_hadStoryboardGeneration && !storyboardGeneration && !blockingStoryboard) {
        // A custom style generation that is still active keeps the page busy, so only the blocking
        // marker is removed in that case.
        if (!hasActiveTask(tasks, WorkbenchAiTaskType::customStyleGeneration)) state.busy = WorkbenchBusy::none;
        if (state.blockingTask == WorkbenchBlockingTask::storyboardGeneration) state.blockingTask.reset();
    }
    m_hadStoryboardGeneration = storyboardGeneration;
    const std::size_t activeExports = activeVideoExportCount(tasks);
    const bool exportEnded = activeExports < m_activeVideoExports;
    // The new count is stored before the early return below, so the next notification is compared
    // with this one.
    m_activeVideoExports = activeExports;
    // A build still hydrating publishes once its step data is in.
    if (!m_build.isDone()) return;
    // Read out first, because the state is moved away on the next line and the id is still needed
    // after it.
    const auto projectId = state.projectId;
    setWorkbenchState(std::move(state));
    // Comes after the publish, since it reads the state again through currentState and would
    // otherwise work on the one from before this change.
    if (exportEnded && projectId) onExportTaskSettled(*projectId, m_store, m_target->sessionGeneration(), false);
}

// Edits the state passed to the update, so it builds on whatever is current at the commit.
// Candidates with another episode number keep both flags; an unknown number leaves the list as it
// was.
void WorkbenchController::setExportEpisodeSelected(std::int64_t episodeNo, bool selected) {
    m_target->newCommandTicket().commitIfLive([episodeNo, selected](const WorkbenchState& state) {
        WorkbenchState next = state;
        for (auto& candidate : next.exportEpisodes) {
            if (candidate.episodeNo != episodeNo) continue;
            candidate.selected = selected;
            candidate.inProgress = false;
        }
        return next;
    });
}

void WorkbenchController::setAllExportEpisodesSelected(bool selected) {
    m_target->newCommandTicket().commitIfLive([selected](const WorkbenchState& state) {
        WorkbenchState next = state;
        for (auto& candidate : next.exportEpisodes) {
            candidate.selected = selected;
            // Changing the selection also takes the candidate out of progress, whether it is being
            // selected or deselected, as in the single-episode setter.
            candidate.inProgress = false;
        }
        return next;
    });
}

// Replaces the whole list. Selections made on the previous candidates survive only if the caller
// has put them into the new ones.
void WorkbenchController::offerExportEpisodes(std::vector<ExportEpisodeCandidate> candidates) {
    m_target->newCommandTicket().commitIfLive([candidates = std::move(candidates)](const WorkbenchState& state) {
        return state.copyWith({.exportEpisodes = candidates});
    });
}

void WorkbenchController::selectPreviewOption(const WorkbenchPreviewChoice& option) {
    m_target->newCommandTicket().commitIfLive([option](const WorkbenchState& state) {
        // The choice and its notice go into one commit, so neither is published without the other.
        return state.copyWith({.selectedPreviewItem = option, .notice = QStringLiteral("已选择") + option.name});
    });
}

// Settles export flags without a ticket, so it checks disposal and project itself. Only a busy
// state of the given kind is cleared, and an empty exportSucceeded leaves the completed flag
// alone.
void WorkbenchController::updateExportState(WorkbenchBusy kind, std::int64_t projectId, bool clearExportRunning,
                                            std::optional<bool> exportSucceeded) {
    if (isDisposed()) return;
    const WorkbenchState state = currentState();
    if (state.projectId != projectId) return;
    WorkbenchState next = state;
    if (next.busy == kind) next.busy = WorkbenchBusy::none;
    if (clearExportRunning && next.exporting) next.exporting = false;
    if (exportSucceeded && *exportSucceeded != next.exportCompleted) next.exportCompleted = *exportSucceeded;
    // Nothing changed, so nothing is published and the store isn't touched.
    if (next == state) return;
    setWorkbenchState(std::move(next));
}

// Takes the store and generation the caller saw and accepts the call only while both are still in
// place. Each build creates a new store, so comparing the pointers detects a rebuild; the
// generation detects a newly hydrated project.
void WorkbenchController::onExportTaskSettled(std::int64_t projectId,
                                              const std::shared_ptr<WorkbenchProjectionStore>& store,
                                              std::int64_t sessionGeneration, bool clearSucceeded) {
    if (isDisposed() || !store || store != m_store || m_target->sessionGeneration() != sessionGeneration) return;
    if (currentState().projectId != projectId) return;
    // With two exports running and one ending, the busy state is cleared but the exporting flag
    // stays set, because a task is still active. It falls when the last one ends.
    updateExportState(WorkbenchBusy::export_, projectId, !hasActiveVideoExportTask(tasksOf(projectId)),
                      clearSucceeded ? std::optional(false) : std::nullopt);
}

WorkbenchState WorkbenchController::currentState() const {
    // The cache comes first, then the published view state, then the default for the key. The
    // fallbacks matter before hydration has cached anything.
    WorkbenchState state = m_cachedState                        ? *m_cachedState
                           : this->state().viewState.has_value() ? this->state().viewState->state
                                                                 : defaultStateFor(m_sessionKey);
    // Task-derived fields are worked out again at each read, so they follow the supervisor even
    // when no commit has happened since.
    return deriveTaskState(state, tasksOf(state.projectId));
}

// The path that ticket commits take into the controller. The state is merged with the held asset
// items and normalised against the project's tasks before it is cached, stored and published.
// Before the first build there is no store, and requireStore throws.
void WorkbenchController::setWorkbenchState(WorkbenchState state) {
    const WorkbenchState merged = m_assetItems.mergeInto(state);
    const WorkbenchState normalized = normalizeForPublish(merged, tasksOf(merged.projectId));
    m_cachedState = normalized;
    requireStore().apply(deriveTaskState(normalized, tasksOf(normalized.projectId)));
    publish(buildViewState(m_sessionKey, normalized));
}

// Wraps a state for the page. Without a given preview it carries the published one over, but only
// for the same session key.
WorkbenchPageViewState WorkbenchController::buildViewState(std::int64_t key, const WorkbenchState& state,
                                                           std::optional<WorkbenchPreviewState> previewState) const {
    WorkbenchState derived = deriveTaskState(state, tasksOf(state.projectId));
    // A draft takes its project's id as key once it has one: key 0 with project 42 gives 42. The
    // preview published under 0 then no longer matches and the preview starts idle.
    const std::int64_t sessionKey = derived.projectId.value_or(key);
    if (!previewState) {
        const auto& published = this->state().viewState;
        previewState = published && published->sessionKey == sessionKey ? published->previewState
                                                                         : WorkbenchPreviewState::idle();
    }
    return {.sessionKey = sessionKey,
            .state = std::move(derived),
            .epoch = m_target->sessionEpoch(),
            .revision = m_target->contentRevision(),
            .projectVersion = m_projectVersion,
            .previewState = std::move(*previewState)};
}

// Before anything is published, or while an error is, the value carries no view state, so one is
// built from the current state.
WorkbenchPageViewState WorkbenchController::currentViewState() const {
    if (const auto& published = state().viewState) return *published;
    return buildViewState(m_sessionKey, currentState());
}

void WorkbenchController::setPreviewState(WorkbenchPreviewState previewState) {
    const WorkbenchPageViewState viewState = currentViewState().withPreviewState(std::move(previewState));
    // State and project version are written back from the same view state that is published, so
    // the cache, the store and the page agree.
    m_cachedState = viewState.state;
    m_projectVersion = viewState.projectVersion;
    requireStore().apply(deriveTaskState(viewState.state, tasksOf(viewState.state.projectId)));
    publish(viewState);
}

bool WorkbenchController::isCurrentProjectGeneration(std::int64_t projectId, std::int64_t generation) const {
    // Without a project the optional is empty and equals no id, so the answer for a draft is
    // false.
    return currentState().projectId == projectId && m_target->sessionGeneration() == generation;
}

bool WorkbenchController::isStateForProjectCopy(std::int64_t projectId, std::int64_t scriptCopyId) const {
    const WorkbenchState state = currentState();
    return state.projectId == projectId && state.scriptCopyId == scriptCopyId;
}

// A draft reports project id 0. Operation keys made from it change once the project exists, which
// is why ensureProjectForScope rebinds tickets.
WorkbenchRuntimeScope WorkbenchController::runtimeScope() const {
    const auto projectId = currentState().projectId;
    return {.projectId = projectId.value_or(0),
            .sessionGeneration = m_target->sessionGeneration(),
            .kind = projectId ? WorkbenchRuntimeScopeKind::project : WorkbenchRuntimeScopeKind::draft};
}

WorkbenchOperationTicket WorkbenchController::issueOperation(const WorkbenchOperationKey& key) {
    // The epoch goes into the ticket as its value; scopeStatus and operationStatus compare it with
    // the running epoch.
    return m_target->operations().issue(key, m_target->sessionEpoch());
}

// Leaves out the project and generation, unlike scopeStatusForProject. An operation started on a
// draft therefore stays applied while that draft becomes a project, until its ticket is rebound.
WorkbenchCommitStatus WorkbenchController::scopeStatus(const WorkbenchOperationTicket& ticket) const {
    if (m_target->isDisposed()) return WorkbenchCommitStatus::disposed;
    if (ticket.value == m_target->sessionEpoch() && m_target->operations().isCurrent(ticket))
        return WorkbenchCommitStatus::applied;
    return WorkbenchCommitStatus::stale;
}

WorkbenchCommitStatus WorkbenchController::scopeStatusForProject(const WorkbenchOperationTicket& ticket) const {
    return m_target->operationStatus(ticket);
}

WorkbenchCommandTicket WorkbenchController::ticketForScope(const WorkbenchOperationTicket& ticket) {
    return m_target->ticketForOperation(ticket);
}

// Built on first use and kept across builds. The functions inside reach the controller through a
// raw this, so each one tests first that the commit target still exists.
std::shared_ptr<const WorkbenchProjectGateway> WorkbenchController::projectGateway() {
    if (!m_gateway) {
        // Read at every call: a reset rebuilds the repository with a fresh version registry.
        std::weak_ptr<WorkbenchCommitTarget> alive = m_target;
        const auto requireRef = [this, alive]() -> const platform::ProviderRef& {
            if (alive.expired() || !m_ref) throw StateError(QStringLiteral("Workbench controller is disposed"));
            return *m_ref;
        };
        // Created only when missing: the coordinator is a member so that build can reset a
        // creation belonging to the previous session.
        if (!m_creation) m_creation = std::make_shared<ProjectCreationCoordinator>();
        WorkbenchProjectGateway::Materialisation materialisation{
            .readState = [this, requireRef] {
                requireRef();
                return currentState();
            },
            .onCreated = [requireRef](std::int64_t projectId, std::int64_t projectVersion) {
                return workbenchProjectPromotion(requireRef())(projectId, projectVersion);
            },
            .commitCreated = [this, alive](WorkbenchState state, std::int64_t projectVersion) {
                if (alive.expired()) return false;
                // Taken at the moment of the commit and not when the creation began, so the
                // counters it carries are the present ones. A controller disposed meanwhile still
                // refuses it.
                const auto ticket = m_target->newCommandTicket();
                const auto update = [this, alive, state = std::move(state), projectVersion](const WorkbenchState&) {
                    // Set inside the update, so the version changes only if the commit is
                    // accepted, and is in place before setWorkbenchState builds the view state
                    // that carries it.
                    if (!alive.expired()) m_projectVersion = projectVersion;
                    return state;
                };
                return ticket.commit(update) == WorkbenchCommitStatus::applied;
            },
            .queue = [requireRef] { return requireRef().read(projectCommandQueueProvider); },
            .coordinator = m_creation};
        m_gateway = std::make_shared<const WorkbenchProjectGateway>(
            [requireRef] { return requireRef().read(workbenchV2ProjectRepositoryProvider); }, std::move(materialisation));
    }
    return m_gateway;
}

WorkbenchPreviewController& WorkbenchController::previewController() {
    // The preview controller gets a function that returns m_ref, not a copy, because each build
    // replaces the ref and shutDown clears it.
    if (!m_preview) m_preview = std::make_unique<WorkbenchPreviewController>(*this, [this] { return m_ref; });
    return *m_preview;
}

QCoro::Task<WorkbenchCommandOutcome<>> WorkbenchController::reloadPreviewEpisode(std::int64_t episodeId) {
    return previewController().loadEpisode(episodeId);
}

void WorkbenchController::publish(WorkbenchPageViewState viewState) {
    setState({.status = WorkbenchControllerValue::Status::data, .viewState = std::move(viewState), .error = nullptr});
}

void WorkbenchController::setScriptText(const QString& text) {
    // The revision rises only for a real change. Setting the same text twice moves it once, so a
    // higher revision means different text.
    if (text == m_scriptText.text) return;
    m_scriptText = {.text = text, .revision = m_scriptText.revision + 1};
}

std::vector<WorkbenchAiTaskSnapshot> WorkbenchController::tasksOf(const std::optional<std::int64_t>& projectId) const {
    if (!projectId) return {};
    const auto supervisor = supervisorState();
    return supervisor ? supervisor->tasksFor(*projectId) : std::vector<WorkbenchAiTaskSnapshot>{};
}

std::shared_ptr<WorkbenchTaskSupervisorState> WorkbenchController::supervisorState() const {
    // The ref is absent before the first build and after shutDown; callers treat the null answer
    // as having no tasks.
    if (!m_ref) return nullptr;
    try {
        return m_ref->read(workbenchTaskSupervisorStateProvider);
    } catch (const platform::ProviderError&) {
        return nullptr;  // the scope is going; no task counts any more
    }
}

// A missing ref or a provider error reads as signed out, so a commit check gets an answer and no
// exception.
std::optional<SessionIdentity> WorkbenchController::signedInIdentity() const {
    if (!m_ref) return std::nullopt;
    try {
        return (*m_ref->read(sessionIdentityProvider))();
    } catch (const platform::ProviderError&) {
        return std::nullopt;
    }
}

WorkbenchProjectionStore& WorkbenchController::requireStore() const {
    // Disposal leaves the pointer set, so this throws only before the first build.
    if (!m_store) throw StateError(QStringLiteral("Workbench projection store is not initialized"));
    return *m_store;
}

QCoro::Task<std::optional<std::int64_t>> WorkbenchController::ensureWorkbenchProject(WorkbenchProjectCreateSource source,
                                                                                   QString title) {
    // The local shared pointer keeps the gateway alive in the coroutine frame if the controller
    // goes away during the wait.
    const auto gateway = projectGateway();
    auto ensuring = gateway->ensureProjectId(source, std::move(title));
    const std::optional<std::int64_t> projectId = co_await std::move(ensuring);
    co_return projectId;
}

// Gives a ticket bound to the project that exists after the wait, or nothing when creation gave no
// id, the controller went away, or the page shows another project by then.
QCoro::Task<std::optional<WorkbenchCommandTicket>> WorkbenchController::ensurePersistedProject(
    WorkbenchProjectCreateSource source) {
    QPointer self(this);
    auto ensuring = ensureWorkbenchProject(source);
    const std::optional<std::int64_t> projectId = co_await std::move(ensuring);
    if (!self || !projectId || isDisposed() || currentState().projectId != projectId) co_return std::nullopt;
    // The generation is read after the wait. One read before it could already be out of date and
    // would make the new ticket stale at its first check.
    co_return m_target->ticketForProject(*projectId, m_target->sessionGeneration());
}

// Makes sure a scoped operation has a persisted project and moves its ticket to that project's
// key. The scope is checked before any work, after the creation and once more at the end, and a
// failed check gives nothing.
QCoro::Task<std::optional<WorkbenchScopedProject>> WorkbenchController::ensureProjectForScope(
    WorkbenchOperationTicket token, WorkbenchProjectCreateSource source) {
    if (scopeStatus(token) != WorkbenchCommitStatus::applied) co_return std::nullopt;
    QPointer self(this);
    if (!currentState().projectId) {
        auto ensuring = ensureWorkbenchProject(source);
        const std::optional<std::int64_t> created = co_await std::move(ensuring);
        if (!self || !created || scopeStatus(token) != WorkbenchCommitStatus::applied) co_return std::nullopt;
        // The creation succeeded, but the page has to show that same project; otherwise the
        // operation would be bound to one the user isn't looking at.
        if (currentState().projectId != created) co_return std::nullopt;
    }
    const std::int64_t projectId = *currentState().projectId;
    const std::int64_t generation = m_target->sessionGeneration();
    WorkbenchOperationTicket bound = token;
    // A ticket issued on a draft carries project 0. If project 42 was created, it is rebound to 42
    // and the present generation. One that already has the right key is used as it is.
    if (token.key.projectId != projectId || token.key.sessionGeneration != generation) {
        const auto rebound = rebindTicket(m_target->operations(), token, projectId, generation);
        if (!rebound) co_return std::nullopt;
        bound = *rebound;
    }
    // Stricter than the checks above: the project and generation must match now, because commits
    // through the resulting ticket are held to the same test.
    if (scopeStatusForProject(bound) != WorkbenchCommitStatus::applied) co_return std::nullopt;
    co_return WorkbenchScopedProject{.ticket = ticketForScope(bound), .token = bound};
}

QCoro::Task<std::optional<WorkbenchCommandTicket>> ensurePersistedProjectOf(std::weak_ptr<WorkbenchController> page,
                                                                            WorkbenchProjectCreateSource source) {
    // The locked pointer stays in the coroutine frame, so the controller is kept alive until the
    // work has finished. A page already gone gives nothing.
    const auto controller = page.lock();
    if (!controller) co_return std::nullopt;
    auto ensuring = controller->ensurePersistedProject(source);
    std::optional<WorkbenchCommandTicket> ticket = co_await std::move(ensuring);
    co_return ticket;
}

QCoro::Task<std::optional<WorkbenchScopedProject>> ensureProjectForScopeOf(std::weak_ptr<WorkbenchController> page,
                                                                           WorkbenchOperationTicket token,
                                                                           WorkbenchProjectCreateSource source) {
    // Holds the controller through the wait in the same way as ensurePersistedProjectOf.
    const auto controller = page.lock();
    if (!controller) co_return std::nullopt;
    auto ensuring = controller->ensureProjectForScope(std::move(token), source);
    std::optional<WorkbenchScopedProject> scoped = co_await std::move(ensuring);
    co_return scoped;
}

bool WorkbenchController::isLoadCurrent(std::int64_t projectId, std::int64_t sessionGeneration) const {
    return !isDisposed() && currentState().projectId == projectId && m_target->sessionGeneration() == sessionGeneration;
}

QCoro::Task<StepLoadOutcome> WorkbenchController::refreshScriptScope(std::optional<WorkbenchCommandTicket> operation) {
    const WorkbenchState state = currentState();
    // Text typed and not yet saved stays as typed: the service's copy would replace it.
    if (!state.projectId || state.pastedScriptText != m_scriptText.text) co_return StepLoadOutcome::skipped;
    // The script scope's key sends the reload through the cached path in reloadStepOfCopy. The
    // caller's ticket, when given, decides whether the result is applied.
    auto refreshing = reloadStepOfCopy(kScriptScopeLoadKey, std::move(operation));
    const StepLoadOutcome outcome = co_await std::move(refreshing);
    co_return outcome;
}

QCoro::Task<StepLoadOutcome> WorkbenchController::reloadAssetsStep() {
    const auto copyId = currentState().scriptCopyId;
    // The copy id is part of the key, as in assets:17, so loads for different copies are tracked
    // apart. Without a copy the key ends in 0, and the reload is skipped.
    auto reloading = reloadStepOfCopy(QStringLiteral("assets:") + QString::number(copyId.value_or(0)), std::nullopt);
    const StepLoadOutcome outcome = co_await std::move(reloading);
    co_return outcome;
}

namespace {

QCoro::Task<void> reloadAssetsStepOf(QPointer<WorkbenchController> page) {
    // The pointer is tested first; a disposed controller still exists but has no running build to
    // reload for.
    if (!page || page->isDisposed()) co_return;
    auto reloading = page->reloadAssetsStep();
    co_await std::move(reloading);
}

QCoro::Task<void> reloadScriptOf(QPointer<WorkbenchController> page, QString scriptCopyId) {
    if (!page || page->isDisposed()) co_return;
    const auto shown = page->currentState().scriptCopyId;
    // An empty id reloads whichever copy is shown. Any other has to match: a request for 17 does
    // nothing while copy 18, or no copy, is on the page.
    if (!scriptCopyId.isEmpty() && (!shown || QString::number(*shown) != scriptCopyId)) co_return;
    auto refreshing = page->refreshScriptScope();
    co_await std::move(refreshing);
}

}  // namespace

WorkbenchRefreshService WorkbenchController::refreshService() {
    // The service may be kept longer than the controller, so its functions hold a guarded pointer
    // that turns null and not a raw this.
    const QPointer<WorkbenchController> self(this);
    return {.refresh = [self] { return reloadAssetsStepOf(self); },
            .invalidate = {},
            .reloadScript = [self](QString scriptCopyId) { return reloadScriptOf(self, std::move(scriptCopyId)); }};
}

QCoro::Task<void> WorkbenchController::refreshAfterCommit(std::vector<WorkbenchRefreshScope> scopes) {
    // The namespace is needed: inside the class the plain name finds this method and not the free
    // function.
    auto refreshing = corvane::refreshAfterCommit(refreshService(), std::move(scopes));
    co_await std::move(refreshing);
}

// Loads the assets step with its storyboard for the shown script copy and folds the result into
// the state. Skipped without a ref, a project or a valid copy, or once disposed. The key chooses
// between the cached script scope and a plain tracked load.
QCoro::Task<StepLoadOutcome> WorkbenchController::reloadStepOfCopy(QString key,
                                                                  std::optional<WorkbenchCommandTicket> operation) {
    const WorkbenchState state = currentState();
    if (!m_ref || isDisposed() || !state.projectId || !state.scriptCopyId || *state.scriptCopyId < 1)
        co_return StepLoadOutcome::skipped;
    const std::int64_t projectId = *state.projectId;
    const std::int64_t generation = m_target->sessionGeneration();
    // Taken before the load starts, so a command stamped or a project opened during the load makes
    // this result stale and it isn't applied.
    const WorkbenchCommandTicket ticket = operation ? *operation : m_target->newCommandTicket();
    // A copy, so the load doesn't depend on the provider's object or on the controller while it
    // runs.
    const WorkbenchStepResourceLoader resources = *m_ref->read(workbenchStepResourceLoaderProvider);
    const StepLoadRequest request{.projectId = projectId,
                                  .scriptCopyId = state.scriptCopyId,
                                  .step = WorkbenchStep::assets,
                                  .storyboardShots = state.storyboardShots,
                                  .withStoryboard = true,
                                  .reload = true};
    std::function<QCoro::Task<StepLoadResult>()> loader = [resources, request] { return loadStepData(resources, request); };
    std::weak_ptr<WorkbenchCommitTarget> alive = m_target;
    std::function<bool(std::int64_t, std::int64_t)> isCurrent = [this, alive](std::int64_t id, std::int64_t g) {
        // The target is tested first, because isLoadCurrent runs on this and must not be called
        // once the controller is gone.
        return !alive.expired() && isLoadCurrent(id, g);
    };
    std::function<bool(const StepLoadResult&)> apply = [ticket](const StepLoadResult& loaded) {
        const WorkbenchStateUpdate fold = [loaded](const WorkbenchState& current) {
            // Applied to the state as it stands at the commit, so edits made while the load ran
            // aren't overwritten by the state it started from.
            return applyStepLoadResult(current, loaded);
        };
        return ticket.commit(fold) == WorkbenchCommitStatus::applied;
    };
    if (key == kScriptScopeLoadKey) {
        auto loading = loadCachedScriptScope<StepLoadResult>(m_stepLoads, std::move(loader), std::move(isCurrent),
                                                             projectId, generation, std::move(apply));
        const StepLoadOutcome outcome = co_await std::move(loading);
        co_return outcome;
    }
    auto loading = runLatestStepLoad<StepLoadResult>(m_stepLoads, std::move(loader), std::move(isCurrent), projectId,
                                                     generation, std::move(apply), std::move(key));
    const StepLoadOutcome outcome = co_await std::move(loading);
    co_return outcome;
}

namespace {

// The entry pre-load, and whether it read the copy's data: the script scope's reload does.
QCoro::Task<StepEntryPreload> preloadForEntry(WorkbenchStepEntryLoader entry, std::shared_ptr<StepLoadTracker> loads,
                                              std::int64_t sessionKey, std::int64_t generation, WorkbenchState state,
                                              WorkbenchStep step, WorkbenchCommandTicket operation) {
    const std::int64_t projectId = state.projectId.value_or(0);
    const std::int64_t before = loads->started(projectId, generation, kScriptScopeLoadKey);
    auto loading = entry(sessionKey, std::move(state), step, std::move(operation));
    const bool preview = co_await std::move(loading);
    // The tracker's count of started script scope loads is compared with the one taken before the
    // entry ran. If it was 3 and is now 4, the entry has reloaded the copy's data itself.
    co_return StepEntryPreload{.preview = preview,
                               .copyData = loads->started(projectId, generation, kScriptScopeLoadKey) != before};
}

// Holds the repository while its request runs: a reset may drop the scope's one meanwhile.
QCoro::Task<CurrentStepResult> switchStepOn(std::shared_ptr<WorkbenchV2ProjectRepository> repository,
                                            std::int64_t projectId, WorkbenchStep step, platform::CancelToken cancel) {
    auto switching = repository->switchCurrentStep(projectId, workbenchStepNumber(step), std::move(cancel));
    CurrentStepResult result = co_await std::move(switching);
    co_return result;
}

}  // namespace

// Created once and kept across builds. Bindings that must return something throw StateError when
// the controller is gone; those that only write do nothing, so detached work can finish without an
// error.
std::shared_ptr<WorkbenchStepNavigator> WorkbenchController::stepNavigator() {
    if (m_navigator) return m_navigator;
    // The navigator's detached work may outlive the controller; each binding checks it is there.
    std::weak_ptr<WorkbenchCommitTarget> alive = m_target;
    const auto require = [this, alive] {
        if (alive.expired() || !m_ref) throw StateError(QStringLiteral("Workbench controller is disposed"));
    };
    WorkbenchStepNavigator::Bindings bindings{
        .readState = [this, require] {
            require();
            return currentState();
        },
        .setState = [this, alive](WorkbenchState state) {
            // The store is tested as well, because setWorkbenchState would throw without one.
            if (!alive.expired() && m_store) setWorkbenchState(std::move(state));
        },
        .beginOperation = [this, require] {
            require();
            return m_target->newCommandTicket();
        },
        .setProjectionStep = [this, alive](WorkbenchStep step) {
            if (!alive.expired() && m_store) m_store->setPendingStep(step);
        },
        .loadStepData = [this, require](StepLoadRequest request) {
            require();
            return loadStepData(*m_ref->read(workbenchStepResourceLoaderProvider), std::move(request));
        },
        .loadOnEnter = [this, require](WorkbenchState state, WorkbenchStep step, WorkbenchCommandTicket operation) {
            require();
            const auto entry = m_ref->read(workbenchStepEntryLoaderProvider);
            // The tracker is shared and passed by value, so counting the loads after the wait
            // doesn't need the controller.
            return preloadForEntry(*entry, m_stepLoads, m_sessionKey, m_target->sessionGeneration(), std::move(state),
                                   step, std::move(operation));
        },
        .switchCurrentStep = [this, require](std::int64_t projectId, WorkbenchStep step, platform::CancelToken cancel) {
            require();
            return switchStepOn(m_ref->read(workbenchV2ProjectRepositoryProvider), projectId, step, std::move(cancel));
        },
        .checkRepository = [this, require] {
            require();
            // The result is dropped on purpose: reading the provider is the check, and a failure
            // to provide the repository surfaces here as an exception.
            m_ref->read(workbenchV2ProjectRepositoryProvider);
        },
        .rememberScriptText = [this, alive](const QString& text) {
            if (!alive.expired()) setScriptText(text);
        },
        .handOverPreview = [this, alive](WorkbenchPreviewState preview) {
            if (!alive.expired() && m_store) setPreviewState(std::move(preview));
        }};
    m_navigator = WorkbenchStepNavigator::create(std::move(bindings));
    return m_navigator;
}

bool hasActiveVideoExportTask(const std::vector<WorkbenchAiTaskSnapshot>& tasks) {
    return activeVideoExportCount(tasks) > 0;
}

// Works through two functions and not on a controller. Commits only when the state is still the
// given project's and shows an export; a busy state of another kind is left as it is while the
// export flags are cleared.
void resetExportProgress(std::int64_t projectId, const std::function<WorkbenchState()>& readState,
                         const std::function<void(WorkbenchState)>& commit) {
    const WorkbenchState state = readState();
    if (state.projectId != projectId) return;
    if (state.busy != WorkbenchBusy::export_ && !state.exporting) return;
    WorkbenchState next = state;
    if (next.busy == WorkbenchBusy::export_) next.busy = WorkbenchBusy::none;
    next.exporting = false;
    next.exportCompleted = false;
    commit(std::move(next));
}

}  // namespace corvane
