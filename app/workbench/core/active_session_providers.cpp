/*
 * Wires the active workbench session into the provider scope and offers coroutines that act on it
 * for the signed-in user. The store provider gathers persistence, save scheduler, draft actions
 * and project loading; a session change it reports goes through one listener, first to the
 * retainer, then to the state holder that activeWorkbenchSessionProvider reads. Promotion,
 * location and draft saving look up the user id first and do nothing when it is empty. Closures
 * copy the provider ref and look up replaceable collaborators when called.
 */
#include "app/workbench/core/active_session_providers.h"

#include "app/account/root_scope_providers.h"
#include "app/core/app_preferences.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_project_opening.h"
#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/core/workbench_trace.h"

#include <algorithm>

namespace corvane {

namespace {

// Drives one takeover to its end and passes the outcome to the completer. The coroutine frame owns
// the task, so the caller may drop what this returns. Settling happens outside the try block, so
// an exception out of complete() isn't turned into a second settlement by fail().
QCoro::Task<void> settleTakeover(QCoro::Task<WorkbenchSessionTakeoverResult> run,
                                 platform::Completer<WorkbenchSessionTakeoverResult> result) {
    std::exception_ptr failure;
    std::optional<WorkbenchSessionTakeoverResult> value;
    try {
        WorkbenchSessionTakeoverResult answered = co_await run;
        value = std::move(answered);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        result.fail(failure);
    } else {
        result.complete(std::move(*value));
    }
}

// The ref comes by value because the frame outlives the call once the promotion suspends. Without
// a signed-in user nothing is promoted and the task ends normally.
QCoro::Task<void> promoteActiveSession(platform::ProviderRef ref, std::int64_t projectId, std::int64_t contentVersion) {
    const QString userId = signedInWorkbenchUserId(ref);
    if (userId.isEmpty()) co_return;
    const auto store = ref.read(activeWorkbenchSessionStoreProvider);
    const WorkbenchSessionTakeoverResult result = co_await store->promoteCreatedProject(userId, projectId, contentVersion);
    using Kind = WorkbenchSessionTakeoverResult::Kind;
    if ((result.kind == Kind::failed || result.kind == Kind::projectInvalid) && result.error) result.error->raise();
}

}  // namespace

// Wraps the fixed supervisor in a reader, so follow() has a single way to get one. With a null
// supervisor follow() records the project and retains nothing.
ProjectScopeRetainer::ProjectScopeRetainer(std::shared_ptr<WorkbenchProjectScopeRetention> supervisor, BusyTest isBusy)
    : m_supervisor([supervisor] { return supervisor; }), m_isBusy(std::move(isBusy)) {}

ProjectScopeRetainer ProjectScopeRetainer::reading(SupervisorReader supervisor, BusyTest isBusy) {
    ProjectScopeRetainer retainer(nullptr, std::move(isBusy));
    retainer.m_supervisor = std::move(supervisor);
    return retainer;
}

// Moves the retention from one project to the next. From 7 to 9 it retains 9, records 9, then
// releases 7 unless 7 is busy; an empty busy test counts as idle. Following 7 twice retains it
// again and stops there, so the project in use isn't released. Following none does the release
// half alone.
void ProjectScopeRetainer::follow(std::optional<std::int64_t> projectId) {
    const auto supervisor = m_supervisor ? m_supervisor() : nullptr;
    if (projectId && supervisor) supervisor->retainProject(*projectId);
    const auto previous = std::exchange(m_followed, projectId);
    if (!previous || previous == projectId || !supervisor) return;
    const bool busy = m_isBusy && m_isBusy(*previous);
    if (!busy) supervisor->releaseProject(*previous);
}

DraftSessionActionsAdapter::DraftSessionActionsAdapter(WorkbenchDraftSessionActions actions, TraceSink trace)
    : m_actions(std::move(actions)), m_trace(std::move(trace)) {}

QCoro::Task<void> DraftSessionActionsAdapter::handOverLocalDraft(WorkbenchSessionResult draft) const {
    return m_actions.handOverLocalDraft(std::move(draft));
}

QCoro::Task<void> DraftSessionActionsAdapter::clearWorkbench() const { return m_actions.clearWorkbench(); }

void DraftSessionActionsAdapter::discardPreviousDraft() const { m_actions.discardPreviousDraft(); }

void DraftSessionActionsAdapter::onWorkbenchLeft(std::optional<std::int64_t> projectId) const {
    const QString line =
        workbenchTrace(QStringLiteral("session.workbench_left"),
                       {{QStringLiteral("projectId"),
                         projectId ? std::optional<QString>(QString::number(*projectId)) : std::nullopt}});
    if (m_trace) m_trace(line);
}

const platform::Provider<ActiveWorkbenchSessionPersistence> activeSessionPersistenceProvider{
    QStringLiteral("activeSessionPersistence"), [](platform::ProviderRef& ref) {
        return std::make_shared<ActiveWorkbenchSessionPersistence>(ref.watch(appPreferencesProvider));
    }};

const platform::Provider<ActiveSessionSaveScheduler> activeSessionSaveSchedulerProvider{
    QStringLiteral("activeSessionSaveScheduler"), [](platform::ProviderRef& ref) {
        std::shared_ptr<ActiveWorkbenchSessionPersistence> persistence = ref.watch(activeSessionPersistenceProvider);
        auto save = [persistence](QString userId, WorkbenchActiveSession session) {
            return persistence->save(std::move(userId), std::move(session));
        };
        auto scheduler = std::make_shared<ActiveSessionSaveScheduler>(save, ref.watch(workbenchClockProvider));
        // Disposal drops a save still waiting for its delay and refuses later ones. The raw
        // pointer adds no ownership, so the provider must still hold the scheduler when this runs.
        ref.onDispose([raw = scheduler.get()] { raw->dispose(); });
        return scheduler;
    }};

const platform::Provider<const DraftSessionActionsAdapter> draftSessionActionsAdapterProvider{
    QStringLiteral("draftSessionActionsAdapter"), [](platform::ProviderRef& ref) {
        return std::make_shared<const DraftSessionActionsAdapter>(*ref.watch(workbenchDraftSessionActionsProvider));
    }};

const platform::Provider<ActiveWorkbenchSessionStore> activeWorkbenchSessionStoreProvider{
    QStringLiteral("activeWorkbenchSessionStore"), [](platform::ProviderRef& ref) {
        std::shared_ptr<const DraftSessionActionsAdapter> adapter = ref.watch(draftSessionActionsAdapterProvider);
        auto persistence = ref.watch(activeSessionPersistenceProvider);
        auto scheduler = ref.watch(activeSessionSaveSchedulerProvider);
        const auto now = ref.watch(workbenchNowProvider);
        const auto uuid = ref.read(uuidGeneratorProvider);

        // The keep test reads the supervisor state when it runs, not when the store is built.
        // The supervisor is read when the session changes, not watched: it follows the identity,
        // and the store (with its in-flight opens) must not be rebuilt with it.
        // Once the scope is going, the supervisor last seen gets the release.
        auto lastSeen = std::make_shared<std::weak_ptr<WorkbenchTaskSupervisor>>();
        ProjectScopeRetainer::SupervisorReader supervisor =
            [ref, lastSeen]() -> std::shared_ptr<WorkbenchProjectScopeRetention> {
            // Once unmounted, the ref is no longer read. The weak pointer doesn't prolong the
            // supervisor's life; if that one is already gone, lock() gives null and follow() skips
            // the release.
            if (!ref.mounted()) return lastSeen->lock();
            auto current = ref.read(workbenchTaskSupervisorProvider)->supervisor;
            *lastSeen = current;
            return current;
        };
        auto isBusy = [ref](std::int64_t projectId) {
            if (!ref.mounted()) return false;  // the store is going with its scope: nothing is kept
            const auto tasks = ref.read(workbenchTaskSupervisorStateProvider)->tasksFor(projectId);
            return std::any_of(tasks.begin(), tasks.end(), &WorkbenchTaskSupervisorState::isScheduledTaskActive);
        };
        auto retainer = std::make_shared<ProjectScopeRetainer>(ProjectScopeRetainer::reading(supervisor, isBusy));
        auto disposed = std::make_shared<bool>(false);

        ActiveWorkbenchSessionStore::Collaborators collaborators{
            .persistence = persistence,
            .scheduler = scheduler,
            // The repository is read at each fetch: a workbench reset rebuilds it, and the store,
            // whose opens await that reset, must outlive it.
            .fetchProject =
                [ref](std::int64_t projectId, std::optional<QString> fallbackTitle) {
                    return loadProjectForOpening(ref, projectId, std::move(fallbackTitle));
                },
            .handOffProject =
                [ref](const WorkbenchOpenedProject& opened, const WorkbenchActiveSession& session) {
                    // Has to come before the invalidation below, or a controller rebuilt at once
                    // could hydrate from the state before this hand-off.
                    handOffOpenedProject(ref, opened, session);
                    // A page of the project still built from an earlier open would go on showing
                    // that open's state: it hydrates again, from this hand-off.
                    ref.invalidate(workbenchControllerProvider, opened.projectId);
                },
            .handOverLocalDraft = [adapter](WorkbenchSessionResult draft) { return adapter->handOverLocalDraft(std::move(draft)); },
            .clearWorkbench = [adapter] { return adapter->clearWorkbench(); },
            .discardPreviousDraft = [adapter] { adapter->discardPreviousDraft(); },
            .sessionIdFactory = *uuid,
            .now = *now,
            .listener =
                [ref, retainer, disposed](const std::optional<WorkbenchActiveSession>& session) {
                    if (*disposed) return;
                    // A session without a projectId follows none, which lets go of the project
                    // followed before. The retainer moves before the state is published, so
                    // readers of the new session find its project already retained.
                    retainer->follow(session ? session->projectId : std::nullopt);
                    ref.read(activeWorkbenchSessionStateProvider)->setState(session);
                },
        };
        auto store = std::make_shared<ActiveWorkbenchSessionStore>(std::move(collaborators));
        // Order matters: the flag silences the listener, so a change reported by the reset can't
        // write into the state holder. The retention therefore has to be let go here directly.
        ref.onDispose([raw = store.get(), retainer, disposed] {
            *disposed = true;
            retainer->follow(std::nullopt);
            raw->reset();
        });
        return store;
    }};

// Wraps a copy of the holder's state. The pointer is set even without a session, so callers test
// the optional inside it.
const platform::Provider<const std::optional<WorkbenchActiveSession>> activeWorkbenchSessionProvider{
    QStringLiteral("activeWorkbenchSession"), [](platform::ProviderRef& ref) {
        const auto holder = ref.watch(activeWorkbenchSessionStateProvider);
        return std::make_shared<const std::optional<WorkbenchActiveSession>>(holder->state());
    }};

// Copies the completer into the coroutine frame before waiting, so the wait doesn't touch this
// object again and may outlast it.
QCoro::Task<WorkbenchSessionTakeoverResult> WorkbenchSessionTakeover::result() const {
    const auto result = m_result;
    WorkbenchSessionTakeoverResult answered = co_await result.wait();
    co_return answered;
}

const platform::FamilyProvider<const WorkbenchSessionTakeover, WorkbenchSessionTakeoverKey>
    workbenchSessionTakeoverProvider{
        QStringLiteral("workbenchSessionTakeover"),
        [](platform::ProviderRef& ref, const WorkbenchSessionTakeoverKey& key) {
            // Watched, so a rebuilt store starts a new takeover instead of serving the old store's
            // answer.
            const auto store = ref.watch(activeWorkbenchSessionStoreProvider);
            platform::Completer<WorkbenchSessionTakeoverResult> result;
            // The returned task is dropped and the coroutine runs on by itself. Both completer
            // copies share one state, through which the value or the exception reaches result().
            settleTakeover(store->takeOverProject(key.first, key.second), result);
            return std::make_shared<const WorkbenchSessionTakeover>(result);
        }};

// A missing id and an id of blanks both come out empty, the one case callers test for; " 42 "
// comes out as "42".
QString signedInWorkbenchUserId(const platform::ProviderRef& ref) {
    const auto reader = ref.read(workbenchUserIdProvider);
    return (*reader)().value_or(QString()).trimmed();
}

// The frame holds the store until the write is done, even if the scope replaces it meanwhile.
QCoro::Task<void> recordActiveWorkbenchLocation(platform::ProviderRef ref, std::int64_t projectId,
                                                std::optional<WorkbenchStep> step, QString title) {
    const QString userId = signedInWorkbenchUserId(ref);
    if (userId.isEmpty()) co_return;
    const auto store = ref.read(activeWorkbenchSessionStoreProvider);
    co_await store->recordLocation(userId, step, projectId, std::move(title));
}

// Captures the ref, not the user or the store: both are looked up when the promotion runs, so it
// acts for whoever is signed in then.
WorkbenchProjectPromotion workbenchProjectPromotion(platform::ProviderRef ref) {
    return [ref](std::int64_t projectId, std::int64_t contentVersion) {
        return promoteActiveSession(ref, projectId, contentVersion);
    };
}

// Without a signed-in user the draft is dropped here with no error; otherwise flush reaches the
// store unchanged.
QCoro::Task<void> saveLocalDraftToSession(platform::ProviderRef ref, WorkbenchLocalDraft draft, bool flush) {
    const QString userId = signedInWorkbenchUserId(ref);
    if (userId.isEmpty()) co_return;
    const auto store = ref.read(activeWorkbenchSessionStoreProvider);
    co_await store->saveLocalDraft(userId, std::move(draft), flush);
}

// Resets the store before invalidating the identity, so a session change it reports is handled
// ahead of that invalidation.
void resetWorkbenchForIdentityChange(const platform::ProviderRef& ref, std::optional<std::int64_t> previousProjectId) {
    ref.read(activeWorkbenchSessionStoreProvider)->reset();
    // Key 0 is the draft's controller and is dropped in each case. The guard below lets positive
    // ids through, so a previous id of 0 or none adds nothing.
    ref.invalidate(workbenchControllerProvider, 0);
    // No per-project model-option state exists yet; it goes with its project's controller once it does.
    if (previousProjectId && *previousProjectId > 0) ref.invalidate(workbenchControllerProvider, *previousProjectId);
    ref.invalidate(currentIdentityProvider);
    ref.invalidate(ownerScopeProvider);
}

}  // namespace corvane
