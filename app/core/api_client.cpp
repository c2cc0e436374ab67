/*
 * Turns each REST call into one request object and passes it through a single coroutine, send,
 * which awaits the HTTP client and logs a failure before passing it on. The verb methods are plain
 * functions, not coroutines: they build the shared part with requestOf, add their own query, body
 * or response type, and return the task that send gives them. The HTTP client is the only state
 * the calls share.
 */
#include "app/core/api_client.h"

#include "app/core/api_request.h"
#include "platform/logger.h"

namespace corvane {

using platform::HttpRequestOptions;
using platform::HttpResponse;

namespace {

// Fills only what the verbs have in common; query, body and response type keep their defaults
// until the calling verb sets them.
HttpRequestOptions requestOf(QString method, QString path, ApiRequestOptions options, platform::CancelToken cancel) {
    HttpRequestOptions request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.headers = std::move(options.headers);
    request.extras = std::move(options.extras);
    request.cancel = std::move(cancel);
    return request;
}

}  // namespace

// The client must not be null: send, close and httpClient dereference it without a check.
ApiClient::ApiClient(std::unique_ptr<platform::HttpClient> http) : m_http(std::move(http)) {}

ApiClient::~ApiClient() = default;

QCoro::Task<HttpResponse> ApiClient::get(QString path, QMap<QString, QString> query, ApiRequestOptions options,
                                         platform::CancelToken cancel) {
    auto request = requestOf(QStringLiteral("GET"), std::move(path), std::move(options), std::move(cancel));
    request.query = std::move(query);
    return send(std::move(request));
}

QCoro::Task<HttpResponse> ApiClient::post(QString path, platform::HttpBody body, ApiRequestOptions options,
                                          platform::CancelToken cancel) {
    auto request = requestOf(QStringLiteral("POST"), std::move(path), std::move(options), std::move(cancel));
    request.body = std::move(body);
    return send(std::move(request));
}

QCoro::Task<HttpResponse> ApiClient::put(QString path, nlohmann::json body, ApiRequestOptions options,
                                         platform::CancelToken cancel) {
    auto request = requestOf(QStringLiteral("PUT"), std::move(path), std::move(options), std::move(cancel));
    request.body = std::move(body);
    return send(std::move(request));
}

QCoro::Task<HttpResponse> ApiClient::del(QString path, std::optional<nlohmann::json> body, ApiRequestOptions options,
                                         platform::CancelToken cancel) {
    auto request = requestOf(QStringLiteral("DELETE"), std::move(path), std::move(options), std::move(cancel));
    // Without a body the request keeps its default one. An optional that holds JSON null still
    // counts as a body and is assigned.
    if (body) request.body = std::move(*body);
    return send(std::move(request));
}

QCoro::Task<HttpResponse> ApiClient::upload(QString path, platform::HttpMultipartBody form, ApiRequestOptions options,
                                            platform::CancelToken cancel) {
    auto request = requestOf(QStringLiteral("POST"), std::move(path), std::move(options), std::move(cancel));
    request.body = std::move(form);
    return send(std::move(request));
}

QCoro::Task<HttpResponse> ApiClient::download(QString path, ApiRequestOptions options, platform::CancelToken cancel) {
    auto request = requestOf(QStringLiteral("GET"), std::move(path), std::move(options), std::move(cancel));
    request.responseType = platform::HttpResponseType::bytes;
    return send(std::move(request));
}

void ApiClient::close() { m_http->close(); }

QCoro::Task<HttpResponse> ApiClient::send(HttpRequestOptions request) {
    // The label depends on the method and path as given here, so it is only worked out when a
    // failure needs it. Nothing of `this` is touched after the await.
    const QString method = request.method;
    // Both strings are copied because the move into the client below takes the request's contents.
    const QString path = request.path;
    auto pending = m_http->send(std::move(request));
    try {
        // Awaiting here, rather than returning the pending task, is what brings its exception into
        // the catch below.
        co_return co_await std::move(pending);
    } catch (...) {
        platform::logDebug(QStringLiteral("api_client.response.error"),
                           QStringLiteral("request=") + apiRequestLabel(method, path));
        // Rethrows the same exception object, so callers can still tell errors apart by type.
        throw;
    }
}

}  // namespace corvane
