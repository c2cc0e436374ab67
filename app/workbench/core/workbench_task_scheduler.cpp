/*
 * Runs one owner's AI tasks in lanes: tasks with the same lane key go one after another, while
 * different lanes may overlap as far as the governor grants leases. submit() files an accepted
 * task in its lane, and pump(), posted to the loop, takes ready lanes from the front, asks for a
 * lease and starts the lane's first task. Owners share one governor and take turns through its
 * signal hub. The end of a started task and its release by the governor arrive separately, and its
 * lane is freed only after both. Loop, timer and lease callbacks hold weak pointers, so late ones
 * do nothing.
 */
#include "app/workbench/core/workbench_task_scheduler.h"

#include "app/core/app_exceptions.h"
#include "platform/cancel_token.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

namespace corvane {

namespace {

namespace text = workbench_task_text;

std::shared_ptr<const AppCancelledError> cancellationError(const char* message) {
    return std::make_shared<const AppCancelledError>(QLatin1String(message));
}

// One accepted task from submit() until it leaves the indexes. Its status is not stored here:
// status() reads the operation's snapshot, so the scheduler and the holder of the operation see
// the same value.
struct ScheduledTask {
    std::int64_t number = 0;
    QString id;
    WorkbenchAiTaskRequest request;
    QString laneKey;
    QString dedupeKey;
    TaskCancellationSignal signal;
    // Set when the task had to wait: behind others in its lane, for another owner's turn, or for a
    // lease. It is not reset, and runCallback() copies it into the body's context.
    bool deferred = false;
    platform::ClockTimer deadline;
    bool ended = false;  // its physical execution has left the governor's active set
    std::shared_ptr<detail::TaskOperationState> operation;
    // Present only while the task waits. start() and removeFromIndexes() drop it, which frees what
    // the body captured.
    std::optional<WorkbenchTaskScheduler::ErasedBody> body;

