#pragma once

#include "app/workbench/core/active_workbench_session_store.h"
#include "app/workbench/core/workbench_active_session.h"
#include "app/workbench/core/workbench_task_record.h"
#include "app/workbench/core/workbench_task_supervisor.h"
#include "platform/completer.h"

#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

// After a restart: the saved session's task references are reconciled with the service. Open
// tasks of the project the session did not know are added, ended tasks are applied once or
// reported, running ones are followed a little longer, and finished references are dropped.

namespace corvane {

class ApiClient;

namespace platform {
class Clock;
}

inline constexpr char kTaskRecoveryNotice[] = "任务恢复状态暂时无法确认，请稍后重试";

struct TaskRetryPolicy final {
    int attempts = 5;
    std::chrono::milliseconds overallTimeout = std::chrono::seconds(30);
    std::chrono::seconds maxAge = std::chrono::hours(24);
    std::chrono::milliseconds maxBackoff = std::chrono::seconds(8);
    double jitterFactor = 0.2;

    bool operator==(const TaskRetryPolicy&) const = default;
};

// 2^attempt s capped at 8 s, plus up to 20 % of it by the fraction (clamped to 0..1), whole ms.
std::chrono::milliseconds taskRetryBackoff(int attempt, double jitterFraction);
// The jitter of the moment: the microseconds since the epoch modulo 1000, over 1000.
double taskRetryJitterFraction(qint64 microsecondsSinceEpoch);

// The data's `list` of a "workbench project tasks" answer; the first record of a task id wins.
std::vector<WorkbenchTaskRecord> parseProjectTaskList(const nlohmann::json& body);
// GET "/api/mobile/v2/workbench/projects/{id}/ai-tasks?status=queued,running". A task of another
// project fails the listing ("workbench project tasks returned a task for another project").
QCoro::Task<std::vector<WorkbenchTaskRecord>> loadProjectTasks(std::shared_ptr<ApiClient> api,
                                                               std::int64_t projectId);
using ProjectTasksLoader = std::function<QCoro::Task<std::vector<WorkbenchTaskRecord>>(std::int64_t projectId)>;

// The session with references for the open recoverable tasks of its project it does not know yet.
WorkbenchActiveSession appendOpenProjectTasks(const WorkbenchActiveSession& session,
                                              const std::vector<WorkbenchTaskRecord>& records);

// The owner key of a reference; StateError "Task reference is not project-scoped." for a project
// or copy reference without project id.
WorkbenchTaskKey taskKeyOfRef(const WorkbenchTaskRef& ref);

// Follows a reference with 5 fetches about 1, 2, 4 and 8 s apart, for at most 30 s (then
// stopped `timedOut`). Without a supervisor: stopped `supervisorUnavailable`.
QCoro::Task<TaskObservationResult> runWithTaskRetry(std::shared_ptr<WorkbenchTaskSupervisor> supervisor,
                                                    std::shared_ptr<platform::Clock> clock, WorkbenchTaskRef ref,
                                                    TaskRetryPolicy policy = {});

// What one recovered application is keyed by, besides its task id.
struct TaskRecoveryKey final {
    enum class Kind { export_, copyBound, project };
    QString identity;
    Kind kind = Kind::project;
    std::int64_t projectId = 0;
    std::optional<std::int64_t> scriptCopyId;

    bool operator==(const TaskRecoveryKey&) const = default;
    bool operator<(const TaskRecoveryKey& other) const {
        return std::tie(identity, kind, projectId, scriptCopyId) <
               std::tie(other.identity, other.kind, other.projectId, other.scriptCopyId);
    }

    // ArgumentError ("projectId" / "scriptCopyId", "must be a positive integer").
    static TaskRecoveryKey make(QString identity, Kind kind, std::int64_t projectId,
                                std::optional<std::int64_t> scriptCopyId);
};

// The applications of recovered tasks of one signed-in user: one in flight is shared, a completed
// one is answered again without running (the newest 256 are kept).
class TaskRecoveryCache {
public:
    static constexpr std::size_t kMaxCompleted = 256;

    QCoro::Task<void> run(std::int64_t taskId, TaskRecoveryKey key, std::function<QCoro::Task<void>()> step);
    bool isCompleted(std::int64_t taskId, const TaskRecoveryKey& key) const;
    std::size_t completedCount() const { return m_completed.size(); }
    void clear();

private:
    using Entry = std::pair<std::int64_t, TaskRecoveryKey>;
    std::map<Entry, platform::AsyncEvent> m_inFlight;
    std::map<Entry, bool> m_completed;
    std::deque<Entry> m_order;
};

// What recovery does to the open workbench; the workbench controller and the steps fill it.
struct WorkbenchTaskRecoveryOperations {
    // Resolves once the workbench of the project has loaded.
    std::function<QCoro::Task<void>()> waitUntilLoaded;
    std::function<std::optional<std::int64_t>()> currentProjectId;
    std::function<std::optional<std::int64_t>()> currentScriptCopyId;
    std::function<void(const QString& text)> setFailureText;
    // "任务恢复状态暂时无法确认，请稍后重试" and the uncertain flag of the state.
    std::function<void()> setRecoveryNotice;
    // While recovery follows a task that still runs, the page shows its blocking task (the
    // overlay, and the script step's busy mark) as the command that started it did.
    std::function<void(const WorkbenchTaskRef& ref)> holdBlockingTask;
    std::function<void(const WorkbenchTaskRef& ref)> releaseBlockingTask;
    // Takes down only the block holdBlockingTask put up for this reference.
    std::function<void(const WorkbenchTaskRef& ref)> dropBlockingHold;

