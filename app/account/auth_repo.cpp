/*
 * Carries out sign-in, sign-out, identity lookup and account cancellation over three parts: a
 * remote source for the service, a cache of the user's identity in the preferences, and the
 * session store with its tokens and snapshots. Operations that write local state after a service
 * answer take a snapshot first, wait for the service without the repository lock, then lock and
 * let the store check that snapshot. This keeps a late answer from touching a newer session. The
 * repository's actions run inside guardResult, and they share ownership of the dependencies, so a
 * suspended one keeps them alive.
 */
#include "app/account/auth_repo.h"

#include "app/account/api_auth_interceptor.h"
#include "app/account/auth_session_store.h"
#include "app/account/token_refresh_exception.h"
#include "app/account/token_refresh_service.h"
#include "app/core/api_client.h"
#include "app/core/api_envelope.h"
#include "app/core/api_request.h"
#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "app/core/app_preferences.h"
#include "app/core/json_validators.h"
#include "platform/logger.h"

#include <array>

namespace corvane {

namespace {

const QString kProcessOnlyRevocationMessage = QStringLiteral(
    "Authentication was revoked only for this process because no durable storage guard could be persisted");
const std::array<QString, 3> kUserCacheKeys{kCachedUserKey, kLegacyCachedUserKey, kLegacyCurrentUserKey};

QString label(const char* method, const QString& path) { return apiRequestLabel(QString::fromLatin1(method), path); }

// is_new_user: a truth value, 1/0, or "true"/"1"/"false"/"0"; anything else is unknown.
std::optional<bool> truthOf(const nlohmann::json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number_integer()) {
        const auto number = jsonExactInt(value);
        if (number == 1) return true;
        if (number == 0) return false;
        return std::nullopt;
    }
    if (value.is_string()) {
        // The texts are compared exactly, so "True" or " 1" is unknown.
        const auto& text = value.get_ref<const std::string&>();
        if (text == "true" || text == "1") return true;
        if (text == "false" || text == "0") return false;
    }
    return std::nullopt;
}

// Tries the keys in the given order and stops at the first that yields text: with "access_token",
// "accessToken", "token", a "token" counts only when the two before it give nothing.
std::optional<QString> firstText(const nlohmann::json& object, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        if (auto text = jsonStringOrNull(jsonFieldOrNull(object, key))) return text;
    }
    return std::nullopt;
}

// The preference's text; a value of another kind is no text.
std::optional<QString> preferenceText(const AppPreferences& preferences, const QString& key) {
    // Turning the type error into no text lets the cache reader go on to its next key; other
    // exceptions pass through.
    try {
        return preferences.readPreferenceString(key);
    } catch (const PreferenceTypeError&) {
        return std::nullopt;
    }
}

}  // namespace

// ---- wire forms ----

AuthResponse parseAuthResponse(const nlohmann::json& data, const QString& requestLabel) {
    const auto& user = jsonFieldOrNull(data, "user");
    if (!user.is_object()) throw WorkbenchDataException(QStringLiteral("Auth response user must be an object"));
    // Missing tokens become empty texts at first. Only the access token is then required, so an
    // answer without a refresh token is accepted.
    AuthResponse response{.user = parseAuthIdentity(user),
                          .accessToken = firstText(data, {"access_token", "accessToken", "token"}).value_or(QString()),
                          .refreshToken = firstText(data, {"refresh_token", "refreshToken"}).value_or(QString()),
                          .isNewUser = truthOf(jsonFieldOrNull(data, "is_new_user")),
                          .bindingSource = jsonStringOrNull(jsonFieldOrNull(data, "binding_source")),
                          .inviteWarning = jsonStringOrNull(jsonFieldOrNull(data, "invite_warning"))};
    // A session without an access token could not be stored; the login would only seem to succeed.
    if (response.accessToken.isEmpty()) {
        throw WorkbenchDataException(requestLabel + QStringLiteral(" returned invalid string field access_token"));
    }
    return response;
}