    WorkbenchAiTaskStatus status() const { return operation->snapshot.status; }
};
using TaskPtr = std::shared_ptr<ScheduledTask>;

// A line of tasks that run one at a time. The running task is not part of the queue, and it stays
// in `running` after a cancel until the governor has released its body.
struct TaskLane {
    QString key;
    std::deque<TaskPtr> queue;
    TaskPtr running;
    bool inReadyQueue = false;
};
using LanePtr = std::shared_ptr<TaskLane>;

}  // namespace

struct WorkbenchTaskScheduler::Impl final : WorkbenchSchedulerSignalHub::Member,
                                            std::enable_shared_from_this<WorkbenchTaskScheduler::Impl> {
    Impl(QString owner, std::optional<OwnerScope> scope, WorkbenchTaskGovernor& gov, WorkbenchForegroundProbe probe,
         WorkbenchSchedulerDiagnostics diag)
        : ownerId(std::move(owner)), ownerScope(std::move(scope)), governor(gov), hub(gov.signalHub()),
          loop(gov.loop()), clock(gov.clock()), limits(gov.limits()), diagnostics(std::move(diag)),
          watchdog(clock, limits.laneStallAfter,
                   [this](const QString& lane, const QDateTime& last, const QDateTime& detected) {
                       laneStalled(lane, last, detected);
                   },
                   std::move(probe)) {}

    QString ownerId;
    std::optional<OwnerScope> ownerScope;
    WorkbenchTaskGovernor& governor;
    WorkbenchSchedulerSignalHub& hub;
    WorkbenchTaskLoop& loop;
    platform::Clock& clock;
    WorkbenchSchedulerLimits limits;
    WorkbenchTaskRunPolicy runPolicy;
    WorkbenchSchedulerDiagnostics diagnostics;
    // Declared after clock and limits because its initialiser reads both, and members are
    // initialised in declaration order.
    WorkbenchLaneStallWatchdog watchdog;

    std::unordered_map<QString, TaskPtr> tasksById;
    // Holds a key as long as tasksById holds the task. A cancelled task whose body has not been
    // released yet therefore still makes an equal request a duplicate.
    std::unordered_map<QString, TaskPtr> tasksByDedupeKey;
    // A lane is listed only while it has a running or waiting task; releaseLane() and finishTask()
    // erase it with its last one.
    std::unordered_map<QString, LanePtr> lanes;
    // May still contain lanes that were erased from `lanes`; pump() recognises and skips them.
    std::deque<LanePtr> readyQueue;
    std::int64_t nextTaskNumber = 1;
    bool disposed = false;
    bool pumpScheduled = false;

    // Straight to UTC: going through local time reads the time zone files on every call.
    QDateTime nowUtc() const { return QDateTime::fromMSecsSinceEpoch(clock.now(), Qt::UTC); }

    // --- admission -------------------------------------------------------------------------

    TaskSubmitResult<std::any> submit(WorkbenchAiTaskRequest request, ErasedBody body) {
        TaskSubmitResult<std::any> refused{.status = TaskSubmitStatus::rejected, .operation = std::nullopt};
        if (disposed) return refused;

        // Frozen before the keys are derived, so the dedupe key, the lane key and the stored
        // request all come from the same payload.
        request.payload = request.payload.frozen();
        const QString dedupeKey = dedupeKeyOf(request);
        // Checked ahead of the limits: a repeated request is answered as duplicate even when the
        // owner or the lane is full.
        if (tasksByDedupeKey.contains(dedupeKey)) {
            refused.status = TaskSubmitStatus::duplicate;
            return refused;
        }

        const QString laneKey = laneKeyOf(request);
        const auto existing = lanes.find(laneKey);
        // Counts waiting tasks only. With maxQueuedPerLane at 2, a lane can hold one running and
        // two waiting tasks, and the next submit is rejected. A lane that does not exist yet has
        // room.
        const bool laneHasRoom = existing == lanes.end() || int(existing->second->queue.size()) < limits.maxQueuedPerLane;
        if (governor.detachedCount() >= limits.maxDetachedExecutions ||
            int(tasksById.size()) >= limits.maxTasksPerOwner || !laneHasRoom)
            return refused;

        auto task = std::make_shared<ScheduledTask>();
        task->number = nextTaskNumber++;
        task->id = QStringLiteral("ai-task-") + QString::number(task->number);
        task->laneKey = laneKey;
        task->dedupeKey = dedupeKey;
        task->body = std::move(body);
        task->operation = std::make_shared<detail::TaskOperationState>();
        task->operation->snapshot = WorkbenchAiTaskSnapshot{.taskId = task->id,
                                                            .projectId = request.projectId,
                                                            .scriptCopyId = request.scriptCopyId,
                                                            .taskType = request.taskType,
                                                            .targetType = request.targetType,
                                                            .targetId = request.targetId,
                                                            .step = request.step,
                                                            .status = WorkbenchAiTaskStatus::queued,
                                                            .kind = request.kind,
                                                            .gridIndex = request.gridIndex,
                                                            .createdAt = nowUtc()};
        task->request = std::move(request);

        LanePtr lane;
        const bool laneCreated = existing == lanes.end();
        if (laneCreated) {
            lane = std::make_shared<TaskLane>();
            lane->key = laneKey;
        } else {
            lane = existing->second;
        }
        // Must be read before the task is pushed, or its own entry would make it look deferred.
        task->deferred = lane->running || !lane->queue.empty();

        if (laneCreated) {
            lanes.emplace(laneKey, lane);
            watchdog.touch(laneKey);
        }
        tasksById.emplace(task->id, task);
        tasksByDedupeKey.emplace(dedupeKey, task);
        lane->queue.push_back(task);
        // The task owns the operation and the operation owns this action, so a strong pointer to
        // the task would form a cycle that is never freed.
        task->operation->cancelAction = [weak = weak_from_this(), weakTask = std::weak_ptr<ScheduledTask>(task)] {
            const auto self = weak.lock();
            const auto target = weakTask.lock();
            if (self && target) self->cancelByCaller(target);
        };

        // A busy lane is not made ready here; releaseLane() does that when its running task is
        // done.
        if (!lane->running) makeReady(lane);
        schedulePump();
        return {.status = TaskSubmitStatus::accepted,
                .operation = TaskOperation<std::any>(task->operation)};
    }

    // --- pumping ---------------------------------------------------------------------------

    void makeReady(const LanePtr& lane) {
        // Keeps a lane in the ready queue at most once and out of it while a task runs, which
        // gives the one-at-a-time rule of a lane.
        if (lane->inReadyQueue || lane->running || lane->queue.empty()) return;
        lane->inReadyQueue = true;
        readyQueue.push_back(lane);
    }

    // True when another owner has the turn or waits for one: then this one queues up in the hub.
    bool yieldToOtherOwners() {
        // An owner that already holds the turn goes on, otherwise it would queue up behind the
        // others with the turn still in its hands.
        if (holdsTurn() || !hub.hasContenders()) return false;
        for (const auto& lane : readyQueue)
            if (!lane->queue.empty()) lane->queue.front()->deferred = true;
        // No pump is posted in this case: work resumes when the hub calls turnGranted().
        hub.enqueue(shared_from_this(), false);
        return true;
    }

    void schedulePump() {
        // Several calls before the loop gets to run share one posted pump: three submits in a row
        // post it once.
        if (disposed || pumpScheduled || readyQueue.empty()) return;
        if (yieldToOtherOwners()) return;
        postPump();
    }

    void postPump() {
        pumpScheduled = true;
        // The locked pointer keeps the scheduler state alive for the whole pump, even if a
        // listener drops the scheduler meanwhile.
        loop.post([weak = weak_from_this()] {
            if (const auto self = weak.lock()) self->pump();
        });
    }

    void turnGranted() override {
        // Always pump: the pump gives the turn back even when it has nothing to start.
        if (!pumpScheduled) postPump();
    }

    void pump() {
        // Cleared first, so that schedulePump() calls made during this run can post the next one.
        pumpScheduled = false;
        if (disposed || readyQueue.empty()) {
            hub.giveTurnBack(*this, GovernorGrantResult::skipped);
            return;
        }
        if (yieldToOtherOwners()) return;

        while (!readyQueue.empty()) {
            const LanePtr lane = readyQueue.front();
            readyQueue.pop_front();
            lane->inReadyQueue = false;
            const auto stored = lanes.find(lane->key);
            // A popped lane can be stale. Example: task A is cancelled while queued, so its lane
            // is erased but stays in the ready queue; task B with the same lane key then gets a
            // new lane. The pump pops the old lane, finds the new one stored under the key, and
            // skips the old one.
            if (stored == lanes.end() || stored->second != lane || lane->running || lane->queue.empty()) continue;
            const TaskPtr task = lane->queue.front();
            // A front task that has already ended is dropped, and the lane goes to the back of the
            // ready queue for its next task.
            if (task->status() != WorkbenchAiTaskStatus::queued) {
                lane->queue.pop_front();
                makeReady(lane);
                continue;
            }

            const QDateTime startedAt = nowUtc();
            if (!task->body) throw StateError(QLatin1String(text::kAlreadyReleased));
            // The body is passed as a copy. If no lease is granted, the task still has its own and
            // can be tried again; start() discards it after a grant.
            const auto lease = governor.acquire(ownerId, runCallback(*task, *task->body, startedAt), task->signal, task->id);
            if (!lease) {
                task->deferred = true;
                lane->inReadyQueue = true;
                // Back to the front, so the lane that was refused is the first to be tried in the
                // next pump.
                readyQueue.push_front(lane);
                // Read before the hub is touched: the same answer decides how this owner is
                // enqueued and whether it has a turn to give back.
                const bool held = holdsTurn();
                if (!waitingInHub()) hub.enqueue(shared_from_this(), held);
                if (held) hub.giveTurnBack(*this, GovernorGrantResult::unavailable);
                return;
            }

            start(lane, task, *lease, startedAt);
            if (holdsTurn()) {
                // One start per turn: the next owner in line goes first.
                hub.giveTurnBack(*this, GovernorGrantResult::acquired);
                // Further ready lanes are not started in this turn; this queues the owner up again
                // if others are contending, or posts another pump.
                schedulePump();
                return;
            }
        }
        hub.giveTurnBack(*this, GovernorGrantResult::skipped);
    }

    TaskRunCallback runCallback(const ScheduledTask& task, ErasedBody body, const QDateTime& startedAt) const {
        // The deadline given to the body is the start time plus runDeadline, the same span that
        // the timer in start() uses to cancel the task.
        TaskExecutionContext context{.ownerScope = ownerScope,
                                     .request = task.request,
                                     .cancellation = task.signal.token(),
                                     .deadline = startedAt.addMSecs(runPolicy.runDeadline.count()),
                                     .polling = runPolicy.polling,
                                     .deferred = task.deferred};
        // Values only: the body may outlive this scheduler.
        return [body = std::move(body), context = std::move(context)]() { return body(context); };
    }

    void start(const LanePtr& lane, const TaskPtr& task, const ExecutionLease& lease, const QDateTime& startedAt) {
        if (waitingInHub()) hub.leave(*this);
        lane->queue.pop_front();
        // Set before the handlers are attached and the snapshot is published, because
        // releaseLane() ignores a task that is not its lane's running one.
        lane->running = task;
        task->body.reset();
        watchdog.touch(lane->key);

        std::weak_ptr<Impl> weak = weak_from_this();
        std::weak_ptr<ScheduledTask> weakTask = task;
        task->deadline = clock.singleShot(runPolicy.runDeadline, nullptr, [weak, weakTask] {
            const auto self = weak.lock();
            const auto target = weakTask.lock();
            if (self && target) self->deadlinePassed(target);
        });
        lease.attach(handlersFor(task));

        // Published last: a listener may cancel the task or drop this scheduler right away.
        if (checkTransition(*task, WorkbenchAiTaskStatus::running)) {
            auto next = task->operation->snapshot;
            next.status = WorkbenchAiTaskStatus::running;
            next.startedAt = startedAt;
            task->operation->publish(std::move(next));
        }
    }

    // Builds the lease callbacks. Value or error and release may come in either order: if the
    // result is first, onReleased finds a terminal status and frees the lane; if the release is
    // first, it sets `ended`, and the result handler frees the lane.
    ExecutionHandlers handlersFor(const TaskPtr& task) {
        std::weak_ptr<Impl> weak = weak_from_this();
        std::weak_ptr<ScheduledTask> weakTask = task;
        auto with = [weak, weakTask](auto action) {
            return [weak, weakTask, action](auto&&... args) {
                const auto self = weak.lock();
                const auto target = weakTask.lock();
                if (self && target) action(*self, target, std::forward<decltype(args)>(args)...);
            };
        };
        return ExecutionHandlers{
            .onValue = with([](Impl& self, const TaskPtr& t, std::any value) {
                self.completeTask(t, std::move(value));
                if (t->ended) self.releaseLane(t);
            }),
            .onError = with([](Impl& self, const TaskPtr& t, std::exception_ptr error) {
                self.endWithError(t, error);
                if (t->ended) self.releaseLane(t);
            }),
            .onReleased = with([](Impl& self, const TaskPtr& t) {
                // Set before anything else, as a cancel that arrives between release and result
                // relies on it to free the lane itself.
                t->ended = true;
                self.hub.grantNext();
                if (isTerminal(t->status())) self.releaseLane(t);
                self.schedulePump();
            }),
            .onSettled = with([](Impl& self, const TaskPtr&) {
                self.hub.grantNext();
                self.schedulePump();
            }),
        };
    }

    // --- ends ------------------------------------------------------------------------------

    bool checkTransition(const ScheduledTask& task, WorkbenchAiTaskStatus to) const {
        // Lets one end win. When a cancelled task's body still delivers a value, an end that
        // isLegalTransition() refuses is only reported to the diagnostics and changes nothing.
        const auto from = task.status();
        if (isLegalTransition(from, to)) return true;
        diagnostics.illegalTransition(task.id, from, to);
        return false;
    }

    // The common path of every end. It publishes the final snapshot, stops the deadline and
    // delivers the result through `complete`; a task that never started is also taken out of its
    // lane and the indexes here. Returns false, with nothing changed, when the transition is
    // refused. `force` skips that check for a caller that has already made it.
    bool finishTask(const TaskPtr& task, WorkbenchAiTaskStatus status, const std::function<void()>& complete,
                    std::optional<QString> message, bool force = false) {
        if (!force && !checkTransition(*task, status)) return false;
        const auto previous = task->status();
        const auto keep = shared_from_this();  // snapshot listeners may drop the scheduler

        auto next = task->operation->snapshot;
        next.status = status;
        if (message) next.message = std::move(message);
        task->operation->publish(std::move(next));
        watchdog.touch(task->laneKey);
        task->deadline.cancel();
        task->operation->cancelAction = nullptr;
        // Runs after publish(), so a snapshot listener is told the final status before the result
        // is completed. It must also precede the code below, which reads the cancellationError
        // that cancelTask() stores in it.
        complete();

        if (previous != WorkbenchAiTaskStatus::queued) return true;  // the lease handlers free its lane

        // It never started: nothing else will free its place.
        auto reason = status == WorkbenchAiTaskStatus::cancelled
                          ? (task->operation->cancellationError ? task->operation->cancellationError
                                                                : cancellationError(text::kCancelled))
                          : cancellationError(text::kEndedBeforeExecution);
        // The token gets the error given to cancelTask(), such as the disposal error, or
        // kCancelled if there is none. Ending in another status before the start gives
        // kEndedBeforeExecution.
        task->signal.request(std::move(reason));
        const auto laneIt = lanes.find(task->laneKey);
        const LanePtr lane = laneIt == lanes.end() ? nullptr : laneIt->second;
        // Searches the whole queue, since a cancelled task need not be at the front.
        if (lane) std::erase(lane->queue, task);
        // Other lanes may still be ready; the schedulePump() below, or a pump already posted,
        // queues this owner up again if needed.
        hub.leave(*this);
        removeFromIndexes(task);
        if (lane && !lane->running) {
            if (lane->queue.empty()) {
                lanes.erase(lane->key);
                watchdog.forget(lane->key);
            } else {
                makeReady(lane);
            }
        }
        schedulePump();
        return true;
    }

    void completeResult(const TaskPtr& task, ErasedTaskResult result) { task->operation->complete(std::move(result), loop); }

    bool completeTask(const TaskPtr& task, std::any value) {
        return finishTask(
            task, WorkbenchAiTaskStatus::completed,
            [&] { completeResult(task, ErasedTaskResult::completed(std::move(value))); }, std::nullopt);
    }

    bool failTaskWithAppError(const TaskPtr& task, AppErrorPtr error) {
        const QString message = error->userMessage();
        return finishTask(
            task, WorkbenchAiTaskStatus::failed, [&] { completeResult(task, ErasedTaskResult::failed(error)); },
            message);
    }

    // Checks the transition itself so that the diagnostics hear only of failures that count, then
    // passes `force` to avoid a second check. The result and the message carry the general text,
    // while the exception's own text goes to the diagnostics.
    bool failTaskUnexpectedly(const TaskPtr& task, const std::exception_ptr& error) {
        if (!checkTransition(*task, WorkbenchAiTaskStatus::failed)) return false;
        diagnostics.unexpectedFailure(task->request.taskType, task->request.targetType, exceptionText(error));
        auto failure = std::make_shared<const UnexpectedAppError>(QLatin1String(text::kUnexpectedFailure));
        return finishTask(
            task, WorkbenchAiTaskStatus::failed, [&] { completeResult(task, ErasedTaskResult::failed(failure)); },
            QLatin1String(text::kUnexpectedFailure), true);
    }

    bool cancelTask(const TaskPtr& task, std::shared_ptr<const AppCancelledError> error) {
        return finishTask(
            task, WorkbenchAiTaskStatus::cancelled,
            [&] {
                task->operation->cancellationError = error;
                completeResult(task, ErasedTaskResult::cancelled(error));
            },
            taskCancelledMessage());
    }

    // Sorts a body's exception by rethrowing it. Both cancellation types are caught ahead of
    // AppError, so a body that stops because of its token ends as cancelled and not as failed.
    void endWithError(const TaskPtr& task, const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const AppCancelledError& cancelled) {
            cancelTask(task, std::make_shared<const AppCancelledError>(cancelled));
        } catch (const platform::OperationCancelled& cancelled) {
            const QString reason = cancelled.reason().isEmpty() ? QLatin1String(text::kCancelled) : cancelled.reason();
            cancelTask(task, std::make_shared<const AppCancelledError>(reason));
        } catch (const AppError& failure) {
            failTaskWithAppError(task, failure.clone());
        } catch (...) {
            failTaskUnexpectedly(task, error);
        }
    }

