#pragma once

#include "app/core/app_error.h"
#include "app/workbench/core/workbench_ai_task_types.h"
#include "app/workbench/core/workbench_cancellation_token.h"
#include "app/workbench/core/workbench_scheduler_signal_hub.h"
#include "app/workbench/core/workbench_task_loop.h"
#include "platform/clock.h"
#include "platform/completer.h"

#include <QCoroTask>
#include <QString>

#include <any>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

// The cancellation of one scheduled task: its token and the first reason requested.
// Copies share the signal.
class TaskCancellationSignal final {
public:
    TaskCancellationSignal();

    const WorkbenchCancellationToken& token() const { return m_state->token; }
    // The cancellation error asked for first; null until then.
    std::shared_ptr<const AppCancelledError> reason() const { return m_state->reason; }
    // Stores the reason unless one is stored, then cancels the token (the first reason wins).
    void request(std::shared_ptr<const AppCancelledError> reason);

private:
    struct State {
        WorkbenchCancellationToken token;
        std::shared_ptr<const AppCancelledError> reason;
    };
    std::shared_ptr<State> m_state;
};

enum class PhysicalExecutionState { acquired, executing, cancelling, detached, settled };
QString toString(PhysicalExecutionState state);  // "PhysicalExecutionState.detached"

// What the governor runs: the task body, already bound to its context.
using TaskRunCallback = std::function<QCoro::Task<std::any>()>;

// Completion handlers of one execution; each runs once, later on the task loop.
struct ExecutionHandlers {
    std::function<void(std::any)> onValue;
    std::function<void(std::exception_ptr)> onError;
    std::function<void()> onReleased;  // the active slot is free
    std::function<void()> onSettled;   // the body has ended for good
};

namespace detail {
struct PhysicalExecution;
}

// The scheduler's hold on one physical execution.
class ExecutionLease final {
public:
    explicit ExecutionLease(std::shared_ptr<detail::PhysicalExecution> execution) : m_execution(std::move(execution)) {}
    // Handlers of completions that already happened are run (later) at once.
    void attach(ExecutionHandlers handlers) const;
    PhysicalExecutionState state() const;

private:
    std::shared_ptr<detail::PhysicalExecution> m_execution;
};

// Limits the task bodies that run at once over all owners, keeps a cancelled body's slot for a
// short grace, then detaches it; never more than a few detached bodies before it stops granting.
// One per provider container; it must outlive every scheduler that uses it.
class WorkbenchTaskGovernor final {
public:
    explicit WorkbenchTaskGovernor(platform::Clock& clock, WorkbenchSchedulerLimits limits = {});
    ~WorkbenchTaskGovernor();
    WorkbenchTaskGovernor(const WorkbenchTaskGovernor&) = delete;
    WorkbenchTaskGovernor& operator=(const WorkbenchTaskGovernor&) = delete;

    // None when every active or detached slot is taken. Throws ArgumentError for a blank owner id.
    // The body starts right after the current event-loop task. The label (a task id) names the
    // execution in logs and to the observer.
    std::optional<ExecutionLease> acquire(const QString& ownerId, TaskRunCallback run, TaskCancellationSignal signal,
                                          QString label = {});

    // Hears every state change of every execution (for diagnostics and tests).
    using ExecutionObserver =
        std::function<void(const QString& ownerId, const QString& label, PhysicalExecutionState state)>;
    void setExecutionObserver(ExecutionObserver observer);

    const WorkbenchSchedulerLimits& limits() const;
    WorkbenchSchedulerSignalHub& signalHub();
    WorkbenchTaskLoop& loop();
    platform::Clock& clock();

    int activeCount() const;
    int detachedCount() const;
    int drainQueueLength() const;
    // Executions of the owner whose body has not ended yet (detached ones too).
    int ownerCount(const QString& ownerId) const;
    // Completes once the owner has no execution left (at once when it has none).
    platform::AsyncEvent ownerIdle(const QString& ownerId);

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

}  // namespace corvane
