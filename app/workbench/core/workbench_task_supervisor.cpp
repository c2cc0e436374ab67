/*
 * Polls tasks by id until they end, and shares one polling loop among the watchers of a task.
 * `watchTask` joins an open observation or builds one: a tracked task that can be ended, a stored
 * reference for recovery, and a `driveObservation` coroutine that runs `pollTask` and publishes
 * its outcome. State lives in a shared `Core`; coroutines hold it strongly, while callbacks stored
 * inside it hold it weakly so that no ownership cycle forms. Cancelling or completing a promise
 * can resume other code at once, so methods update flags and maps first and notify afterwards.
 */
#include "app/workbench/core/workbench_task_supervisor.h"

#include "app/core/api_client.h"
#include "app/core/api_envelope.h"
#include "app/core/api_request.h"
#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "platform/clock.h"
#include "platform/http_types.h"

#include <algorithm>

namespace corvane {

namespace {

using Core = WorkbenchTaskSupervisor::Core;
using SharedTaskFetch = WorkbenchTaskSupervisor::SharedTaskFetch;
using SharedTaskFetchListener = WorkbenchTaskSupervisor::SharedTaskFetchListener;

// The start time is left out of the comparison, so registering a task again replaces its reference
// instead of adding a second one. The copy id counts for copy-scoped targets; for other scopes the
// stored id must be empty, which is how `record` writes it.
bool sameRef(const WorkbenchTaskRef& ref, std::int64_t taskId, const WorkbenchTaskKey& key) {
    const auto& target = key.target;
    const auto copyId =
        target.scopeKind() == WorkbenchTaskScopeKind::copy ? target.scriptCopyId() : std::optional<std::int64_t>();
    return ref.taskId == taskId && ref.scopeKind == target.scopeKind() && ref.projectId == target.projectId() &&
           ref.scriptCopyId == copyId && ref.type == key.type;
}

// Runs one shared request and hands its outcome to the listeners. Failures travel through the
// promises, so nothing is thrown out of this coroutine for a failed fetch. It owns `fetch`, which
// stays alive after its entry leaves the map.
QCoro::Task<void> runFetch(std::shared_ptr<SharedTaskFetch> fetch, std::shared_ptr<const WorkbenchTaskFetcher> fetcher,
                           std::int64_t taskId) {
    std::optional<SupervisedTaskSnapshot> snapshot;
    std::exception_ptr failure;
    try {
        const platform::CancelToken token = fetch->cancellation.cancelToken();
        SupervisedTaskSnapshot fetched = co_await fetcher->fetch(taskId, token);
        snapshot = std::move(fetched);
    } catch (...) {
        failure = std::current_exception();
    }
    // Closing comes before the promises are completed. It takes the fetch out of the map, so a
    // listener that resumes and polls again starts a new request instead of joining this finished
    // one.
    fetch->close();
    // Copied: a resumed listener releases itself from the fetch.
    const auto listeners = fetch->listeners;
    for (const auto& listener : listeners) {
        // `dispose` may have completed this promise already, before the cancelled request came
        // back here.
        if (listener->promise.isDone()) continue;
        if (snapshot) {
            listener->promise.complete(*snapshot);
        } else {
            listener->promise.fail(failure);
        }
    }
}

// Joins the running fetch for this task or starts one, so that concurrent pollers of one task
// share a request. The caller must hand the listener back through `releaseListener`; a fetch
// without listeners is cancelled.
std::shared_ptr<SharedTaskFetchListener> joinFetch(const std::shared_ptr<Core>& core, std::int64_t taskId) {
    auto found = core->fetches.find(taskId);
    const bool started = found == core->fetches.end();
    std::shared_ptr<SharedTaskFetch> fetch;
    if (started) {
        fetch = std::make_shared<SharedTaskFetch>();
        // The fetch stores this callback and the core stores the fetch, so strong captures would
        // keep them alive in a circle.
        std::weak_ptr<Core> weakCore = core;
        std::weak_ptr<SharedTaskFetch> weakFetch = fetch;
        fetch->done = [weakCore, weakFetch, taskId] {
            const auto alive = weakCore.lock();
            if (!alive) return;
            const auto it = alive->fetches.find(taskId);
            // Compares the object as well as the id: by the time an old fetch closes, a newer one
            // may be registered under the same task id.
            if (it != alive->fetches.end() && it->second == weakFetch.lock()) alive->fetches.erase(it);
        };
        core->fetches.emplace(taskId, fetch);
    } else {
        fetch = found->second;
    }
    auto listener = std::make_shared<SharedTaskFetchListener>();
    listener->fetch = fetch;
    listener->taskId = taskId;
    fetch->listeners.push_back(listener);
    // Starts last because a QCoro task runs at once up to its first suspension. An answer that
    // comes back without suspending must already find the map entry and the listener, or the
    // listener would wait for a result that has been handed out.
    if (started) runFetch(fetch, core->fetcher, taskId);
    return listener;
}

// Separates an answer that could not be read, which `pollTask` turns into a normal result, from
// errors that it passes on to the watchers.
bool isFormatFailure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const AppError& appError) {
        return appError.kind() == AppErrorKind::format;
    } catch (...) {
        return false;
    }
}

