#pragma once

#include "app/workbench/core/active_session_save_scheduler.h"
#include "app/workbench/core/active_workbench_session_persistence.h"
#include "app/workbench/core/active_workbench_session_store.h"
#include "app/workbench/core/workbench_active_session.h"
#include "app/workbench/core/workbench_draft_session_actions.h"
#include "app/workbench/core/workbench_task_supervisor.h"
#include "platform/completer.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// The active workbench session of the signed-in user in the provider scope: its persistence,
// save scheduler and store, and the operations the workbench pages call on it.

namespace corvane {

// The task supervisor as the active session sees it; none while nobody is signed in.
struct WorkbenchTaskSupervisorHandle final {
    std::shared_ptr<WorkbenchTaskSupervisor> supervisor;
};
// Rebuilt when the current identity changes; disposing it disposes the supervisor.
extern const platform::Provider<const WorkbenchTaskSupervisorHandle> workbenchTaskSupervisorProvider;

// Keeps the active session's project retained by the task supervisor, and lets the previous
// one go unless it still has a queued or running task.
class ProjectScopeRetainer {
public:
    using BusyTest = std::function<bool(std::int64_t projectId)>;
    using SupervisorReader = std::function<std::shared_ptr<WorkbenchProjectScopeRetention>()>;

    ProjectScopeRetainer(std::shared_ptr<WorkbenchProjectScopeRetention> supervisor, BusyTest isBusy);
    // The supervisor is read at each change: it is rebuilt with the signed-in identity.
    static ProjectScopeRetainer reading(SupervisorReader supervisor, BusyTest isBusy);
    void follow(std::optional<std::int64_t> projectId);
    std::optional<std::int64_t> followed() const { return m_followed; }

private:
    SupervisorReader m_supervisor;
    BusyTest m_isBusy;
    std::optional<std::int64_t> m_followed;
};

// The draft session actions as the store and the navigation frame use them.
class DraftSessionActionsAdapter {
public:
    using TraceSink = std::function<void(const QString& line)>;

    explicit DraftSessionActionsAdapter(WorkbenchDraftSessionActions actions, TraceSink trace = {});

    QCoro::Task<void> handOverLocalDraft(WorkbenchSessionResult draft) const;
    QCoro::Task<void> clearWorkbench() const;
    void discardPreviousDraft() const;
    // The location left the workbench with the active session's project (none for a draft):
    // nothing is to be undone there, so it is only traced.
    void onWorkbenchLeft(std::optional<std::int64_t> projectId) const;

private:
    WorkbenchDraftSessionActions m_actions;
    TraceSink m_trace;
};

extern const platform::Provider<ActiveWorkbenchSessionPersistence> activeSessionPersistenceProvider;
extern const platform::Provider<ActiveSessionSaveScheduler> activeSessionSaveSchedulerProvider;
extern const platform::Provider<const DraftSessionActionsAdapter> draftSessionActionsAdapterProvider;
// One store per scope; it writes the current session into activeWorkbenchSessionStateProvider.
extern const platform::Provider<ActiveWorkbenchSessionStore> activeWorkbenchSessionStoreProvider;
// The current active session, or none; follows the holder.
extern const platform::Provider<const std::optional<WorkbenchActiveSession>> activeWorkbenchSessionProvider;

// The take-over of a project for a user, started on the member's first read and shared by
// every reader until the member is dropped.
class WorkbenchSessionTakeover {
public:
    explicit WorkbenchSessionTakeover(platform::Completer<WorkbenchSessionTakeoverResult> result)
        : m_result(std::move(result)) {}
    QCoro::Task<WorkbenchSessionTakeoverResult> result() const;
    bool isDone() const { return m_result.isDone(); }

private:
    platform::Completer<WorkbenchSessionTakeoverResult> m_result;
};
using WorkbenchSessionTakeoverKey = std::pair<QString, std::int64_t>;  // user id, project id
extern const platform::FamilyProvider<const WorkbenchSessionTakeover, WorkbenchSessionTakeoverKey>
    workbenchSessionTakeoverProvider;

// The signed-in user's id, trimmed; empty when nobody is signed in.
QString signedInWorkbenchUserId(const platform::ProviderRef& ref);

// Saves the step and title the user is at, when someone is signed in.
QCoro::Task<void> recordActiveWorkbenchLocation(platform::ProviderRef ref, std::int64_t projectId,
                                                std::optional<WorkbenchStep> step, QString title);

// What the project gateway calls once it created the draft's project: the active session is
// promoted to it; a failed or invalid promotion raises its app error.
using WorkbenchProjectPromotion = std::function<QCoro::Task<void>(std::int64_t projectId, std::int64_t contentVersion)>;
WorkbenchProjectPromotion workbenchProjectPromotion(platform::ProviderRef ref);

// Records the local draft into the signed-in user's current draft session.
QCoro::Task<void> saveLocalDraftToSession(platform::ProviderRef ref, WorkbenchLocalDraft draft, bool flush = false);

// The signed-in identity changed: the store forgets its session and every token, and the
// workbench built for the old identity (the draft's and the previous project's controllers,
// the identity and owner scope) is dropped, to be built again for the new one.
void resetWorkbenchForIdentityChange(const platform::ProviderRef& ref, std::optional<std::int64_t> previousProjectId);

}  // namespace corvane