// Only code 0 passes. Any other code is raised as an HttpClientError with the envelope's message,
// the request and the response, so a refusal by the service reaches callers in the same type as a
// failed transfer. The callers run this after guardApiRequest has returned, so its exceptions do
// not go through that guard.
ApiEnvelope checkAuthEnvelope(const platform::HttpResponse& response, const QString& requestLabel) {
    if (!response.body.is_object()) {
        throw WorkbenchDataException(requestLabel + QStringLiteral(" returned invalid envelope"));
    }
    ApiEnvelope envelope = ApiEnvelope::fromJson(response.body);
    if (envelope.code == 0) return envelope;
    throw platform::HttpClientError({.kind = platform::HttpClientErrorKind::unknown,
                                     .message = envelope.message,
                                     .request = response.request,
                                     .response = response,
                                     .stackTrace = platform::captureStackTrace()});
}

// ---- remote ----

AuthRemoteDataSource::AuthRemoteDataSource(std::shared_ptr<ApiClient> api) : m_api(std::move(api)) {
    if (!m_api) throw ArgumentError(QStringLiteral("api"), QStringLiteral("must not be null"));
}

QCoro::Task<AuthIdentity> AuthRemoteDataSource::fetchIdentity() {
    const auto api = m_api;
    const auto response = co_await guardApiRequest(QStringLiteral("Failed to get user"), api->get(kIdentityPath));
    const auto envelope = checkAuthEnvelope(response, label("GET", kIdentityPath));
    // An envelope with code 0 can still lack data; without this check the dereference below would
    // be undefined.
    if (!envelope.data) throw PlainException(QStringLiteral("User data is null"));
    co_return parseAuthIdentity(*envelope.data);
}

QCoro::Task<void> AuthRemoteDataSource::logout(std::optional<QString> accessToken) {
    const auto api = m_api;
    ApiRequestOptions options;
    // The token is handed in because the repository has revoked the local session before it calls
    // this. The interceptor replaces the header only when the store gives it a token, so otherwise
    // this one stays on the request. With no token or an empty one the header is left out.
    if (accessToken && !accessToken->isEmpty()) {
        options.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *accessToken);
    }
    const auto response =
        co_await guardApiRequest(QStringLiteral("Logout failed"), api->post(kLogoutPath, {}, std::move(options)));
    // Called for its exception alone; a sign-out answer has no data to read.
    checkAuthEnvelope(response, label("POST", kLogoutPath));
}

QCoro::Task<AuthResponse> AuthRemoteDataSource::loginWithSms(QString inviteCode, QString phone, QString code) {
    const auto api = m_api;
    nlohmann::json body{{"phone", phone.trimmed().toStdString()}, {"code", code.trimmed().toStdString()}};
    const QString invite = inviteCode.trimmed();
    // A blank invite code leaves the key out, so the service is not sent an empty one.
    if (!invite.isEmpty()) body["invite_code"] = invite.toStdString();
    const QString requestLabel = label("POST", kSmsLoginPath);
    const auto response =
        co_await guardApiRequest(QStringLiteral("SMS login failed"), api->post(kSmsLoginPath, std::move(body)));
    const auto envelope = checkAuthEnvelope(response, requestLabel);
    if (!envelope.data) throw PlainException(QStringLiteral("Auth response data is null: ") + envelope.message);
    co_return parseAuthResponse(*envelope.data, requestLabel);
}

// Serves both login and account cancellation: type tells the service which one the code is for,
// and failureText becomes the message given to the request guard.
QCoro::Task<void> AuthRemoteDataSource::sendSmsCode(QString mobile, QString type, QString failureText) {
    const auto api = m_api;
    nlohmann::json body{{"mobile", mobile.trimmed().toStdString()}, {"type", type.toStdString()}};
    const auto response = co_await guardApiRequest(failureText, api->post(kSmsSendPath, std::move(body)));
    checkAuthEnvelope(response, label("POST", kSmsSendPath));
}

QCoro::Task<QString> AuthRemoteDataSource::fetchCancellationPhone() {
    const auto api = m_api;
    const auto response = co_await guardApiRequest(QStringLiteral("Failed to load account cancellation user info"),
                                                   api->get(kUserInfoPath));
    const auto envelope = checkAuthEnvelope(response, label("GET", kUserInfoPath));
    // Missing data, a missing phone and an empty phone all end in the same exception below.
    const auto phone = envelope.data ? jsonStringOrNull(jsonFieldOrNull(*envelope.data, "phone")) : std::nullopt;
    if (!phone || phone->isEmpty()) {
        throw WorkbenchDataException(QStringLiteral("Account cancellation user info must contain a non-empty phone."));
    }
    co_return *phone;
}