QString messageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const AppError& appError) {
        return appError.message();
    } catch (...) {
        return exceptionText(error);
    }
}

// One wait between two fetches: cut short when the task ends or its project is let go.
QCoro::Task<bool> waitBetweenFetches(std::shared_ptr<Core> core, TaskDelayFunction delay,
                                     std::shared_ptr<TrackedTask> tracked) {
    std::vector<platform::CancelToken> parents{tracked->endSignal.token()};
    // Two sources can cut the wait: the end signal of the tracked task and, for a target with a
    // project, the release of that project. The first one to fire cancels the linked token.
    int waitId = 0;
    const auto projectId = tracked->target.projectId();
    if (projectId) parents.push_back(core->scopes.registerWait(*projectId, waitId));
    const platform::CancelSource linked = platform::CancelSource::linkedTo(parents);
    bool completed = true;
    try {
        const platform::CancelToken token = linked.token();
        co_await delay(WorkbenchTaskSupervisor::kPollInterval, token);
    } catch (const platform::OperationCancelled&) {
        completed = false;
    }
    // An id of 0 means the registry was already disposed and stored nothing. After a project
    // release the entry is gone too, and unregistering does nothing.
    if (projectId && waitId != 0) core->scopes.unregisterWait(*projectId, waitId);
    co_return completed;
}

// Fetches up to `rounds` times with a wait between fetches. With `rounds` = 3 the order is fetch,
// wait, fetch, wait, fetch, then `timedOut`; the last fetch is not followed by a wait. With 0 or
// less it times out without fetching. A stop on this device is returned as a snapshot, whereas a
// failed request is thrown.
QCoro::Task<SupervisedTaskSnapshot> pollTask(std::shared_ptr<Core> core, TaskDelayFunction delay,
                                             std::shared_ptr<TrackedTask> tracked,
                                             std::shared_ptr<TaskRefRegistration> registration, int rounds,
                                             std::weak_ptr<TaskObservation> observation) {
    const std::int64_t taskId = tracked->taskId;
    for (int round = 0; round < rounds;) {
        if (tracked->endReason) co_return SupervisedTaskSnapshot::localPollingStopped(taskId);
        const auto listener = joinFetch(core, taskId);
        std::optional<SupervisedTaskSnapshot> snapshot;
        std::exception_ptr failure;
        try {
            const platform::CancelToken endToken = tracked->endSignal.token();
            SupervisedTaskSnapshot fetched = co_await listener->promise.wait(endToken);
            snapshot = std::move(fetched);
        } catch (...) {
            failure = std::current_exception();
        }
        // Released on success and on failure alike. If this was the last listener of an unfinished
        // fetch, the request is cancelled here.
        listener->fetch->releaseListener(listener);
        // An unfinished promise means the end signal broke the wait and no fetch outcome arrived.
        // The caught exception is then just the cancellation and must not be reported as a
        // failure.
        if (!listener->promise.isDone()) co_return SupervisedTaskSnapshot::localPollingStopped(taskId);
        if (failure) {
            if (isFormatFailure(failure)) {
                co_return SupervisedTaskSnapshot::unsupportedRemoteStatus(taskId, messageOf(failure));
            }
            std::rethrow_exception(failure);
        }
        // The task may have been ended between the answer and this resumption; a late snapshot
        // must not reach the progress callbacks.
        if (tracked->endReason) co_return SupervisedTaskSnapshot::localPollingStopped(taskId);
        // Runs before the status is judged, so progress callbacks also see the terminal or unknown
        // snapshot that ends the loop.
        if (const auto target = observation.lock()) target->deliver(*snapshot);
        if (snapshot->status == SupervisedTaskStatus::unknown) {
            auto unsupported = *snapshot;
            // Overwrites the fetched stage, because `fromSnapshot` picks the stop reason from it:
            // an unknown status with the stage "timeout" would otherwise be reported as timed out.
            unsupported.stage = QString::fromLatin1(supervised_stage::kUnsupportedRemoteStatus);
            co_return unsupported;
        }
        if (isTerminal(snapshot->status)) {
            // The stored reference is removed for a terminal status alone. After a timeout or a
            // local stop it stays, so the task can still be picked up by a recovery.
            registration->startRemoval();
            co_return *snapshot;
        }
        ++round;
        if (round >= rounds) break;
        const bool waited = co_await waitBetweenFetches(core, delay, tracked);
        // Both tests are needed: a project release cuts the wait without setting an end reason,
        // and a progress callback or a delay that ignores its token can leave the reason set
        // although the wait completed.
        if (!waited || tracked->endReason) co_return SupervisedTaskSnapshot::localPollingStopped(taskId);
    }
    co_return SupervisedTaskSnapshot::timedOut(taskId);
}

