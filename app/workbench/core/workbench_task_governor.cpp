/*
 * Runs task bodies under one limit for active executions and another for detached ones. acquire
 * counts the execution at once and posts its start; run awaits the body and release settles it.
 * When a running body is cancelled, its task ends with the error at once, and if the body still
 * runs after the grace period, detach gives up its active slot and counts it as detached until it
 * ends. Result, released and settled are each recorded once and posted to the lease's handlers.
 * Callbacks hold the governor weakly, so a body may outlive it.
 */
#include "app/workbench/core/workbench_task_governor.h"

#include "app/core/app_exceptions.h"
#include "platform/cancel_token.h"
#include "platform/logger.h"

#include <QHash>

#include <deque>
#include <unordered_set>

namespace corvane {

namespace detail {

// Shared by the lease, the governor's sets and the running coroutine. The done flags remember
// events that came before handlers were attached, so that attach can deliver them later.
struct PhysicalExecution {
    QString ownerId;
    QString label;
    TaskCancellationSignal signal;
    TaskRunCallback run;
    PhysicalExecutionState state = PhysicalExecutionState::acquired;
    bool released = false;
    bool inDrainQueue = false;

    bool resultDone = false;
    bool releasedDone = false;
    bool settledDone = false;
    std::any value;
    std::exception_ptr error;

    std::optional<ExecutionHandlers> handlers;
    std::function<void(std::function<void()>)> post;  // the governor's loop
    std::function<void(const PhysicalExecution&)> observe;

    // Tells the observer synchronously, in the middle of the governor's own work. The initial
    // acquired is a default value and is not reported.
    void setState(PhysicalExecutionState next) {
        state = next;
        if (observe) observe(*this);
    }
    std::optional<platform::CancelRegistration> cancelRegistration;
    platform::ClockTimer graceTimer;

    void fireResult() {
        if (!handlers) return;
        if (error) {
            if (handlers->onError) post([handler = handlers->onError, e = error] { handler(e); });
        } else if (handlers->onValue) {
            post([handler = handlers->onValue, v = value] { handler(v); });
        }
    }
    void fire(const std::function<void()>& handler) {
        if (handlers && handler) post(handler);
    }

    void completeValue(std::any result) {
        // The first outcome stays: once a cancellation has stored its error, the value the body
        // returns later is dropped.
        if (resultDone) return;
        resultDone = true;
        value = std::move(result);
        fireResult();
    }
    void completeError(std::exception_ptr failure) {
        if (resultDone) return;
        resultDone = true;
        error = std::move(failure);
        fireResult();
    }
    void completeReleased() {
        if (releasedDone) return;
        releasedDone = true;
        if (handlers) fire(handlers->onReleased);
    }
    void completeSettled() {
        if (settledDone) return;
        settledDone = true;
        if (handlers) fire(handlers->onSettled);
    }
};

}  // namespace detail

namespace {

using detail::PhysicalExecution;
using ExecutionPtr = std::shared_ptr<PhysicalExecution>;

const QString kLogTag = QStringLiteral("WorkbenchTaskGovernor");

}  // namespace

struct WorkbenchTaskGovernor::Impl : std::enable_shared_from_this<WorkbenchTaskGovernor::Impl> {
    Impl(platform::Clock& c, WorkbenchSchedulerLimits l) : clock(c), limits(l), loop(c) {}

    platform::Clock& clock;
    WorkbenchSchedulerLimits limits;
    WorkbenchTaskLoop loop;
    WorkbenchSchedulerSignalHub hub;
    std::unordered_set<ExecutionPtr> active;
    std::unordered_set<ExecutionPtr> detached;
    // May hold entries that have ended since they were queued; drain skips them.
    std::deque<ExecutionPtr> drainQueue;
    // Counts executions up to their real end, detached ones too. An entry is removed instead of
    // reaching zero, because ownerIdle reads its absence as idle.
    QHash<QString, int> ownerCounts;
    QHash<QString, platform::AsyncEvent> idleWaiters;
    WorkbenchTaskGovernor::ExecutionObserver observer;

