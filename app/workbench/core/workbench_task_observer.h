#pragma once

#include "app/workbench/core/workbench_cancellation_token.h"
#include "app/workbench/core/workbench_task_supervisor.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// Awaiting one followed task from a command: a single call that respects the command's
// cancellation token, and the wrappers of the storyboard, asset image and personal asset tasks.

namespace corvane {

namespace platform {
class Clock;
}

inline constexpr char kTaskPollingCancelled[] = "Workbench task polling cancelled.";
inline constexpr char kTaskSupervisorUnavailable[] = "Workbench task supervisor is unavailable.";

// How many fetches 30 s apart reach the deadline: one now and one per whole interval left (at
// least one). A task body's deadline of 1200 s gives 41.
int pollRoundsUntil(const QDateTime& deadline, const QDateTime& now,
                    std::chrono::milliseconds interval = WorkbenchTaskSupervisor::kPollInterval);

class WorkbenchTaskObserver {
public:
    struct ObserveOptions {
        TaskProgressCallback progress;
        // Inside a scheduled task body: the body's deadline. Polling then goes on until the task
        // ends or the deadline cancels the body, instead of giving up after 15 fetches.
        std::optional<QDateTime> deadline;
    };

    // supervisor may be null (nobody signed in); the clock runs the waits between fetches.
    WorkbenchTaskObserver(std::shared_ptr<WorkbenchTaskSupervisor> supervisor, std::shared_ptr<platform::Clock> clock)
        : m_supervisor(std::move(supervisor)), m_clock(std::move(clock)) {}

    const std::shared_ptr<WorkbenchTaskSupervisor>& supervisor() const { return m_supervisor; }

    // Finished, or stopped `detached` / `unsupportedRemoteStatus`. A cancelled token raises
    // AppCancelledError "Workbench task polling cancelled."; no supervisor raises StateError
    // "Workbench task supervisor is unavailable."; stopped timedOut, ownershipMismatch or
    // supervisorUnavailable raise WorkbenchTaskObservationStoppedError.
    QCoro::Task<TaskObservationResult> observe(WorkbenchTaskTarget target, std::int64_t taskId,
                                               WorkbenchRecoverableTaskType type, WorkbenchCancellationToken token,
                                               ObserveOptions options = {}) const;

    // A plain timer wait on the observer's clock.
    TaskDelayFunction timerDelay() const;

private:
    std::shared_ptr<WorkbenchTaskSupervisor> m_supervisor;
    std::shared_ptr<platform::Clock> m_clock;
};

// Completes when the storyboard generation succeeded; without a supervisor at once. Another end
// raises StateError "Mobile workbench storyboard generation did not finish successfully: <status>"
// or "Mobile workbench storyboard observation stopped: <reason>".
QCoro::Task<void> awaitStoryboardGeneration(std::shared_ptr<const WorkbenchTaskObserver> observer,
                                            WorkbenchCancellationToken token, std::int64_t projectId,
                                            std::int64_t scriptCopyId, std::int64_t taskId,
                                            std::function<void()> progress = {},
                                            std::optional<QDateTime> deadline = std::nullopt);

// Completes when the image generation succeeded ("asset image generation", "batch main image
// generation" as subject); StateError "Mobile workbench <subject> did not finish successfully:
// <status>" or "... observation stopped: <reason>".
QCoro::Task<void> awaitAssetImageGeneration(std::shared_ptr<const WorkbenchTaskObserver> observer,
                                            WorkbenchCancellationToken token, QString subject, std::int64_t projectId,
                                            std::int64_t scriptCopyId, std::int64_t taskId,
                                            std::optional<QDateTime> deadline = std::nullopt);

// The personal asset library's view of an image task.
struct WorkbenchPersonalTaskSnapshot final {
    enum class Status { queued, running, success, failed, cancelled, unknown };
    Status status = Status::unknown;
    QString stage;
    std::optional<QString> message;

    bool operator==(const WorkbenchPersonalTaskSnapshot&) const = default;
    static WorkbenchPersonalTaskSnapshot fromSupervised(const SupervisedTaskSnapshot& snapshot);
};

// A user-owned image task, followed with the default rounds. Without a supervisor: unknown,
// "task_supervisor_unavailable"; stopped: unknown, "observation_<reason>".
QCoro::Task<WorkbenchPersonalTaskSnapshot> watchPersonalAssetImageTask(
    std::shared_ptr<const WorkbenchTaskObserver> observer, std::int64_t taskId,
    std::function<void(const WorkbenchPersonalTaskSnapshot&)> progress = {});

// What the storyboard generation command works through; the storyboard step fills it.
struct StoryboardGenerationPort {
    // Starts the task on the service and answers its id.
    std::function<QCoro::Task<std::int64_t>()> submit;
    // Drops the cached storyboard entry of the request and refreshes the view.
    std::function<void()> dropCachedEntry;
    // Reloads the copy's storyboards and refreshes the view with the request's item.
    std::function<QCoro::Task<void>()> reloadStoryboards;
    // The command's ticket is still current.
    std::function<bool()> ticketCurrent;
    std::function<void()> progress;
};

// The body of the storyboard generation command, run inside its scheduled task: submit, wait for
// the task until the body's deadline, reload. A ticket gone stale ends it without further effects.
QCoro::Task<void> runStoryboardGeneration(StoryboardGenerationPort port,
                                          std::shared_ptr<const WorkbenchTaskObserver> observer,
                                          WorkbenchCancellationToken token, std::int64_t projectId,
                                          std::int64_t scriptCopyId, std::optional<QDateTime> deadline);

}  // namespace corvane
