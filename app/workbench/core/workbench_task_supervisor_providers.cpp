/*
 * Binds the background tasks of the workbench to the provider scope: fetcher, tracker, session
 * adapter, supervisor, observer, and the recovery of tasks named in a restored session. Reading
 * the recovery family with a session gathers its dependencies, starts the run at once and hands
 * back a handle that tells when it ended. The run acts on the page only through a set of
 * callbacks, which copy the controller's state, change the copy and put it back. Providers that
 * watch the current identity are rebuilt when the user changes, so tracked tasks and cached
 * results do not pass from one user to the next.
 */
#include "app/workbench/core/workbench_task_supervisor_providers.h"

#include "app/account/root_scope_providers.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_project_opening.h"
#include "app/workbench/core/workbench_providers.h"

namespace corvane {

namespace {

// Gives the page block that goes with a recoverable task. Image and style reference generation
// block nothing, and for them both holding and releasing a block end at once.
std::optional<WorkbenchBlockingTask> blockingTaskOf(WorkbenchRecoverableTaskType type) {
    using T = WorkbenchRecoverableTaskType;
    switch (type) {
    case T::scriptGeneration: return WorkbenchBlockingTask::scriptGeneration;
    case T::scriptPolishing: return WorkbenchBlockingTask::scriptPolishing;
    case T::assetGeneration: return WorkbenchBlockingTask::assetExtraction;
    case T::assetRegeneration: return WorkbenchBlockingTask::assetRegeneration;
    case T::storyboardGeneration: return WorkbenchBlockingTask::storyboardGeneration;
    case T::export_: return WorkbenchBlockingTask::export_;
    case T::assetImageGeneration:
    case T::styleReferenceGeneration: return std::nullopt;
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // that warns about unhandled cases can point out a newly added type.
    return std::nullopt;
}

// The busy mark a blocking task puts on its step while recovery follows it.
std::optional<WorkbenchBusy> busyOfBlockingTask(WorkbenchBlockingTask task) {
    switch (task) {
    case WorkbenchBlockingTask::scriptGeneration:
    case WorkbenchBlockingTask::scriptPolishing:
    case WorkbenchBlockingTask::scriptImportParsing: return WorkbenchBusy::script;
    case WorkbenchBlockingTask::storyboardGeneration: return WorkbenchBusy::storyboard;
    // Blocks of the asset steps and of the export carry no busy mark, so holding or releasing them
    // leaves the busy field alone.
    default: return std::nullopt;
    }
}

// Changes the controller's state when it has one; a controller still without a build ignores it.
void changeState(const std::weak_ptr<WorkbenchController>& weak, const std::function<void(WorkbenchState&)>& change) {
    // The locked pointer keeps the controller alive until the new state is set.
    const auto controller = weak.lock();
    if (!controller || controller->isDisposed() || !controller->projectionStore()) return;
    // The change works on a copy that is set as a whole, so several fields changed together reach
    // the controller in one update.
    WorkbenchState state = controller->currentState();
    change(state);
    controller->setWorkbenchState(std::move(state));
}

using BlockHolds = std::map<WorkbenchBlockingTask, std::int64_t>;  // the reference's task id that holds each

// Takes the reference's block off the page: always when recovery put it up for this reference;
// else, unless onlyHeld, when no other reference holds it.
void releaseBlock(const std::weak_ptr<WorkbenchController>& weak, BlockHolds& held, const WorkbenchTaskRef& taskRef,
                  bool onlyHeld) {
    // Say the map holds task 7 for script generation. A release for task 7 erases the hold and
    // clears the page; one for task 9 returns early, since 7 still needs the block. With no hold
    // at all, task 9 clears a script generation block on the page if onlyHeld is false and leaves
    // it if onlyHeld is true.
    const auto blocking = blockingTaskOf(taskRef.type);
    if (!blocking) return;
    const auto entry = held.find(*blocking);
    const bool heldHere = entry != held.end() && entry->second == taskRef.taskId;
    if (entry != held.end() && !heldHere) return;
    if (onlyHeld && !heldHere) return;
    // The hold goes before the page is touched, so it ends even when the controller is disposed or
    // shows another block by now.
    if (heldHere) held.erase(entry);
    changeState(weak, [&](WorkbenchState& s) {
        if (s.blockingTask != blocking) return;
        s.blockingTask.reset();
        // The busy mark is cleared only while it is the one that belongs to this block; a mark for
        // other work stays.
        if (const auto busy = busyOfBlockingTask(*blocking); busy && s.busy == *busy) s.busy = WorkbenchBusy::none;
    });
}

// Taking the pointer by value puts it into the coroutine's frame, which keeps the controller alive
// until ready() has finished.
QCoro::Task<void> waitForController(std::shared_ptr<WorkbenchController> controller) {
    co_await controller->ready();
}

// Nobody awaits this task, so an exception must not leave it, and its arguments are taken by value
// to last as long as the coroutine.
QCoro::Task<void> runRecovery(std::shared_ptr<WorkbenchTaskRecovery> recovery, WorkbenchActiveSession session,
                              platform::AsyncEvent done) {
    try {
        co_await recovery->run(std::move(session));
    } catch (...) {
        // A run that failed leaves the references saved; the next restored session tries again.
    }
    // Completed after success and failure alike; otherwise a caller of finished() would wait
    // forever after a failed run.
    done.complete();
}

}  // namespace

const platform::Provider<const WorkbenchTaskFetcher> workbenchTaskFetcherProvider{
    QStringLiteral("workbenchTaskFetcher"), [](platform::ProviderRef& ref) {
        return std::make_shared<const WorkbenchTaskFetcher>(ref.watch(workbenchV2ApiHandleProvider)->client);
    }};

const platform::Provider<WorkbenchTaskTracker> workbenchTaskTrackerProvider{
    QStringLiteral("workbenchTaskTracker"), [](platform::ProviderRef& ref) {
        // The value is not used; watching it is what ties the tracker to one identity and gives
        // the next user a new one.
        ref.watch(currentIdentityProvider);
        auto tracker = std::make_shared<WorkbenchTaskTracker>();
        ref.onDispose([raw = tracker.get()] { raw->dispose(); });
        return tracker;
    }};

const platform::Provider<const WorkbenchActiveSessionAdapter> workbenchActiveSessionAdapterProvider{
    QStringLiteral("workbenchActiveSessionAdapter"), [](platform::ProviderRef& ref) {
        const auto now = ref.watch(workbenchNowProvider);
        // The store and the session are read at each use: the store's provider reads the
        // supervisor, which is built over this adapter.
        WorkbenchActiveSessionAdapter::Dependencies deps{
            .store = [ref]() -> std::shared_ptr<ActiveWorkbenchSessionStore> {
                // The adapter can outlive this provider's element, so each callback checks that
                // the scope is still mounted before it reads, and answers with an empty value if
                // not.
                if (!ref.mounted()) return nullptr;
                return ref.read(activeWorkbenchSessionStoreProvider);
            },
            .userId = [ref] { return ref.mounted() ? signedInWorkbenchUserId(ref) : QString(); },
            .currentSession = [ref]() -> std::optional<WorkbenchActiveSession> {
                if (!ref.mounted()) return std::nullopt;
                return ref.read(activeWorkbenchSessionStateProvider)->state();
            },
            .now = *now,
        };
        return std::make_shared<const WorkbenchActiveSessionAdapter>(std::move(deps));
    }};

const platform::Provider<const WorkbenchTaskSupervisorHandle> workbenchTaskSupervisorProvider{
    QStringLiteral("workbenchTaskSupervisor"), [](platform::ProviderRef& ref) {
        const auto identity = ref.watch(currentIdentityProvider);
        // Signed out, the result is a handle without a supervisor rather than a null handle, so
        // dependents can dereference the handle and test only its member.
        if (!identity->has_value()) return std::make_shared<const WorkbenchTaskSupervisorHandle>();
        auto supervisor = std::make_shared<WorkbenchTaskSupervisor>(ref.watch(workbenchTaskFetcherProvider),
                                                                    ref.watch(workbenchTaskTrackerProvider),
                                                                    ref.watch(workbenchActiveSessionAdapterProvider));
        // The callback holds a raw pointer and so does not prolong the supervisor's life. Dispose
        // is called explicitly because others may still share the object when the provider goes.
        ref.onDispose([raw = supervisor.get()] { raw->dispose(); });
        return std::make_shared<const WorkbenchTaskSupervisorHandle>(WorkbenchTaskSupervisorHandle{supervisor});
    }};

const platform::Provider<const WorkbenchTaskObserver> workbenchTaskObserverProvider{
    QStringLiteral("workbenchTaskObserver"), [](platform::ProviderRef& ref) {
        // Watching the supervisor's handle rebuilds the observer after a change of user; signed
        // out, it is built with a null supervisor.
        return std::make_shared<const WorkbenchTaskObserver>(ref.watch(workbenchTaskSupervisorProvider)->supervisor,
                                                             ref.watch(workbenchClockProvider));
    }};

const platform::Provider<TaskRecoveryCache> taskRecoveryCacheProvider{
    QStringLiteral("taskRecoveryCache"), [](platform::ProviderRef& ref) {
        ref.watch(currentIdentityProvider);
        auto cache = std::make_shared<TaskRecoveryCache>();
        // A recovery run may still share the old cache when the identity changes, so the entries
        // are cleared instead of left to the last owner.
        ref.onDispose([raw = cache.get()] { raw->clear(); });
        return cache;
    }};

const platform::Provider<const ProjectTasksLoader> projectTasksLoaderProvider{
    QStringLiteral("projectTasksLoader"), [](platform::ProviderRef& ref) {
        auto api = ref.watch(workbenchV2ApiHandleProvider)->client;
        // The closure owns a share of the client, so a loader already handed out keeps working
        // with it after this provider is rebuilt.
        return std::make_shared<const ProjectTasksLoader>(
            [api](std::int64_t projectId) { return loadProjectTasks(api, projectId); });
    }};

const platform::Provider<const WorkbenchRecoveredTaskAppliers> workbenchRecoveredTaskAppliersProvider{
    QStringLiteral("workbenchRecoveredTaskAppliers"),
    [](platform::ProviderRef&) { return std::make_shared<const WorkbenchRecoveredTaskAppliers>(); }};

WorkbenchTaskRecoveryOperations workbenchTaskRecoveryOperations(platform::ProviderRef ref, std::int64_t projectId) {
    // Read instead of watched, so that recovery's own changes to the workbench do not rebuild the
    // run that makes them.
    const auto controller = ref.read(workbenchControllerProvider, projectId);
    std::weak_ptr<WorkbenchController> weak = controller;
    const auto appliers = ref.read(workbenchRecoveredTaskAppliersProvider);
    // The blocks this run put up, by the task reference that holds each.
    const auto held = std::make_shared<BlockHolds>();
    // The waiting callback holds the controller strongly and the others weakly. While that
    // callback exists the controller is not destroyed, but it may be disposed, which changeState
    // checks for.
    WorkbenchTaskRecoveryOperations operations{
        .waitUntilLoaded = [controller] { return waitForController(controller); },
        .currentProjectId = [weak]() -> std::optional<std::int64_t> {
            const auto alive = weak.lock();
            return alive ? alive->currentState().projectId : std::nullopt;
        },
        .currentScriptCopyId = [weak]() -> std::optional<std::int64_t> {
            const auto alive = weak.lock();
            return alive ? alive->currentState().scriptCopyId : std::nullopt;
        },
        .setFailureText = [weak](const QString& text) { changeState(weak, [&](WorkbenchState& s) { s.notice = text; }); },
        .setRecoveryNotice =
            [weak] {
                // Text and flag are set in one change, so the page does not show the notice
                // without its uncertain mark.
                changeState(weak, [](WorkbenchState& s) {
                    s.notice = QString::fromUtf8(kTaskRecoveryNotice);
                    s.taskRecoveryUncertain = true;
                });
            },
        .holdBlockingTask =
            [weak, held](const WorkbenchTaskRef& taskRef) {
                const auto blocking = blockingTaskOf(taskRef.type);
                if (!blocking) return;
                // The hold is noted inside the change, so none is left behind when the controller
                // ignores it. If task 7 holds a kind and task 9 then asks for the same kind, the
                // hold moves to 9, and a later release for 7 does nothing.
                changeState(weak, [&](WorkbenchState& s) {
                    // A block the page shows already belongs to the command that set it.
                    if (s.blockingTask && s.blockingTask != blocking) return;
                    (*held)[*blocking] = taskRef.taskId;
                    s.blockingTask = blocking;
                    // An existing busy mark wins; the block's own mark is put up only where there
                    // is none.
                    if (const auto busy = busyOfBlockingTask(*blocking); busy && s.busy == WorkbenchBusy::none) s.busy = *busy;
                });
            },
        .releaseBlockingTask = [weak, held](const WorkbenchTaskRef& taskRef) { releaseBlock(weak, *held, taskRef, false); },
        .dropBlockingHold = [weak, held](const WorkbenchTaskRef& taskRef) { releaseBlock(weak, *held, taskRef, true); },
        .reloadProject = {},
        .reloadAssets = {},
        .reloadStoryboards = {},
        .loadExports = {},
    };
    // Each operation is bound only if its applier exists. Wrapping an empty function would give a
    // callback that looks set and throws std::bad_function_call when called.
    if (appliers->reloadProject) {
        operations.reloadProject = [ref, f = appliers->reloadProject](std::int64_t id) { return f(ref, id); };
    }
    if (appliers->reloadAssets) {
        operations.reloadAssets = [ref, f = appliers->reloadAssets](std::int64_t id, std::int64_t copy, bool current) {
            return f(ref, id, copy, current);
        };
    }
    if (appliers->reloadStoryboards) {
        operations.reloadStoryboards = [ref, f = appliers->reloadStoryboards](std::int64_t id, std::int64_t copy,
                                                                              bool current) {
            return f(ref, id, copy, current);
        };
    }
    if (appliers->loadExports) {
        operations.loadExports = [ref, f = appliers->loadExports](std::int64_t id) { return f(ref, id); };
    }
    return operations;
}

bool WorkbenchTaskRecoveryKey::operator<(const WorkbenchTaskRecoveryKey& other) const {
    // The order is that of the JSON text and has no meaning of its own. A container sorted by it
    // treats two sessions with equal text as one key, so a field that toJson leaves out cannot
    // tell them apart.
    return session.toJson().dump() < other.session.toJson().dump();
}

QCoro::Task<void> WorkbenchTaskRecoveryRun::finished() const {
    // A QCoro task starts running at once, so the event is copied before the first wait, and the
    // coroutine no longer needs this object while it waits.
    const platform::AsyncEvent done = m_done;
    co_await done.wait();
}

const platform::FamilyProvider<const WorkbenchTaskRecoveryRun, WorkbenchTaskRecoveryKey> workbenchTaskRecoveryProvider{
    QStringLiteral("workbenchTaskRecovery"), [](platform::ProviderRef& ref, const WorkbenchTaskRecoveryKey& key) {
        const auto& session = key.session;
        const auto supervisor = ref.watch(workbenchTaskSupervisorProvider)->supervisor;
        const auto identity = ref.watch(currentIdentityProvider);
        // Copies of the event share one completion: the run completes its copy, and the returned
        // handle waits on another.
        platform::AsyncEvent done;
        // A session without a project gets empty operations, and a signed-out user gets null for
        // fetcher and supervisor. Supervisor, identity, clock, loader and cache are watched, so a
        // change of one of them replaces the run; the store is only read.
        WorkbenchTaskRecovery::Dependencies deps{
            .fetcher = supervisor ? supervisor->fetcher() : nullptr,
            .supervisor = supervisor,
            .store = ref.read(activeWorkbenchSessionStoreProvider),
            .userId = [ref] { return ref.mounted() ? signedInWorkbenchUserId(ref) : QString(); },
            .currentSession = [ref]() -> std::optional<WorkbenchActiveSession> {
                if (!ref.mounted()) return std::nullopt;
                return ref.read(activeWorkbenchSessionStateProvider)->state();
            },
            .clock = ref.watch(workbenchClockProvider),
            .operations = session.projectId ? workbenchTaskRecoveryOperations(ref, *session.projectId)
                                            : WorkbenchTaskRecoveryOperations{},
            .loadProjectTasks = *ref.watch(projectTasksLoaderProvider),
            .cache = ref.watch(taskRecoveryCacheProvider),
            .identity = identity->has_value() ? std::optional<QString>((*identity)->id) : std::nullopt,
            .policy = {},
        };
        auto recovery = std::make_shared<WorkbenchTaskRecovery>(std::move(deps));
        // Registered before the run starts, because the run executes synchronously up to its first
        // suspension.
        ref.onDispose([recovery] { recovery->dispose(); });
        // The returned task is dropped on purpose: the coroutine goes on by itself, and its frame
        // owns a share of the recovery.
        runRecovery(recovery, session, done);
        return std::make_shared<const WorkbenchTaskRecoveryRun>(recovery, done);
    }};

}  // namespace corvane