// Joins the polling loop to its observation: a returned snapshot finishes it, an exception fails
// it. Holding `observation` here keeps it alive when closing erases it from the core's map.
QCoro::Task<void> driveObservation(std::shared_ptr<Core> core, std::shared_ptr<TaskObservation> observation,
                                   std::shared_ptr<TrackedTask> tracked,
                                   std::shared_ptr<TaskRefRegistration> registration, TaskDelayFunction delay,
                                   int rounds) {
    std::optional<SupervisedTaskSnapshot> first;
    std::exception_ptr failure;
    try {
        std::weak_ptr<TaskObservation> weak = observation;
        SupervisedTaskSnapshot result = co_await pollTask(core, delay, tracked, registration, rounds, weak);
        first = std::move(result);
    } catch (...) {
        failure = std::current_exception();
    }
    // Untracked before the outcome is published, so watchers that resume find the task gone from
    // the tracker and the release callback has nothing left to end.
    if (core->tracker->holds(tracked)) core->tracker->remove(tracked);
    if (first) {
        observation->finish(*first);
    } else {
        observation->fail(failure);
    }
}

}  // namespace

// Being a coroutine, it reports a bad id when awaited, not at the call. Zero and negative ids are
// refused before a request is made.
QCoro::Task<WorkbenchTaskRecord> WorkbenchTaskFetcher::fetchRecord(std::int64_t taskId,
                                                                   platform::CancelToken cancel) const {
    if (taskId <= 0) throw ArgumentError(QStringLiteral("taskId"), QStringLiteral("must be positive"),
                                         QVariant::fromValue(taskId));
    const QString path = QStringLiteral("/api/mobile/v2/workbench/ai-tasks/") + QString::number(taskId);
    const auto api = m_api;
    platform::HttpResponse response;
    try {
        platform::HttpResponse answered = co_await guardApiRequest(QStringLiteral("Failed to load V2 workbench task"),
                                                                   api->get(path, {}, {}, cancel));
        response = std::move(answered);
    } catch (const platform::HttpClientError& error) {
        // A cancelled request is rethrown as `OperationCancelled` with the token's reason, so that
        // it is not mistaken for a network error.
        if (error.kind() == platform::HttpClientErrorKind::cancel) throw platform::OperationCancelled(cancel.reason());
        appErrorFromHttpError(error)->raise();
    }
    co_return parseWorkbenchTaskRecord(parseApiEnvelope(response.body, QStringLiteral("workbench task")));
}

QCoro::Task<SupervisedTaskSnapshot> WorkbenchTaskFetcher::fetch(std::int64_t taskId,
                                                                platform::CancelToken cancel) const {
    WorkbenchTaskRecord record = co_await fetchRecord(taskId, std::move(cancel));
    co_return SupervisedTaskSnapshot::fromRecord(record);
}

// The first reason wins and later calls do nothing. The reason is stored before the signal fires,
// because the poller woken by it reads `endReason`.
void TrackedTask::end(TrackedTaskEndReason reason) {
    if (endReason) return;
    endReason = reason;
    endSignal.cancel(QStringLiteral("tracked task ended"));
}

