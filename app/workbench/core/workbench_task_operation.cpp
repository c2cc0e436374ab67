/*
 * Pushes task snapshots to listeners synchronously and ends an operation once, handing its result
 * to waiters through the task loop.
 */
#include "app/workbench/core/workbench_task_operation.h"

#include "app/workbench/core/workbench_task_loop.h"

#include <vector>

namespace corvane::detail {

void TaskOperationState::publish(WorkbenchAiTaskSnapshot next) {
    snapshot = std::move(next);
    if (closed) return;
    // A listener may unsubscribe itself or others while we go through them.
    std::vector<int> ids;
    ids.reserve(listeners.size());
    for (const auto& [id, listener] : listeners) ids.push_back(id);
    for (const int id : ids) {
        const auto it = listeners.find(id);
        if (it == listeners.end()) continue;
        // Copied, because a listener that unsubscribes itself would otherwise destroy the function
        // while it is running.
        const auto listener = it->second;
        listener(snapshot);
    }
}

void TaskOperationState::complete(ErasedTaskResult result, WorkbenchTaskLoop& loop) {
    if (finalResult) return;
    finalResult = result;
    // Set before the result is delivered: later snapshots are still stored but reach no listener.
    closed = true;
    listeners.clear();
    loop.post([completer = completed, result = std::move(result)]() mutable { completer.complete(std::move(result)); });
}

}  // namespace corvane::detail
