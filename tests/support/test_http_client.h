#pragma once

#include "tests/support/wait_until.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPair>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <chrono>

namespace corvane::testing {

// What a finished (or abandoned) request gave.
struct HttpResult {
    bool finished = false;  // false: no answer within the wait
    int status = 0;         // 0 without an HTTP answer
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;

    QByteArray header(const QByteArray& name) const;  // any case; empty when absent
    nlohmann::json json() const;                      // the body parsed; null when it is not JSON
};

// Plain Qt requests for tests of the stand-in itself: no interceptors, no envelope checks.
// Waits run the event loop (never sleep) and are bounded, so a missing answer fails the test
// instead of hanging it.
class TestHttpClient {
public:
    using RawHeaders = QList<QPair<QByteArray, QByteArray>>;

    TestHttpClient() = default;

    // Sends at once; the reply belongs to the client's manager.
    QNetworkReply* start(const QByteArray& method, const QUrl& url, const QByteArray& body = {},
                         const RawHeaders& headers = {});
    static HttpResult finish(QNetworkReply* reply, std::chrono::milliseconds wait = waitLimit());

    HttpResult send(const QByteArray& method, const QUrl& url, const QByteArray& body = {},
                    const RawHeaders& headers = {});
    HttpResult get(const QUrl& url, const RawHeaders& headers = {}) { return send("GET", url, {}, headers); }
    HttpResult postJson(const QUrl& url, const nlohmann::json& body, const RawHeaders& headers = {});

    QNetworkAccessManager& manager() { return m_manager; }

private:
    QNetworkAccessManager m_manager;
};

}  // namespace corvane::testing