WorkbenchTaskTracker::~WorkbenchTaskTracker() { dispose(); }

// Returns null after disposal or for a blocked project; `watchTask` answers that with `detached`.
// A target without a project is not affected by blocking.
std::shared_ptr<TrackedTask> WorkbenchTaskTracker::trackTask(const WorkbenchTaskTarget& target, std::int64_t taskId) {
    if (m_disposed) return nullptr;
    if (const auto projectId = target.projectId(); projectId && m_blocked.contains(*projectId)) return nullptr;
    auto task = std::make_shared<TrackedTask>();
    task->trackingId = ++m_counter;
    task->taskId = taskId;
    task->target = target;
    m_entries.emplace(task->trackingId, task);
    return task;
}

void WorkbenchTaskTracker::stopProject(std::int64_t projectId) {
    if (m_disposed) return;
    m_blocked.insert(projectId);
    // Collected first, because ending a task can wake its poller, which removes the entry from
    // `m_entries` and would break a running iteration.
    std::vector<std::shared_ptr<TrackedTask>> ending;
    for (const auto& [id, task] : m_entries) {
        if (task->target.projectId() == projectId && !task->endReason) ending.push_back(task);
    }
    for (const auto& task : ending) task->end(TrackedTaskEndReason::local);
}

// Checks the object behind the id, so a task made elsewhere with an equal tracking id does not
// count as held.
bool WorkbenchTaskTracker::holds(const std::shared_ptr<TrackedTask>& task) const {
    const auto it = m_entries.find(task->trackingId);
    return it != m_entries.end() && it->second == task;
}

void WorkbenchTaskTracker::remove(const std::shared_ptr<TrackedTask>& task) {
    if (holds(task)) m_entries.erase(task->trackingId);
}

void WorkbenchTaskTracker::dispose() {
    if (m_disposed) return;
    m_disposed = true;
    // The map is emptied before the tasks are ended, so pollers that wake find themselves already
    // untracked and skip the removal.
    const auto entries = std::exchange(m_entries, {});
    m_blocked.clear();
    for (const auto& [id, task] : entries) task->end(TrackedTaskEndReason::disposed);
}

// An id of blanks becomes empty, which `TaskRefRegistration` treats as nobody to store references
// for.
QString WorkbenchActiveSessionAdapter::userId() const {
    return m_deps.userId ? m_deps.userId().trimmed() : QString();
}

std::optional<WorkbenchActiveSession> WorkbenchActiveSessionAdapter::currentSession() const {
    return m_deps.currentSession ? m_deps.currentSession() : std::nullopt;
}

QDateTime WorkbenchActiveSessionAdapter::now() const {
    return (m_deps.now ? m_deps.now() : QDateTime::currentDateTimeUtc()).toUTC();
}

// Without a store the result is empty and `transform` does not run.
QCoro::Task<std::optional<WorkbenchActiveSession>> WorkbenchActiveSessionAdapter::update(
    QString userId, std::function<WorkbenchActiveSession(const WorkbenchActiveSession&)> transform) const {
    const auto store = m_deps.store ? m_deps.store() : nullptr;
    if (!store) co_return std::nullopt;
    std::optional<WorkbenchActiveSession> updated = co_await store->updateStoredSession(userId, std::move(transform));
    co_return updated;
}

// User-scoped targets do not match, and two missing projects do not count as equal: a target in
// project 7 matches a session in project 7, while a session without a project matches nothing.
bool matchesSession(const WorkbenchTaskTarget& target, const std::optional<WorkbenchActiveSession>& session) {
    if (target.scopeKind() == WorkbenchTaskScopeKind::user || !session) return false;
    return session->projectId && session->projectId == target.projectId();
}

TaskRefRegistration::TaskRefRegistration(std::shared_ptr<const WorkbenchActiveSessionAdapter> adapter,
                                         WorkbenchTaskKey key, std::int64_t taskId)
    : m_adapter(std::move(adapter)), m_key(std::move(key)), m_taskId(taskId) {}

