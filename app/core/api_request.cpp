#include "app/core/api_request.h"

#include "app/core/api_path_masking.h"
#include "app/core/app_exceptions.h"

#include <QRegularExpression>
#include <QUrl>
#include <QStringList>

#include <optional>

namespace corvane {
namespace {

// RFC 3986 appendix B; every text matches, so a path never fails to parse.
QString pathComponent(const QString& reference) {
    static const QRegularExpression uri(
        QStringLiteral("^(?:([A-Za-z][A-Za-z0-9+.\\-]*):)?(?://([^/?#]*))?([^?#]*)(?:\\?([^#]*))?(?:#(.*))?$"),
        QRegularExpression::DotMatchesEverythingOption);
    const auto match = uri.match(reference);
    return match.hasMatch() ? match.captured(3) : QString();
}

int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// None when the encoding is malformed; such a segment is kept as it was.
std::optional<QString> percentDecoded(const QString& segment) {
    QByteArray bytes;
    qsizetype runStart = 0;
    for (qsizetype i = segment.indexOf(QLatin1Char('%')); i >= 0; i = segment.indexOf(QLatin1Char('%'), runStart)) {
        bytes += segment.mid(runStart, i - runStart).toUtf8();
        if (i + 2 >= segment.size()) return std::nullopt;
        const int high = hexValue(segment[i + 1]);
        const int low = hexValue(segment[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes += char(high * 16 + low);
        runStart = i + 3;
    }
    bytes += segment.mid(runStart).toUtf8();
    return QString::fromUtf8(bytes);
}

bool isIdSegment(const QString& decoded) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    static const QRegularExpression uuid(QStringLiteral(
        "^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    return digits.match(decoded).hasMatch() || uuid.match(decoded).hasMatch();
}

}  // namespace

QString apiRequestLabel(const QString& method, const QString& path) {
    QString component = pathComponent(path);
    if (component.isEmpty()) component = QStringLiteral("/");
    QStringList segments = maskDownloadToken(component).split(QLatin1Char('/'));
    for (auto& segment : segments) {
        const auto decoded = percentDecoded(segment);
        if (decoded && isIdSegment(*decoded)) segment = QStringLiteral("{id}");
    }
    return method.toUpper() + QLatin1Char(' ') + segments.join(QLatin1Char('/'));
}

QString maskDownloadToken(const QString& path) {
    QStringList segments = path.split(QLatin1Char('/'));
    for (qsizetype i = 1; i < segments.size(); ++i) {
        if (segments[i].isEmpty()) continue;
        const bool afterDownload = segments[i - 1] == QLatin1String("download");
        // "/workbench/downloads/{token}", not a copy's "/downloads/episodes".
        const bool workbenchDownload = i >= 2 && segments[i - 1] == QLatin1String("downloads") &&
                                       segments[i - 2] == QLatin1String("workbench");
        if (afterDownload || workbenchDownload) segments[i] = QStringLiteral("{token}");
    }
    return segments.join(QLatin1Char('/'));
}

QString tokenPathSegment(const QString& token) {
    return QString::fromLatin1(QUrl::toPercentEncoding(token));
}

namespace {

const QString kTokenShown = QStringLiteral("{token}");

QString withoutToken(QString text, const QString& token, const QString& encoded) {
    if (!encoded.isEmpty()) text.replace(encoded, kTokenShown);
    if (!token.isEmpty()) text.replace(token, kTokenShown);
    return text;
}

}  // namespace

platform::HttpClientError scrubbedOfToken(const platform::HttpClientError& error, const QString& token) {
    const QString encoded = tokenPathSegment(token);
    auto request = error.request();
    request.path = withoutToken(request.path, token, encoded);
    std::optional<platform::HttpResponse> response = error.response();
    if (response) response->request.path = withoutToken(response->request.path, token, encoded);
    return platform::HttpClientError({.kind = error.kind(),
                                      .message = withoutToken(error.message(), token, encoded),
                                      .request = std::move(request),
                                      .response = std::move(response),
                                      .inner = error.inner(),
                                      .stackTrace = error.stackTrace()});
}

QCoro::Task<platform::HttpResponse> guardApiRequest(QString failureText, QCoro::Task<platform::HttpResponse> request) {
    std::exception_ptr failure;
    try {
        co_return co_await std::move(request);
    } catch (const platform::HttpClientError&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    throw PlainException(failureText + QStringLiteral(": ") + exceptionText(failure));
}

QCoro::Task<platform::HttpResponse> guardApiRequest(
    QString failureText, std::function<QCoro::Task<platform::HttpResponse>()> makeRequest) {
    std::exception_ptr failure;
    try {
        co_return co_await makeRequest();
    } catch (const platform::HttpClientError&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    throw PlainException(failureText + QStringLiteral(": ") + exceptionText(failure));
}

}  // namespace corvane
