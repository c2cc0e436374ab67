#pragma once

#include "platform/http_types.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace corvane {

// The method and path of a request with numeric and UUID segments shown as "{id}",
// for logs and failure texts: "GET /api/mobile/orders/{id}". Query and fragment are dropped.
// The segment after a "download" segment, and after "/workbench/downloads", is a download token
// and shows as "{token}".
QString apiRequestLabel(const QString& method, const QString& path);

// A download token as one path segment: everything but RFC 3986's unreserved characters is
// percent-encoded, so a "/" or "?" in it cannot change the path or start a query.
QString tokenPathSegment(const QString& token);

// The same failure with the token, raw or encoded, taken out of its message and of the request
// it names, so that no log line or error text built from it holds the token.
platform::HttpClientError scrubbedOfToken(const platform::HttpClientError& error, const QString& token);

// Awaits one request. HTTP-client errors pass unchanged; any other error becomes a
// PlainException "failureText: <error>", which the result guard treats as unexpected.
QCoro::Task<platform::HttpResponse> guardApiRequest(QString failureText, QCoro::Task<platform::HttpResponse> request);

// The same for a request that is still to be made, so that an error raised while
// making it is wrapped as well.
QCoro::Task<platform::HttpResponse> guardApiRequest(
    QString failureText, std::function<QCoro::Task<platform::HttpResponse>()> makeRequest);

}  // namespace corvane