QCoro::Task<void> AuthRemoteDataSource::cancelAccount(QString code, AuthSessionSnapshot snapshot) {
    const auto api = m_api;
    ApiRequestOptions options;
    // The interceptor looks in the extras before it asks the store, so this ties the request to
    // the session the cancellation began with. If another user has signed in meanwhile, the
    // request is rejected as stale; without the entry it would take the new session's token and
    // cancel that user's account.
    options.extras.insert(QString::fromLatin1(ApiAuthInterceptor::kSnapshotExtra), QVariant::fromValue(snapshot));
    nlohmann::json body{{"code", code.trimmed().toStdString()}};
    const auto response = co_await guardApiRequest(QStringLiteral("Account cancellation failed"),
                                                   api->post(kAccountCancelPath, std::move(body), std::move(options)));
    checkAuthEnvelope(response, label("POST", kAccountCancelPath));
}

// ---- local ----

struct AuthLocalDataSource::State {
    std::shared_ptr<AppPreferences> preferences;
    // The public methods of AuthLocalDataSource take this lock once, and the methods of State do
    // not lock at all. That lets readUnlocked call write, and clearUserIf read and then remove,
    // within a single hold. A new caller of these methods must hold the lock already.
    platform::AsyncMutex lock;

    QCoro::Task<std::shared_ptr<AppPreferences>> loaded() const { return preferences->instance(); }

    QCoro::Task<void> write(AuthIdentity identity) const {
        const auto prefs = co_await loaded();
        const bool stored =
            co_await prefs->setString(kCachedUserKey, QString::fromStdString(authIdentityToJson(identity).dump()));
        // setString reports a failed write through its result, so it has to be turned into an
        // exception here or the failure would be lost.
        if (!stored) throw StateError(QStringLiteral("Failed to persist cached user."));
    }

    QCoro::Task<void> removeLegacyCopies() const {
        const auto prefs = co_await loaded();
        // An old copy left behind is harmless: "user" is read first.
        co_await prefs->remove(kLegacyCachedUserKey);
        co_await prefs->remove(kLegacyCurrentUserKey);
    }

    QCoro::Task<void> removeAll() const {
        const auto prefs = co_await loaded();
        // A key that reports failure does not stop the loop, so the remaining copies are still
        // removed. The exception comes at the end and names the first such key: if the first and
        // third fail, it names the first.
        std::optional<QString> failedKey;
        for (const auto& key : kUserCacheKeys) {
            const bool removed = co_await prefs->remove(key);
            if (!removed && !failedKey) failedKey = key;
        }
        if (failedKey) throw StateError(QStringLiteral("Failed to remove local user cache key: ") + *failedKey);
    }

    // Reads the cached identity and moves old copies to the current key on the way. The current
    // key wins when its text is a valid identity; otherwise the legacy keys are tried in order.
    // Because it may write and remove, even a plain read needs the lock.
    QCoro::Task<std::optional<AuthIdentity>> readUnlocked() const {
        const auto prefs = co_await loaded();
        if (const auto text = preferenceText(*prefs, kCachedUserKey)) {
            // A text that does not parse falls through to the legacy keys instead of ending the
            // search.
            if (auto identity = authIdentityFromText(*text)) {
                co_await removeLegacyCopies();
                co_return identity;
            }
        }
        for (const auto& key : {kLegacyCachedUserKey, kLegacyCurrentUserKey}) {
            const auto text = preferenceText(*prefs, key);
            if (!text) continue;
            auto identity = authIdentityFromText(*text);
            if (!identity) continue;
            // The write must come before the removal: if it raises, the legacy copy is still there
            // for the next read.
            co_await write(*identity);
            co_await removeLegacyCopies();
            co_return identity;
        }
        co_return std::nullopt;
    }
};

