#pragma once

#include "tests/support/task_result.h"
#include "tests/support/wait_until.h"

#include <QCoroTask>

#include <chrono>
#include <stdexcept>

namespace corvane::testing {

// Runs the event loop until the task finishes, then gives its value or rethrows its
// exception (QCoro::waitFor never returns from a task that throws). Bounded, so a task
// that never finishes fails the test instead of hanging it.
template <typename T>
T awaitTask(QCoro::Task<T>& task, std::chrono::milliseconds limit = waitLimit()) {
    if (!waitUntil([&task] { return task.isReady(); }, limit)) {
        throw std::runtime_error("the task did not finish in time");
    }
    return finishedResult(task);
}

template <typename T>
T awaitTask(QCoro::Task<T>&& task, std::chrono::milliseconds limit = waitLimit()) {
    return awaitTask(task, limit);
}

}  // namespace corvane::testing
