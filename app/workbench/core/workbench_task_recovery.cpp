/*
 * Resumes the AI tasks that a saved workbench session still refers to. A run adds the project's
 * open tasks from the service to the saved references, leaves out those the supervisor already
 * tracks and handles the rest one after another: each is fetched, then applied, reported as failed
 * or followed until it ends. The session can be replaced during an await, so it is compared again
 * before its outcome is acted on. A reference is removed from the store only after its outcome was
 * handled, which lets a later run pick up whatever was interrupted.
 */
#include "app/workbench/core/workbench_task_recovery.h"

#include "app/core/api_client.h"
#include "app/core/api_envelope.h"
#include "app/core/api_request.h"
#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "app/core/json_validators.h"
#include "platform/clock.h"
#include "platform/http_types.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace corvane {

namespace {

const QString& projectTasksLabel() {
    static const QString label = QStringLiteral("workbench project tasks");
    return label;
}

// The start time is left out, so a stored reference that differs only there still counts as the
// same one when dropRef removes it.
bool sameRef(const WorkbenchTaskRef& a, const WorkbenchTaskRef& b) {
    return a.taskId == b.taskId && a.scopeKind == b.scopeKind && a.projectId == b.projectId &&
           a.scriptCopyId == b.scriptCopyId && a.type == b.type;
}

// An absent session matches nothing. Task references are not compared, because recovery itself
// changes them and the session must still be recognised afterwards.
bool sameSession(const std::optional<WorkbenchActiveSession>& other, const WorkbenchActiveSession& session) {
    return other && other->sessionId == session.sessionId && other->projectId == session.projectId;
}

// The StateError does not end a recovery: runSteps treats the reference as untracked,
// applyOrNotice and followWithRetry turn the error into a notice.
std::int64_t requireProjectId(const WorkbenchTaskRef& ref) {
    if (!ref.projectId) throw StateError(QStringLiteral("Task reference is not project-scoped."));
    return *ref.projectId;
}

}  // namespace

// The wait doubles from 1 s to 8 s, plus up to 20 percent. Attempt 2 with fraction 0.5 gives 4000
// + 4000 * 0.2 * 0.5 = 4400 ms. From attempt 3 on the base stays at 8000 ms, so the longest wait
// is 9600 ms. A negative attempt counts as 0.
std::chrono::milliseconds taskRetryBackoff(int attempt, double jitterFraction) {
    const int exponent = std::clamp(attempt, 0, 3);  // 2^3 s is the 8 s cap
    const qint64 base = std::min<qint64>(1000LL << exponent, 8000);
    const double fraction = std::clamp(jitterFraction, 0.0, 1.0);
    return std::chrono::milliseconds(base + std::llround(static_cast<double>(base) * 0.2 * fraction));
}

// The last three digits of the count become the fraction: 1234567 gives 0.567. In C++ the
// remainder of a negative number is negative, so 1000 is added before the second modulo: -1 gives
// 999, thus 0.999. The result is at least 0 and below 1.
double taskRetryJitterFraction(qint64 microsecondsSinceEpoch) {
    return static_cast<double>(((microsecondsSinceEpoch % 1000) + 1000) % 1000) / 1000.0;
}

// One malformed item rejects the whole list, and the exception then leaves the caller with no
// records at all.
std::vector<WorkbenchTaskRecord> parseProjectTaskList(const nlohmann::json& body) {
    const QString& label = projectTasksLabel();
    const nlohmann::json data = parseApiEnvelope(body, label);
    const nlohmann::json list = requireListField(data, "list", label);
    std::vector<WorkbenchTaskRecord> records;
    std::set<std::int64_t> seen;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& item = list[i];
        if (!item.is_object()) {
            // The index counts from zero, so a bad third item is reported as "workbench project
            // tasks[2] returned invalid object field task".
            throw WorkbenchDataException(label + QLatin1Char('[') + QString::number(i) + QLatin1Char(']') +
                                         QStringLiteral(" returned invalid object field task"));
        }
        WorkbenchTaskRecord record = parseWorkbenchTaskRecord(item);
        // When a task id repeats, the first record is kept and later ones are dropped, although
        // they must still parse.
        if (seen.insert(record.taskId).second) records.push_back(std::move(record));
    }
    return records;
}