AuthLocalDataSource::AuthLocalDataSource(std::shared_ptr<AppPreferences> preferences)
    : m_state(std::make_shared<State>()) {
    if (!preferences) throw ArgumentError(QStringLiteral("preferences"), QStringLiteral("must not be null"));
    m_state->preferences = std::move(preferences);
}

QCoro::Task<std::optional<AuthIdentity>> AuthLocalDataSource::readUser() {
    const auto state = m_state;
    // The guard lives until the coroutine ends, so a save or clear cannot slip in between the read
    // and the migration it may do.
    auto guard = co_await state->lock.lock();
    co_return co_await state->readUnlocked();
}

QCoro::Task<void> AuthLocalDataSource::saveUser(AuthIdentity identity) {
    const auto state = m_state;
    auto guard = co_await state->lock.lock();
    co_await state->write(std::move(identity));
}

QCoro::Task<void> AuthLocalDataSource::clearUser() {
    const auto state = m_state;
    auto guard = co_await state->lock.lock();
    co_await state->removeAll();
}

// Clears the cache only if it holds the given user. The read and the removal share one hold of the
// lock, so an identity saved in between cannot be removed by mistake.
QCoro::Task<void> AuthLocalDataSource::clearUserIf(QString userId) {
    const auto state = m_state;
    auto guard = co_await state->lock.lock();
    const auto cached = co_await state->readUnlocked();
    if (cached && cached->id == userId) co_await state->removeAll();
}

// ---- repository ----
//
// Each guarded action is a named lambda handed to guardResult: GCC 12 miscompiles a capturing
// lambda written inside a co_await expression (its captures are destroyed twice).

struct AuthRepo::Dependencies {
    AuthRemoteDataSource remote;
    AuthLocalDataSource local;
    std::shared_ptr<AuthSessionStore> store;
    // Guards the repository's combined steps on store and cache. It is held across their awaits
    // but not during a request to the service, so expireSession can take it while a request is
    // still waiting.
    std::shared_ptr<platform::AsyncMutex> lock;

    // Caches the identity of a session that just changed; the operation itself has succeeded
    // already, so a failure here is only logged.
    QCoro::Task<void> cacheIdentity(AuthSessionSnapshot snapshot, AuthIdentity identity, QString tag) {
        try {
            // Skips quietly when the session has no subject, has another one or is no longer
            // current; otherwise a late answer could put one user's identity in the cache of
            // another's session.
            if (snapshot.subject == identity.id && store->isCurrentSnapshot(snapshot)) {
                co_await local.saveUser(std::move(identity));
            }
        } catch (const std::exception& error) {
            platform::logDebug(tag, tag + QStringLiteral(" failed after the primary operation succeeded: ") +
                                        exceptionText(error));
        }
    }
};

AuthRepo::AuthRepo(std::shared_ptr<ApiClient> api, std::shared_ptr<AppPreferences> preferences,
                   std::shared_ptr<AuthSessionStore> store, std::shared_ptr<platform::AsyncMutex> repoLock) {
    if (!store) throw ArgumentError(QStringLiteral("store"), QStringLiteral("must not be null"));
    if (!repoLock) throw ArgumentError(QStringLiteral("repoLock"), QStringLiteral("must not be null"));
    // A null api or preferences is caught by the constructors of the two data sources, which raise
    // their own ArgumentError.
    m_deps = std::make_shared<Dependencies>(Dependencies{.remote = AuthRemoteDataSource(std::move(api)),
                                            .local = AuthLocalDataSource(std::move(preferences)),
                                            .store = std::move(store),
                                            .lock = std::move(repoLock)});
}

const std::shared_ptr<AuthSessionStore>& AuthRepo::sessionStore() const { return m_deps->store; }

QCoro::Task<AppResult<std::optional<QString>>> AuthRepo::getAccessToken() {
    const auto deps = m_deps;
    auto action = [deps]() -> QCoro::Task<std::optional<QString>> {
        co_return co_await deps->store->readAccessToken();
    };
    co_return co_await guardResult(std::move(action), QStringLiteral("AuthRepo.getAccessToken"));
}