std::shared_ptr<TaskRefRegistration> TaskRefRegistration::start(
    std::shared_ptr<const WorkbenchActiveSessionAdapter> adapter, WorkbenchTaskKey key, std::int64_t taskId) {
    auto registration = std::make_shared<TaskRefRegistration>(std::move(adapter), std::move(key), taskId);
    if (registration->m_adapter) {
        record(registration);
    } else {
        // With no adapter there is nothing to write, but the event must still complete, since
        // `remove` waits for it.
        registration->m_registered.complete();
    }
    return registration;
}

QCoro::Task<void> TaskRefRegistration::record(std::shared_ptr<TaskRefRegistration> self) {
    try {
        const QString userId = self->m_adapter->userId();
        const auto session = self->m_adapter->currentSession();
        const auto& target = self->m_key.target;
        if (!userId.isEmpty() && matchesSession(target, session)) {
            // Remembered for the removal, which must edit the session that received the reference
            // even if another one has become current.
            self->m_sessionId = session->sessionId;
            if (!target.projectId()) throw StateError(QStringLiteral("Task context is not project-scoped."));
            const QDateTime now = self->m_adapter->now();
            const WorkbenchTaskRef ref{
                .taskId = self->m_taskId,
                .scopeKind = target.scopeKind(),
                .projectId = target.projectId(),
                .scriptCopyId = target.scopeKind() == WorkbenchTaskScopeKind::copy ? target.scriptCopyId()
                                                                                   : std::nullopt,
                .type = self->m_key.type,
                .startedAt = now,
            };
            const QString sessionId = *self->m_sessionId;
            const WorkbenchTaskKey key = self->m_key;
            const std::int64_t taskId = self->m_taskId;
            std::function<WorkbenchActiveSession(const WorkbenchActiveSession&)> transform =
                [ref, sessionId, key, taskId, now](const WorkbenchActiveSession& stored) {
                    // Checked again on the stored session, which may have changed since
                    // `currentSession` was read. Returning `stored` leaves another session's
                    // references alone.
                    if (!matchesSession(key.target, stored) || stored.sessionId != sessionId) return stored;
                    auto refs = stored.taskRefs;
                    // Old entry out, new one in: for a task that is already listed, the list keeps
                    // its length and the start time is renewed.
                    std::erase_if(refs, [&](const WorkbenchTaskRef& r) { return sameRef(r, taskId, key); });
                    refs.push_back(ref);
                    return stored.copyWith({.updatedAt = now, .taskRefs = refs});
                };
            co_await self->m_adapter->update(userId, std::move(transform));
        }
    } catch (...) {
        // A reference that could not be written only costs the recovery after a restart; the
        // observers of the task must not fail for it.
    }
    // Outside the try block, so a failed write also completes it; otherwise a later removal would
    // wait forever.
    self->m_registered.complete();
}

// `m_removal` doubles as the started flag, so repeated calls launch a single removal.
void TaskRefRegistration::startRemoval() {
    if (m_removal) return;
    m_removal = platform::AsyncEvent();
    remove(shared_from_this());
}

QCoro::Task<void> TaskRefRegistration::remove(std::shared_ptr<TaskRefRegistration> self) {
    const platform::AsyncEvent registered = self->m_registered;
    // Waits for the registration to settle. A removal that overtook the write would find nothing
    // to drop, and the reference would then be added and stay.
    co_await registered.wait();
    try {
        const auto& adapter = self->m_adapter;
        const QString userId = adapter ? adapter->userId() : QString();
        const auto session = adapter ? adapter->currentSession() : std::nullopt;
        if (adapter && !userId.isEmpty() && matchesSession(self->m_key.target, session)) {
            // Falls back to the current session when the registration stored no id, for example
            // because no session matched at that time.
            const QString sessionId = self->m_sessionId.value_or(session->sessionId);
            const WorkbenchTaskKey key = self->m_key;
            const std::int64_t taskId = self->m_taskId;
            const QDateTime now = adapter->now();
            std::function<WorkbenchActiveSession(const WorkbenchActiveSession&)> transform =
                [sessionId, key, taskId, now](const WorkbenchActiveSession& stored) {
                    if (!matchesSession(key.target, stored) || stored.sessionId != sessionId) return stored;
                    auto refs = stored.taskRefs;
                    const auto dropped =
                        std::erase_if(refs, [&](const WorkbenchTaskRef& r) { return sameRef(r, taskId, key); });
                    // Nothing dropped means the session is returned as it was, with its update
                    // time unchanged.
                    if (dropped == 0) return stored;
                    return stored.copyWith({.updatedAt = now, .taskRefs = refs});
                };
            co_await adapter->update(userId, std::move(transform));
        }
    } catch (...) {
        // As for the registration: a reference left behind is dropped by the next recovery.
    }
    if (self->m_removal) self->m_removal->complete();
}

