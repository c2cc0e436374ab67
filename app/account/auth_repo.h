#pragma once

#include "app/account/auth_identity.h"
#include "app/account/auth_session_snapshot.h"
#include "app/core/app_result.h"
#include "platform/async_mutex.h"
#include "platform/http_types.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace corvane {

class ApiClient;
class AppPreferences;
class AuthSessionStore;
struct ApiEnvelope;

// Preference keys of the cached identity; the two legacy ones are only read for migration.
inline const QString kCachedUserKey = QStringLiteral("user");
inline const QString kLegacyCachedUserKey = QStringLiteral("cached_user");
inline const QString kLegacyCurrentUserKey = QStringLiteral("current_user");

inline const QString kSmsSendPath = QStringLiteral("/api/common/sms/send");
inline const QString kSmsLoginPath = QStringLiteral("/api/mobile/auth/sms/login");
inline const QString kIdentityPath = QStringLiteral("/api/mobile/auth/me");
inline const QString kLogoutPath = QStringLiteral("/api/mobile/auth/logout");
inline const QString kUserInfoPath = QStringLiteral("/api/mobile/user/info");
inline const QString kAccountCancelPath = QStringLiteral("/api/mobile/user/cancel");

// The answer of the SMS login. Tokens stay inside the repository.
struct AuthResponse final {
    AuthIdentity user;
    QString accessToken;
    QString refreshToken;
    std::optional<bool> isNewUser;
    std::optional<QString> bindingSource;
    std::optional<QString> inviteWarning;

    bool operator==(const AuthResponse&) const = default;
};

// Reads the login answer's data object. Raises WorkbenchDataException "Auth response user
// must be an object", the identity's format failures, and one for a missing access token.
AuthResponse parseAuthResponse(const nlohmann::json& data, const QString& label);

// What a login gives the notifier and the form.
struct LoginResult final {
    AuthIdentity identity;
    std::optional<bool> isNewUser;
    std::optional<QString> bindingSource;
    std::optional<QString> inviteWarning;

    bool operator==(const LoginResult&) const = default;
};

// The envelope check of the account endpoints: code 0 gives the envelope; any other code an
// HTTP-client error of kind unknown with the envelope's message, which the result guard turns
// into the generic failure.
ApiEnvelope checkAuthEnvelope(const platform::HttpResponse& response, const QString& label);

// The account endpoints of the service.
class AuthRemoteDataSource {
public:
    explicit AuthRemoteDataSource(std::shared_ptr<ApiClient> api);

    QCoro::Task<AuthIdentity> fetchIdentity();
    // With a token the request carries it as its bearer token; the session has been revoked by then.
    QCoro::Task<void> logout(std::optional<QString> accessToken);
    QCoro::Task<AuthResponse> loginWithSms(QString inviteCode, QString phone, QString code);
    // type: "login" (or "cancel" for the account cancellation).
    QCoro::Task<void> sendSmsCode(QString mobile, QString type,
                                  QString failureText = QStringLiteral("Failed to send SMS code"));
    // The phone bound to the account, as the service writes it.
    QCoro::Task<QString> fetchCancellationPhone();
    // Refused by the interceptor when the snapshot's session is no longer the current one.
    QCoro::Task<void> cancelAccount(QString code, AuthSessionSnapshot snapshot);

private:
    std::shared_ptr<ApiClient> m_api;
};

// The cached identity in the user preferences; each operation under the cache lock.
class AuthLocalDataSource {
public:
    explicit AuthLocalDataSource(std::shared_ptr<AppPreferences> preferences);

    // The identity under "user", else the first legacy copy that reads (moved to "user").
    QCoro::Task<std::optional<AuthIdentity>> readUser();
    // StateError "Failed to persist cached user." when not stored.
    QCoro::Task<void> saveUser(AuthIdentity identity);
    // Removes "user" and both legacy keys, all attempted; StateError "Failed to remove local
    // user cache key: " + the first key that stayed.
    QCoro::Task<void> clearUser();
    QCoro::Task<void> clearUserIf(QString userId);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// The account repository: the session store combined with the account endpoints and the
// cached identity. Every operation answers through the result guard under "AuthRepo." and its
// name. Lock order: the repository lock is taken first; the store and cache locks only inside it.
class AuthRepo {
public:
    AuthRepo(std::shared_ptr<ApiClient> api, std::shared_ptr<AppPreferences> preferences,
             std::shared_ptr<AuthSessionStore> store, std::shared_ptr<platform::AsyncMutex> repoLock);

    // The access token of the current session; no repository lock.
    QCoro::Task<AppResult<std::optional<QString>>> getAccessToken();
    // The signed-in identity: the cached one when it belongs to the session's subject, else
    // fetched and bound to the session. None when signed out or when the session changed meanwhile.
    QCoro::Task<AppResult<std::optional<AuthIdentity>>> getCurrentIdentity();
    // Caches an edited identity of the signed-in user; false when it is not theirs.
    QCoro::Task<AppResult<bool>> updateCurrentIdentity(AuthIdentity identity);
    // Revokes the session and drops the cached identity, then tells the service (whose answer
    // does not count).
    QCoro::Task<AppResult<void>> logout();
    // Revokes the snapshot's session if it is still current; false when it was not.
    QCoro::Task<AppResult<bool>> expireSession(AuthSessionSnapshot snapshot);
    QCoro::Task<AppResult<LoginResult>> loginWithSms(QString inviteCode, QString phone, QString code);
    QCoro::Task<AppResult<void>> sendSmsCode(QString phone);

    // The account cancellation: the bound phone, a code of type "cancel" to it, then the
    // cancellation itself, after which the session is revoked if it is still the current one.
    QCoro::Task<AppResult<QString>> getAccountCancellationPhone();
    QCoro::Task<AppResult<void>> sendAccountCancellationCode(QString phone);
    QCoro::Task<AppResult<void>> cancelAccount(QString code);

    const std::shared_ptr<AuthSessionStore>& sessionStore() const;

    struct Dependencies;

private:
    std::shared_ptr<Dependencies> m_deps;
};

// One repository lock per scope, shared by every holder of the repository.
extern const platform::Provider<platform::AsyncMutex> authRepoLockProvider;

// The repository of this scope over its API client, preferences, session store and lock; it keeps
// the token refresher alive with it.
extern const platform::Provider<AuthRepo> authRepoProvider;

}  // namespace corvane
