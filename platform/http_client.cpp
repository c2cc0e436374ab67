#include "platform/http_client.h"

#include "platform/completer.h"
#include "platform/http_upload_body.h"
#include "platform/json_nesting.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <exception>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace corvane::platform {

using std::chrono::milliseconds;

// ---- hook results and defaults ----

HttpHookResult HttpHookResult::next(HttpResponse replacement) {
    HttpHookResult result;
    result.m_response.emplace(std::move(replacement));
    return result;
}

HttpHookResult HttpHookResult::next(HttpClientError replacement) {
    HttpHookResult result;
    result.m_error.emplace(std::move(replacement));
    return result;
}

HttpHookResult HttpHookResult::resolve(HttpResponse response) {
    HttpHookResult result;
    result.m_action = Action::resolve;
    result.m_response.emplace(std::move(response));
    return result;
}

HttpHookResult HttpHookResult::reject(HttpClientError error) {
    HttpHookResult result;
    result.m_action = Action::reject;
    result.m_error.emplace(std::move(error));
    return result;
}

QCoro::Task<HttpHookResult> HttpInterceptor::onRequest(HttpRequestHandle) { co_return HttpHookResult::next(); }

QCoro::Task<HttpHookResult> HttpInterceptor::onResponse(const HttpResponse&, HttpRequestHandle) {
    co_return HttpHookResult::next();
}

QCoro::Task<HttpHookResult> HttpInterceptor::onError(HttpClientError, HttpRequestHandle) {
    co_return HttpHookResult::next();
}

HttpClientError httpCancellationError(const HttpRequestOptions& request) {
    const QString reason = request.cancel.reason();
    return HttpClientError({.kind = HttpClientErrorKind::cancel,
                            .message = reason.isEmpty() ? QStringLiteral("The request was cancelled") : reason,
                            .request = request,
                            .inner = std::make_exception_ptr(OperationCancelled(reason)),
                            .stackTrace = captureStackTrace()});
}

// ---- the shared core ----

namespace detail {

class ReplyWatch;

struct HttpClientCore {
    HttpClientOptions options;
    QString baseText;  // the base URL, encoded, without trailing slashes
    std::unique_ptr<Clock> ownClock;
    Clock* clock = nullptr;
    std::unique_ptr<QNetworkAccessManager> manager;
    std::vector<std::unique_ptr<HttpInterceptor>> interceptors;
    bool closed = false;
    bool disposed = false;
    std::unordered_map<const HttpRequestOptions*, int> openRequests;  // fetch depth per handle
    std::unordered_set<ReplyWatch*> replies;

    ~HttpClientCore() {
        // The manager's replies go with it; the watches have already let go of them.
        manager.reset();
    }
};

}  // namespace detail

namespace {

using detail::HttpClientCore;

constexpr char kClosedMessage[] = "The HTTP client is closed and takes no new requests";
constexpr char kDisposedMessage[] = "The HTTP client was destroyed before the request ended";

QString exceptionMessage(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

HttpClientError failure(HttpClientErrorKind kind, QString message, const HttpRequestOptions& request,
                        std::optional<HttpResponse> response = std::nullopt, std::exception_ptr inner = nullptr) {
    return HttpClientError({.kind = kind,
                            .message = std::move(message),
                            .request = request,
                            .response = std::move(response),
                            .inner = std::move(inner),
                            .stackTrace = captureStackTrace(2)});
}

// Whatever a hook threw, as the error of this request.
HttpClientError hookFailure(const std::exception_ptr& thrown, const HttpRequestOptions& request) {
    try {
        std::rethrow_exception(thrown);
    } catch (const HttpClientError& error) {
        return error;
    } catch (...) {
        return failure(HttpClientErrorKind::unknown, exceptionMessage(thrown), request, std::nullopt, thrown);
    }
}

// The same error, describing the request as it stands now.
HttpClientError withRequest(const HttpClientError& error, const HttpRequestOptions& request) {
    std::optional<HttpResponse> response = error.response();
    if (response) response->request = request;
    return HttpClientError({.kind = error.kind(),
                            .message = error.message(),
                            .request = request,
                            .response = std::move(response),
                            .inner = error.inner(),
                            .stackTrace = error.stackTrace()});
}

// Resumes a waiter in a later turn of the loop, never inside a Qt signal: the resumed code may
// drop the last reference to the network manager that is emitting.
void completeLater(AsyncEvent event) {
    auto* app = QCoreApplication::instance();
    if (!app) {
        event.complete();
        return;
    }
    QMetaObject::invokeMethod(app, [event]() mutable { event.complete(); }, Qt::QueuedConnection);
}

// ---- building the request ----

bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(-1) == b.port(-1);
}

QString encodedQuery(const QMap<QString, QString>& query) {
    QStringList items;
    for (auto it = query.cbegin(); it != query.cend(); ++it) {
        items.append(QString::fromLatin1(QUrl::toPercentEncoding(it.key())) + QLatin1Char('=') +
                     QString::fromLatin1(QUrl::toPercentEncoding(it.value())));
    }
    return items.join(QLatin1Char('&'));
}

// "scheme://" at the start, by RFC 3986's letters of a scheme.
bool hasScheme(const QString& path) {
    const qsizetype colon = path.indexOf(QStringLiteral("://"));
    if (colon <= 0 || !path.at(0).isLetter()) return false;
    for (qsizetype i = 1; i < colon; ++i) {
        const QChar c = path.at(i);
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('+') && c != QLatin1Char('.') &&
            c != QLatin1Char('-')) {
            return false;
        }
    }
    return true;
}

