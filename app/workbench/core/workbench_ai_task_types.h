#pragma once

#include "app/core/app_error.h"
#include "app/core/value_hash.h"
#include "app/workbench/core/owner_scope.h"
#include "app/workbench/core/workbench_cancellation_token.h"
#include "app/workbench/core/workbench_step.h"
#include "app/workbench/core/workbench_task_kinds.h"
#include "app/workbench/core/workbench_task_payload.h"

#include <QDateTime>
#include <QString>

#include <any>
#include <chrono>
#include <cstdint>
#include <optional>

namespace corvane {

// The scheduler's status of one task: queued, then running, then one of the three ends.
enum class WorkbenchAiTaskStatus { queued, running, completed, failed, cancelled };

// What a task works on. `export_` is the member "export".
enum class WorkbenchAiTaskTargetType { project, asset, assetGrid, episode, storyboard, export_ };

// Shot videos of a project wait in their own lane; everything else in the default routing.
enum class WorkbenchAiTaskQueueLane { defaultLane, storyboardVideo };

QString memberName(WorkbenchAiTaskStatus status);          // "running"
QString memberName(WorkbenchAiTaskTargetType type);        // "export"
QString memberName(WorkbenchAiTaskQueueLane lane);         // "storyboardVideo"
QString toString(WorkbenchAiTaskStatus status);            // "WorkbenchAiTaskStatus.running"
QString toString(WorkbenchAiTaskTargetType type);          // "WorkbenchAiTaskTargetType.export"
QString toString(WorkbenchAiTaskQueueLane lane);           // "WorkbenchAiTaskQueueLane.storyboardVideo"

bool isTerminal(WorkbenchAiTaskStatus status);
// queued -> running | cancelled; running -> completed | failed | cancelled; nothing leaves an end.
bool isLegalTransition(WorkbenchAiTaskStatus from, WorkbenchAiTaskStatus to);

// The limits every scheduler and the shared governor keep.
struct WorkbenchSchedulerLimits final {
    int maxActiveExecutions = 4;    // bodies running at once, over all owners
    int maxTasksPerOwner = 32;      // queued and running tasks of one scheduler
    int maxQueuedPerLane = 8;       // waiting tasks of one lane; its running task not counted
    int maxDetachedExecutions = 4;  // cancelled bodies still running after their grace
    std::chrono::milliseconds laneStallAfter = std::chrono::seconds(1500);
    std::chrono::milliseconds cancellationGrace = std::chrono::seconds(5);

    bool operator==(const WorkbenchSchedulerLimits&) const = default;
};

// Handed unchanged to task bodies that poll the service.
struct WorkbenchTaskPollPolicy final {
    std::chrono::milliseconds interval = std::chrono::seconds(2);
    bool operator==(const WorkbenchTaskPollPolicy&) const = default;
};

// Attached to every task: a running task is cancelled once its deadline passes.
struct WorkbenchTaskRunPolicy final {
    std::chrono::milliseconds runDeadline = std::chrono::seconds(1200);
    WorkbenchTaskPollPolicy polling;
    bool operator==(const WorkbenchTaskRunPolicy&) const = default;
};

// What a caller submits. The scheduler keeps its own copy with the payload frozen.
struct WorkbenchAiTaskRequest final {
    std::int64_t projectId = 0;
    std::optional<std::int64_t> scriptCopyId;
    WorkbenchAiTaskType taskType = WorkbenchAiTaskType::storyboardGeneration;
    WorkbenchAiTaskTargetType targetType = WorkbenchAiTaskTargetType::project;
    QString targetId;
    WorkbenchStep step = WorkbenchStep::script;  // the step that owns the task
    WorkbenchTaskPayload payload;
    std::optional<QString> kind;
    // Carried for the task body; the scheduler does not read them.
    std::optional<QString> callerTag;
    std::optional<QString> callerNote;
    std::optional<int> gridIndex;
    std::optional<std::int64_t> episodeId;
    WorkbenchAiTaskQueueLane lane = WorkbenchAiTaskQueueLane::defaultLane;

