#pragma once

#include "app/account/auth_identity.h"
#include "app/core/value_hash.h"

#include <QString>

#include <optional>

namespace corvane {

// The app-wide sign-in state that screens watch. One of:
//   initial      before the session is restored;
//   loading      restore, login or logout in progress;
//   signedIn     with the identity;
//   signedOut    with the user-facing text of the last failure, if any;
//   sendingCode  an SMS code request of the login form is in progress;
//   codeSent     the last SMS code request succeeded.
struct AuthState final {
    enum class Kind { initial, loading, signedIn, signedOut, sendingCode, codeSent };

    Kind kind = Kind::initial;
    std::optional<AuthIdentity> identity;  // signedIn only
    std::optional<QString> message;        // signedOut only

    static AuthState initial() { return {}; }
    static AuthState loading() { return {.kind = Kind::loading}; }
    static AuthState signedIn(AuthIdentity identity) {
        return {.kind = Kind::signedIn, .identity = std::move(identity)};
    }
    static AuthState signedOut(std::optional<QString> message = std::nullopt) {
        return {.kind = Kind::signedOut, .message = std::move(message)};
    }
    static AuthState sendingCode() { return {.kind = Kind::sendingCode}; }
    static AuthState codeSent() { return {.kind = Kind::codeSent}; }

    bool isSignedIn() const { return kind == Kind::signedIn; }

    bool operator==(const AuthState&) const = default;
    std::size_t hash() const { return hashValues(kind, identity, message); }
};

}  // namespace corvane