bool isMethodToken(const QString& method) {
    if (method.isEmpty()) return false;
    return std::all_of(method.cbegin(), method.cend(),
                       [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); });
}

// The base URL, encoded, without trailing slashes: paths are appended to it.
QUrl resolveUrl(const QString& base, const HttpRequestOptions& options) {
    QUrl url;
    if (hasScheme(options.path)) {
        url = QUrl(options.path);
    } else {
        QString text = base;
        QString path = options.path;
        if (!path.isEmpty() && !path.startsWith(QLatin1Char('/')) && !path.startsWith(QLatin1Char('?'))) {
            path.prepend(QLatin1Char('/'));
        }
        url = QUrl(text + path);
    }
    const QString scheme = url.scheme().toLower();
    const bool http = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    if (!url.isValid() || url.host().isEmpty() || !http) {
        throw failure(HttpClientErrorKind::unknown, QStringLiteral("Not an HTTP address: ") + options.path, options);
    }
    if (!options.query.isEmpty()) {
        const QString existing = url.query(QUrl::FullyEncoded);
        const QString added = encodedQuery(options.query);
        url.setQuery(existing.isEmpty() ? added : existing + QLatin1Char('&') + added, QUrl::StrictMode);
    }
    return url;
}

QNetworkRequest buildRequest(const HttpClientCore& core, const HttpRequestOptions& options) {
    if (!isMethodToken(options.method)) {
        throw failure(HttpClientErrorKind::unknown, QStringLiteral("Invalid HTTP method: ") + options.method, options);
    }
    const QUrl url = resolveUrl(core.baseText, options);
    QNetworkRequest request(url);
    // The bearer token belongs to the service; an address elsewhere (a CDN) never sees it.
    // A path is joined to the base, so only an absolute address can lead elsewhere.
    const bool foreign =
        hasScheme(options.path) && core.options.baseUrl.isValid() && !sameOrigin(url, core.options.baseUrl);
    const bool multipart = std::holds_alternative<HttpMultipartBody>(options.body);
    bool authorised = false;
    for (auto it = options.headers.entries().cbegin(); it != options.headers.entries().cend(); ++it) {
        const QString& name = it.key();
        if (name == QLatin1String("authorization")) {
            if (foreign) continue;
            authorised = true;
        }
        if (multipart && name == QLatin1String("content-type")) continue;  // the form sets its boundary
        const QString value = it.value().join(QStringLiteral(", "));
        if (!isHeaderTextSafe(name) || !isHeaderTextSafe(value) || name.isEmpty()) {
            throw failure(HttpClientErrorKind::unknown, QStringLiteral("Invalid header: ") + name, options);
        }
        request.setRawHeader(name.toUtf8(), value.toUtf8());
    }
    // Qt keeps the headers across a redirect; one that carries credentials stays on the origin.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         authorised ? QNetworkRequest::SameOriginRedirectPolicy
                                    : QNetworkRequest::NoLessSafeRedirectPolicy);
    return request;
}

// ---- reading the reply ----

// Qt joins repeated header lines with ", ". "retry-after" holds one number or one HTTP date, so a
// comma outside a date means the header came more than once, which the retry must see.
QStringList headerValues(const QByteArray& name, const QByteArray& value) {
    static const QRegularExpression oneDate(QStringLiteral("^\\s*[A-Za-z]+,[^,]*$"));  // "Wed, 21 Oct 2015 ..."
    const QString text = QString::fromLatin1(value);
    if (name.compare("retry-after", Qt::CaseInsensitive) != 0 || !text.contains(QLatin1Char(','))) return {text};
    if (oneDate.match(text).hasMatch()) return {text};
    QStringList parts = text.split(QLatin1Char(','));
    for (auto& part : parts) part = part.trimmed();
    return parts;
}

