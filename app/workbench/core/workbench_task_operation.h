#pragma once

#include "app/workbench/core/workbench_ai_task_types.h"
#include "platform/completer.h"

#include <QCoroTask>

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace corvane {

class WorkbenchTaskLoop;

using TaskSnapshotListener = std::function<void(const WorkbenchAiTaskSnapshot&)>;

namespace detail {

// The shared state behind every handle of one task operation.
struct TaskOperationState {
    WorkbenchAiTaskSnapshot snapshot;
    std::map<int, TaskSnapshotListener> listeners;
    int nextListenerId = 1;
    bool closed = false;

    std::optional<ErasedTaskResult> finalResult;  // set once
    platform::Completer<ErasedTaskResult> completed;
    std::shared_ptr<const AppCancelledError> cancellationError;
    std::function<void()> cancelAction;  // none once the task ended

    // Stores the snapshot and hands it to every listener at once.
    void publish(WorkbenchAiTaskSnapshot next);
    // Sets the final result once and closes the stream; waiters resume later on the loop, so
    // the scheduler finishes its bookkeeping before any caller continues.
    void complete(ErasedTaskResult result, WorkbenchTaskLoop& loop);
};

}  // namespace detail

// An accepted task as its caller holds it: the current snapshot, a stream of snapshots
// (synchronous, closed at the end), the final result and a cancel action.
template <typename T>
class TaskOperation final {
public:
    explicit TaskOperation(std::shared_ptr<detail::TaskOperationState> state) : m_state(std::move(state)) {}

    const QString& taskId() const { return m_state->snapshot.taskId; }
    const WorkbenchAiTaskSnapshot& snapshot() const { return m_state->snapshot; }

    // Hears every new snapshot until the task ends. Returns 0 once the stream is closed.
    int subscribe(TaskSnapshotListener listener) const {
        if (m_state->closed) return 0;
        const int id = m_state->nextListenerId++;
        m_state->listeners.emplace(id, std::move(listener));
        return id;
    }
    void unsubscribe(int id) const { m_state->listeners.erase(id); }
    bool isClosed() const { return m_state->closed; }

    bool hasResult() const { return m_state->completed.isDone(); }
    QCoro::Task<WorkbenchAiTaskResult<T>> result() const { return awaitResult(m_state); }

    // Cancels the task with "Workbench AI task cancelled."; nothing once it ended.
    void cancel() const {
        if (auto action = m_state->cancelAction) action();
    }

    const std::shared_ptr<detail::TaskOperationState>& state() const { return m_state; }
    // The same operation with another value type view; the body's value must be a U.
    template <typename U>
    TaskOperation<U> as() const {
        return TaskOperation<U>(m_state);
    }

private:
    static QCoro::Task<WorkbenchAiTaskResult<T>> awaitResult(std::shared_ptr<detail::TaskOperationState> state) {
        const ErasedTaskResult erased = co_await state->completed.wait();
        WorkbenchAiTaskResult<T> typed{.kind = erased.kind, .value = std::nullopt, .error = erased.error};
        if (erased.value) {
            if constexpr (std::is_same_v<T, std::any>) typed.value = *erased.value;
            else typed.value = std::any_cast<T>(*erased.value);
        }
        co_return typed;
    }

    std::shared_ptr<detail::TaskOperationState> m_state;
};

enum class TaskSubmitStatus { accepted, duplicate, rejected };

// accepted carries the operation; duplicate and rejected carry nothing.
template <typename T>
struct TaskSubmitResult final {
    TaskSubmitStatus status = TaskSubmitStatus::rejected;
    std::optional<TaskOperation<T>> operation;

    bool isAccepted() const { return status == TaskSubmitStatus::accepted; }
};

}  // namespace corvane