// Builds a handle that is already resolved and has no detach action, for watches that are refused
// at once.
TaskObservationHandle TaskObservationHandle::stopped(WorkbenchTaskObservationStopReason reason) {
    platform::Completer<TaskObservationResult> result;
    result.complete(TaskObservationResult::stopped(reason));
    return TaskObservationHandle(result, {});
}

QCoro::Task<TaskObservationResult> TaskObservationHandle::result() const {
    // The local copy keeps the shared result state in the coroutine, so the handle may be
    // destroyed while a caller is waiting.
    const auto result = m_result;
    TaskObservationResult answered = co_await result.wait();
    co_return answered;
}

// Adds a watcher. On a closed observation it answers at once with the stored result or error, and
// the progress callback is not kept. Otherwise the returned handle can detach this one watcher
// without disturbing the others.
TaskObservationHandle TaskObservation::listen(TaskProgressCallback progress) {
    platform::Completer<TaskObservationResult> promise;
    if (m_closed) {
        if (m_result) {
            promise.complete(*m_result);
        } else if (m_error) {
            promise.fail(m_error);
        } else {
            promise.complete(TaskObservationResult::stopped(WorkbenchTaskObservationStopReason::detached));
        }
        return TaskObservationHandle(promise, {});
    }
    const int id = ++m_counter;
    m_listeners.emplace(id, Listener{.progress = std::move(progress), .promise = promise});
    std::weak_ptr<TaskObservation> weak = weak_from_this();
    return TaskObservationHandle(promise, [weak, id, promise] {
        // Makes detaching harmless after the outcome has arrived, and a second detach as well.
        if (promise.isDone()) return;
        // Captures are const inside the lambda, so a copy is completed; copies of a completer
        // share one state.
        auto open = promise;
        open.complete(TaskObservationResult::stopped(WorkbenchTaskObservationStopReason::detached));
        if (const auto self = weak.lock()) self->settled(id);
    });
}

// When the last watcher leaves an open observation, the release callback ends the tracked task and
// with it the polling. `m_released` keeps that to one call.
void TaskObservation::settled(int listenerId) {
    m_listeners.erase(listenerId);
    if (m_closed || !m_listeners.empty() || m_released) return;
    m_released = true;
    if (m_release) m_release();
}

void TaskObservation::deliver(const SupervisedTaskSnapshot& snapshot) {
    // Copied out first, because a callback may detach its watcher and change `m_listeners` during
    // the loop.
    std::vector<TaskProgressCallback> callbacks;
    for (const auto& [id, listener] : m_listeners) {
        if (listener.progress) callbacks.push_back(listener.progress);
    }
    for (const auto& callback : callbacks) callback(snapshot);
}

// Expects `m_result` or `m_error` to be set by the caller. The removal runs before the promises
// complete, so a watcher that resumes and watches the task again gets a new observation. The
// caller must hold its own reference, as the removal drops the one in the map.
void TaskObservation::close() {
    m_closed = true;
    auto listeners = std::exchange(m_listeners, {});
    if (m_removal) m_removal();
    for (auto& [id, listener] : listeners) {
        if (listener.promise.isDone()) continue;
        if (m_result) {
            listener.promise.complete(*m_result);
        } else {
            listener.promise.fail(m_error);
        }
    }
}

void TaskObservation::finish(const SupervisedTaskSnapshot& snapshot) {
    if (m_closed) return;
    m_result = TaskObservationResult::fromSnapshot(snapshot);
    close();
}

void TaskObservation::fail(std::exception_ptr error) {
    if (m_closed) return;
    m_error = std::move(error);
    close();
}

// Answers the watchers with `detached` right away instead of waiting for the poller. Since
// `m_closed` is set first, the outcome that the poller delivers later is ignored by `finish` or
// `fail`.
void TaskObservation::closeOnDisposal() {
    if (m_closed) return;
    m_closed = true;
    m_released = true;
    m_result = TaskObservationResult::stopped(WorkbenchTaskObservationStopReason::detached);
    auto listeners = std::exchange(m_listeners, {});
    for (auto& [id, listener] : listeners) listener.promise.complete(*m_result);
    if (m_release) m_release();
    if (m_removal) m_removal();
}