int replyStatus(const QNetworkReply& reply) {
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool isSuccessStatus(int status) { return status >= 200 && status < 300; }

// What a finished reply holds. A read shorter than QIODevice's buffer chunk (16 KiB) first
// fills a fresh chunk of the reply's own buffer, which costs more than the whole small answer;
// a read of at least a chunk goes straight to the reply's data.
constexpr qint64 kDirectReadSize = 16 * 1024;

QByteArray readWhole(QNetworkReply& reply) {
    const qint64 available = reply.bytesAvailable();
    QByteArray bytes;
    if (available >= kDirectReadSize) {
        bytes.resize(available);
        bytes.truncate(std::max<qint64>(reply.read(bytes.data(), available), 0));
    } else if (available > 0) {
        thread_local std::vector<char> scratch(kDirectReadSize);
        const qint64 got = reply.read(scratch.data(), kDirectReadSize);
        if (got > 0) bytes = QByteArray(scratch.data(), got);
    }
    if (reply.bytesAvailable() > 0) bytes += reply.readAll();
    return bytes;
}

// A sunk body is in its file already; the error body of a sunk request is handed over.
HttpResponse readResponse(QNetworkReply& reply, const HttpRequestOptions& options,
                          std::optional<QByteArray> body = std::nullopt) {
    HttpResponse response;
    response.statusCode = replyStatus(reply);
    response.bytes = body ? *body : readWhole(reply);
    for (const auto& [name, value] : reply.rawHeaderPairs()) {
        const QString lowered = QString::fromLatin1(name).toLower();  // converted in place
        if (lowered != QLatin1String("retry-after")) {
            response.headers.addLowerCased(lowered, QString::fromLatin1(value));
            continue;
        }
        for (const auto& item : headerValues(name, value)) response.headers.addLowerCased(lowered, item);
    }
    if (options.responseType == HttpResponseType::json && !response.bytes.isEmpty()) {
        auto body = parseBoundedJson(std::string_view(response.bytes.constData(), response.bytes.size()));
        if (!body.is_discarded()) response.body = std::move(body);
    }
    return response;  // the chain fills in the request as it stands at the end
}

// Qt's codes below 100 are failures of the connection itself; with an HTTP status, anything
// else (a 400 is ProtocolInvalidOperationError, a 407 a proxy code) is the status speaking.
bool isConnectionFailure(QNetworkReply::NetworkError error) {
    return error > QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError;
}

HttpClientErrorKind transportKind(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::TimeoutError: return HttpClientErrorKind::connectionTimeout;
    case QNetworkReply::SslHandshakeFailedError: return HttpClientErrorKind::badCertificate;
    case QNetworkReply::OperationCanceledError: return HttpClientErrorKind::cancel;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
    // Qt wanted to send the request again because its connection closed before the answer,
    // and the body refused (see HttpUploadBody).
    case QNetworkReply::ContentReSendError: return HttpClientErrorKind::connectionError;
    default: return HttpClientErrorKind::unknown;
    }
}

}  // namespace

namespace detail {

std::atomic<int> g_repliesInProcess{0};

// One reply on the wire: why we aborted it, and the time-out watchdog. Lives in the frame of
// the coroutine that awaits the reply.
class ReplyWatch {
public:
    enum class Cause { none, cancelled, connectTimeout, sendTimeout, receiveTimeout, disposed, sink };

    // `checkWithin`: the shortest limit of any phase (zero: none). The timer looks in at least
    // that often, so that entering a phase with a sooner deadline needs no timer of its own.
    ReplyWatch(HttpClientCore& core, QNetworkReply* reply, milliseconds checkWithin)
        : m_core(core), m_reply(reply), m_checkWithin(checkWithin) {
        m_core.replies.insert(this);
        ++g_repliesInProcess;
    }
    ~ReplyWatch() {
        m_core.replies.erase(this);
        --g_repliesInProcess;
    }
    ReplyWatch(const ReplyWatch&) = delete;
    ReplyWatch& operator=(const ReplyWatch&) = delete;

    // An answer that is already in stays the answer.
    void abort(Cause cause) {
        stop();
        if (!m_reply || !m_reply->isRunning()) return;
        if (m_cause == Cause::none) m_cause = cause;
        m_reply->abort();
    }
    Cause cause() const { return m_cause; }

    // Enters a phase of the exchange: its limit runs from now, and from every sign of progress.
    // One timer serves all phases: it is set again only when the new deadline comes sooner;
    // a timer that fires early finds the rest and sets itself for it.
    void enter(milliseconds limit, Cause cause) {
        if (m_stopped) return;
        m_phaseLimit = limit;
        m_phaseCause = cause;
        touch();
        if (limit.count() <= 0) {
            m_timer.cancel();
            return;
        }
        if (!m_timer.isActive() || m_lastActivity + limit < m_armedUntil) arm(limit);
    }
    void touch() {
        if (!m_stopped) m_lastActivity = m_core.clock->elapsed();
    }
    Cause phase() const { return m_phaseCause; }
    milliseconds phaseLimit() const { return m_phaseLimit; }
    // Progress that Qt queued before an abort or the end still arrives before the request
    // resumes, in a later turn; the clock may have gone with the scope that disposed the client.
    void stop() {
        m_stopped = true;
        m_timer.cancel();
    }
    QObject* context() { return &m_context; }

private:
    void arm(milliseconds delay) {
        if (m_checkWithin.count() > 0) delay = std::min(delay, m_checkWithin);
        m_armedUntil = m_core.clock->elapsed() + delay;
        m_timer = m_core.clock->singleShot(delay, &m_context, [this] { fire(); });
    }
    void fire() {
        if (m_phaseLimit.count() <= 0) return;
        const auto idle = std::chrono::duration_cast<milliseconds>(m_core.clock->elapsed() - m_lastActivity);
        if (idle >= m_phaseLimit) {
            abort(m_phaseCause);
        } else {
            arm(m_phaseLimit - idle);
        }
    }

