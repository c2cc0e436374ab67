#pragma once

#include "app/workbench/core/active_workbench_session_store.h"
#include "app/workbench/core/workbench_active_session.h"
#include "app/workbench/core/workbench_cancellation_token.h"
#include "app/workbench/core/workbench_task_snapshot.h"
#include "app/workbench/core/workbench_task_target.h"
#include "platform/cancel_token.h"
#include "platform/completer.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

// Following the service's AI tasks: one fetch at a time per task id shared by every observer,
// polling on the clock, a tracked entry per followed task, and the task's reference in the
// active session while it runs, so that a restart can follow it again.

namespace corvane {

class ApiClient;

namespace platform {
class Clock;
}

// What the active session asks of the task supervisor: to keep a project's task watches while
// the project is active, and to drop them once it no longer is.
class WorkbenchProjectScopeRetention {
public:
    virtual ~WorkbenchProjectScopeRetention() = default;
    virtual void retainProject(std::int64_t projectId) = 0;
    // Drops the project's task watches and ends its pending waits with the released result.
    virtual void releaseProject(std::int64_t projectId) = 0;
};

// Reads one task of the service.
class WorkbenchTaskFetcher {
public:
    explicit WorkbenchTaskFetcher(std::shared_ptr<ApiClient> api) : m_api(std::move(api)) {}
    virtual ~WorkbenchTaskFetcher() = default;

    // GET "/api/mobile/v2/workbench/ai-tasks/{id}" (label "workbench task"). ArgumentError
    // ("taskId", "must be positive"); a malformed task raises WorkbenchDataException; an HTTP
    // failure raises its app error.
    virtual QCoro::Task<WorkbenchTaskRecord> fetchRecord(std::int64_t taskId, platform::CancelToken cancel = {}) const;
    QCoro::Task<SupervisedTaskSnapshot> fetch(std::int64_t taskId, platform::CancelToken cancel = {}) const;

private:
    std::shared_ptr<ApiClient> m_api;
};

enum class TrackedTaskEndReason { local, disposed };

// One followed task, from its first watch until its first result.
struct TrackedTask {
    std::int64_t trackingId = 0;
    std::int64_t taskId = 0;
    WorkbenchTaskTarget target = WorkbenchTaskTarget::user();
    std::optional<TrackedTaskEndReason> endReason;
    // Cancelled once, when the task ends; every wait of its polling listens to it.
    platform::CancelSource endSignal;

    // At most once; later calls do nothing.
    void end(TrackedTaskEndReason reason);
};

// The followed tasks of the signed-in user and the projects whose tasks are no longer followed.
class WorkbenchTaskTracker {
public:
    WorkbenchTaskTracker() = default;
    ~WorkbenchTaskTracker();
    WorkbenchTaskTracker(const WorkbenchTaskTracker&) = delete;
    WorkbenchTaskTracker& operator=(const WorkbenchTaskTracker&) = delete;

    // None once disposed, or for a project (or copy) target whose project is blocked.
    std::shared_ptr<TrackedTask> trackTask(const WorkbenchTaskTarget& target, std::int64_t taskId);
    // Ends every tracked task of the project locally and blocks the project for good.
    void stopProject(std::int64_t projectId);
    bool holds(const std::shared_ptr<TrackedTask>& task) const;
    void remove(const std::shared_ptr<TrackedTask>& task);  // only while it holds this one
    bool isBlocked(std::int64_t projectId) const { return m_blocked.contains(projectId); }
    std::size_t size() const { return m_entries.size(); }
    // Once: every open task ends with `disposed`.
    void dispose();
    bool isDisposed() const { return m_disposed; }

private:
    std::map<std::int64_t, std::shared_ptr<TrackedTask>> m_entries;
    std::set<std::int64_t> m_blocked;
    std::int64_t m_counter = 0;
    bool m_disposed = false;
};

// The active workbench session as the supervisor records task references in it.
class WorkbenchActiveSessionAdapter {
public:
    struct Dependencies {
        // Read at each call: the store's provider is built after the supervisor's.
        std::function<std::shared_ptr<ActiveWorkbenchSessionStore>()> store;
        std::function<QString()> userId;
        std::function<std::optional<WorkbenchActiveSession>()> currentSession;
        std::function<QDateTime()> now;  // UTC
    };
    explicit WorkbenchActiveSessionAdapter(Dependencies deps) : m_deps(std::move(deps)) {}

