#pragma once

#include "app/core/value_hash.h"

#include <QString>

#include <optional>

namespace corvane {

// Keys of the token store that hold the session.
inline const QString kAuthSessionKey = QStringLiteral("auth_session");
inline const QString kLegacyAccessTokenKey = QStringLiteral("access_token");
inline const QString kLegacyRefreshTokenKey = QStringLiteral("refresh_token");

// The stored session: active with its tokens and the user they belong to, or revoked with
// nothing at all (no token or subject survives a revocation).
struct AuthSessionRecord final {
    bool revoked = false;
    std::optional<QString> accessToken;   // never empty when active; none when revoked
    std::optional<QString> refreshToken;  // may be empty when active; none when revoked
    std::optional<QString> subject;

    static AuthSessionRecord active(QString accessToken, QString refreshToken, std::optional<QString> subject);
    static AuthSessionRecord revokedRecord();

    bool operator==(const AuthSessionRecord&) const = default;
    std::size_t hash() const { return hashValues(revoked, accessToken, refreshToken, subject); }
};

// The record of a stored text; none for a text that is not JSON or not a version-1 record of
// either form.
std::optional<AuthSessionRecord> parseAuthSessionRecord(const QString& text);

// The stored text: {"version":1,"state":"active","accessToken":…,"refreshToken":…,"subject":…}
// (an absent subject written as null, an absent refresh token as ""), or
// {"version":1,"state":"revoked"}.
QString encodeAuthSessionRecord(const AuthSessionRecord& record);

}  // namespace corvane