// Answers from the cache when it fits the session and asks the service otherwise. Success without
// an identity means signed out, or that the session changed while this was running; neither counts
// as a failure.
QCoro::Task<AppResult<std::optional<AuthIdentity>>> AuthRepo::getCurrentIdentity() {
    const auto deps = m_deps;
    auto action = [deps]() -> QCoro::Task<std::optional<AuthIdentity>> {
        AuthSessionSnapshot snapshot;
        std::optional<AuthIdentity> known;
        bool fetch = false;
        {
            // The inner block exists for this guard: it ends before the fetch, so the lock is free
            // while the request runs.
            auto guard = co_await deps->lock->lock();
            snapshot = co_await deps->store->read();
            const auto token = co_await deps->store->readAccessToken(snapshot);
            if (token && !token->isEmpty()) {
                auto cached = co_await deps->local.readUser();
                // Reading the cache suspended, so the session is checked again. If it has changed,
                // neither known nor fetch is set and the result is no identity.
                if (deps->store->isCurrentSnapshot(snapshot)) {
                    // The cache counts only for the same user: subject "7" with a cached "7" is
                    // answered without a request, while a cached "8" or a session without a
                    // subject leads to a fetch.
                    if (snapshot.subject && cached && cached->id == *snapshot.subject) {
                        known = std::move(cached);
                    } else {
                        fetch = true;
                    }
                }
            } else if (deps->store->isCurrentSnapshot(snapshot)) {
                // A signed-out app keeps no cached identity.
                co_await deps->local.clearUser();
            }
        }
        if (!fetch) co_return known;

        auto identity = co_await deps->remote.fetchIdentity();
        auto guard = co_await deps->lock->lock();
        // The snapshot from before the fetch is passed on purpose: when the store gives no bound
        // snapshot for it, the fetched identity is dropped. From here on the bound snapshot stands
        // for the session.
        const auto bound = co_await deps->store->bindSubject(snapshot, identity.id);
        if (!bound) co_return std::nullopt;
        co_await deps->cacheIdentity(*bound, identity, QStringLiteral("AuthRepo.getCurrentIdentity.cache"));
        // Caching suspended as well, so an identity is returned only if its session is still
        // current.
        if (!deps->store->isCurrentSnapshot(*bound)) co_return std::nullopt;
        co_return identity;
    };
    co_return co_await guardResult(std::move(action), QStringLiteral("AuthRepo.getCurrentIdentity"));
}

// Replaces the cached identity of the current session. False means that the identity was not that
// session's or that the session changed; a failed save is a failure of the result, since here
// saving is the operation itself.
QCoro::Task<AppResult<bool>> AuthRepo::updateCurrentIdentity(AuthIdentity identity) {
    const auto deps = m_deps;
    auto action = [deps, identity]() -> QCoro::Task<bool> {
        auto guard = co_await deps->lock->lock();
        const auto snapshot = co_await deps->store->read();
        // A session without a subject differs from any id, so a signed-out app gets false here.
        if (snapshot.subject != identity.id || !deps->store->isCurrentSnapshot(snapshot)) co_return false;
        co_await deps->local.saveUser(identity);
        // The save suspended, so true also says that the session was still current afterwards.
        co_return deps->store->isCurrentSnapshot(snapshot);
    };
    co_return co_await guardResult(std::move(action), QStringLiteral("AuthRepo.updateCurrentIdentity"));
}

QCoro::Task<AppResult<void>> AuthRepo::logout() {
    const auto deps = m_deps;
    // Carries the token out of the action, whose own result is void. If reading it fails it stays
    // empty, and the remote sign-out goes out without an Authorization header.
    auto token = std::make_shared<std::optional<QString>>();
    auto action = [deps, token]() -> QCoro::Task<void> {
        auto guard = co_await deps->lock->lock();
        std::exception_ptr firstFailure;
        // Keeps only the first exception, so that each of the three steps below runs whatever
        // happened before it. If revocation and cache clearing both fail, the result carries the
        // revocation's error.
        const auto keep = [&firstFailure] {
            if (!firstFailure) firstFailure = std::current_exception();
        };
        // Has to come before the revocation, after which the store no longer hands out this token.
        try {
            *token = co_await deps->store->readAccessToken();
        } catch (...) {
            keep();
        }
        try {
            co_await deps->store->revokeUnconditionally();
        } catch (...) {
            keep();
        }
        try {
            co_await deps->local.clearUser();
        } catch (...) {
            keep();
        }
        if (firstFailure) std::rethrow_exception(firstFailure);
    };
    // The caller's result is settled by the local steps. When this returns, the action has
    // finished and released the lock, so the remote call below does not block other operations.
    auto result = co_await guardResult(std::move(action), QStringLiteral("AuthRepo.logout.local"));
    try {
        co_await deps->remote.logout(*token);
    } catch (const std::exception& error) {
        // The local session is gone already; the service forgets the token on its own in time.
        platform::logDebug(QStringLiteral("AuthRepo.logout.remote"), exceptionText(error));
    }
    co_return result;
}