    std::exception_ptr reasonError(const PhysicalExecution& execution) const {
        const auto reason = execution.signal.reason();
        if (!reason) throw StateError(QStringLiteral("Cancellation has not been requested."));
        return std::make_exception_ptr(*reason);
    }

    void start(const ExecutionPtr& execution) {
        // The start was posted, so the execution may have been cancelled and settled in the
        // meantime; its body then never runs.
        if (execution->state == PhysicalExecutionState::settled) return;
        if (execution->signal.token().isCancelled()) {
            cancel(execution);
            return;
        }
        execution->setState(PhysicalExecutionState::executing);
        run(weak_from_this(), execution);
    }

    // Runs the body to its end, however long that takes; the governor may be gone by then.
    static QCoro::Task<void> run(std::weak_ptr<Impl> weak, ExecutionPtr execution) {
        std::any value;
        std::exception_ptr error;
        try {
            // Kept in the coroutine frame until the body ends: if the callback is a lambda
            // coroutine, its captures live in this object and not in the body's own frame.
            const TaskRunCallback body = execution->run;
            value = co_await body();
        } catch (...) {
            error = std::current_exception();
        }
        execution->run = nullptr;  // lets the body's captures go
        const auto self = weak.lock();
        if (!self) co_return;
        if (error) execution->completeError(error);
        else execution->completeValue(std::move(value));
        try {
            self->release(execution);
        } catch (const std::exception& failure) {
            platform::logError(kLogTag + QStringLiteral(".release"), exceptionText(failure));
        }
    }

    // Ends an execution, called from run or, when the body never started, from cancel; the first
    // test makes a second call do nothing. The owner count is checked before anything changes, so
    // the throw leaves the record as it was.
    void release(const ExecutionPtr& execution) {
        if (execution->state == PhysicalExecutionState::settled) return;
        const auto count = ownerCounts.find(execution->ownerId);
        if (count == ownerCounts.end() || *count <= 0)
            throw StateError(QStringLiteral("Physical execution owner count is missing for ") + execution->ownerId +
                             QLatin1Char('.'));
        execution->released = true;
        execution->inDrainQueue = false;
        active.erase(execution);
        execution->completeReleased();
        detached.erase(execution);
        execution->setState(PhysicalExecutionState::settled);
        execution->graceTimer.cancel();
        execution->cancelRegistration.reset();
        // With two executions of one owner, the first release takes 2 to 1; the second finds 1,
        // removes the entry and completes the waiter. If nobody waits, take returns a fresh event
        // and completing it reaches no one.
        if (*count == 1) {
            ownerCounts.erase(count);
            if (auto waiter = idleWaiters.take(execution->ownerId); !waiter.isDone()) waiter.complete();
        } else {
            --*count;
        }
        execution->completeSettled();
        postGrant();
        drain();
    }

    // The schedulers' handlers ask the hub too; this one covers executions whose scheduler is gone.
    void postGrant() {
        loop.post([weak = weak_from_this()] {
            if (const auto self = weak.lock()) self->hub.grantNext();
        });
    }

    void drain() {
        while (int(detached.size()) < limits.maxDetachedExecutions && !drainQueue.empty()) {
            // With a limit of 1, one body detached and A and B queued, A may end by itself and
            // stay in the queue. When the detached body ends, A is popped and skipped, being
            // settled, and B is detached.
            const auto next = drainQueue.front();
            drainQueue.pop_front();
            if (next->state == PhysicalExecutionState::cancelling && !next->released) detach(next);
        }
    }

