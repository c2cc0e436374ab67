#pragma once

#include "app/account/auth_session_snapshot.h"
#include "app/core/api_client.h"
#include "platform/http_client.h"
#include "platform/http_interceptor.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class AuthSessionStore;
class TokenRefreshService;

inline const QString kStaleSessionMessage = QStringLiteral("Request belongs to a stale authentication session");

// The error of a request whose session is no longer the current one: kind cancel (so every
// interceptor releases what it holds), AuthSessionChangedException as inner error.
platform::HttpClientError staleSessionError(const platform::HttpRequestOptions& request);

// Ties every request to the session it was started in: notes the session's snapshot in the
// request's extras, sends the session's access token as a bearer token, and rejects requests,
// answers and failures of a session that is no longer current. An authentication failure
// (status 401, or a body whose `code` is 401) refreshes the token once, through the shared
// refresh, and re-sends the request once; when that does not help, the session is expired.
class ApiAuthInterceptor final : public platform::HttpInterceptor {
public:
    // Expires the session of the snapshot if it is still current; the answer is not used.
    using SessionExpiredCallback = std::function<QCoro::Task<bool>(AuthSessionSnapshot)>;

    static constexpr char kSnapshotExtra[] = "authSessionSnapshot";
    static constexpr char kIsRetryExtra[] = "isRetry";
    static constexpr char kTerminalExtra[] = "terminalAuthFailure";
    static constexpr char kRefreshPathFragment[] = "/api/mobile/auth/refresh";

    // Without a callback an expiry revokes through the store.
    ApiAuthInterceptor(std::shared_ptr<AuthSessionStore> store, std::shared_ptr<TokenRefreshService> refresh,
                       SessionExpiredCallback onSessionExpired = {});
    ~ApiAuthInterceptor() override;

    void attach(const platform::HttpClientHandle& client) override { m_client = client; }

    QCoro::Task<platform::HttpHookResult> onRequest(platform::HttpRequestHandle request) override;
    QCoro::Task<platform::HttpHookResult> onResponse(const platform::HttpResponse& response,
                                                     platform::HttpRequestHandle request) override;
    QCoro::Task<platform::HttpHookResult> onError(platform::HttpClientError error,
                                                  platform::HttpRequestHandle request) override;

    // The snapshot a request carries, if any.
    static std::optional<AuthSessionSnapshot> snapshotOf(const platform::HttpRequestOptions& request);

private:
    // What the one refresh and re-send gave: a response, an error that ends the request, or
    // neither (the caller decides from the snapshot).
    struct ResendOutcome {
        std::optional<platform::HttpResponse> response;
        std::optional<platform::HttpClientError> error;
    };

    bool holds(const AuthSessionSnapshot& snapshot) const;
    QCoro::Task<ResendOutcome> refreshAndResend(platform::HttpRequestHandle request, AuthSessionSnapshot snapshot);
    QCoro::Task<void> expireSession(AuthSessionSnapshot snapshot);

    std::shared_ptr<AuthSessionStore> m_store;
    std::shared_ptr<TokenRefreshService> m_refresh;
    SessionExpiredCallback m_onSessionExpired;
    platform::HttpClientHandle m_client;
};

// The application's client: the main HTTP client for the base URL with this interceptor in its
// authentication slot, its time on clock (none: Qt timers).
std::shared_ptr<ApiClient> createAuthenticatedApiClient(
    const QString& baseUrl, std::shared_ptr<AuthSessionStore> store, std::shared_ptr<TokenRefreshService> refresh,
    ApiAuthInterceptor::SessionExpiredCallback onSessionExpired = {}, platform::Clock* clock = nullptr);

// The API client of this scope for the environment's base URL, over the scope's session store and
// token refresh, without a session-expiry callback (expiry revokes through the store); closed when
// disposed.
extern const platform::Provider<ApiClient> apiClientProvider;

// Start-up's replacement of apiClientProvider: the same client whose session-expiry callback is
// AuthStateNotifier.handleSessionExpired of the scope.
platform::ProviderOverride apiClientWithSessionExpiryOverride();

}  // namespace corvane
