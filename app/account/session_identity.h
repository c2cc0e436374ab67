#pragma once

#include "app/core/value_hash.h"

#include <QString>

#include <cstdint>

namespace corvane {

// The signed-in account that work belongs to: the trimmed user id and the auth session
// epoch. A new sign-in starts a new epoch, so the same user in two sessions gives two identities.
struct SessionIdentity final {
    QString subject;
    std::int64_t sessionEpoch = 0;

    bool operator==(const SessionIdentity&) const = default;
    std::size_t hash() const { return hashValues(subject, sessionEpoch); }
};

}  // namespace corvane

template <>
struct std::hash<corvane::SessionIdentity> {
    std::size_t operator()(const corvane::SessionIdentity& identity) const { return identity.hash(); }
};