    // The state decides: an execution not yet started is failed and released on the spot, a
    // running one enters the grace, and one that is cancelling, detached or settled is left alone,
    // so repeated requests change nothing.
    void cancel(const ExecutionPtr& execution) {
        switch (execution->state) {
        case PhysicalExecutionState::acquired:
            execution->completeError(reasonError(*execution));
            release(execution);
            return;
        case PhysicalExecutionState::executing: {
            // Built before the state changes: without a recorded reason this throws, and the
            // execution stays in executing.
            const auto error = reasonError(*execution);
            execution->setState(PhysicalExecutionState::cancelling);
            // The task ends as cancelled now; the body keeps its slot for the grace only.
            execution->completeError(error);
            std::weak_ptr<Impl> weak = weak_from_this();
            // The timer is stored in the execution, so a strong pointer in its callback would make
            // the execution own itself.
            std::weak_ptr<PhysicalExecution> weakExecution = execution;
            execution->graceTimer = clock.singleShot(limits.cancellationGrace, nullptr, [weak, weakExecution] {
                const auto self = weak.lock();
                const auto target = weakExecution.lock();
                if (self && target) self->drainCancelling(target);
            });
            return;
        }
        default: return;
        }
    }

    void drainCancelling(const ExecutionPtr& execution) {
        // The body may have ended during the grace. If it has not and the detached places are
        // full, it keeps its active slot and waits in drainQueue.
        if (execution->state != PhysicalExecutionState::cancelling) return;
        if (int(detached.size()) < limits.maxDetachedExecutions) {
            detach(execution);
        } else if (!execution->inDrainQueue) {
            execution->inDrainQueue = true;
            drainQueue.push_back(execution);
        }
    }

