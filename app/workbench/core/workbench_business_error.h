#pragma once

#include "app/core/api_envelope.h"
#include "app/core/app_error.h"

#include <QCoroTask>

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

}  // namespace corvane