// Asks the service for the "queued,running" tasks of one project. The client is taken by value so
// that the coroutine frame keeps it alive during the request. Being a coroutine, it delivers its
// errors, the argument check included, when the caller awaits it.
QCoro::Task<std::vector<WorkbenchTaskRecord>> loadProjectTasks(std::shared_ptr<ApiClient> api,
                                                               std::int64_t projectId) {
    if (projectId <= 0) {
        throw ArgumentError(QStringLiteral("projectId"), QStringLiteral("must be positive"),
                            QVariant::fromValue(projectId));
    }
    const QString status = memberName(WorkbenchTaskStatus::queued) + QLatin1Char(',') +
                           memberName(WorkbenchTaskStatus::running);
    const QString path =
        QStringLiteral("/api/mobile/v2/workbench/projects/") + QString::number(projectId) + QStringLiteral("/ai-tasks");
    platform::HttpResponse response;
    try {
        QMap<QString, QString> query{{QStringLiteral("status"), status}};
        platform::HttpResponse answered = co_await guardApiRequest(
            QStringLiteral("Failed to load V2 workbench project tasks"), api->get(path, query));
        response = std::move(answered);
    } catch (const platform::HttpClientError& error) {
        appErrorFromHttpError(error)->raise();
    }
    auto records = parseProjectTaskList(response.body);
    for (const auto& record : records) {
        // A single foreign record discards the whole answer, since the listing then cannot be
        // trusted to describe this project.
        if (record.projectId != projectId) {
            throw WorkbenchDataException(projectTasksLabel() + QStringLiteral(" returned a task for another project"));
        }
    }
    co_return records;
}

// Returns the session with a reference added for each open, recoverable task it does not know yet.
// When nothing is added the result equals the input, which is how runSteps sees that there is
// nothing to save.
WorkbenchActiveSession appendOpenProjectTasks(const WorkbenchActiveSession& session,
                                              const std::vector<WorkbenchTaskRecord>& records) {
    if (!session.projectId) return session;
    std::set<std::int64_t> known;
    for (const auto& ref : session.taskRefs) known.insert(ref.taskId);
    std::vector<WorkbenchTaskRef> added;
    for (const auto& record : records) {
        if (record.projectId != *session.projectId) continue;
        // Tested here as well as in the request, because this function takes records from any
        // source.
        if (record.taskStatus != WorkbenchTaskStatus::queued && record.taskStatus != WorkbenchTaskStatus::running)
            continue;
        if (!isRecoverableTaskTypeText(record.taskType)) continue;
        if (known.contains(record.taskId)) continue;
        known.insert(record.taskId);
        const auto type = taskKindGroup(record.taskType);
        // The pending copy stands in when the record names no script copy.
        const auto copyId = record.scriptCopyId ? record.scriptCopyId : record.pendingCopyId;
        const bool copyBound = type == WorkbenchRecoverableTaskType::assetImageGeneration ||
                               type == WorkbenchRecoverableTaskType::storyboardGeneration;
        // A copy-scoped reference without a copy id would make taskKeyOfRef throw, so such a
        // record is not added.
        if (copyBound && !copyId) continue;
        // The start time is the service's creation time, so the age limit in recoverOne counts
        // from the task's creation and not from the moment it was found here.
        added.push_back(WorkbenchTaskRef{
            .taskId = record.taskId,
            .scopeKind = copyBound ? WorkbenchTaskScopeKind::copy : WorkbenchTaskScopeKind::project,
            .projectId = session.projectId,
            .scriptCopyId = copyBound ? copyId : std::nullopt,
            .type = type,
            .startedAt = record.createdAt.toUTC(),
        });
    }
    if (added.empty()) return session;
    auto refs = session.taskRefs;
    refs.insert(refs.end(), added.begin(), added.end());
    return session.copyWith({.taskRefs = refs});
}