    HttpClientCore& m_core;
    QPointer<QNetworkReply> m_reply;
    milliseconds m_checkWithin{0};
    QObject m_context;  // connections and timers die with the watch
    Cause m_cause = Cause::none;
    Cause m_phaseCause = Cause::connectTimeout;
    milliseconds m_phaseLimit{0};
    Clock::Duration m_lastActivity{0};
    Clock::Duration m_armedUntil{0};
    ClockTimer m_timer;
    bool m_stopped = false;
};

}  // namespace detail

namespace {

using detail::ReplyWatch;

struct DeleteLater {
    void operator()(QObject* object) const {
        if (object) object->deleteLater();
    }
};

milliseconds orDefault(const std::optional<milliseconds>& value, milliseconds fallback) {
    return value ? *value : fallback;
}

// The shortest of the limits that are set (above zero), or zero when none is.
milliseconds shortestLimit(std::initializer_list<milliseconds> limits) {
    milliseconds shortest{0};
    for (const auto limit : limits) {
        if (limit.count() > 0 && (shortest.count() == 0 || limit < shortest)) shortest = limit;
    }
    return shortest;
}

HttpClientError abortError(ReplyWatch::Cause cause, const HttpRequestOptions& options, milliseconds limit) {
    const auto after = QStringLiteral(" after %1 ms").arg(limit.count());
    switch (cause) {
    case ReplyWatch::Cause::connectTimeout:
        return failure(HttpClientErrorKind::connectionTimeout, QStringLiteral("Connecting timed out") + after, options);
    case ReplyWatch::Cause::sendTimeout:
        return failure(HttpClientErrorKind::sendTimeout, QStringLiteral("Sending timed out") + after, options);
    case ReplyWatch::Cause::receiveTimeout:
        return failure(HttpClientErrorKind::receiveTimeout, QStringLiteral("Receiving timed out") + after, options);
    case ReplyWatch::Cause::disposed:
        return failure(HttpClientErrorKind::cancel, QString::fromLatin1(kDisposedMessage), options);
    case ReplyWatch::Cause::sink:
    case ReplyWatch::Cause::cancelled:
    case ReplyWatch::Cause::none: break;
    }
    return httpCancellationError(options);
}

// Qt's texts name the address; the query may carry secrets.
QString replyErrorText(const QNetworkReply& reply) {
    QString text = reply.errorString();
    const QUrl url = reply.url();
    text.replace(url.toString(), url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment));
    return text;
}

// What goes on the wire as the body: always a device Qt can read only once (see HttpUploadBody).
std::unique_ptr<HttpUploadBody> uploadBody(const HttpRequestOptions& options, QNetworkRequest& request) {
    if (const auto* form = std::get_if<HttpMultipartBody>(&options.body)) {
        const QByteArray boundary =
            "corvane-form-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, '0');
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("multipart/form-data; boundary=") + boundary);
        return encodeMultipart(*form, boundary, options);
    }
    auto body = std::make_unique<HttpUploadBody>();
    if (const auto* json = std::get_if<nlohmann::json>(&options.body)) {
        body->appendBytes(
            QByteArray::fromStdString(json->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
    } else if (const auto* bytes = std::get_if<QByteArray>(&options.body)) {
        body->appendBytes(*bytes);
    }
    return body;
}

QNetworkReply* startReply(QNetworkAccessManager& manager, QNetworkRequest request, const HttpRequestOptions& options,
                          std::unique_ptr<HttpUploadBody> body) {
    const QByteArray verb = options.method.toLatin1();
    // Qt expects no body after the headers of an answer only for its own HEAD, which takes no
    // device; a HEAD changes nothing at the service, so Qt may repeat it.
    if (verb == "HEAD") return manager.head(request);
    // Unbuffered, Qt streams the body as it reads it and keeps no copy to send again. It needs
    // the length for that; a request without body says "Content-Length: 0".
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body->length());
    body->seal();
    QNetworkReply* reply = manager.sendCustomRequest(request, verb, body.get());
    body.release()->setParent(reply);
    // Given a body device, Qt starts the request in a call it queues on the reply. Run it now, as
    // Qt does for a request without one: the HTTP thread then connects while this thread sets up
    // the watch, instead of after it.
    QCoreApplication::sendPostedEvents(reply, QEvent::MetaCall);
    return reply;
}

// Qt reads no further ahead of the sink than this, so a large body never piles up in memory.
constexpr qint64 kSinkReadBuffer = 256 * 1024;