    // Cancels a task and, when it was running, its body's token; a body that already left the
    // governor frees its lane now.
    void cancelRunning(const TaskPtr& task, std::shared_ptr<const AppCancelledError> error) {
        // The status changes before the token is requested. The body's reaction to the token then
        // meets a task that has already ended and cannot replace the reason given here.
        if (!cancelTask(task, error)) return;
        task->signal.request(error);
        if (task->ended) releaseLane(task);
    }

    void cancelByCaller(const TaskPtr& task) { cancelRunning(task, cancellationError(text::kCancelled)); }
    // A passed deadline also ends as cancelled, with the same snapshot message as a caller's
    // cancel; the error in the result tells the two apart.
    void deadlinePassed(const TaskPtr& task) { cancelRunning(task, cancellationError(text::kDeadlineExceeded)); }

    // Compares the stored pointer as well as the key, so a repeated call cannot remove a newer
    // task that has taken over the dedupe key.
    void removeFromIndexes(const TaskPtr& task) {
        if (const auto it = tasksById.find(task->id); it != tasksById.end() && it->second == task) tasksById.erase(it);
        if (const auto it = tasksByDedupeKey.find(task->dedupeKey); it != tasksByDedupeKey.end() && it->second == task)
            tasksByDedupeKey.erase(it);
        task->deadline.cancel();
        task->body.reset();
    }

