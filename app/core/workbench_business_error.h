#pragma once

#include "app/core/api_envelope.h"
#include "app/core/app_error.h"

#include <QCoroTask>
#include <QString>

#include <exception>

#include <type_traits>

namespace corvane {

// A business failure of the envelope leaves the guarded steps of a repository as the app error of
// the business kind, so the result guard keeps its code instead of calling it unexpected.
template <class T>
QCoro::Task<T> businessAsAppError(QCoro::Task<T> task) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            T value = co_await std::move(task);
            co_return value;
        }
    } catch (const WorkbenchBusinessFailure& failure) {
        throw BusinessRuleError(failure.code(), failure.message());
    }
}

// The business code of a business failure (an envelope's or a mapped app error's); empty otherwise.
QString businessCodeOf(const std::exception_ptr& error);

}  // namespace corvane