// Qt 6.4 hands a reply's read buffer size on to its HTTP thread only while that thread's request
// is under way: a size set before the reply has started (in a queued call of its own) or before a
// redirect's next request never gets there, and that thread then reads the socket as fast as the
// network gives however far the sink falls behind (a disk write stalled for 30 ms let 70 MB pile
// up). So the size is set again once the reply has started, and on every answer's headers.
void boundReadAhead(QNetworkReply& reply, QObject* context) {
    const auto bound = [raw = &reply] { raw->setReadBufferSize(kSinkReadBuffer); };
    bound();
    QMetaObject::invokeMethod(context, bound, Qt::QueuedConnection);
    QObject::connect(&reply, &QNetworkReply::metaDataChanged, context, bound);
}

// A sunk request's body on its way into the file: a success status's chunks are written as they
// arrive, an error status's body is kept (bounded) for the envelope reader. The file goes
// unless the whole answer arrived.
class ReplySink {
public:
    // No file, and no QFile either, for the requests that keep their answer in memory.
    explicit ReplySink(const QString& path) {
        if (!path.isEmpty()) m_file = std::make_unique<QFile>(path);
    }
    ~ReplySink() {
        if (!m_kept) discard();
    }
    ReplySink(const ReplySink&) = delete;
    ReplySink& operator=(const ReplySink&) = delete;

    bool isActive() const { return m_file != nullptr; }
    const QString& failure() const { return m_failure; }
    const QByteArray& errorBody() const { return m_errorBody; }
    qint64 written() const { return m_written; }

    // False when the file refused a chunk or the error body grew too long; see failure().
    bool take(QNetworkReply& reply) {
        if (!isSuccessStatus(replyStatus(reply))) {
            m_errorBody += reply.read(kMaxSinkErrorBody + 1 - m_errorBody.size());
            if (m_errorBody.size() <= kMaxSinkErrorBody) return true;
            return fail(QStringLiteral("The service's error answer is longer than %1 bytes").arg(kMaxSinkErrorBody));
        }
        if (!open()) return false;
        // One buffer for all chunks: a fresh one per read leaves freed blocks with the allocator.
        if (m_chunk.isEmpty()) m_chunk.resize(kSinkReadBuffer);
        while (reply.bytesAvailable() > 0) {
            const qint64 got = reply.read(m_chunk.data(), m_chunk.size());
            if (got <= 0) break;
            if (m_file->write(m_chunk.constData(), got) != got) return fail(QStringLiteral("Could not write the downloaded file"));
            m_written += got;
        }
        return true;
    }

    // The answer is complete: a success body (empty too) stays in its file.
    bool finish(const QNetworkReply& reply) {
        if (!isSuccessStatus(replyStatus(reply))) return true;
        if (!open()) return false;
        if (!m_file->flush()) return fail(QStringLiteral("Could not write the downloaded file"));
        m_file->close();
        m_kept = true;
        return true;
    }

private:
    bool open() {
        if (m_file->isOpen()) return true;
        if (m_file->open(QIODevice::WriteOnly | QIODevice::Truncate)) return true;
        return fail(QStringLiteral("Could not write the downloaded file"));
    }
    bool fail(QString text) {
        if (m_failure.isEmpty()) m_failure = std::move(text);
        return false;
    }
    void discard() {
        if (!isActive()) return;
        m_file->close();
        QFile::remove(m_file->fileName());
    }

    std::unique_ptr<QFile> m_file;
    QByteArray m_errorBody;
    QByteArray m_chunk;
    QString m_failure;
    qint64 m_written = 0;
    bool m_kept = false;
};

// The declared length, when the answer declared one that can be read.
std::optional<qint64> declaredLength(const QNetworkReply& reply) {
    bool ok = false;
    const qint64 length = reply.rawHeader("Content-Length").trimmed().toLongLong(&ok);
    if (!ok || length < 0) return std::nullopt;
    return length;
}