    // The signed-in user's id, trimmed; empty when nobody is signed in.
    QString userId() const;
    std::optional<WorkbenchActiveSession> currentSession() const;
    QDateTime now() const;
    QCoro::Task<std::optional<WorkbenchActiveSession>> update(
        QString userId, std::function<WorkbenchActiveSession(const WorkbenchActiveSession&)> transform) const;

private:
    Dependencies m_deps;
};

// True for a project or copy target of the session's project.
bool matchesSession(const WorkbenchTaskTarget& target, const std::optional<WorkbenchActiveSession>& session);

// Adds the reference of a followed task to the active session, and removes it once the task
// reached a terminal status. Errors of either write are swallowed: they never reach observers.
class TaskRefRegistration : public std::enable_shared_from_this<TaskRefRegistration> {
public:
    static std::shared_ptr<TaskRefRegistration> start(std::shared_ptr<const WorkbenchActiveSessionAdapter> adapter,
                                                      WorkbenchTaskKey key, std::int64_t taskId);
    // At most once; later calls share the first removal.
    void startRemoval();
    platform::AsyncEvent registered() const { return m_registered; }
    std::optional<platform::AsyncEvent> removal() const { return m_removal; }

    TaskRefRegistration(std::shared_ptr<const WorkbenchActiveSessionAdapter> adapter, WorkbenchTaskKey key,
                        std::int64_t taskId);

private:
    static QCoro::Task<void> record(std::shared_ptr<TaskRefRegistration> self);
    static QCoro::Task<void> remove(std::shared_ptr<TaskRefRegistration> self);

    std::shared_ptr<const WorkbenchActiveSessionAdapter> m_adapter;
    WorkbenchTaskKey m_key;
    std::int64_t m_taskId = 0;
    std::optional<QString> m_sessionId;
    platform::AsyncEvent m_registered;
    std::optional<platform::AsyncEvent> m_removal;
};

using TaskProgressCallback = std::function<void(const SupervisedTaskSnapshot&)>;

// What one observer of a task holds: its result and a way to stop listening.
class TaskObservationHandle {
public:
    TaskObservationHandle(platform::Completer<TaskObservationResult> result, std::function<void()> detach)
        : m_result(std::move(result)), m_detach(std::move(detach)) {}
    // An observation that is over before it began.
    static TaskObservationHandle stopped(WorkbenchTaskObservationStopReason reason);

    QCoro::Task<TaskObservationResult> result() const;
    bool isDone() const { return m_result.isDone(); }
    // Ends this observer's wait with stopped `detached`; nothing once it has its result.
    void detach() const {
        if (m_detach) m_detach();
    }

private:
    platform::Completer<TaskObservationResult> m_result;
    std::function<void()> m_detach;
};

// The shared view of one followed task: every observer of its task id listens to it.
class TaskObservation : public std::enable_shared_from_this<TaskObservation> {
public:
    TaskObservation(WorkbenchTaskTarget owner, std::function<void()> release)
        : m_owner(std::move(owner)), m_release(std::move(release)) {}
    // Takes the observation out of its supervisor; set once the observation has its place there.
    void setRemoval(std::function<void()> removal) { m_removal = std::move(removal); }

    const WorkbenchTaskTarget& owner() const { return m_owner; }
    TaskObservationHandle listen(TaskProgressCallback progress);
    // Hands the snapshot to every current listener, in listener order.
    void deliver(const SupervisedTaskSnapshot& snapshot);
    // The supervisor's first result is there (or its polling failed): once.
    void finish(const SupervisedTaskSnapshot& snapshot);
    void fail(std::exception_ptr error);
    // The supervisor went away: open listeners end `detached`.
    void closeOnDisposal();
    // Ends the tracked task locally, as when the last listener leaves; the polling then stops.
    void releaseNow();

    bool isClosed() const { return m_closed; }
    std::size_t listenerCount() const { return m_listeners.size(); }

private:
    struct Listener {
        TaskProgressCallback progress;
        platform::Completer<TaskObservationResult> promise;
    };
    void settled(int listenerId);
    void close();

