#pragma once

#include "platform/cancel_token.h"
#include "platform/http_client.h"
#include "platform/http_types.h"

#include <QMap>
#include <QString>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace corvane {

// What a caller may add to one request.
struct ApiRequestOptions {
    platform::HttpHeaders headers;
    QVariantMap extras;
};

// The one way to the service's REST API: four verbs (and an upload and a download) over one
// send routine that notes every failure in the debug log by its request label. Responses are
// returned unchecked; the caller reads the envelope. Errors are the HTTP client's, unchanged.
class ApiClient {
public:
    explicit ApiClient(std::unique_ptr<platform::HttpClient> http);
    ~ApiClient();
    ApiClient(const ApiClient&) = delete;
    ApiClient& operator=(const ApiClient&) = delete;

    QCoro::Task<platform::HttpResponse> get(QString path, QMap<QString, QString> query = {},
                                            ApiRequestOptions options = {}, platform::CancelToken cancel = {});
    QCoro::Task<platform::HttpResponse> post(QString path, platform::HttpBody body = {}, ApiRequestOptions options = {},
                                             platform::CancelToken cancel = {});
    QCoro::Task<platform::HttpResponse> put(QString path, nlohmann::json body, ApiRequestOptions options = {},
                                            platform::CancelToken cancel = {});
    // DELETE.
    QCoro::Task<platform::HttpResponse> del(QString path, std::optional<nlohmann::json> body = std::nullopt,
                                            ApiRequestOptions options = {}, platform::CancelToken cancel = {});
    // A multipart form (fields and files), POSTed.
    QCoro::Task<platform::HttpResponse> upload(QString path, platform::HttpMultipartBody form,
                                               ApiRequestOptions options = {}, platform::CancelToken cancel = {});
    // A GET whose answer is kept as bytes (images, clips); the body is not decoded.
    QCoro::Task<platform::HttpResponse> download(QString path, ApiRequestOptions options = {},
                                                 platform::CancelToken cancel = {});

    // No new requests; open ones are left to finish.
    void close();

    platform::HttpClient& httpClient() { return *m_http; }

private:
    QCoro::Task<platform::HttpResponse> send(platform::HttpRequestOptions request);

    std::unique_ptr<platform::HttpClient> m_http;
};

}  // namespace corvane