QCoro::Task<HttpResponse> dispatch(std::shared_ptr<HttpClientCore> core, HttpRequestHandle handle) {
    // The live options; what is read of them after the wait is taken now.
    const HttpRequestOptions& options = *handle;
    if (core->disposed) throw failure(HttpClientErrorKind::cancel, QString::fromLatin1(kDisposedMessage), options);
    if (options.cancel.isCancelled()) throw httpCancellationError(options);

    QNetworkRequest request = buildRequest(*core, options);
    auto body = uploadBody(options, request);
    const qint64 bodyLength = body->length();
    const bool hasBody = bodyLength > 0;
    ReplySink sink(options.sinkFilePath);
    const std::unique_ptr<QNetworkReply, DeleteLater> reply(
        startReply(*core->manager, std::move(request), options, std::move(body)));
    const milliseconds connectLimit = orDefault(options.connectTimeout, core->options.connectTimeout);
    const milliseconds sendLimit = orDefault(options.sendTimeout, core->options.sendTimeout);
    const milliseconds receiveLimit = orDefault(options.receiveTimeout, core->options.receiveTimeout);

    AsyncEvent finished;
    ReplyWatch watch(*core, reply.get(), shortestLimit({connectLimit, sendLimit, receiveLimit}));
    QObject* context = watch.context();
    if (sink.isActive()) boundReadAhead(*reply, context);
    // Until Qt gives the request a connection, the whole budget applies: a request that waits
    // for a free connection behind others is bounded too.
    const milliseconds waitLimit =
        connectLimit.count() > 0 && sendLimit.count() > 0 && receiveLimit.count() > 0
            ? connectLimit + sendLimit + receiveLimit
            : milliseconds{0};
    watch.enter(waitLimit, ReplyWatch::Cause::connectTimeout);
    const auto inPhase = [&watch](milliseconds limit, ReplyWatch::Cause cause) {
        if (watch.phase() == cause) {
            watch.touch();
        } else {
            watch.enter(limit, cause);
        }
    };
    const auto receiving = [inPhase, receiveLimit] { inPhase(receiveLimit, ReplyWatch::Cause::receiveTimeout); };
    // Qt says nothing between connecting and writing the headers of a request without body
    // (an empty body reports no progress), so for such a request the answer is awaited from
    // the moment its connection is being made. On a kept-alive connection it is not made at
    // all: the whole budget then runs until the answer begins.
    QObject::connect(reply.get(), &QNetworkReply::socketStartedConnecting, context,
                     [&watch, receiving, hasBody, connectLimit] {
                         if (hasBody) {
                             watch.enter(connectLimit, ReplyWatch::Cause::connectTimeout);
                         } else {
                             receiving();
                         }
                     });
    // The body is on its way until its last byte is written; then the answer is awaited. An
    // empty body reports nothing that moves a phase.
    if (hasBody) {
        QObject::connect(reply.get(), &QNetworkReply::uploadProgress, context,
                         [inPhase, receiving, sendLimit, bodyLength](qint64 sent, qint64) {
                             if (sent >= bodyLength) {
                                 receiving();
                             } else if (sent > 0) {
                                 inPhase(sendLimit, ReplyWatch::Cause::sendTimeout);
                             }
                         });
    }
    // Headers written (Qt says so for a HEAD, and for a body once it is out).
    QObject::connect(reply.get(), &QNetworkReply::requestSent, context,
                     [&watch, inPhase, receiving, hasBody, sendLimit] {
                         if (!hasBody) {
                             receiving();
                         } else if (watch.phase() != ReplyWatch::Cause::receiveTimeout) {
                             inPhase(sendLimit, ReplyWatch::Cause::sendTimeout);
                         }
                     });
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, context, receiving);
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, context, receiving);
    if (sink.isActive()) {
        QObject::connect(reply.get(), &QIODevice::readyRead, context, [&sink, &watch, raw = reply.get()] {
            if (!sink.take(*raw)) watch.abort(ReplyWatch::Cause::sink);
        });
    }
    QObject::connect(reply.get(), &QNetworkReply::finished, context, [finished, &watch] {
        watch.stop();
        completeLater(finished);
    });
    CancelRegistration cancelled(options.cancel, [&watch] { watch.abort(ReplyWatch::Cause::cancelled); });
    if (reply->isFinished()) completeLater(finished);

    co_await finished.wait();
    cancelled.reset();
    watch.stop();

    if (watch.cause() == ReplyWatch::Cause::sink) throw failure(HttpClientErrorKind::unknown, sink.failure(), options);
    if (const auto cause = watch.cause(); cause != ReplyWatch::Cause::none) {
        throw abortError(cause, options, watch.phaseLimit());
    }
    const auto error = reply->error();
    if (sink.isActive() && error == QNetworkReply::NoError) {
        if (!sink.take(*reply) || !sink.finish(*reply)) throw failure(HttpClientErrorKind::unknown, sink.failure(), options);
    }
    HttpResponse response = sink.isActive() ? readResponse(*reply, options, sink.errorBody()) : readResponse(*reply, options);
    response.sunkBytes = sink.written();
    const bool statusOk = isSuccessStatus(response.statusCode);
    if (error == QNetworkReply::NoError && statusOk && sink.isActive()) {
        // A body cut short on a connection that closed cleanly still fails, and leaves no file.
        const auto length = declaredLength(*reply);
        if (length && *length != sink.written()) {
            QFile::remove(options.sinkFilePath);
            throw failure(HttpClientErrorKind::connectionError,
                          QStringLiteral("The connection closed after %1 of %2 bytes").arg(sink.written()).arg(*length),
                          options);
        }
    }
    if (error == QNetworkReply::NoError && statusOk) co_return response;
    if (error == QNetworkReply::NoError || (!statusOk && response.statusCode > 0 && !isConnectionFailure(error))) {
        const int status = response.statusCode;
        throw failure(HttpClientErrorKind::badResponse,
                      QStringLiteral("The service answered with HTTP status %1").arg(status), options,
                      std::move(response));
    }
    // Qt's own text for a refused re-send speaks of rewinding data, which tells nobody anything.
    const QString message = error == QNetworkReply::ContentReSendError
                                ? QStringLiteral("The connection closed before the service answered")
                                : replyErrorText(*reply);
    throw failure(transportKind(error), message, options);
}