    WorkbenchTaskTarget m_owner;
    std::function<void()> m_release;
    std::function<void()> m_removal;
    std::optional<TaskObservationResult> m_result;
    std::exception_ptr m_error;
    std::map<int, Listener> m_listeners;
    int m_counter = 0;
    bool m_closed = false;
    bool m_released = false;
};

// Waits a duration; ends with OperationCancelled when the token fires first.
using TaskDelayFunction = std::function<QCoro::Task<void>(std::chrono::milliseconds, platform::CancelToken)>;
TaskDelayFunction clockDelay(platform::Clock& clock);

// The supervisor's record of which projects stay retained, and the waits that end when one is
// let go. A released project's waits end with `released`.
class WorkbenchTaskScopeRegistry {
public:
    void retain(std::int64_t projectId);
    bool isRetained(std::int64_t projectId) const { return m_retained.contains(projectId); }
    // A wait of the project's scope; its token is cancelled ("released") when the project is let go.
    platform::CancelToken registerWait(std::int64_t projectId, int& waitId);
    void unregisterWait(std::int64_t projectId, int waitId);
    void release(std::int64_t projectId);
    std::size_t pendingWaitCount(std::int64_t projectId) const;
    void dispose();
    bool isDisposed() const { return m_disposed; }

private:
    std::set<std::int64_t> m_retained;
    std::map<std::int64_t, std::map<int, platform::CancelSource>> m_waits;
    int m_nextWait = 1;
    bool m_disposed = false;
};

inline constexpr char kTaskFetchUnobservedReason[] = "Workbench task fetch has no observers.";
inline constexpr char kTaskSupervisorDisposedReason[] = "Workbench task supervisor was disposed.";
inline constexpr char kProjectScopeReleasedReason[] = "released";

// Follows the signed-in user's AI tasks. One per signed-in user; everything on the UI loop.
class WorkbenchTaskSupervisor final : public WorkbenchProjectScopeRetention,
                                      public std::enable_shared_from_this<WorkbenchTaskSupervisor> {
public:
    static constexpr int kDefaultPollRounds = 15;
    static constexpr std::chrono::seconds kPollInterval{30};

    struct WatchOptions {
        std::optional<int> pollRounds;  // 15 when none
        TaskProgressCallback progress;
    };

    WorkbenchTaskSupervisor(std::shared_ptr<const WorkbenchTaskFetcher> fetcher,
                            std::shared_ptr<WorkbenchTaskTracker> tracker,
                            std::shared_ptr<const WorkbenchActiveSessionAdapter> sessionAdapter);
    ~WorkbenchTaskSupervisor() override;

    TaskObservationHandle watchTask(const WorkbenchTaskKey& key, TaskDelayFunction delay, std::int64_t taskId,
                                    WatchOptions options = {});

    // True while a watch of the task id exists whose owner equals the target.
    bool tracksTask(std::int64_t taskId, const WorkbenchTaskTarget& target) const;
    std::size_t observationCount() const { return m_core->observations.size(); }
    std::size_t sharedFetchCount() const { return m_core->fetches.size(); }

    void retainProject(std::int64_t projectId) override;
    void releaseProject(std::int64_t projectId) override;
    const WorkbenchTaskScopeRegistry& scopeRegistry() const { return m_core->scopes; }

    // Once: observations close `detached`, running fetches are cut short.
    void dispose();
    bool isDisposed() const { return m_core->disposed; }

    const std::shared_ptr<const WorkbenchTaskFetcher>& fetcher() const { return m_core->fetcher; }
    const std::shared_ptr<WorkbenchTaskTracker>& tracker() const { return m_core->tracker; }

    // The shared fetch of one task id while its request runs.
    struct SharedTaskFetch;
    struct SharedTaskFetchListener {
        std::shared_ptr<SharedTaskFetch> fetch;
        std::int64_t taskId = 0;
        platform::Completer<SupervisedTaskSnapshot> promise;
        bool released = false;
    };
    struct SharedTaskFetch {
        WorkbenchCancellationToken cancellation;
        std::vector<std::shared_ptr<SharedTaskFetchListener>> listeners;
        bool closed = false;
        std::function<void()> done;
        void close();
        void releaseListener(const std::shared_ptr<SharedTaskFetchListener>& listener);
    };
    // The state the polling coroutines keep alive while they wait.
    struct Core {
        std::shared_ptr<const WorkbenchTaskFetcher> fetcher;
        std::shared_ptr<WorkbenchTaskTracker> tracker;
        std::shared_ptr<const WorkbenchActiveSessionAdapter> sessionAdapter;
        std::map<std::int64_t, std::shared_ptr<SharedTaskFetch>> fetches;
        std::map<std::int64_t, std::shared_ptr<TaskObservation>> observations;
        WorkbenchTaskScopeRegistry scopes;
        bool disposed = false;
    };

private:
    std::shared_ptr<Core> m_core;
};

}  // namespace corvane
