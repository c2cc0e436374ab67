#pragma once

#include "app/core/value_hash.h"

#include <QString>

#include <optional>
#include <utility>

namespace corvane {

// What the account's notifiers hold for their screens: a load or change is running (perhaps
// still showing the previous value), the value, or a failure with its user-facing message
// (perhaps with the previous value). Each screen decides from the form and the value what to show.
template <typename T>
struct LoadState final {
    enum class Kind { loading, data, error };

    Kind kind = Kind::loading;
    std::optional<T> value;  // data: the value; loading and error: the previous value, if kept
    QString message;         // error only

    static LoadState loading(std::optional<T> previous = std::nullopt) {
        return {.kind = Kind::loading, .value = std::move(previous), .message = {}};
    }
    static LoadState data(T value) { return {.kind = Kind::data, .value = std::move(value), .message = {}}; }
    static LoadState error(QString message, std::optional<T> previous = std::nullopt) {
        return {.kind = Kind::error, .value = std::move(previous), .message = std::move(message)};
    }

    bool isLoading() const { return kind == Kind::loading; }
    bool isData() const { return kind == Kind::data; }
    bool isError() const { return kind == Kind::error; }

    // The value of a data state only.
    const T* dataValue() const { return isData() && value ? &*value : nullptr; }

    bool operator==(const LoadState&) const = default;
    std::size_t hash() const { return hashValues(kind, value, message); }
};

}  // namespace corvane