// Counts the fetches of one handle, so that a re-send is not taken for a new request.
class OpenRequest {
public:
    OpenRequest(HttpClientCore& core, const HttpRequestOptions* key) : m_core(core), m_key(key) {
        ++m_core.openRequests[m_key];
    }
    ~OpenRequest() {
        auto found = m_core.openRequests.find(m_key);
        if (found != m_core.openRequests.end() && --found->second <= 0) m_core.openRequests.erase(found);
    }
    OpenRequest(const OpenRequest&) = delete;
    OpenRequest& operator=(const OpenRequest&) = delete;

private:
    HttpClientCore& m_core;
    const HttpRequestOptions* m_key;
};

struct ChainState {
    std::optional<HttpResponse> response;
    std::optional<HttpClientError> error;
    bool rejected = false;  // the error came from a reject: later hooks run only for a cancel
};

QCoro::Task<void> runRequestHooks(std::shared_ptr<HttpClientCore> core, HttpRequestHandle request, ChainState& state,
                                  bool& skipResponseHooks) {
    for (const auto& interceptor : core->interceptors) {
        if (!interceptor->hooks().request) continue;
        std::optional<HttpHookResult> result;
        std::exception_ptr thrown;
        try {
            result.emplace(co_await interceptor->onRequest(request));
        } catch (...) {
            thrown = std::current_exception();
        }
        if (thrown) {
            state.error.emplace(hookFailure(thrown, *request));
            co_return;
        }
        if (result->action() == HttpHookResult::Action::resolve) {
            state.response = result->response();
            skipResponseHooks = true;
            co_return;
        }
        if (result->action() == HttpHookResult::Action::reject) {
            state.error = result->error();
            state.rejected = true;
            co_return;
        }
    }
}

QCoro::Task<void> runResponseHooks(std::shared_ptr<HttpClientCore> core, HttpRequestHandle request, ChainState& state) {
    for (const auto& interceptor : core->interceptors) {
        if (!interceptor->hooks().response) continue;
        std::optional<HttpHookResult> result;
        std::exception_ptr thrown;
        try {
            result.emplace(co_await interceptor->onResponse(*state.response, request));
        } catch (...) {
            thrown = std::current_exception();
        }
        if (thrown) {
            state.response.reset();
            state.error.emplace(hookFailure(thrown, *request));
            co_return;
        }
        switch (result->action()) {
        case HttpHookResult::Action::next:
            if (result->response()) state.response = result->response();
            break;
        case HttpHookResult::Action::resolve: state.response = result->response(); co_return;
        case HttpHookResult::Action::reject:
            state.response.reset();
            state.error = result->error();
            state.rejected = true;
            co_return;
        }
    }
}

QCoro::Task<void> runErrorHooks(std::shared_ptr<HttpClientCore> core, HttpRequestHandle request, ChainState& state) {
    for (const auto& interceptor : core->interceptors) {
        if (state.rejected && state.error->kind() != HttpClientErrorKind::cancel) co_return;
        if (!interceptor->hooks().error) continue;
        std::optional<HttpHookResult> result;
        std::exception_ptr thrown;
        try {
            result.emplace(co_await interceptor->onError(*state.error, request));
        } catch (...) {
            thrown = std::current_exception();
        }
        if (thrown) {
            state.error.emplace(hookFailure(thrown, *request));
            state.rejected = false;
            continue;
        }
        switch (result->action()) {
        case HttpHookResult::Action::next:
            if (result->error()) state.error = result->error();
            state.rejected = false;
            break;
        case HttpHookResult::Action::resolve:
            state.error.reset();
            state.response = result->response();
            co_return;
        case HttpHookResult::Action::reject:
            state.error = result->error();
            state.rejected = true;
            break;
        }
    }
}

QCoro::Task<HttpResponse> runChain(std::shared_ptr<HttpClientCore> core, HttpRequestHandle request) {
    if (!request) {
        throw HttpClientError({.kind = HttpClientErrorKind::unknown, .message = QStringLiteral("No request")});
    }
    if (core->disposed) throw failure(HttpClientErrorKind::cancel, QString::fromLatin1(kDisposedMessage), *request);
    const bool reSend = core->openRequests.contains(request.get());
    if (core->closed && !reSend) {
        throw failure(HttpClientErrorKind::unknown, QString::fromLatin1(kClosedMessage), *request);
    }
    const OpenRequest open(*core, request.get());

    ChainState state;
    bool skipResponseHooks = false;
    co_await runRequestHooks(core, request, state, skipResponseHooks);
    if (!state.response && !state.error) {
        try {
            state.response.emplace(co_await dispatch(core, request));
        } catch (...) {
            state.error.emplace(hookFailure(std::current_exception(), *request));
        }
    }
    if (state.response && !skipResponseHooks) co_await runResponseHooks(core, request, state);
    if (state.error) co_await runErrorHooks(core, request, state);

    if (state.error) {
        // Whatever a sunk answer left behind is no download.
        if (!request->sinkFilePath.isEmpty()) QFile::remove(request->sinkFilePath);
        throw withRequest(*state.error, *request);
    }
    state.response->request = *request;
    co_return std::move(*state.response);
}

}  // namespace

// ---- the client ----