// Ends the snapshot's session if it is still current. False means it was stale already; the cache
// is then left alone, because it may belong to the newer session.
QCoro::Task<AppResult<bool>> AuthRepo::expireSession(AuthSessionSnapshot snapshot) {
    const auto deps = m_deps;
    auto action = [deps, snapshot]() -> QCoro::Task<bool> {
        auto guard = co_await deps->lock->lock();
        // The handler only notes the failure, since co_await is not allowed inside a catch block
        // and clearing the cache has to be awaited.
        std::optional<AuthSessionRevocationOutcome> failedOutcome;
        QString failureStack;
        try {
            const auto outcome = co_await deps->store->revokeIfCurrentOutcome(snapshot);
            if (outcome == AuthSessionRevocationOutcome::stale) co_return false;
        } catch (const AuthSessionRevocationException& error) {
            platform::logDebug(QStringLiteral("AuthRepo.expireSession"),
                               QStringLiteral("AuthRepo.expireSession token cleanup failed after revocation "
                                              "(outcome=") +
                                   toString(error.outcome()) + QLatin1Char(')'));
            failedOutcome = error.outcome();
            failureStack = error.causeStackTrace();
        }
        try {
            co_await deps->local.clearUser();
        } catch (const std::exception& error) {
            // The session is revoked; a cached identity left behind is removed at the next
            // start, when no token is found.
            platform::logDebug(QStringLiteral("AuthRepo.expireSession"), exceptionText(error));
        }
        // Checked only now so that the cache is cleared first. A revocation that holds for this
        // process alone is reported as a failure, while a failed cleanup with another outcome
        // still counts as expired and gives true.
        if (failedOutcome == AuthSessionRevocationOutcome::revokedProcessOnly) {
            throw ProcessOnlyRevocationError(kProcessOnlyRevocationMessage, failureStack);
        }
        co_return true;
    };
    co_return co_await guardResult(std::move(action), QStringLiteral("AuthRepo.expireSession"));
}

QCoro::Task<AppResult<LoginResult>> AuthRepo::loginWithSms(QString inviteCode, QString phone, QString code) {
    const auto deps = m_deps;
    auto action = [deps, inviteCode, phone, code]() -> QCoro::Task<LoginResult> {
        // Taken before the request, so that beginSession can tell whether the session changed
        // while the service was answering. Reading it afterwards would let a slow login replace a
        // newer session.
        const auto snapshot = co_await deps->store->read();
        auto answer = co_await deps->remote.loginWithSms(inviteCode, phone, code);
        // The number the user signed in with replaces the answer's mobile, both in the result and
        // in the cache.
        answer.user.mobile = phone.trimmed();

        auto guard = co_await deps->lock->lock();
        const auto next = co_await deps->store->beginSession(snapshot, answer.accessToken, answer.refreshToken,
                                                              answer.user.id);
        // No new snapshot means that the session changed during the request; the tokens just
        // received are not used.
        if (!next) throw AuthSessionChangedException();
        co_await deps->cacheIdentity(*next, answer.user, QStringLiteral("AuthRepo.loginWithSms.cache"));
        // The session may also have ended while the identity was being cached, and then the login
        // is not reported as a success.
        if (!deps->store->isCurrentSnapshot(*next)) throw AuthSessionChangedException();
        co_return LoginResult{.identity = answer.user,
                              .isNewUser = answer.isNewUser,
                              .bindingSource = answer.bindingSource,
                              .inviteWarning = answer.inviteWarning};
    };
    co_return co_await guardResult(std::move(action), QStringLiteral("AuthRepo.loginWithSms"));
}