    // Frees the lane of a started task. Callers make sure that the task is terminal and its body
    // released; a second call finds another or no running task and returns.
    void releaseLane(const TaskPtr& task) {
        const auto it = lanes.find(task->laneKey);
        if (it == lanes.end() || it->second->running != task) return;
        const LanePtr lane = it->second;
        // Must come before makeReady(), which refuses a lane that still has a running task.
        lane->running.reset();
        removeFromIndexes(task);
        if (lane->queue.empty()) {
            lanes.erase(it);
            watchdog.forget(lane->key);
        } else {
            watchdog.touch(lane->key);
            makeReady(lane);
        }
        schedulePump();
    }

    // --- lifecycle -------------------------------------------------------------------------

    std::vector<TaskPtr> tasksInOrder() const {
        // The map has no order, so tasks are sorted by their submit number. The copy also lets
        // dispose() end tasks, and so erase map entries, while it walks the list.
        std::vector<TaskPtr> tasks;
        tasks.reserve(tasksById.size());
        for (const auto& [id, task] : tasksById) tasks.push_back(task);
        std::sort(tasks.begin(), tasks.end(), [](const TaskPtr& a, const TaskPtr& b) { return a->number < b->number; });
        return tasks;
    }

    void dispose() {
        if (disposed) return;
        // Set first: a body woken by its token may call back in, and must find no new work here.
        disposed = true;
        const auto error = cancellationError(text::kSchedulerDisposed);
        for (const auto& task : tasksInOrder()) {
            // Read afresh for each task, because listeners told of an earlier cancel may have
            // ended this one already. Tasks that are terminal but still wait for their release are
            // left alone.
            const auto status = task->status();
            if (status == WorkbenchAiTaskStatus::running) cancelRunning(task, error);
            else if (status == WorkbenchAiTaskStatus::queued) cancelTask(task, error);
        }
        hub.leave(*this);
        // A turn held by a scheduler that is going away would block every other owner.
        if (holdsTurn()) hub.giveTurnBack(*this, GovernorGrantResult::skipped);
        for (const auto& lane : readyQueue) lane->inReadyQueue = false;
        readyQueue.clear();
        watchdog.dispose();
    }