// Builds the key under which the supervisor watches a task. Project and copy scopes throw
// StateError when an id they need is absent; the user scope needs none and ignores any that are
// set.
WorkbenchTaskKey taskKeyOfRef(const WorkbenchTaskRef& ref) {
    switch (ref.scopeKind) {
    case WorkbenchTaskScopeKind::copy: {
        const auto projectId = requireProjectId(ref);
        if (!ref.scriptCopyId) throw StateError(QStringLiteral("Task reference is not project-scoped."));
        return {.target = WorkbenchTaskTarget::copy(projectId, *ref.scriptCopyId), .type = ref.type};
    }
    case WorkbenchTaskScopeKind::project:
        return {.target = WorkbenchTaskTarget::project(requireProjectId(ref)), .type = ref.type};
    case WorkbenchTaskScopeKind::user: break;
    }
    return {.target = WorkbenchTaskTarget::user(), .type = ref.type};
}

namespace {

// Passes the observation's outcome into the race, where it competes with the timeout.
// runWithTaskRetry does not await this coroutine, so an exception has to travel through the
// completer or it would be lost. The parameters are values, because the frame may outlive the
// statement that started it.
QCoro::Task<void> settleRetry(TaskObservationHandle handle, platform::Completer<TaskObservationResult> race) {
    try {
        TaskObservationResult result = co_await handle.result();
        race.complete(std::move(result));
    } catch (...) {
        race.fail(std::current_exception());
    }
}

}  // namespace

// Watches one task until the supervisor reports a result or the overall timeout passes, whichever
// settles the race first. Without a supervisor it returns a stopped result instead of throwing.
QCoro::Task<TaskObservationResult> runWithTaskRetry(std::shared_ptr<WorkbenchTaskSupervisor> supervisor,
                                                    std::shared_ptr<platform::Clock> clock, WorkbenchTaskRef ref,
                                                    TaskRetryPolicy policy) {
    using Reason = WorkbenchTaskObservationStopReason;
    if (!supervisor) co_return TaskObservationResult::stopped(Reason::supervisorUnavailable);
    // Shared, not captured by value, so that copies of the delay function advance the same counter
    // and the waits keep growing.
    auto attempt = std::make_shared<int>(0);
    // The requested interval is ignored: recovery backs off on its own short schedule.
    TaskDelayFunction delay = [clock, attempt](std::chrono::milliseconds, platform::CancelToken cancel) {
        const double fraction = taskRetryJitterFraction(clock->now() * 1000);
        return clock->sleep(taskRetryBackoff((*attempt)++, fraction), std::move(cancel));
    };
    const auto handle =
        supervisor->watchTask(taskKeyOfRef(ref), delay, ref.taskId, {.pollRounds = policy.attempts, .progress = {}});
    platform::Completer<TaskObservationResult> race;
    // The lambda is not mutable, so its captured completer is const and complete is called on a
    // copy. All copies refer to one state, which race.wait() below awaits. The timeout is recorded
    // before the handle is detached.
    auto timeout = clock->singleShot(policy.overallTimeout, nullptr, [handle, race] {
        auto open = race;
        open.complete(TaskObservationResult::stopped(Reason::timedOut));
        handle.detach();
    });
    // Deliberately not awaited: a QCoro task starts at once and keeps running after its Task
    // object is gone, so the timer and the observation proceed side by side.
    settleRetry(handle, race);
    TaskObservationResult result = co_await race.wait();
    timeout.cancel();
    co_return result;
}

TaskRecoveryKey TaskRecoveryKey::make(QString identity, Kind kind, std::int64_t projectId,
                                      std::optional<std::int64_t> scriptCopyId) {
    // Ids of 0 or below are refused before a key exists. An absent copy id is allowed, for work
    // keyed by its project alone.
    if (projectId <= 0) {
        throw ArgumentError(QStringLiteral("projectId"), QStringLiteral("must be a positive integer"),
                            QVariant::fromValue(projectId));
    }
    if (scriptCopyId && *scriptCopyId <= 0) {
        throw ArgumentError(QStringLiteral("scriptCopyId"), QStringLiteral("must be a positive integer"),
                            QVariant::fromValue(*scriptCopyId));
    }
    return {.identity = std::move(identity), .kind = kind, .projectId = projectId, .scriptCopyId = scriptCopyId};
}

