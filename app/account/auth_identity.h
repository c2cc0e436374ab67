#pragma once

#include "app/core/value_hash.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace corvane {

// The signed-in user. `id` is the session's subject.
struct AuthIdentity final {
    QString id;           // trimmed, never empty
    QString accountName;  // trimmed, never empty
    std::optional<QString> email;
    std::optional<QString> mobile;

    bool operator==(const AuthIdentity&) const = default;
    std::size_t hash() const { return hashValues(id, accountName, email, mobile); }
};

// Reads an identity of the service (the identity endpoint's data, the login answer's user) or
// of the cache. Raises WorkbenchDataException "Auth identity id must be a non-blank string" or
// "Auth identity account name must be a non-blank string".
AuthIdentity parseAuthIdentity(const nlohmann::json& json);

// The cache form: {"id", "username", "email" (when present), "mobile" (when present)}.
nlohmann::ordered_json authIdentityToJson(const AuthIdentity& identity);

// The identity of a cached text; none for a text that is not JSON or not a valid identity.
std::optional<AuthIdentity> authIdentityFromText(const QString& text);

}  // namespace corvane