    void laneStalled(const QString& laneKey, const QDateTime& lastProgressAt, const QDateTime& detectedAt) {
        const auto it = lanes.find(laneKey);
        if (it == lanes.end()) return;
        const auto& lane = *it->second;
        // A lane without work cannot stall, so it gives no report.
        if (!lane.running && lane.queue.empty()) return;
        WorkbenchLaneStallReport report{.ownerId = ownerId,
                                        .laneKey = laneKey,
                                        .lastProgressAt = lastProgressAt,
                                        .detectedAt = detectedAt,
                                        .running = std::nullopt,
                                        .waiting = {}};
        // This snapshot can already be cancelled: a body that ignores its token keeps the lane
        // occupied, and the report shows it as the running task.
        if (lane.running) report.running = lane.running->operation->snapshot;
        for (const auto& task : lane.queue) report.waiting.push_back(task->operation->snapshot);
        diagnostics.laneStalled(report);
    }
};

WorkbenchTaskScheduler::WorkbenchTaskScheduler(QString ownerId, std::optional<OwnerScope> ownerScope,
                                               WorkbenchTaskGovernor& governor, WorkbenchForegroundProbe foreground,
                                               WorkbenchSchedulerDiagnostics diagnostics) {
    if (ownerId.trimmed().isEmpty()) throw ArgumentError(QStringLiteral("ownerId"), QStringLiteral("Must not be blank."));
    m_impl = std::make_shared<Impl>(std::move(ownerId), std::move(ownerScope), governor, std::move(foreground),
                                    std::move(diagnostics));
}

