#pragma once

#include "platform/clock.h"
#include "platform/http_interceptor.h"
#include "platform/http_types.h"

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <memory>
#include <vector>

namespace corvane::platform {

namespace detail {
struct HttpClientCore;
}

struct HttpClientOptions {
    QUrl baseUrl;
    HttpHeaders headers;  // sent with every request unless the request sets the same header
    // Connect: until the request is on the wire; send: between chunks of the body; receive:
    // between chunks of the answer. Zero or less: no limit.
    std::chrono::milliseconds connectTimeout{10000};
    std::chrono::milliseconds sendTimeout{10000};
    std::chrono::milliseconds receiveTimeout{10000};
    QVariantMap extras;  // copied into every request's extras
};

// What an interceptor keeps of the client it belongs to: enough to fetch a request again.
// It does not keep the client alive; once the client is destroyed a fetch fails with kind cancel.
class HttpClientHandle {
public:
    HttpClientHandle() = default;

    QCoro::Task<HttpResponse> fetch(HttpRequestHandle request) const;
    bool isValid() const;

private:
    friend class HttpClient;
    explicit HttpClientHandle(std::weak_ptr<detail::HttpClientCore> core) : m_core(std::move(core)) {}
    std::weak_ptr<detail::HttpClientCore> m_core;
};

// HTTP over QNetworkAccessManager with an interceptor chain, cancellation tokens aborting the
// reply, time-outs on the given clock, and JSON decoding of every reply (raw bytes kept).
// A reply outside 200..299 fails with kind badResponse carrying the response.
//
// Each send goes on the wire once. Qt would send a request again by itself when its connection
// closes before the answer; the client refuses that (see HttpUploadBody), and the send fails
// with kind connectionError. Repeating a request is the interceptors' business.
//
// Requests under way keep what they need alive, so destroying the client while requests are
// open is safe: they end with kind cancel. close() only refuses new requests.
class HttpClient {
public:
    // Without a clock the client keeps its own Qt clock. A given clock must outlive the client
    // and every request started through it.
    explicit HttpClient(HttpClientOptions options, Clock* clock = nullptr);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    const HttpClientOptions& options() const;
    HttpClientHandle handle() const;

    // Appends to the chain and attaches the interceptor to this client; returns it for the caller
    // to keep an eye on. Add interceptors before the first request.
    template <typename T>
    T* addInterceptor(std::unique_ptr<T> interceptor) {
        T* raw = interceptor.get();
        append(std::unique_ptr<HttpInterceptor>(std::move(interceptor)));
        return raw;
    }

    // The first interceptor of type T in the chain, or null.
    template <typename T>
    T* findInterceptor() const {
        for (auto* interceptor : interceptors()) {
            if (auto* found = dynamic_cast<T*>(interceptor)) return found;
        }
        return nullptr;
    }
    std::vector<HttpInterceptor*> interceptors() const;

    // Runs the whole chain on the given options object. A re-send from a hook passes the same
    // handle again, so it is not refused by close().
    QCoro::Task<HttpResponse> fetch(HttpRequestHandle request);

    // A new request: the client's headers and extras under the options' own.
    QCoro::Task<HttpResponse> send(HttpRequestOptions options);
    HttpRequestHandle prepare(HttpRequestOptions options) const;

    QCoro::Task<HttpResponse> get(QString path, QMap<QString, QString> query = {}, HttpRequestOptions options = {});
    QCoro::Task<HttpResponse> post(QString path, HttpBody body = {}, HttpRequestOptions options = {});
    QCoro::Task<HttpResponse> put(QString path, HttpBody body = {}, HttpRequestOptions options = {});
    QCoro::Task<HttpResponse> del(QString path, HttpBody body = {}, HttpRequestOptions options = {});
    // POST of a multipart form (fields and files).
    QCoro::Task<HttpResponse> upload(QString path, HttpMultipartBody form, HttpRequestOptions options = {});
    // GET whose answer is kept as bytes only (images, clips).
    QCoro::Task<HttpResponse> download(QString path, HttpRequestOptions options = {});

    // New requests fail at once with kind unknown; open ones (and their re-sends) go on.
    void close();
    bool isClosed() const;

    // Replies on the wire now; for tests and diagnostics.
    int activeReplyCount() const;
    // Of those, the ones whose request is all out and whose answer is awaited.
    int awaitingAnswerCount() const;
    // The same over every client of the process, including those kept alive by a request
    // after their owner let go; a test waits for none before its clock goes.
    static int activeReplyCountInProcess();

private:
    void append(std::unique_ptr<HttpInterceptor> interceptor);

    std::shared_ptr<detail::HttpClientCore> m_core;
};

}  // namespace corvane::platform
