#include "app/account/api_auth_interceptor.h"

#include "app/account/auth_session_store.h"
#include "app/account/auth_state_notifier.h"
#include "app/account/token_refresh_service.h"
#include "app/core/api_client.h"
#include "app/core/api_http_client.h"
#include "app/core/app_environment.h"
#include "app/core/app_exceptions.h"
#include "platform/logger.h"

#include <QVariant>

namespace corvane {

using platform::HttpClientError;
using platform::HttpHookResult;
using platform::HttpRequestHandle;
using platform::HttpResponse;

namespace {

const QString kTag = QStringLiteral("api_client.auth");
const QString kAuthorization = QStringLiteral("Authorization");

bool isAuthFailureBody(const nlohmann::json& body) {
    if (!body.is_object()) return false;
    const auto code = body.find("code");
    return code != body.end() && code->is_number_integer() && *code == 401;
}

bool flag(const platform::HttpRequestOptions& request, const char* key) {
    return request.extras.value(QString::fromLatin1(key)).toBool();
}

void setFlag(platform::HttpRequestOptions& request, const char* key) {
    request.extras.insert(QString::fromLatin1(key), true);
}

void setBearer(platform::HttpRequestOptions& request, const QString& token) {
    request.headers.set(kAuthorization, QStringLiteral("Bearer ") + token);
}

}  // namespace

HttpClientError staleSessionError(const platform::HttpRequestOptions& request) {
    return HttpClientError({.kind = platform::HttpClientErrorKind::cancel,
                            .message = kStaleSessionMessage,
                            .request = request,
                            .inner = std::make_exception_ptr(AuthSessionChangedException()),
                            .stackTrace = platform::captureStackTrace()});
}

ApiAuthInterceptor::ApiAuthInterceptor(std::shared_ptr<AuthSessionStore> store,
                                       std::shared_ptr<TokenRefreshService> refresh,
                                       SessionExpiredCallback onSessionExpired)
    : m_store(std::move(store)), m_refresh(std::move(refresh)), m_onSessionExpired(std::move(onSessionExpired)) {
    if (!m_store) throw ArgumentError(QStringLiteral("store"), QStringLiteral("must not be null"));
    if (!m_refresh) throw ArgumentError(QStringLiteral("refresh"), QStringLiteral("must not be null"));
}

ApiAuthInterceptor::~ApiAuthInterceptor() = default;

std::optional<AuthSessionSnapshot> ApiAuthInterceptor::snapshotOf(const platform::HttpRequestOptions& request) {
    const QVariant value = request.extras.value(QString::fromLatin1(kSnapshotExtra));
    if (value.metaType() != QMetaType::fromType<AuthSessionSnapshot>()) return std::nullopt;
    return value.value<AuthSessionSnapshot>();
}

// Whether the request's session is still the store's. A quarantined store, or one revoked for
// this process only, stays in its session of no user: requests then go out without a token
// (the store hands none out) instead of being refused, so that signing in again stays possible.
bool ApiAuthInterceptor::holds(const AuthSessionSnapshot& snapshot) const { return m_store->matchesSnapshot(snapshot); }

QCoro::Task<HttpHookResult> ApiAuthInterceptor::onRequest(HttpRequestHandle request) {
    if (request->path.contains(QString::fromLatin1(kRefreshPathFragment))) co_return HttpHookResult::next();
    const auto store = m_store;

    auto snapshot = snapshotOf(*request);
    if (!snapshot) snapshot = co_await store->read();
    request->extras.insert(QString::fromLatin1(kSnapshotExtra), QVariant::fromValue(*snapshot));

    const auto token = co_await store->readAccessToken(*snapshot);
    if (!holds(*snapshot)) co_return HttpHookResult::reject(staleSessionError(*request));
    if (token && !token->isEmpty()) setBearer(*request, *token);
    co_return HttpHookResult::next();
}

QCoro::Task<HttpHookResult> ApiAuthInterceptor::onResponse(const HttpResponse& response, HttpRequestHandle request) {
    const auto snapshot = snapshotOf(*request);
    if (snapshot && !holds(*snapshot)) co_return HttpHookResult::reject(staleSessionError(*request));
    if (!isAuthFailureBody(response.body)) co_return HttpHookResult::next();

    if (flag(*request, kIsRetryExtra)) {
        setFlag(*request, kTerminalExtra);
        if (snapshot) co_await expireSession(*snapshot);
        // The caller sees the envelope with code 401, which its envelope check rejects.
        co_return HttpHookResult::next();
    }
    if (!snapshot) co_return HttpHookResult::next();

    auto outcome = co_await refreshAndResend(request, *snapshot);
    if (outcome.response) co_return HttpHookResult::resolve(std::move(*outcome.response));
    if (outcome.error) co_return HttpHookResult::reject(std::move(*outcome.error));
    if (!holds(*snapshot)) co_return HttpHookResult::reject(staleSessionError(*request));
    co_return HttpHookResult::next();
}

QCoro::Task<HttpHookResult> ApiAuthInterceptor::onError(HttpClientError error, HttpRequestHandle request) {
    if (!error.response() || error.statusCode() != 401) co_return HttpHookResult::next();

    const auto snapshot = snapshotOf(*request);
    if (!snapshot || !holds(*snapshot)) co_return HttpHookResult::reject(staleSessionError(*request));

    if (flag(*request, kIsRetryExtra)) {
        setFlag(*request, kTerminalExtra);
        co_await expireSession(*snapshot);
        co_return HttpHookResult::next();
    }

    auto outcome = co_await refreshAndResend(request, *snapshot);
    if (outcome.response) co_return HttpHookResult::resolve(std::move(*outcome.response));
    // The re-send's own failure goes on through the hooks after this one.
    if (outcome.error) co_return HttpHookResult::next(std::move(*outcome.error));
    if (holds(*snapshot)) co_return HttpHookResult::next();
    co_return HttpHookResult::reject(staleSessionError(*request));
}

QCoro::Task<ApiAuthInterceptor::ResendOutcome> ApiAuthInterceptor::refreshAndResend(HttpRequestHandle request,
                                                                                      AuthSessionSnapshot snapshot) {
    if (!holds(snapshot)) co_return ResendOutcome{};
    const auto refresh = m_refresh;
    const auto client = m_client;

    // Failures are taken out of the handlers before anything is awaited or returned: a
    // co_return inside a handler is not reliable with our compiler.
    std::optional<QString> token;
    bool sessionChanged = false;
    bool cancelled = false;
    try {
        token = co_await refresh->refresh(snapshot, request->cancel);
    } catch (const AuthSessionChangedException&) {
        sessionChanged = true;
    } catch (const platform::OperationCancelled&) {
        // The caller gave up waiting; that says nothing about the session.
        cancelled = true;
    } catch (const std::exception& error) {
        // No refresh token, an invalid refresh answer, a refresh time-out: the session cannot be
        // renewed.
        platform::logDebug(kTag, QStringLiteral("Token refresh failed: ") + exceptionText(error));
    }
    if (sessionChanged) co_return ResendOutcome{};
    if (cancelled) co_return ResendOutcome{.error = platform::httpCancellationError(*request)};
    if (!token) {
        co_await expireSession(snapshot);
        co_return ResendOutcome{};
    }
    if (!holds(snapshot)) co_return ResendOutcome{};

    setBearer(*request, *token);
    setFlag(*request, kIsRetryExtra);
    request->extras.insert(QString::fromLatin1(kSnapshotExtra), QVariant::fromValue(snapshot));
    std::optional<HttpResponse> response;
    std::optional<HttpClientError> failure;
    try {
        response.emplace(co_await client.fetch(request));
    } catch (const HttpClientError& error) {
        failure.emplace(error);
    }
    if (failure) {
        // A second authentication failure has expired the session already (terminal). Any other
        // failure is the re-send's own (a server error, a cancel by the caller): the refresh has
        // just shown the session to be renewable, so it is kept and the request fails as it would
        // have without the refresh.
        co_return ResendOutcome{.error = std::move(failure)};
    }
    if (flag(*request, kTerminalExtra) || holds(snapshot)) co_return ResendOutcome{.response = std::move(response)};
    co_return ResendOutcome{};
}

QCoro::Task<void> ApiAuthInterceptor::expireSession(AuthSessionSnapshot snapshot) {
    const auto store = m_store;
    const auto onSessionExpired = m_onSessionExpired;
    try {
        if (onSessionExpired) {
            co_await onSessionExpired(snapshot);
        } else {
            co_await store->revokeIfCurrent(snapshot);
        }
    } catch (const std::exception& error) {
        // The revocation holds in memory whatever failed on the way; the request's own outcome
        // is what the caller needs to hear.
        platform::logWarning(kTag, QStringLiteral("Session expiry failed: ") + exceptionText(error));
    }
}

std::shared_ptr<ApiClient> createAuthenticatedApiClient(const QString& baseUrl, std::shared_ptr<AuthSessionStore> store,
                                                        std::shared_ptr<TokenRefreshService> refresh,
                                                        ApiAuthInterceptor::SessionExpiredCallback onSessionExpired,
                                                        platform::Clock* clock) {
    ApiHttpClientDependencies parts;
    parts.authInterceptor =
        std::make_unique<ApiAuthInterceptor>(std::move(store), std::move(refresh), std::move(onSessionExpired));
    parts.clock = clock;
    return std::make_shared<ApiClient>(createApiHttpClient(QUrl(baseUrl), std::move(parts)));
}

namespace {

std::shared_ptr<ApiClient> buildApiClient(platform::ProviderRef& ref,
                                          ApiAuthInterceptor::SessionExpiredCallback onSessionExpired) {
    auto api = createAuthenticatedApiClient(currentApiBaseUrl(), ref.watch(authSessionStoreProvider),
                                            ref.watch(tokenRefreshServiceProvider), std::move(onSessionExpired),
                                            ref.watch(apiClockProvider).get());
    ref.onDispose([raw = api.get()] { raw->close(); });
    return api;
}

// The notifier is looked up when a session expires, not when the client is built: the notifier
// stands on the repository, which stands on this client.
QCoro::Task<bool> expireThroughNotifier(platform::ProviderRef ref, AuthSessionSnapshot snapshot) {
    std::shared_ptr<AuthStateNotifier> notifier;
    try {
        if (ref.mounted()) notifier = ref.read(authStateNotifierProvider);
    } catch (const std::exception& error) {
        platform::logWarning(kTag, QStringLiteral("No auth state for the session expiry: ") + exceptionText(error));
    }
    if (!notifier) co_return false;
    co_return co_await AuthStateActions::boundTo(notifier.get()).handleSessionExpired(std::move(snapshot));
}

}  // namespace

const platform::Provider<ApiClient> apiClientProvider{
    QStringLiteral("apiClient"), [](platform::ProviderRef& ref) { return buildApiClient(ref, {}); }};

platform::ProviderOverride apiClientWithSessionExpiryOverride() {
    return apiClientProvider.overrideWith([](platform::ProviderRef& ref) {
        return buildApiClient(ref, [ref](AuthSessionSnapshot snapshot) {
            return expireThroughNotifier(ref, std::move(snapshot));
        });
    });
}

}  // namespace corvane
