#pragma once

#include "app/account/auth_state.h"
#include "app/account/session_identity.h"
#include "app/core/value_hash.h"
#include "platform/notifier.h"
#include "platform/provider_scope.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace corvane {

class AuthStateNotifier;

// What the router and the per-user caches read of the sign-in state.
struct AuthSessionView final {
    std::optional<QString> subject;  // the signed-in user id
    std::int64_t sessionEpoch = 0;
    bool busy = false;
    std::optional<QString> message;

    bool operator==(const AuthSessionView&) const = default;
    std::size_t hash() const { return hashValues(subject, sessionEpoch, busy, message); }
};

// The view of a state, with the session store's epoch read now.
AuthSessionView authSessionViewOf(const AuthState& state, std::int64_t sessionEpoch);

// The view's trimmed subject with its epoch; none when nobody is signed in.
std::optional<SessionIdentity> sessionIdentityOf(const AuthSessionView& view);

// Reads the session store's current epoch.
using SessionEpochReader = std::function<std::int64_t()>;

// The epoch of this scope's session store (start-up may bind another store).
extern const platform::Provider<SessionEpochReader> sessionEpochReaderProvider;

// Follows the auth state: a new view each time the state changes.
class AuthSessionViewNotifier : public platform::Notifier<AuthSessionView> {
public:
    AuthSessionViewNotifier(AuthStateNotifier* authState, SessionEpochReader readEpoch, QObject* parent = nullptr);
    ~AuthSessionViewNotifier() override;

    std::optional<SessionIdentity> sessionIdentity() const { return sessionIdentityOf(state()); }

private:
    void rebuild();

    QPointer<AuthStateNotifier> m_authState;
    SessionEpochReader m_readEpoch;
    QMetaObject::Connection m_connection;
};

// The session view of this scope, following the auth state notifier.
extern const platform::Provider<AuthSessionViewNotifier> authSessionViewProvider;

}  // namespace corvane
