/*
 * Trades a session's refresh token for a new access token over HTTP and settles every way this can
 * fail into an exception the caller can act on. refresh() checks the snapshot and joins or starts
 * a flight; exchange() reads the token, sends it through sendRefreshRequest() and stores the
 * answer. The service can be closed or destroyed at each suspension, so exchange() tests for that
 * before it touches a member again. Closing is reported as a changed session, never as a failed
 * refresh.
 */
#include "app/account/token_refresh_service.h"

#include "app/account/auth_session_store.h"
#include "app/core/api_http_client.h"
#include "app/core/app_environment.h"
#include "platform/completer.h"
#include "platform/logger.h"

#include <QPointer>

#include <nlohmann/json.hpp>

#include <optional>

namespace corvane {

namespace {

const QString kTag = QStringLiteral("TokenRefreshService");

// A token under its camel-case key, else its snake-case one; any value but null as text.
std::optional<QString> tokenField(const nlohmann::json& body, const char* key, const char* legacyKey) {
    // Needs an object; exchange() checks that first. With {"accessToken": null, "access_token":
    // "abc"} the null counts as missing and "abc" is returned; a number 42 comes back as "42".
    auto found = body.find(key);
    if (found == body.end() || found->is_null()) found = body.find(legacyKey);
    if (found == body.end() || found->is_null()) return std::nullopt;
    if (found->is_string()) return QString::fromStdString(found->get<std::string>());
    return QString::fromStdString(found->dump());
}

// Both parameters are taken by value so that they live in the coroutine frame after the caller has
// moved on. Nobody awaits this task, so every exception has to end in the completer.
QCoro::Task<void> settleWith(QCoro::Task<platform::HttpResponse> request,
                             platform::Completer<platform::HttpResponse> outcome) {
    try {
        outcome.complete(co_await std::move(request));
    } catch (...) {
        outcome.fail(std::current_exception());
    }
}

}  // namespace

TokenRefreshService::TokenRefreshService(std::shared_ptr<AuthSessionStore> store,
                                         std::unique_ptr<platform::HttpClient> bareClient, QString apiBaseUrl,
                                         platform::Clock* clock, QObject* parent)
    : QObject(parent), m_store(std::move(store)), m_client(std::move(bareClient)), m_apiBaseUrl(std::move(apiBaseUrl)),
      m_clock(clock) {
    // sendRefreshRequest() uses m_clock without a test, so it must never stay null.
    if (!m_clock) {
        m_ownClock = std::make_unique<platform::QtClock>();
        m_clock = m_ownClock.get();
    }
}

TokenRefreshService::~TokenRefreshService() = default;

void TokenRefreshService::close() {
    if (m_closed) return;
    // Set before the client goes: an exchange resumed by the cancellation must already see the
    // flag, or it would report the client's error instead of a changed session.
    m_closed = true;
    // Open exchanges end with the client's cancellation; nothing waits for them.
    m_client.reset();
}

QCoro::Task<QString> TokenRefreshService::refresh(AuthSessionSnapshot snapshot, platform::CancelToken cancel) {
    // A closed refresher belongs to a scope that is going away: nothing is to be expired for it.
    if (m_closed || !m_store->isCurrentSnapshot(snapshot)) throw AuthSessionChangedException();
    // Only for the log; the sharing itself happens in run().
    if (m_flights.isInFlight(snapshot)) {
        platform::logDebug(kTag, QStringLiteral("refresh() sharing in-flight refresh for epoch %1, subject %2")
                                     .arg(snapshot.epoch)
                                     .arg(snapshot.subject.value_or(QStringLiteral("null"))));
    }
    // Named first: GCC 12 destroys the captures of a lambda written inside a co_await twice.
    auto start = [this, snapshot] { return exchange(snapshot); };
    // The token goes to run() and not to exchange(), so the shared work knows nothing of a single
    // caller's cancel.
    co_return co_await m_flights.run(snapshot, std::move(start), std::move(cancel));
}

QCoro::Task<QString> TokenRefreshService::exchange(AuthSessionSnapshot snapshot) {
    // The service may be destroyed while this coroutine is suspended. The guard tells, and the
    // local store pointer stays usable without going through a member.
    QPointer self(this);
    const auto store = m_store;
    const auto refreshToken = co_await store->readRefreshToken(snapshot);
    if (!self) throw AuthSessionChangedException();
    if (!refreshToken || refreshToken->isEmpty()) {
        // A missing token is an error of this session only while the session is still current; if
        // it ended during the read, the absence says nothing about it.
        if (store->isCurrentSnapshot(snapshot)) throw TokenRefreshException(kNoRefreshTokenMessage);
        throw AuthSessionChangedException();
    }
    // close() has reset m_client, which the next step dereferences.
    if (m_closed) throw AuthSessionChangedException();

    std::optional<platform::HttpResponse> answer;
    // Held back instead of thrown on at once, because the test for closing below must come before
    // the client's own error.
    std::exception_ptr failure;
    try {
        answer.emplace(co_await sendRefreshRequest(*refreshToken));
    } catch (...) {
        failure = std::current_exception();
    }
    // Closing cancels the exchange; that says nothing about the session, which must not expire for it.
    if (!self || m_closed) throw AuthSessionChangedException();
    if (failure) std::rethrow_exception(failure);
    const auto& response = *answer;
    // Any other status, a body that is no object, and an absent or empty access token all end in
    // the invalid-response error at the bottom; even a 201 with tokens does.
    if (response.statusCode == 200 && response.body.is_object()) {
        const auto accessToken = tokenField(response.body, "accessToken", "access_token");
        if (accessToken && !accessToken->isEmpty()) {
            const auto newRefreshToken = tokenField(response.body, "refreshToken", "refresh_token");
            // An answer without a refresh token passes an empty optional on to the store. When the
            // store refuses, the new access token is not handed out. No member is used after this
            // await, so the service may be gone by then.
            const bool stored = co_await store->storeRefreshedTokens(snapshot, *accessToken, newRefreshToken);
            if (!stored) throw AuthSessionChangedException();
            co_return *accessToken;
        }
    }
    platform::logDebug(kTag, QStringLiteral("Invalid refresh response (status=%1)").arg(response.statusCode));
    throw TokenRefreshException(kInvalidRefreshResponseMessage);
}

QCoro::Task<platform::HttpResponse> TokenRefreshService::sendRefreshRequest(QString refreshToken) {
    platform::HttpRequestOptions request;
    request.method = QStringLiteral("POST");
    request.path = m_apiBaseUrl + QString::fromLatin1(kRefreshPath);
    request.body = nlohmann::json{{"refreshToken", refreshToken.toStdString()}};

    platform::Completer<platform::HttpResponse> outcome;
    // The request and the timer race for one completer. An answer after 3 s ends the wait then;
    // with none by 12 s the timer fails it.
    settleWith(m_client->send(std::move(request)), outcome);  // runs on by itself
    // The request is left to finish on its own; only our wait for it is bounded.
    const auto timeout = m_clock->singleShot(kRefreshTimeout, nullptr, [outcome]() mutable {
        // A fresh request with method and path only, so the error does not carry the body with the
        // refresh token.
        platform::HttpRequestOptions timedOut;
        timedOut.method = QStringLiteral("POST");
        timedOut.path = QString::fromLatin1(kRefreshPath);
        outcome.fail(platform::HttpClientError({.kind = platform::HttpClientErrorKind::connectionTimeout,
                                                .message = QStringLiteral("Token refresh timeout"),
                                                .request = timedOut,
                                                .stackTrace = platform::captureStackTrace()}));
    });
    co_return co_await outcome.wait();
}

const platform::Provider<TokenRefreshService> tokenRefreshServiceProvider{
    QStringLiteral("tokenRefreshService"), [](platform::ProviderRef& ref) {
        const QString baseUrl = currentApiBaseUrl();
        auto* clock = ref.watch(apiClockProvider).get();
        auto service = std::make_shared<TokenRefreshService>(
            ref.watch(authSessionStoreProvider), createBareApiHttpClient(QUrl(baseUrl), clock), baseUrl, clock);
        // A raw pointer, so that the dispose callback does not become another owner of the
        // service.
        ref.onDispose([raw = service.get()] { raw->close(); });
        return service;
    }};

}  // namespace corvane