// A call goes one of three ways: a completed entry returns at once, one in flight is waited for,
// and otherwise the step runs. A step that throws is not recorded as completed, so a later call
// runs it again.
QCoro::Task<void> TaskRecoveryCache::run(std::int64_t taskId, TaskRecoveryKey key,
                                         std::function<QCoro::Task<void>()> step) {
    const Entry entry{taskId, key};
    if (m_completed.contains(entry)) co_return;
    if (const auto flying = m_inFlight.find(entry); flying != m_inFlight.end()) {
        // Copied out of the map, because the running call erases the entry before it signals and
        // the iterator would then be invalid. If that call's step fails, the failure is passed on
        // through this event.
        const platform::AsyncEvent shared = flying->second;
        co_await shared.wait();
        co_return;
    }
    platform::AsyncEvent done;
    m_inFlight.emplace(entry, done);
    // Kept for later so that the in-flight entry is erased in one place, whether the step
    // succeeded or threw.
    std::exception_ptr failure;
    try {
        co_await step();
    } catch (...) {
        failure = std::current_exception();
    }
    // Must happen before the event is signalled; otherwise a waiter that retries after a failure
    // could still find the old entry and wait on it.
    m_inFlight.erase(entry);
    if (failure) {
        done.fail(failure);
        std::rethrow_exception(failure);
    }
    m_completed[entry] = true;
    m_order.push_back(entry);
    // The oldest finished entries go first. A task evicted here would run its step again if it
    // were recovered later.
    while (m_completed.size() > kMaxCompleted) {
        m_completed.erase(m_order.front());
        m_order.pop_front();
    }
    done.complete();
}

bool TaskRecoveryCache::isCompleted(std::int64_t taskId, const TaskRecoveryKey& key) const {
    return m_completed.contains(Entry{taskId, key});
}

// Callers already waiting hold their own copy of the event, which the running step still signals.
// That step also records itself as completed afterwards, even though the cache was cleared
// meanwhile.
void TaskRecoveryCache::clear() {
    m_inFlight.clear();
    m_completed.clear();
    m_order.clear();
}

// The object must already be owned by a shared_ptr, or shared_from_this throws. Handing the
// pointer to the static coroutines keeps the object alive while they are suspended, even if its
// owner lets go.
QCoro::Task<void> WorkbenchTaskRecovery::run(WorkbenchActiveSession session) {
    co_await runSteps(shared_from_this(), std::move(session));
}

QCoro::Task<void> WorkbenchTaskRecovery::runSteps(std::shared_ptr<WorkbenchTaskRecovery> self,
                                                  WorkbenchActiveSession session) {
    auto& deps = self->m_deps;
    if (!session.projectId || !deps.fetcher) co_return;
    if (deps.operations.waitUntilLoaded) co_await deps.operations.waitUntilLoaded();
    // The wait above may have suspended this coroutine, so disposal and the current session are
    // checked only now.
    if (self->m_disposed) co_return;
    if (!sameSession(deps.currentSession ? deps.currentSession() : std::nullopt, session)) co_return;

    WorkbenchActiveSession working = session;
    if (deps.loadProjectTasks) {
        std::optional<WorkbenchActiveSession> extended;
        try {
            const std::vector<WorkbenchTaskRecord> records = co_await deps.loadProjectTasks(*session.projectId);
            extended = appendOpenProjectTasks(session, records);
        } catch (...) {
            // The listing is a hint only: the references already saved are recovered anyway.
        }
        if (self->m_disposed) co_return;
        if (extended) working = *extended;
    }
    std::vector<WorkbenchTaskRef> refs;
    for (const auto& ref : working.taskRefs) {
        bool tracked = false;
        try {
            // A task the supervisor already tracks under the same target is left out, or it would
            // be observed twice. Without a supervisor nothing counts as tracked.
            tracked = deps.supervisor && deps.supervisor->tracksTask(ref.taskId, taskKeyOfRef(ref).target);
        } catch (const StateError&) {
            tracked = false;  // a reference without project is fetched and answered like the others
        }
        if (!tracked) refs.push_back(ref);
    }
    if (refs.empty()) co_return;
    // Checked a second time because loading the project's tasks may have taken long enough for the
    // user to switch sessions.
    if (!sameSession(deps.currentSession ? deps.currentSession() : std::nullopt, session)) co_return;
    // Found references are saved before any is recovered, because dropRef can only remove what is
    // stored. recoverOne gets the original session, which is enough since only its session and
    // project ids are used.
    if (working != session) co_await publish(self, working);
    // References are handled strictly in turn, so a task being followed holds back the next until
    // it ends or times out.
    for (const auto& ref : refs) {
        if (self->m_disposed) co_return;
        co_await recoverOne(self, session, ref);
    }
}

