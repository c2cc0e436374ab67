#pragma once

#include "platform/cancel_token.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <variant>

namespace corvane::platform {

// Header names compare without letter case; a name may carry several values
// (a reply can repeat "retry-after", which the retry must notice).
class HttpHeaders {
public:
    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<std::pair<QString, QString>> entries);

    void set(const QString& name, const QString& value);
    void setValues(const QString& name, QStringList values);
    void add(const QString& name, const QString& value);
    // As add(), for a name already in lower case.
    void addLowerCased(const QString& name, const QString& value);
    void remove(const QString& name);

    bool contains(const QString& name) const;
    QStringList values(const QString& name) const;
    QString value(const QString& name) const;  // the first value, or empty
    const QMap<QString, QStringList>& entries() const { return m_entries; }  // names lower-cased
    bool isEmpty() const { return m_entries.isEmpty(); }

    bool operator==(const HttpHeaders&) const = default;

private:
    QMap<QString, QStringList> m_entries;
};

// One file of a multipart upload: read from filePath when it is set, else the bytes.
struct HttpMultipartFile {
    QString field;
    QString fileName;     // as sent; empty: the name of filePath
    QString contentType;  // empty: "application/octet-stream"
    QString filePath;
    QByteArray bytes;

    bool operator==(const HttpMultipartFile&) const = default;
};

// A multipart/form-data body, kept as data so that a re-send can build it again.
struct HttpMultipartBody {
    QList<QPair<QString, QString>> fields;
    QList<HttpMultipartFile> files;

    bool operator==(const HttpMultipartBody&) const = default;
};

// No body, a JSON document, raw bytes, or a multipart form.
using HttpBody = std::variant<std::monostate, nlohmann::json, QByteArray, HttpMultipartBody>;

// How the client reads a reply: decoded as JSON (raw bytes kept too), or bytes only.
enum class HttpResponseType { json, bytes };

// What one request asks for. The path is relative to the client's base URL.
// The client runs its interceptors over the same options when it re-sends,
// so extras written by one pass are seen by the next.
struct HttpRequestOptions {
    QString method = QStringLiteral("GET");
    QString path;
    QMap<QString, QString> query;
    HttpHeaders headers;
    HttpBody body;
    QVariantMap extras;
    std::optional<std::chrono::milliseconds> connectTimeout;  // none: the client's default
    std::optional<std::chrono::milliseconds> receiveTimeout;
    CancelToken cancel;
    std::optional<std::chrono::milliseconds> sendTimeout;
    HttpResponseType responseType = HttpResponseType::json;
    // Set: a successful answer's body goes into this file chunk by chunk as it arrives, never
    // whole into memory (the response's bytes stay empty). The file is created or emptied when
    // the answer begins and removed when the request fails or is cancelled. An error status's
    // body is kept in memory as usual, up to kMaxSinkErrorBody.
    QString sinkFilePath;
};

// More of an error answer to a sunk request than any envelope needs.
inline constexpr qint64 kMaxSinkErrorBody = 1024 * 1024;

struct HttpResponse {
    int statusCode = 0;
    nlohmann::json body;  // the decoded JSON body; null when the body is empty or not JSON
    QByteArray bytes;     // the body as received
    qint64 sunkBytes = 0; // what was written to the request's sink file
    HttpHeaders headers;
    HttpRequestOptions request;
};

enum class HttpClientErrorKind {
    connectionTimeout,
    sendTimeout,
    receiveTimeout,
    badCertificate,
    badResponse,
    cancel,
    connectionError,
    unknown,
};

QString toString(HttpClientErrorKind kind);  // "connectionTimeout", ...

struct HttpClientErrorInit {
    HttpClientErrorKind kind = HttpClientErrorKind::unknown;
    QString message;  // empty: no message
    HttpRequestOptions request;
    std::optional<HttpResponse> response;
    std::exception_ptr inner;
    QString stackTrace;
};

// Every failure of the HTTP client: transport errors, time-outs, cancellations and
// replies with an error status (kind badResponse, with the response).
class HttpClientError : public std::exception {
public:
    explicit HttpClientError(HttpClientErrorInit init);

    HttpClientErrorKind kind() const { return m_init.kind; }
    const QString& message() const { return m_init.message; }
    bool hasMessage() const { return !m_init.message.isEmpty(); }
    const HttpRequestOptions& request() const { return m_init.request; }
    const std::optional<HttpResponse>& response() const { return m_init.response; }
    std::optional<int> statusCode() const;
    const std::exception_ptr& inner() const { return m_init.inner; }
    const QString& stackTrace() const { return m_init.stackTrace; }

    const char* what() const noexcept override { return m_what.c_str(); }

private:
    HttpClientErrorInit m_init;
    std::string m_what;
};

// A cheap text of the caller's stack (return addresses and whatever symbols the
// loader knows); empty where the platform offers no backtrace.
QString captureStackTrace(int skipFrames = 1);

}  // namespace corvane::platform