    // Frees the active slot while the body goes on. onReleased is posted now, onSettled only when
    // the body ends; the owner count is untouched, so ownerIdle keeps waiting for it.
    void detach(const ExecutionPtr& execution) {
        execution->inDrainQueue = false;
        detached.insert(execution);
        execution->setState(PhysicalExecutionState::detached);
        active.erase(execution);
        execution->completeReleased();
        postGrant();
        platform::logWarning(kLogTag + QStringLiteral(".detach"),
                             QStringLiteral("Task body still running after its cancellation: owner=%1, task=%4, "
                                            "detached=%2/%3")
                                 .arg(execution->ownerId)
                                 .arg(detached.size())
                                 .arg(limits.maxDetachedExecutions)
                                 .arg(execution->label));
    }
};

TaskCancellationSignal::TaskCancellationSignal() : m_state(std::make_shared<State>()) {}

void TaskCancellationSignal::request(std::shared_ptr<const AppCancelledError> reason) {
    // The first reason stays. It must be stored before the token is cancelled, because the
    // governor's cancel callback reads it and reasonError throws without it.
    if (!m_state->reason && reason) m_state->reason = std::move(reason);
    m_state->token.cancel(m_state->reason ? m_state->reason->message() : QString());
}

QString toString(PhysicalExecutionState state) {
    switch (state) {
    case PhysicalExecutionState::acquired: return QStringLiteral("PhysicalExecutionState.acquired");
    case PhysicalExecutionState::executing: return QStringLiteral("PhysicalExecutionState.executing");
    case PhysicalExecutionState::cancelling: return QStringLiteral("PhysicalExecutionState.cancelling");
    case PhysicalExecutionState::detached: return QStringLiteral("PhysicalExecutionState.detached");
    case PhysicalExecutionState::settled: return QStringLiteral("PhysicalExecutionState.settled");
    }
    return {};
}

void ExecutionLease::attach(ExecutionHandlers handlers) const {
    auto& execution = *m_execution;
    execution.handlers = std::move(handlers);
    // Delivers what happened before the handlers came, in the order result, released, settled.
    if (execution.resultDone) execution.fireResult();
    if (execution.releasedDone) execution.fire(execution.handlers->onReleased);
    if (execution.settledDone) execution.fire(execution.handlers->onSettled);
}

PhysicalExecutionState ExecutionLease::state() const { return m_execution->state; }

WorkbenchTaskGovernor::WorkbenchTaskGovernor(platform::Clock& clock, WorkbenchSchedulerLimits limits)
    : m_impl(std::make_shared<Impl>(clock, limits)) {}

WorkbenchTaskGovernor::~WorkbenchTaskGovernor() = default;

std::optional<ExecutionLease> WorkbenchTaskGovernor::acquire(const QString& ownerId, TaskRunCallback run,
                                                             TaskCancellationSignal signal, QString label) {
    if (ownerId.trimmed().isEmpty()) throw ArgumentError(QStringLiteral("ownerId"), QStringLiteral("Must not be blank."));
    auto& impl = *m_impl;
    // Detached bodies block too: with maxDetachedExecutions at 2 and two detached, this returns
    // nullopt even when no execution is active.
    if (int(impl.active.size()) >= impl.limits.maxActiveExecutions ||
        int(impl.detached.size()) >= impl.limits.maxDetachedExecutions)
        return std::nullopt;

    // Weak, since the active set in Impl owns the execution and the execution owns these
    // callbacks; a strong pointer would close a cycle.
    std::weak_ptr<Impl> weak = m_impl;
    auto execution = std::make_shared<PhysicalExecution>();
    execution->ownerId = ownerId;
    execution->label = std::move(label);
    execution->observe = [weak](const PhysicalExecution& changed) {
        const auto self = weak.lock();
        if (self && self->observer) self->observer(changed.ownerId, changed.label, changed.state);
    };
    execution->signal = std::move(signal);
    execution->run = std::move(run);
    execution->post = [weak](std::function<void()> callback) {
        if (const auto self = weak.lock()) self->loop.post(std::move(callback));
    };
    impl.active.insert(execution);
    ++impl.ownerCounts[ownerId];

    std::weak_ptr<PhysicalExecution> weakExecution = execution;
    execution->cancelRegistration.emplace(execution->signal.token().cancelToken(), [weak, weakExecution] {
            const auto self = weak.lock();
            const auto target = weakExecution.lock();
            if (!self || !target) return;
            try {
                self->cancel(target);
            } catch (const std::exception& failure) {
                // A body that cancelled its own token: its waits end, and its end is the task's.
                platform::logError(kLogTag + QStringLiteral(".cancel"), exceptionText(failure));
            }
    });
    // Posted instead of started here, so the caller has the lease and can attach handlers before
    // the body runs.
    impl.loop.post([weak, execution] {
        if (const auto self = weak.lock()) self->start(execution);
    });
    return ExecutionLease(execution);
}

void WorkbenchTaskGovernor::setExecutionObserver(ExecutionObserver observer) { m_impl->observer = std::move(observer); }

const WorkbenchSchedulerLimits& WorkbenchTaskGovernor::limits() const { return m_impl->limits; }
WorkbenchSchedulerSignalHub& WorkbenchTaskGovernor::signalHub() { return m_impl->hub; }
WorkbenchTaskLoop& WorkbenchTaskGovernor::loop() { return m_impl->loop; }
platform::Clock& WorkbenchTaskGovernor::clock() { return m_impl->clock; }
int WorkbenchTaskGovernor::activeCount() const { return int(m_impl->active.size()); }
int WorkbenchTaskGovernor::detachedCount() const { return int(m_impl->detached.size()); }
int WorkbenchTaskGovernor::drainQueueLength() const { return int(m_impl->drainQueue.size()); }
int WorkbenchTaskGovernor::ownerCount(const QString& ownerId) const { return m_impl->ownerCounts.value(ownerId, 0); }

// Detached bodies still count, so the event can stay pending after the active slots are free.
// Callers for a busy owner get the one event stored for it, which that owner's last release
// completes.
platform::AsyncEvent WorkbenchTaskGovernor::ownerIdle(const QString& ownerId) {
    if (!m_impl->ownerCounts.contains(ownerId)) {
        platform::AsyncEvent done;
        done.complete();
        return done;
    }
    auto it = m_impl->idleWaiters.find(ownerId);
    if (it == m_impl->idleWaiters.end()) it = m_impl->idleWaiters.insert(ownerId, platform::AsyncEvent());
    return *it;
}

}  // namespace corvane