// Ends the polling but leaves the watchers open; they receive `detached` when `pollTask` has
// unwound and `finish` is called.
void TaskObservation::releaseNow() {
    if (m_closed || m_released) return;
    m_released = true;
    if (m_release) m_release();
}

// Holds the clock by reference, so the clock must outlive the returned function and the
// observations that use it.
TaskDelayFunction clockDelay(platform::Clock& clock) {
    return [&clock](std::chrono::milliseconds duration, platform::CancelToken cancel) {
        return clock.sleep(duration, std::move(cancel));
    };
}

void WorkbenchTaskScopeRegistry::retain(std::int64_t projectId) {
    if (!m_disposed) m_retained.insert(projectId);
}

// Returns a token that `release` can cancel. After disposal it stores nothing, sets `waitId` to 0
// and returns a token with no source left to cancel it.
platform::CancelToken WorkbenchTaskScopeRegistry::registerWait(std::int64_t projectId, int& waitId) {
    platform::CancelSource source;
    if (m_disposed) {
        waitId = 0;
        return source.token();
    }
    waitId = m_nextWait++;
    m_waits[projectId].emplace(waitId, source);
    return source.token();
}

void WorkbenchTaskScopeRegistry::unregisterWait(std::int64_t projectId, int waitId) {
    const auto it = m_waits.find(projectId);
    if (it == m_waits.end()) return;
    it->second.erase(waitId);
    // Drops the project's entry with its last wait, so the map does not grow with projects that
    // are no longer polled.
    if (it->second.empty()) m_waits.erase(it);
}

void WorkbenchTaskScopeRegistry::release(std::int64_t projectId) {
    if (m_disposed) return;
    m_retained.erase(projectId);
    const auto it = m_waits.find(projectId);
    if (it == m_waits.end()) return;
    // Moved out and erased before cancelling, because each woken wait calls `unregisterWait`,
    // which must not touch the map being walked here.
    const auto waits = std::move(it->second);
    m_waits.erase(it);
    for (const auto& [id, source] : waits) {
        auto open = source;
        open.cancel(QString::fromLatin1(kProjectScopeReleasedReason));
    }
}

std::size_t WorkbenchTaskScopeRegistry::pendingWaitCount(std::int64_t projectId) const {
    const auto it = m_waits.find(projectId);
    return it == m_waits.end() ? 0 : it->second.size();
}

// Drops the waits without cancelling them. The supervisor ends its tracked tasks beforehand, and
// their end signals cut the same waits.
void WorkbenchTaskScopeRegistry::dispose() {
    m_disposed = true;
    m_retained.clear();
    m_waits.clear();
}

// Marks the fetch as over and removes it from the core through `done`. It does not cancel the
// request; callers that want this do so afterwards.
void SharedTaskFetch::close() {
    if (closed) return;
    closed = true;
    if (done) done();
}

// The listener leaves the list before the cancel, so the request that fails from it finds nobody
// to notify and the listener's promise stays unfinished, which `pollTask` reads as a local stop. A
// fetch that is already closed is not cancelled.
void SharedTaskFetch::releaseListener(const std::shared_ptr<SharedTaskFetchListener>& listener) {
    if (listener->released) return;
    listener->released = true;
    std::erase(listeners, listener);
    if (!listeners.empty() || closed) return;
    close();
    cancellation.cancel(QString::fromLatin1(kTaskFetchUnobservedReason));
}

WorkbenchTaskSupervisor::WorkbenchTaskSupervisor(std::shared_ptr<const WorkbenchTaskFetcher> fetcher,
                                                 std::shared_ptr<WorkbenchTaskTracker> tracker,
                                                 std::shared_ptr<const WorkbenchActiveSessionAdapter> sessionAdapter)
    : m_core(std::make_shared<Core>()) {
    m_core->fetcher = std::move(fetcher);
    m_core->tracker = std::move(tracker);
    m_core->sessionAdapter = std::move(sessionAdapter);
}

WorkbenchTaskSupervisor::~WorkbenchTaskSupervisor() { dispose(); }

