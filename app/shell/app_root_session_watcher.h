#pragma once

#include "app/account/auth_session_view.h"
#include "app/account/session_identity.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace corvane {

// Clears the cached profile of one user (by subject).
using ProfileCacheClearer = std::function<QCoro::Task<void>(QString subject)>;

// The profile cache's clearing: ProfileRepo.clearCache; a failure it answers is raised.
extern const platform::Provider<const ProfileCacheClearer> profileCacheClearerProvider;

// Follows the session view and, when the signed-in account ends or changes (another user or a
// new session of the same one), clears the cached profile of the account that was signed in.
class SessionChangeWatcher {
public:
    SessionChangeWatcher(const AuthSessionView& initial, ProfileCacheClearer clearProfileCache);

    void onSessionViewChanged(const AuthSessionView& view);

private:
    std::optional<SessionIdentity> m_previous;
    ProfileCacheClearer m_clearProfileCache;
};

// Lives as long as the root widget watches it.
extern const platform::Provider<SessionChangeWatcher> sessionChangeWatcherProvider;

}  // namespace corvane
