/*
 * Lets a coroutine wait for one service task that the supervisor follows, and turns the way it
 * ended into a return or an exception. The storyboard and asset image waits share observe, which
 * ties the watch to the command's token, and raise StateError for an end other than success. The
 * personal image wait takes no token, asks the supervisor directly and reports such ends as a
 * snapshot. runStoryboardGeneration joins submit, wait and reload, checking the ticket between the
 * steps.
 */
#include "app/workbench/core/workbench_task_observer.h"

#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "platform/clock.h"

#include <algorithm>

namespace corvane {

namespace {

// Keeps what follows the first dot. Without a dot indexOf gives -1, so the cut starts at 0 and the
// whole text stays.
QString statusName(SupervisedTaskStatus status) {
    const QString text = toString(status);
    return text.mid(text.indexOf(QLatin1Char('.')) + 1);
}

// Holds the observer's shared_ptr in its own coroutine frame. observe is a member coroutine that
// keeps only a plain this pointer, so the observer has to stay alive while it is suspended. The
// observer must not be null; exceptions from observe pass through.
QCoro::Task<TaskObservationResult> observeOrStop(std::shared_ptr<const WorkbenchTaskObserver> observer,
                                                 WorkbenchTaskTarget target, std::int64_t taskId,
                                                 WorkbenchRecoverableTaskType type, WorkbenchCancellationToken token,
                                                 WorkbenchTaskObserver::ObserveOptions options) {
    TaskObservationResult result = co_await observer->observe(target, taskId, type, token, std::move(options));
    co_return result;
}

}  // namespace

int pollRoundsUntil(const QDateTime& deadline, const QDateTime& now, std::chrono::milliseconds interval) {
    const qint64 left = now.msecsTo(deadline);
    // A deadline already reached still allows one fetch. The interval test also keeps zero out of
    // the division below.
    if (left <= 0 || interval.count() <= 0) return 1;
    // The division rounds down: with 95 s left and 30 s between fetches it gives 3, plus 1 is 4,
    // for fetches at 0, 30, 60 and 90 s.
    return static_cast<int>(left / interval.count()) + 1;
}

TaskDelayFunction WorkbenchTaskObserver::timerDelay() const {
    // Captures the shared clock by value, so the returned function stays usable after the observer
    // is gone.
    return [clock = m_clock](std::chrono::milliseconds duration, platform::CancelToken cancel) {
        return clock->sleep(duration, std::move(cancel));
    };
}

QCoro::Task<TaskObservationResult> WorkbenchTaskObserver::observe(WorkbenchTaskTarget target, std::int64_t taskId,
                                                                  WorkbenchRecoverableTaskType type,
                                                                  WorkbenchCancellationToken token,
                                                                  ObserveOptions options) const {
    using Reason = WorkbenchTaskObservationStopReason;
    // Comes before the supervisor check, so a cancelled command reports cancellation even when
    // there is no supervisor, and no watch is started for it.
    if (token.isCancelled()) throw AppCancelledError(QString::fromLatin1(kTaskPollingCancelled));
    const auto supervisor = m_supervisor;
    if (!supervisor) throw StateError(QString::fromLatin1(kTaskSupervisorUnavailable));
    std::optional<int> rounds;
    // Without a deadline or a clock the count stays empty and the supervisor's default applies.
    if (options.deadline && m_clock) rounds = pollRoundsUntil(*options.deadline, m_clock->currentDateTime());
    const auto handle = supervisor->watchTask(WorkbenchTaskKey{.target = target, .type = type}, timerDelay(), taskId,
                                              {.pollRounds = rounds, .progress = std::move(options.progress)});
    // Lives until the coroutine ends, so a cancel during the wait detaches this handle. The
    // callback has its own copy of the handle.
    const platform::CancelRegistration detachOnCancel(token.cancelToken(), [handle] { handle.detach(); });
    TaskObservationResult result = co_await handle.result();
    // Checked before the result is looked at: a cancel that arrived during the wait wins even if
    // the task finished successfully meanwhile.
    if (token.isCancelled()) throw AppCancelledError(QString::fromLatin1(kTaskPollingCancelled));
    // A finished result has no stop reason and matches none of these. The stops not listed here go
    // back to the caller as an ordinary result.
    if (const auto reason = result.stopReason();
        reason == Reason::timedOut || reason == Reason::ownershipMismatch || reason == Reason::supervisorUnavailable) {
        throw WorkbenchTaskObservationStoppedError(toString(*reason));
    }
    co_return result;
}

QCoro::Task<void> awaitStoryboardGeneration(std::shared_ptr<const WorkbenchTaskObserver> observer,
                                            WorkbenchCancellationToken token, std::int64_t projectId,
                                            std::int64_t scriptCopyId, std::int64_t taskId,
                                            std::function<void()> progress, std::optional<QDateTime> deadline) {
    // Returns normally here, unlike the asset image wait, which throws. runStoryboardGeneration
    // then goes straight on to its reload.
    if (!observer || !observer->supervisor()) co_return;
    WorkbenchTaskObserver::ObserveOptions options{.progress = {}, .deadline = deadline};
    // Wrapped only when set, because calling an empty std::function throws. The snapshot itself is
    // dropped; the caller learns only that something moved.
    if (progress) options.progress = [progress](const SupervisedTaskSnapshot&) { progress(); };
    const auto target = WorkbenchTaskTarget::copy(projectId, scriptCopyId);
    const TaskObservationResult result = co_await observeOrStop(
        observer, target, taskId, WorkbenchRecoverableTaskType::storyboardGeneration, token, std::move(options));
    if (const auto* snapshot = result.snapshot()) {
        if (snapshot->status == SupervisedTaskStatus::success) co_return;
        throw StateError(QStringLiteral("Mobile workbench storyboard generation did not finish successfully: ") +
                         statusName(snapshot->status));
    }
    // Reached only by the stops that observe returns instead of throwing. A result without a
    // snapshot must carry a stop reason, since it is dereferenced here.
    throw StateError(QStringLiteral("Mobile workbench storyboard observation stopped: ") + toString(*result.stopReason()));
}

QCoro::Task<void> awaitAssetImageGeneration(std::shared_ptr<const WorkbenchTaskObserver> observer,
                                            WorkbenchCancellationToken token, QString subject, std::int64_t projectId,
                                            std::int64_t scriptCopyId, std::int64_t taskId,
                                            std::optional<QDateTime> deadline) {
    // Covers only a null observer. A missing supervisor raises the same text from inside observe.
    if (!observer) throw StateError(QString::fromLatin1(kTaskSupervisorUnavailable));
    const auto target = WorkbenchTaskTarget::copy(projectId, scriptCopyId);
    WorkbenchTaskObserver::ObserveOptions options{.progress = {}, .deadline = deadline};
    const TaskObservationResult result = co_await observeOrStop(
        observer, target, taskId, WorkbenchRecoverableTaskType::assetImageGeneration, token, std::move(options));
    const QString prefix = QStringLiteral("Mobile workbench ") + subject;
    if (const auto* snapshot = result.snapshot()) {
        if (snapshot->status == SupervisedTaskStatus::success) co_return;
        throw StateError(prefix + QStringLiteral(" did not finish successfully: ") + statusName(snapshot->status));
    }
    throw StateError(prefix + QStringLiteral(" observation stopped: ") + toString(*result.stopReason()));
}

WorkbenchPersonalTaskSnapshot WorkbenchPersonalTaskSnapshot::fromSupervised(const SupervisedTaskSnapshot& snapshot) {
    using S = SupervisedTaskStatus;
    // The starting value also covers a status outside the enumerators, which would pass through
    // the switch untouched.
    Status status = Status::unknown;
    switch (snapshot.status) {
    case S::pending: status = Status::queued; break;
    case S::running: status = Status::running; break;
    case S::success: status = Status::success; break;
    case S::failure: status = Status::failed; break;
    case S::cancelled: status = Status::cancelled; break;
    case S::unknown: status = Status::unknown; break;
    }
    return {.status = status, .stage = snapshot.stage, .message = snapshot.errorMessage};
}

QCoro::Task<WorkbenchPersonalTaskSnapshot> watchPersonalAssetImageTask(
    std::shared_ptr<const WorkbenchTaskObserver> observer, std::int64_t taskId,
    std::function<void(const WorkbenchPersonalTaskSnapshot&)> progress) {
    using Snapshot = WorkbenchPersonalTaskSnapshot;
    const auto supervisor = observer ? observer->supervisor() : nullptr;
    if (!supervisor) {
        co_return Snapshot{.status = Snapshot::Status::unknown,
                           .stage = QStringLiteral("task_supervisor_unavailable"),
                           .message = std::nullopt};
    }
    TaskProgressCallback onSnapshot;
    if (progress) {
        onSnapshot = [progress](const SupervisedTaskSnapshot& snapshot) { progress(Snapshot::fromSupervised(snapshot)); };
    }
    // Goes past observe on purpose of the result: a timedOut stop, which observe would throw,
    // comes back below as an unknown snapshot whose stage names the reason.
    const auto handle = supervisor->watchTask(
        WorkbenchTaskKey{.target = WorkbenchTaskTarget::user(), .type = WorkbenchRecoverableTaskType::assetImageGeneration},
        observer->timerDelay(), taskId, {.pollRounds = std::nullopt, .progress = std::move(onSnapshot)});
    const TaskObservationResult result = co_await handle.result();
    if (const auto* snapshot = result.snapshot()) co_return Snapshot::fromSupervised(*snapshot);
    co_return Snapshot{.status = Snapshot::Status::unknown,
                       .stage = QStringLiteral("observation_") + toString(*result.stopReason()),
                       .message = std::nullopt};
}

// The port is taken by value, so its callbacks, and whatever their closures hold, live in this
// coroutine's frame across each suspension. submit, ticketCurrent and reloadStoryboards are called
// without a test and must be set; dropCachedEntry and progress may be empty.
QCoro::Task<void> runStoryboardGeneration(StoryboardGenerationPort port,
                                          std::shared_ptr<const WorkbenchTaskObserver> observer,
                                          WorkbenchCancellationToken token, std::int64_t projectId,
                                          std::int64_t scriptCopyId, std::optional<QDateTime> deadline) {
    const std::int64_t taskId = co_await port.submit();
    // The ticket may have gone stale while submit was suspended. The service task is already
    // started by then; only the local effects are skipped.
    if (!port.ticketCurrent()) co_return;
    if (port.dropCachedEntry) port.dropCachedEntry();
    // Asked again because dropCachedEntry runs outside code that may itself make the ticket stale.
    if (!port.ticketCurrent()) co_return;
    // A failed, stopped or cancelled wait throws out of here, so the reload below is not reached.
    co_await awaitStoryboardGeneration(observer, token, projectId, scriptCopyId, taskId, port.progress, deadline);
    if (!port.ticketCurrent()) co_return;
    co_await port.reloadStoryboards();
}

}  // namespace corvane