QCoro::Task<AppResult<void>> AuthRepo::sendSmsCode(QString phone) {
    const auto deps = m_deps;
    auto action = [deps, phone]() -> QCoro::Task<void> {
        co_await deps->remote.sendSmsCode(phone, QStringLiteral("login"));
    };
    co_return co_await guardResult(std::move(action), QStringLiteral("AuthRepo.sendSmsCode"));
}

QCoro::Task<AppResult<QString>> AuthRepo::getAccountCancellationPhone() {
    const auto deps = m_deps;
    auto action = [deps]() -> QCoro::Task<QString> { co_return co_await deps->remote.fetchCancellationPhone(); };
    co_return co_await guardResult(std::move(action), QStringLiteral("AuthRepo.getAccountCancellationPhone"));
}

QCoro::Task<AppResult<void>> AuthRepo::sendAccountCancellationCode(QString phone) {
    const auto deps = m_deps;
    auto action = [deps, phone]() -> QCoro::Task<void> {
        // Same endpoint as the login code, told apart by the type "cancel" and with its own
        // failure message.
        co_await deps->remote.sendSmsCode(phone, QStringLiteral("cancel"),
                                           QStringLiteral("Failed to send account cancellation SMS code"));
    };
    co_return co_await guardResult(std::move(action), QStringLiteral("AuthRepo.sendAccountCancellationCode"));
}

QCoro::Task<AppResult<void>> AuthRepo::cancelAccount(QString code) {
    const auto deps = m_deps;
    auto action = [deps, code]() -> QCoro::Task<void> {
        const auto snapshot = co_await deps->store->read();
        // Without a subject it is not known whose account would be cancelled, nor whose cached
        // identity to clear afterwards.
        if (!snapshot.subject) throw AuthSessionChangedException();
        // If this raises, nothing local has been touched and the user stays signed in. The lock is
        // taken only after the answer.
        co_await deps->remote.cancelAccount(code, snapshot);

        // The service has deleted the account: whatever fails locally from here on, the
        // cancellation stands, and the store's in-memory session is dead all the same.
        auto guard = co_await deps->lock->lock();
        try {
            const bool revoked = co_await deps->store->revokeIfCurrent(snapshot);
            // The session is no longer the one that was cancelled, so the cache is left to its
            // successor. The result is still a success, as the account is gone.
            if (!revoked) co_return;
        } catch (const std::exception& error) {
            platform::logDebug(QStringLiteral("AuthRepo.cancelAccount"),
                               QStringLiteral("AuthRepo.cancelAccount local revocation failed after the service "
                                              "accepted the cancellation: ") +
                                   exceptionText(error));
        }
        try {
            // Reached after a failed revocation too. Clearing by id spares the identity of a
            // different user.
            co_await deps->local.clearUserIf(*snapshot.subject);
        } catch (const std::exception& error) {
            platform::logDebug(QStringLiteral("AuthRepo.cancelAccount"), exceptionText(error));
        }
    };
    co_return co_await guardResult(std::move(action), QStringLiteral("AuthRepo.cancelAccount"));
}

// The mutex comes from a provider of its own instead of being made by AuthRepo, so it can be
// shared by whatever must exclude the repository's steps.
const platform::Provider<platform::AsyncMutex> authRepoLockProvider{
    QStringLiteral("authRepoLock"), [](platform::ProviderRef&) { return std::make_shared<platform::AsyncMutex>(); }};

const platform::Provider<AuthRepo> authRepoProvider{
    QStringLiteral("authRepo"), [](platform::ProviderRef& ref) {
        // The value is not used here; watching it makes the refresh service a direct dependency of
        // this provider.
        ref.watch(tokenRefreshServiceProvider);
        return std::make_shared<AuthRepo>(ref.watch(apiClientProvider), ref.watch(appPreferencesProvider),
                                          ref.watch(authSessionStoreProvider), ref.watch(authRepoLockProvider));
    }};

}  // namespace corvane
