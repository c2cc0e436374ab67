#pragma once

#include "app/account/auth_session_snapshot.h"
#include "app/account/token_refresh_exception.h"
#include "platform/clock.h"
#include "platform/http_client.h"
#include "platform/provider_scope.h"
#include "platform/single_flight.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

namespace corvane {

class AuthSessionStore;

// Exchanges the stored refresh token for new tokens, stores them in the session and hands the
// new access token back. Requests that fail together share one exchange per session snapshot.
// It sends through the bare client, outside authentication and the concurrency limit, so a
// refresh never triggers another refresh nor waits behind the requests it is to unblock.
class TokenRefreshService : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kRefreshTimeout{12000};
    static constexpr char kRefreshPath[] = "/api/mobile/auth/refresh";

    // The clock bounds each exchange; without one the service keeps a Qt clock.
    TokenRefreshService(std::shared_ptr<AuthSessionStore> store, std::unique_ptr<platform::HttpClient> bareClient,
                        QString apiBaseUrl, platform::Clock* clock = nullptr, QObject* parent = nullptr);
    ~TokenRefreshService() override;

    // The new access token of the snapshot's session, already stored. Fails with
    // AuthSessionChangedException when that session is gone (before, during or after the
    // exchange), TokenRefreshException "No refresh token available" or "Invalid refresh
    // response", the HTTP client's error (a connection time-out "Token refresh timeout" after
    // 12 s), or what the token store raises. A cancel ends only this caller's wait, with
    // OperationCancelled; the exchange goes on for the others.
    QCoro::Task<QString> refresh(AuthSessionSnapshot snapshot, platform::CancelToken cancel = {});

    // Once only: refuses further refreshes and drops the bare client with its connections.
    void close();
    bool isClosed() const { return m_closed; }

    bool isRefreshing(const AuthSessionSnapshot& snapshot) const { return m_flights.isInFlight(snapshot); }

private:
    QCoro::Task<QString> exchange(AuthSessionSnapshot snapshot);
    QCoro::Task<platform::HttpResponse> sendRefreshRequest(QString refreshToken);

    std::shared_ptr<AuthSessionStore> m_store;
    std::unique_ptr<platform::HttpClient> m_client;
    QString m_apiBaseUrl;
    std::unique_ptr<platform::Clock> m_ownClock;
    platform::Clock* m_clock = nullptr;
    platform::SingleFlight<AuthSessionSnapshot, QString> m_flights;
    bool m_closed = false;
};

// The refresher of this scope over its own bare client for the environment's API base URL;
// closed when disposed.
extern const platform::Provider<TokenRefreshService> tokenRefreshServiceProvider;

}  // namespace corvane