QCoro::Task<void> WorkbenchTaskRecovery::publish(std::shared_ptr<WorkbenchTaskRecovery> self,
                                                 WorkbenchActiveSession session) {
    const QString userId = self->m_deps.userId ? self->m_deps.userId().trimmed() : QString();
    if (userId.isEmpty() || !self->m_deps.store) co_return;
    // The references found in the listing are saved with the session, so that a second restart
    // still knows them; the store publishes the session it wrote.
    const auto refs = session.taskRefs;
    // Merges into whatever is stored when the transform runs, so references saved in the meantime
    // survive. With tasks 1 and 2 stored and 2 and 3 found, the result is 1, 2, 3. A stored
    // session with another id or project is returned unchanged.
    ActiveWorkbenchSessionPersistence::Transform transform = [session, refs](const WorkbenchActiveSession& stored) {
        if (stored.sessionId != session.sessionId || stored.projectId != session.projectId) return stored;
        auto merged = stored.taskRefs;
        for (const auto& ref : refs) {
            const bool known = std::any_of(merged.begin(), merged.end(),
                                           [&](const WorkbenchTaskRef& r) { return r.taskId == ref.taskId; });
            if (!known) merged.push_back(ref);
        }
        if (merged == stored.taskRefs) return stored;
        return stored.copyWith({.taskRefs = merged});
    };
    try {
        co_await self->m_deps.store->updateStoredSession(userId, std::move(transform));
    } catch (...) {
        // Unsaved, the found references are still recovered in this run.
    }
}

// Compares with the stored session, not with the one in memory. A blank user id, a missing store,
// disposal or a failed read all answer false, so recovery stops when it cannot confirm the
// session.
QCoro::Task<bool> WorkbenchTaskRecovery::stillCurrent(std::shared_ptr<WorkbenchTaskRecovery> self,
                                                      WorkbenchActiveSession session) {
    const QString userId = self->m_deps.userId ? self->m_deps.userId().trimmed() : QString();
    if (userId.isEmpty() || !self->m_deps.store || self->m_disposed) co_return false;
    std::optional<WorkbenchActiveSession> stored;
    try {
        std::optional<WorkbenchActiveSession> loaded = co_await self->m_deps.store->loadStoredSession(userId);
        stored = std::move(loaded);
    } catch (...) {
        co_return false;  // an unreadable record is no longer the recovered session
    }
    co_return sameSession(stored, session);
}

// This callback and the ones below are optional; calling an empty std::function would throw, hence
// the tests.
void WorkbenchTaskRecovery::notice() const {
    if (m_deps.operations.setRecoveryNotice) m_deps.operations.setRecoveryNotice();
}

void WorkbenchTaskRecovery::holdBlocking(const WorkbenchTaskRef& ref) const {
    if (m_deps.operations.holdBlockingTask) m_deps.operations.holdBlockingTask(ref);
}

void WorkbenchTaskRecovery::releaseBlocking(const WorkbenchTaskRef& ref) const {
    if (m_deps.operations.releaseBlockingTask) m_deps.operations.releaseBlockingTask(ref);
}