// Disposing here, while m_impl still owns the state, is required: finishTask() calls
// shared_from_this(), which would throw once the last owner is gone.
WorkbenchTaskScheduler::~WorkbenchTaskScheduler() { m_impl->dispose(); }

// A signed-in owner is told apart by user and session: user "u7" with epoch 3 gives "u7:3".
// Without a scope the builder's address is used, for example "anonymous:4096", so two builders
// alive at the same time get different ids.
QString WorkbenchTaskScheduler::ownerIdFor(const std::optional<OwnerScope>& ownerScope, const void* builder) {
    if (ownerScope) return ownerScope->userId + QLatin1Char(':') + QString::number(ownerScope->sessionEpoch);
    return QStringLiteral("anonymous:") + QString::number(quintptr(builder));
}

TaskSubmitResult<std::any> WorkbenchTaskScheduler::submitErased(WorkbenchAiTaskRequest request, ErasedBody body) {
    return m_impl->submit(std::move(request), std::move(body));
}

void WorkbenchTaskScheduler::dispose() { m_impl->dispose(); }
bool WorkbenchTaskScheduler::isDisposed() const { return m_impl->disposed; }
const QString& WorkbenchTaskScheduler::ownerId() const { return m_impl->ownerId; }
const WorkbenchTaskRunPolicy& WorkbenchTaskScheduler::runPolicy() const { return m_impl->runPolicy; }
// Includes cancelled tasks whose bodies have not been released; they count towards
// maxTasksPerOwner as well.
int WorkbenchTaskScheduler::taskCount() const { return int(m_impl->tasksById.size()); }
bool WorkbenchTaskScheduler::holdsTurn() const { return m_impl->holdsTurn(); }
bool WorkbenchTaskScheduler::waitingInHub() const { return m_impl->waitingInHub(); }

std::vector<WorkbenchAiTaskSnapshot> WorkbenchTaskScheduler::snapshots() const {
    std::vector<WorkbenchAiTaskSnapshot> result;
    for (const auto& task : m_impl->tasksInOrder()) result.push_back(task->operation->snapshot);
    return result;
}

}  // namespace corvane
