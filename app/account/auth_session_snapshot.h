#pragma once

#include "app/core/value_hash.h"

#include <QMetaType>
#include <QString>

#include <cstdint>
#include <optional>

namespace corvane {

// The session a request or a load belongs to: the store's epoch and subject when it was taken.
// Compared by value, so it serves as a map key.
struct AuthSessionSnapshot final {
    std::int64_t epoch = 0;
    std::optional<QString> subject;

    bool operator==(const AuthSessionSnapshot&) const = default;
    bool operator<(const AuthSessionSnapshot& other) const {
        if (epoch != other.epoch) return epoch < other.epoch;
        return subject < other.subject;
    }
    std::size_t hash() const { return hashValues(epoch, subject); }
};

}  // namespace corvane

// Requests carry their snapshot in their extras.
Q_DECLARE_METATYPE(corvane::AuthSessionSnapshot)

template <>
struct std::hash<corvane::AuthSessionSnapshot> {
    std::size_t operator()(const corvane::AuthSessionSnapshot& snapshot) const { return snapshot.hash(); }
};