// Reloads the asset list after an asset task failed or was cancelled. Other task types are
// skipped, and so are references without a project or a positive copy id, since the reload needs
// both.
QCoro::Task<void> WorkbenchTaskRecovery::refreshAfterFailure(std::shared_ptr<WorkbenchTaskRecovery> self,
                                                             WorkbenchTaskRef ref) {
    const auto& ops = self->m_deps.operations;
    const bool imageTask = ref.type == WorkbenchRecoverableTaskType::assetImageGeneration ||
                           ref.type == WorkbenchRecoverableTaskType::assetGeneration ||
                           ref.type == WorkbenchRecoverableTaskType::assetRegeneration;
    if (!imageTask || !ops.reloadAssets || !ref.projectId || !ref.scriptCopyId || *ref.scriptCopyId <= 0) co_return;
    // A missing callback gives nullopt, which cannot equal the ids checked above, so the copy then
    // counts as not current.
    const bool isCurrent = (ops.currentProjectId ? ops.currentProjectId() : std::nullopt) == ref.projectId &&
                           (ops.currentScriptCopyId ? ops.currentScriptCopyId() : std::nullopt) == ref.scriptCopyId;
    try {
        co_await ops.reloadAssets(*ref.projectId, *ref.scriptCopyId, isCurrent);
    } catch (...) {
        // The failure text is shown already; the list catches up at the step's next load.
    }
}

// Fetches one task and acts on its status. Returning without dropRef is how a reference is kept
// for the next recovery; this happens on a failed fetch, a mismatch, a result that could not be
// applied and a task past the age limit.
QCoro::Task<void> WorkbenchTaskRecovery::recoverOne(std::shared_ptr<WorkbenchTaskRecovery> self,
                                                    WorkbenchActiveSession session, WorkbenchTaskRef ref) {
    auto& deps = self->m_deps;
    std::optional<SupervisedTaskSnapshot> fetched;
    try {
        SupervisedTaskSnapshot snapshot = co_await deps.fetcher->fetch(ref.taskId);
        fetched = std::move(snapshot);
    } catch (...) {
        co_return;  // the reference stays for the next recovery
    }
    const bool current = co_await stillCurrent(self, session);
    if (!current) co_return;
    const auto& task = *fetched;
    const auto taskCopy = task.scriptCopyId ? task.scriptCopyId : task.resultScriptCopyId;
    // An answer that contradicts the reference is not acted on. An id the service leaves out is no
    // contradiction: for a reference to copy 7, an answer with copy 9 is refused while one without
    // any copy passes.
    if (task.taskId != ref.taskId || (task.projectId && task.projectId != ref.projectId) ||
        (ref.scopeKind == WorkbenchTaskScopeKind::copy && taskCopy && taskCopy != ref.scriptCopyId)) {
        self->notice();
        co_return;
    }
    switch (task.status) {
    case SupervisedTaskStatus::failure:
    case SupervisedTaskStatus::cancelled:
        if (deps.operations.setFailureText) deps.operations.setFailureText(taskFailureMessage(ref.type));
        co_await dropRef(self, session, ref);
        self->releaseBlocking(ref);
        co_await refreshAfterFailure(self, ref);
        co_return;
    case SupervisedTaskStatus::success: {
        const bool applied = co_await applyOrNotice(self, ref);
        if (!applied) co_return;
        // Applying the result awaits a reload, so the session is confirmed again before its stored
        // reference is removed.
        const bool stillThere = co_await stillCurrent(self, session);
        if (stillThere) {
            co_await dropRef(self, session, ref);
            self->releaseBlocking(ref);
        }
        co_return;
    }
    case SupervisedTaskStatus::pending:
    case SupervisedTaskStatus::running:
    case SupervisedTaskStatus::unknown: break;
    }
    const QDateTime now = deps.clock ? deps.clock->currentDateTime().toUTC() : QDateTime::currentDateTimeUtc();
    const qint64 ageMs = ref.startedAt.msecsTo(now);
    // A task exactly at the limit is no longer followed. A start time ahead of the local clock
    // gives a negative age, which counts as young.
    if (ageMs < std::chrono::duration_cast<std::chrono::milliseconds>(deps.policy.maxAge).count()) {
        // Put up before following starts; followWithRetry takes it down at its end.
        self->holdBlocking(ref);
        co_await followWithRetry(self, session, ref);
    } else {
        self->notice();
    }
}

