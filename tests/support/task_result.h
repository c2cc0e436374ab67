#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>

namespace corvane::testing {

namespace detail {

template <typename T, typename Stored>
QCoro::Task<void> collect(QCoro::Task<T>& task, std::optional<Stored>& value, std::exception_ptr& error) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            value.emplace();
        } else {
            value.emplace(co_await task);
        }
    } catch (...) {
        error = std::current_exception();
    }
}

}  // namespace detail

// The value of a task that has already finished, or its exception rethrown. QCoro::waitFor
// never returns from a task that throws, and a task the test expected to be finished
// should fail the test rather than spin an event loop.
template <typename T>
T finishedResult(QCoro::Task<T>& task) {
    if (!task.isReady()) throw std::logic_error("the task has not finished");
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    std::optional<Stored> value;
    std::exception_ptr error;
    detail::collect(task, value, error);  // finishes at once: the task is ready
    if (error) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>) return std::move(*value);
}

}  // namespace corvane::testing
