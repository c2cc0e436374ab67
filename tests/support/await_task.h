#pragma once

#include "tests/support/task_result.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <chrono>
#include <stdexcept>

namespace corvane::testing {

// Runs the event loop until the task finishes, then gives its value or rethrows its
// exception (QCoro::waitFor never returns from a task that throws). Bounded, so a task
// that never finishes fails the test instead of hanging it.
template <typename T>
T awaitTask(QCoro::Task<T>& task, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    QDeadlineTimer deadline(limit);
    QEventLoop loop;
    while (!task.isReady()) {
        if (deadline.hasExpired()) throw std::runtime_error("the task did not finish in time");
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return finishedResult(task);
}

template <typename T>
T awaitTask(QCoro::Task<T>&& task, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return awaitTask(task, limit);
}

}  // namespace corvane::testing