// Follows a task that is still open and handles the way it ended. An exception from the
// observation is treated like an unknown outcome: the user gets a notice and the reference stays.
QCoro::Task<void> WorkbenchTaskRecovery::followWithRetry(std::shared_ptr<WorkbenchTaskRecovery> self,
                                                         WorkbenchActiveSession session, WorkbenchTaskRef ref) {
    auto& deps = self->m_deps;
    std::optional<TaskObservationResult> result;
    try {
        TaskObservationResult observed = co_await runWithTaskRetry(deps.supervisor, deps.clock, ref, deps.policy);
        result = std::move(observed);
    } catch (...) {
        result.reset();
    }
    bool current = co_await stillCurrent(self, session);
    if (!result) {
        if (current) self->notice();
    } else if (current) {
        // A result without a snapshot means the observation stopped, for example by timeout, and
        // says nothing about the task itself.
        if (const auto* snapshot = result->snapshot()) {
            if (snapshot->status == SupervisedTaskStatus::success) {
                const bool applied = co_await applyOrNotice(self, ref);
                if (applied) {
                    current = co_await stillCurrent(self, session);
                    // If the session changed while the result was applied, the reference is left
                    // in the store.
                    if (current) co_await dropRef(self, session, ref);
                }
            } else {
                if (deps.operations.setFailureText) deps.operations.setFailureText(taskFailureMessage(ref.type));
                co_await dropRef(self, session, ref);
                co_await refreshAfterFailure(self, ref);
            }
        } else {
            self->notice();  // stopped: the reference stays for the next recovery
        }
    }
    // None of the branches above returns early, so the hold from recoverOne is taken down after a
    // success, a failure or a stop alike.
    current = co_await stillCurrent(self, session);
    if (current) {
        self->releaseBlocking(ref);
    } else if (deps.operations.dropBlockingHold) {
        // The block this run put up goes with it, or the page would stay covered on a return.
        deps.operations.dropBlockingHold(ref);
    }
}

// Returns false when applying threw, which tells the caller to keep the reference so that the next
// recovery tries again.
QCoro::Task<bool> WorkbenchTaskRecovery::applyOrNotice(std::shared_ptr<WorkbenchTaskRecovery> self,
                                                       WorkbenchTaskRef ref) {
    bool applied = true;
    try {
        co_await applySuccess(self, ref);
    } catch (...) {
        applied = false;  // the result could not be shown: the user is told its state is unsure
    }
    if (!applied) self->notice();
    co_return applied;
}

// Removes the reference from the stored session. The transform changes only a session with the
// same ids, so a late call cannot alter a newer one, and the update time moves only when something
// was really removed.
QCoro::Task<void> WorkbenchTaskRecovery::dropRef(std::shared_ptr<WorkbenchTaskRecovery> self,
                                                 WorkbenchActiveSession session, WorkbenchTaskRef ref) {
    const QString userId = self->m_deps.userId ? self->m_deps.userId().trimmed() : QString();
    if (userId.isEmpty() || !self->m_deps.store) co_return;
    const QDateTime now =
        self->m_deps.clock ? self->m_deps.clock->currentDateTime().toUTC() : QDateTime::currentDateTimeUtc();
    ActiveWorkbenchSessionPersistence::Transform transform = [session, ref, now](const WorkbenchActiveSession& stored) {
        if (stored.sessionId != session.sessionId || stored.projectId != session.projectId) return stored;
        auto refs = stored.taskRefs;
        if (std::erase_if(refs, [&](const WorkbenchTaskRef& r) { return sameRef(r, ref); }) == 0) return stored;
        return stored.copyWith({.updatedAt = now, .taskRefs = refs});
    };
    try {
        // The store publishes the written session while it is still the current one.
        co_await self->m_deps.store->updateStoredSession(userId, std::move(transform));
    } catch (...) {
        // A reference left behind is fetched again, and dropped, by the next recovery.
    }
}