    bool operator==(const WorkbenchAiTaskRequest&) const = default;
};

// Two requests with the same key are the same work: "12:copy:3:storyboardGeneration:episode:5:grid:2".
QString dedupeKeyOf(const WorkbenchAiTaskRequest& request);

inline constexpr char kOwnerGlobalLane[] = "owner-global";
// "storyboard-video:<project>" for shot videos, "storyboard:<project>:episode:<episode>" for
// storyboard work, else "owner-global": one lane runs one task at a time.
QString laneKeyOf(const WorkbenchAiTaskRequest& request);

// The published state of one task; every change makes a new snapshot.
struct WorkbenchAiTaskSnapshot final {
    QString taskId;
    std::int64_t projectId = 0;
    std::optional<std::int64_t> scriptCopyId;
    WorkbenchAiTaskType taskType = WorkbenchAiTaskType::storyboardGeneration;
    WorkbenchAiTaskTargetType targetType = WorkbenchAiTaskTargetType::project;
    QString targetId;
    WorkbenchStep step = WorkbenchStep::script;
    WorkbenchAiTaskStatus status = WorkbenchAiTaskStatus::queued;
    std::optional<QString> kind;
    std::optional<int> gridIndex;
    QDateTime createdAt;                 // UTC
    std::optional<QDateTime> startedAt;  // UTC, once running
    std::optional<QString> message;      // set when it ends failed or cancelled

    bool operator==(const WorkbenchAiTaskSnapshot&) const = default;
    std::size_t hash() const {
        return hashValues(taskId, projectId, scriptCopyId, taskType, targetType, targetId, step, status, kind,
                          gridIndex, createdAt, startedAt, message);
    }
};

// What a task body receives when it starts. Pass `cancellation` to every wait and HTTP call:
// a body that ignores it keeps running after its task was cancelled and holds one of the
// governor's few detached slots until it ends by itself.
struct TaskExecutionContext final {
    std::optional<OwnerScope> ownerScope;
    WorkbenchAiTaskRequest request;  // a fresh copy, payload frozen
    WorkbenchCancellationToken cancellation;
    QDateTime deadline;  // start time plus the run deadline, UTC
    WorkbenchTaskPollPolicy polling;
    bool deferred = false;  // the task did not start at its first try
};

enum class WorkbenchAiTaskResultKind { completed, failed, cancelled };

// The final result of a task: the body's value, the app error it failed with, or the
// cancellation error (an AppCancelledError) it was cancelled with.
template <typename T>
struct WorkbenchAiTaskResult final {
    WorkbenchAiTaskResultKind kind = WorkbenchAiTaskResultKind::completed;
    std::optional<T> value;
    AppErrorPtr error;

    static WorkbenchAiTaskResult completed(T result) {
        return {.kind = WorkbenchAiTaskResultKind::completed, .value = std::move(result), .error = nullptr};
    }
    static WorkbenchAiTaskResult failed(AppErrorPtr failure) {
        return {.kind = WorkbenchAiTaskResultKind::failed, .value = std::nullopt, .error = std::move(failure)};
    }
    static WorkbenchAiTaskResult cancelled(AppErrorPtr cancellation) {
        return {.kind = WorkbenchAiTaskResultKind::cancelled, .value = std::nullopt, .error = std::move(cancellation)};
    }
};

using ErasedTaskResult = WorkbenchAiTaskResult<std::any>;

// The texts of the scheduler's own cancellation errors.
namespace workbench_task_text {
inline constexpr char kCancelled[] = "Workbench AI task cancelled.";
inline constexpr char kDeadlineExceeded[] = "Workbench AI task run deadline exceeded.";
inline constexpr char kSchedulerDisposed[] = "Workbench task scheduler disposed";
inline constexpr char kEndedBeforeExecution[] = "Workbench AI task ended before execution.";
inline constexpr char kUnexpectedFailure[] = "Unexpected workbench task failure.";
inline constexpr char kAlreadyReleased[] = "Task operation has already been released.";
}  // namespace workbench_task_text

// The message a task's snapshot carries once it was cancelled.
inline QString taskCancelledMessage() { return QStringLiteral("任务已取消"); }

}  // namespace corvane
