#pragma once

#include "app/core/app_error.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>

namespace corvane {

template <class T>
struct AppSuccess {
    T value;
    bool operator==(const AppSuccess&) const = default;
};

template <>
struct AppSuccess<void> {
    bool operator==(const AppSuccess&) const = default;
};

AppSuccess() -> AppSuccess<void>;

// A failed call, holding its app error with the error's own type.
class AppFailure {
public:
    explicit AppFailure(const AppError& error) : m_error(error.clone()) {}
    explicit AppFailure(AppErrorPtr error) : m_error(error ? std::move(error) : unexpectedAppError()) {}

    const AppError& error() const { return *m_error; }
    const AppErrorPtr& errorPtr() const { return m_error; }
    AppErrorKind kind() const { return m_error->kind(); }
    QString userMessage() const { return m_error->userMessage(); }
    [[noreturn]] void raise() const {
        m_error->raise();
        std::terminate();  // raise() always throws; the compiler cannot see that through the virtual call
    }

    bool operator==(const AppFailure& other) const { return *m_error == *other.m_error; }

private:
    AppErrorPtr m_error;
};

// Success with a value, or failure with an app error; what every guarded repository
// call returns.
template <class T>
class AppResult {
public:
    // An empty result reads as the generic failure; QCoro::waitFor and containers need one.
    AppResult() : m_state(AppFailure(unexpectedAppError())) {}
    AppResult(AppSuccess<T> success) : m_state(std::move(success)) {}
    AppResult(AppFailure failure) : m_state(std::move(failure)) {}

    bool isSuccess() const { return m_state.index() == 0; }
    bool isFailure() const { return m_state.index() == 1; }
    const AppSuccess<T>* success() const { return std::get_if<0>(&m_state); }
    const AppFailure* failure() const { return std::get_if<1>(&m_state); }

    // The value of a success; a failure raises its app error.
    decltype(auto) value() const& {
        raiseIfFailure();
        if constexpr (!std::is_void_v<T>) return (std::get<0>(m_state).value);
    }
    auto value() && {
        raiseIfFailure();
        if constexpr (!std::is_void_v<T>) return T(std::move(std::get<0>(m_state).value));
    }

    // The app error of a failure; a success raises StateError.
    const AppError& error() const;

    bool operator==(const AppResult&) const = default;

private:
    void raiseIfFailure() const {
        if (const auto* f = failure()) f->raise();
    }

    std::variant<AppSuccess<T>, AppFailure> m_state;
};

// Answers whether guardResult lets an error outside the app error family escape.
using RethrowTest = std::function<bool(const std::exception&)>;

namespace detail {

template <class T>
struct TaskValue;
template <class T>
struct TaskValue<QCoro::Task<T>> {
    using type = T;
};
template <class Action>
using GuardedValue = typename TaskValue<std::remove_cvref_t<std::invoke_result_t<Action&>>>::type;

// Logs the failure under label and maps it; rethrows it when it is outside the family
// and rethrowTest accepts it.
AppFailure appFailureFromException(const std::exception_ptr& error, const QString& label,
                                   const RethrowTest& rethrowTest);

[[noreturn]] void raiseSuccessHasNoError();

}  // namespace detail

template <class T>
const AppError& AppResult<T>::error() const {
    if (const auto* f = failure()) return f->error();
    detail::raiseSuccessHasNoError();
}

// Runs one asynchronous action (a callable returning QCoro::Task<T>) and turns its
// outcome into an AppResult: HTTP-client errors mapped by appErrorFromHttpError, app
// errors kept, anything else the constant unexpected error unless rethrowTest accepts it.
template <class Action>
QCoro::Task<AppResult<detail::GuardedValue<Action>>> guardResult(Action action, QString label,
                                                                 RethrowTest rethrowTest = {}) {
    using T = detail::GuardedValue<Action>;
    std::exception_ptr error;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await action();
            co_return AppResult<void>(AppSuccess<void>{});
        } else {
            // Awaited on its own line: GCC 12 destroys a co_await result twice when it initialises
            // an aggregate in the same expression.
            T value = co_await action();
            co_return AppResult<T>(AppSuccess<T>{std::move(value)});
        }
    } catch (...) {
        error = std::current_exception();
    }
    co_return AppResult<T>(detail::appFailureFromException(error, label, rethrowTest));
}

// guardResult, then the value of a success; a failure raises its app error.
template <class Action>
QCoro::Task<detail::GuardedValue<Action>> runGuardedRepositoryCall(Action action, QString label,
                                                                   RethrowTest rethrowTest = {}) {
    auto result = co_await guardResult(std::move(action), std::move(label), std::move(rethrowTest));
    co_return std::move(result).value();
}

}  // namespace corvane