// Runs the step through the cache under a key chosen by task type, so that a repeated or
// simultaneous recovery does not reload twice. Without an identity or a cache the step runs
// directly each time.
QCoro::Task<void> WorkbenchTaskRecovery::applyOnce(WorkbenchTaskRef ref, std::function<QCoro::Task<void>()> step) {
    using Kind = TaskRecoveryKey::Kind;
    const auto& deps = m_deps;
    if (!deps.identity || !deps.cache) {
        co_await step();
        co_return;
    }
    const std::int64_t projectId = requireProjectId(ref);
    TaskRecoveryKey key;
    switch (ref.type) {
    case WorkbenchRecoverableTaskType::export_: {
        // A reference without its own copy uses the copy open at this moment. With neither, the
        // error reaches applyOrNotice and the reference is kept.
        const auto copyId = ref.scriptCopyId ? ref.scriptCopyId
                                             : (deps.operations.currentScriptCopyId
                                                    ? deps.operations.currentScriptCopyId()
                                                    : std::nullopt);
        if (!copyId) throw StateError(QStringLiteral("Export recovery requires a script copy id."));
        key = TaskRecoveryKey::make(*deps.identity, Kind::export_, projectId, copyId);
        break;
    }
    case WorkbenchRecoverableTaskType::assetImageGeneration:
    case WorkbenchRecoverableTaskType::storyboardGeneration:
        if (!ref.scriptCopyId) throw StateError(QStringLiteral("Copy-bound recovery requires a script copy id."));
        key = TaskRecoveryKey::make(*deps.identity, Kind::copyBound, projectId, ref.scriptCopyId);
        break;
    // These types are keyed by project and task id alone; a copy id in the reference does not
    // enter the key.
    default: key = TaskRecoveryKey::make(*deps.identity, Kind::project, projectId, std::nullopt); break;
    }
    const auto cache = deps.cache;
    co_await cache->run(ref.taskId, key, std::move(step));
}

// Chooses the reload that shows a finished task's output. Having no step is not an error: when the
// project is not open or a callback is missing, the task still counts as applied and the caller
// drops its reference, since there is no page to refresh.
QCoro::Task<void> WorkbenchTaskRecovery::applySuccess(std::shared_ptr<WorkbenchTaskRecovery> self,
                                                      WorkbenchTaskRef ref) {
    const auto& ops = self->m_deps.operations;
    const auto currentProject = ops.currentProjectId ? ops.currentProjectId() : std::nullopt;
    const auto currentCopy = ops.currentScriptCopyId ? ops.currentScriptCopyId() : std::nullopt;
    std::function<QCoro::Task<void>()> step;
    switch (ref.type) {
    case WorkbenchRecoverableTaskType::scriptGeneration:
    case WorkbenchRecoverableTaskType::scriptPolishing: {
        const std::int64_t projectId = requireProjectId(ref);
        // The operations are captured by copy, so the step owns the callback it calls. This reload
        // runs only for the project that is open.
        if (currentProject == projectId && ops.reloadProject) step = [ops, projectId] { return ops.reloadProject(projectId); };
        break;
    }
    case WorkbenchRecoverableTaskType::assetGeneration:
    case WorkbenchRecoverableTaskType::assetRegeneration:
    case WorkbenchRecoverableTaskType::assetImageGeneration:
    case WorkbenchRecoverableTaskType::storyboardGeneration: {
        if (!ref.scriptCopyId || *ref.scriptCopyId <= 0) break;
        const std::int64_t projectId = requireProjectId(ref);
        const std::int64_t copyId = *ref.scriptCopyId;
        // Unlike a script reload, this one also runs for a copy that is not open; the flag tells
        // the callback which case it has.
        const bool isCurrent = currentProject == projectId && currentCopy == copyId;
        const auto& reload =
            ref.type == WorkbenchRecoverableTaskType::storyboardGeneration ? ops.reloadStoryboards : ops.reloadAssets;
        if (reload) step = [reload, projectId, copyId, isCurrent] { return reload(projectId, copyId, isCurrent); };
        break;
    }
    // This type has no reload here, so its success only leads to the reference being dropped.
    case WorkbenchRecoverableTaskType::styleReferenceGeneration: break;
    case WorkbenchRecoverableTaskType::export_: {
        const std::int64_t projectId = requireProjectId(ref);
        if (currentProject == projectId && ops.loadExports) step = [ops, projectId] { return ops.loadExports(projectId); };
        break;
    }
    }
    if (!step) co_return;
    // applyOnce is a member coroutine without a self parameter; the pointer held in this frame
    // keeps the object alive while it is suspended.
    co_await self->applyOnce(ref, std::move(step));
}

}  // namespace corvane