    // The appliers of a recovered success. Narrow: each step binds its own.
    std::function<QCoro::Task<void>(std::int64_t projectId)> reloadProject;  // script kinds
    // isCurrentCopy: the workbench shows that project and copy (else load that copy's data).
    std::function<QCoro::Task<void>(std::int64_t projectId, std::int64_t scriptCopyId, bool isCurrentCopy)>
        reloadAssets;
    std::function<QCoro::Task<void>(std::int64_t projectId, std::int64_t scriptCopyId, bool isCurrentCopy)>
        reloadStoryboards;
    // The latest-wins step load keyed "exports" that fetches the project's export records.
    std::function<QCoro::Task<void>(std::int64_t projectId)> loadExports;
};

// One recovery run of one saved session record; dispose() stops it between steps.
class WorkbenchTaskRecovery : public std::enable_shared_from_this<WorkbenchTaskRecovery> {
public:
    struct Dependencies {
        std::shared_ptr<const WorkbenchTaskFetcher> fetcher;
        std::shared_ptr<WorkbenchTaskSupervisor> supervisor;  // may be null
        std::shared_ptr<ActiveWorkbenchSessionStore> store;
        std::function<QString()> userId;
        std::function<std::optional<WorkbenchActiveSession>()> currentSession;
        std::shared_ptr<platform::Clock> clock;
        WorkbenchTaskRecoveryOperations operations;
        ProjectTasksLoader loadProjectTasks;
        std::shared_ptr<TaskRecoveryCache> cache;  // may be null: applications then run directly
        std::optional<QString> identity;           // the current identity's key, none when signed out
        TaskRetryPolicy policy;
    };

    explicit WorkbenchTaskRecovery(Dependencies deps) : m_deps(std::move(deps)) {}

    // Recovers the references of the session record; resolves when done or stopped.
    QCoro::Task<void> run(WorkbenchActiveSession session);
    void dispose() { m_disposed = true; }
    bool isDisposed() const { return m_disposed; }

    // Runs the apply step of a recovered success at most once per task and recovery key.
    QCoro::Task<void> applyOnce(WorkbenchTaskRef ref, std::function<QCoro::Task<void>()> step);

private:
    static QCoro::Task<void> runSteps(std::shared_ptr<WorkbenchTaskRecovery> self, WorkbenchActiveSession session);
    static QCoro::Task<void> recoverOne(std::shared_ptr<WorkbenchTaskRecovery> self, WorkbenchActiveSession session,
                                        WorkbenchTaskRef ref);
    static QCoro::Task<void> followWithRetry(std::shared_ptr<WorkbenchTaskRecovery> self,
                                             WorkbenchActiveSession session, WorkbenchTaskRef ref);
    static QCoro::Task<bool> stillCurrent(std::shared_ptr<WorkbenchTaskRecovery> self, WorkbenchActiveSession session);
    static QCoro::Task<void> dropRef(std::shared_ptr<WorkbenchTaskRecovery> self, WorkbenchActiveSession session,
                                     WorkbenchTaskRef ref);
    static QCoro::Task<void> applySuccess(std::shared_ptr<WorkbenchTaskRecovery> self, WorkbenchTaskRef ref);
    // Applies a recovered success; a failed application sets the recovery notice and answers false.
    static QCoro::Task<bool> applyOrNotice(std::shared_ptr<WorkbenchTaskRecovery> self, WorkbenchTaskRef ref);
    static QCoro::Task<void> publish(std::shared_ptr<WorkbenchTaskRecovery> self, WorkbenchActiveSession session);

    void notice() const;
    void holdBlocking(const WorkbenchTaskRef& ref) const;
    void releaseBlocking(const WorkbenchTaskRef& ref) const;
    // A failed image task leaves its asset marked as generating in what the page loaded before:
    // the copy's assets are read again so that the service's failed state shows.
    static QCoro::Task<void> refreshAfterFailure(std::shared_ptr<WorkbenchTaskRecovery> self, WorkbenchTaskRef ref);

    Dependencies m_deps;
    bool m_disposed = false;
};

}  // namespace corvane
