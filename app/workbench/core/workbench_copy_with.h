#pragma once

#include <optional>

namespace corvane::copy_with {

// The copyWith operations of the workbench records: a change that is given replaces the field,
// one that is not keeps it; a clearing flag makes a nullable field absent whatever is given.
template <typename T>
void take(T& field, const std::optional<T>& change) {
    if (change) field = *change;
}

template <typename T>
void take(std::optional<T>& field, const std::optional<T>& change, bool clear = false) {
    if (clear) {
        field.reset();
    } else if (change) {
        field = *change;
    }
}

}  // namespace corvane::copy_with
