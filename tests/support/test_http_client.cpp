/*
 * Sends plain Qt requests and turns each reply into a value that outlives it. The send methods
 * chain start and finish; a test that has to act while a request is open calls the two itself.
 */
#include "tests/support/test_http_client.h"

#include <QNetworkRequest>

namespace corvane::testing {

// The first match wins, and a header with an empty value looks the same as an absent one.
QByteArray HttpResult::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

nlohmann::json HttpResult::json() const {
    // The last argument turns parse exceptions off: an empty or malformed body gives a discarded
    // value, so check is_discarded().
    return nlohmann::json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
}

QNetworkReply* TestHttpClient::start(const QByteArray& method, const QUrl& url, const QByteArray& body,
                                     const RawHeaders& headers) {
    QNetworkRequest request(url);
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    // The caller's headers are set first, so a Content-Type given there is kept.
    if (!body.isEmpty() && !request.hasRawHeader("Content-Type")) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    }
    return m_manager.sendCustomRequest(request, method, body);
}

HttpResult TestHttpClient::finish(QNetworkReply* reply, std::chrono::milliseconds wait) {
    // On a time-out the reply is neither aborted nor deleted; it stays with its manager.
    if (!waitUntil([reply] { return reply->isFinished(); }, wait)) return {};
    HttpResult result;
    result.finished = true;
    // Without an HTTP answer the attribute is an invalid variant, which toInt() turns into 0.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.error = reply->error();
    result.errorString = reply->errorString();
    result.body = reply->readAll();
    result.headers = reply->rawHeaderPairs();
    reply->deleteLater();
    return result;
}

HttpResult TestHttpClient::send(const QByteArray& method, const QUrl& url, const QByteArray& body,
                                const RawHeaders& headers) {
    return finish(start(method, url, body, headers));
}

HttpResult TestHttpClient::postJson(const QUrl& url, const nlohmann::json& body, const RawHeaders& headers) {
    return send("POST", url, QByteArray::fromStdString(body.dump()), headers);
}

}  // namespace corvane::testing