QCoro::Task<HttpResponse> HttpClientHandle::fetch(HttpRequestHandle request) const {
    auto core = m_core.lock();
    if (!core) {
        const HttpRequestOptions options = request ? *request : HttpRequestOptions{};
        return [](HttpClientError error) -> QCoro::Task<HttpResponse> { throw error; }(
                   failure(HttpClientErrorKind::cancel, QString::fromLatin1(kDisposedMessage), options));
    }
    return runChain(std::move(core), std::move(request));
}

bool HttpClientHandle::isValid() const {
    const auto core = m_core.lock();
    return core && !core->disposed;
}

HttpClient::HttpClient(HttpClientOptions options, Clock* clock) : m_core(std::make_shared<detail::HttpClientCore>()) {
    m_core->options = std::move(options);
    m_core->baseText = m_core->options.baseUrl.toString(QUrl::FullyEncoded);
    while (m_core->baseText.endsWith(QLatin1Char('/'))) m_core->baseText.chop(1);
    if (!clock) {
        m_core->ownClock = std::make_unique<QtClock>();
        clock = m_core->ownClock.get();
    }
    m_core->clock = clock;
    m_core->manager = std::make_unique<QNetworkAccessManager>();
    m_core->manager->setAutoDeleteReplies(false);
}

HttpClient::~HttpClient() {
    m_core->closed = true;
    m_core->disposed = true;
    // Each abort resumes its request in a later turn of the loop, with kind cancel.
    const std::vector<detail::ReplyWatch*> open(m_core->replies.begin(), m_core->replies.end());
    for (auto* watch : open) {
        if (m_core->replies.contains(watch)) watch->abort(detail::ReplyWatch::Cause::disposed);
    }
}

const HttpClientOptions& HttpClient::options() const { return m_core->options; }

HttpClientHandle HttpClient::handle() const { return HttpClientHandle(m_core); }

void HttpClient::append(std::unique_ptr<HttpInterceptor> interceptor) {
    interceptor->attach(handle());
    m_core->interceptors.push_back(std::move(interceptor));
}

std::vector<HttpInterceptor*> HttpClient::interceptors() const {
    std::vector<HttpInterceptor*> list;
    for (const auto& interceptor : m_core->interceptors) list.push_back(interceptor.get());
    return list;
}

QCoro::Task<HttpResponse> HttpClient::fetch(HttpRequestHandle request) { return runChain(m_core, std::move(request)); }

HttpRequestHandle HttpClient::prepare(HttpRequestOptions options) const {
    HttpHeaders headers = m_core->options.headers;
    for (auto it = options.headers.entries().cbegin(); it != options.headers.entries().cend(); ++it) {
        headers.setValues(it.key(), it.value());
    }
    options.headers = std::move(headers);
    QVariantMap extras = m_core->options.extras;
    extras.insert(options.extras);
    options.extras = std::move(extras);
    options.method = options.method.toUpper();
    return std::make_shared<HttpRequestOptions>(std::move(options));
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequestOptions options) { return fetch(prepare(std::move(options))); }

QCoro::Task<HttpResponse> HttpClient::get(QString path, QMap<QString, QString> query, HttpRequestOptions options) {
    options.method = QStringLiteral("GET");
    options.path = std::move(path);
    options.query.insert(query);
    return send(std::move(options));
}

QCoro::Task<HttpResponse> HttpClient::post(QString path, HttpBody body, HttpRequestOptions options) {
    options.method = QStringLiteral("POST");
    options.path = std::move(path);
    options.body = std::move(body);
    return send(std::move(options));
}

QCoro::Task<HttpResponse> HttpClient::put(QString path, HttpBody body, HttpRequestOptions options) {
    options.method = QStringLiteral("PUT");
    options.path = std::move(path);
    options.body = std::move(body);
    return send(std::move(options));
}

QCoro::Task<HttpResponse> HttpClient::del(QString path, HttpBody body, HttpRequestOptions options) {
    options.method = QStringLiteral("DELETE");
    options.path = std::move(path);
    options.body = std::move(body);
    return send(std::move(options));
}

QCoro::Task<HttpResponse> HttpClient::upload(QString path, HttpMultipartBody form, HttpRequestOptions options) {
    return post(std::move(path), std::move(form), std::move(options));
}

QCoro::Task<HttpResponse> HttpClient::download(QString path, HttpRequestOptions options) {
    options.responseType = HttpResponseType::bytes;
    return get(std::move(path), {}, std::move(options));
}

void HttpClient::close() { m_core->closed = true; }

bool HttpClient::isClosed() const { return m_core->closed; }

int HttpClient::activeReplyCount() const { return static_cast<int>(m_core->replies.size()); }

int HttpClient::awaitingAnswerCount() const {
    return static_cast<int>(std::count_if(m_core->replies.begin(), m_core->replies.end(), [](const auto* watch) {
        return watch->phase() == detail::ReplyWatch::Cause::receiveTimeout;
    }));
}

int HttpClient::activeReplyCountInProcess() { return detail::g_repliesInProcess.load(); }

}  // namespace corvane::platform