TaskObservationHandle WorkbenchTaskSupervisor::watchTask(const WorkbenchTaskKey& key, TaskDelayFunction delay,
                                                         std::int64_t taskId, WatchOptions options) {
    using Reason = WorkbenchTaskObservationStopReason;
    if (m_core->disposed) return TaskObservationHandle::stopped(Reason::supervisorUnavailable);
    if (const auto existing = m_core->observations.find(taskId); existing != m_core->observations.end()) {
        // Compares the target, not the task type. A watcher that joins shares the existing loop,
        // so its own delay and number of rounds have no effect.
        if (!(existing->second->owner() == key.target)) return TaskObservationHandle::stopped(Reason::ownershipMismatch);
        return existing->second->listen(std::move(options.progress));
    }
    const auto tracked = m_core->tracker->trackTask(key.target, taskId);
    if (!tracked) return TaskObservationHandle::stopped(Reason::detached);
    const auto registration = TaskRefRegistration::start(m_core->sessionAdapter, key, taskId);
    const int rounds = options.pollRounds.value_or(kDefaultPollRounds);

    std::weak_ptr<Core> weakCore = m_core;
    // Holds the core weakly, as the core owns the observation that stores this callback. The
    // `holds` check skips tasks whose polling has already finished.
    auto release = [weakCore, tracked] {
        const auto core = weakCore.lock();
        if (core && core->tracker->holds(tracked)) tracked->end(TrackedTaskEndReason::local);
    };
    auto observation = std::make_shared<TaskObservation>(key.target, release);
    std::weak_ptr<TaskObservation> weakObservation = observation;
    observation->setRemoval([weakCore, weakObservation, taskId] {
        const auto core = weakCore.lock();
        if (!core) return;
        const auto it = core->observations.find(taskId);
        // The identity check spares a newer observation registered under the same task id.
        if (it != core->observations.end() && it->second == weakObservation.lock()) core->observations.erase(it);
    });
    m_core->observations[taskId] = observation;
    auto handle = observation->listen(std::move(options.progress));
    // Started after the map entry and the first listener exist, because the coroutine runs at once
    // and could deliver progress, or even finish, before returning.
    driveObservation(m_core, observation, tracked, registration, std::move(delay), rounds);
    return handle;
}

// An observation of the same task under another target does not count, nor does a closed one.
bool WorkbenchTaskSupervisor::tracksTask(std::int64_t taskId, const WorkbenchTaskTarget& target) const {
    const auto it = m_core->observations.find(taskId);
    return it != m_core->observations.end() && !it->second->isClosed() && it->second->owner() == target;
}

void WorkbenchTaskSupervisor::retainProject(std::int64_t projectId) { m_core->scopes.retain(projectId); }

void WorkbenchTaskSupervisor::releaseProject(std::int64_t projectId) {
    // Gathered before releasing, since a poller that stops can erase its observation from the map.
    std::vector<std::shared_ptr<TaskObservation>> owned;
    for (const auto& [taskId, observation] : m_core->observations) {
        if (observation->owner().projectId() == projectId) owned.push_back(observation);
    }
    for (const auto& observation : owned) observation->releaseNow();
    // Cancels the project's waits that are still registered after the observations have been
    // released.
    m_core->scopes.release(projectId);
}

void WorkbenchTaskSupervisor::dispose() {
    if (m_core->disposed) return;
    // Set first, so a watcher that resumes during the teardown and calls `watchTask` is turned
    // away with `supervisorUnavailable`.
    m_core->disposed = true;
    const auto observations = std::exchange(m_core->observations, {});
    // Observations go before fetches: ending their tasks lets pollers leave their fetches, and a
    // fetch closed that way is skipped below.
    for (const auto& [taskId, observation] : observations) observation->closeOnDisposal();
    const auto fetches = std::exchange(m_core->fetches, {});
    for (const auto& [taskId, fetch] : fetches) {
        if (fetch->closed) continue;
        const auto listeners = fetch->listeners;
        for (const auto& listener : listeners) {
            if (!listener->promise.isDone()) {
                // Completed before the cancel further down, so that the remaining listeners see a
                // local stop and not the failure caused by the cancellation.
                listener->promise.complete(SupervisedTaskSnapshot::localPollingStopped(taskId));
            }
        }
        fetch->close();
        fetch->cancellation.cancel(QString::fromLatin1(kTaskSupervisorDisposedReason));
    }
    m_core->scopes.dispose();
}

}  // namespace corvane
