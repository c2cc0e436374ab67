#pragma once

#include "app/core/value_hash.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace corvane {

// The owner of the signed-in session as the AI task scheduler sees it: one scheduler per owner,
// so a sign-out, a new sign-in or a new session epoch gives a new owner.
struct OwnerScope final {
    QString userId;  // trimmed, never blank
    std::int64_t sessionEpoch = 0;

    bool operator==(const OwnerScope&) const = default;
    std::size_t hash() const { return hashValues(userId, sessionEpoch); }
};

// Built from the auth session snapshot's subject and epoch; none while nobody is signed in
// (no subject, or one that is blank after trimming).
std::optional<OwnerScope> ownerScopeOf(const std::optional<QString>& subject, std::int64_t sessionEpoch);

}  // namespace corvane

template <>
struct std::hash<corvane::OwnerScope> {
    std::size_t operator()(const corvane::OwnerScope& scope) const { return scope.hash(); }
};
