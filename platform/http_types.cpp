#include "platform/http_types.h"

#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define CORVANE_HAS_EXECINFO 1
#endif

#include <cstdlib>

namespace corvane::platform {

HttpHeaders::HttpHeaders(std::initializer_list<std::pair<QString, QString>> entries) {
    for (const auto& [name, value] : entries) add(name, value);
}

void HttpHeaders::set(const QString& name, const QString& value) { m_entries.insert(name.toLower(), {value}); }

void HttpHeaders::setValues(const QString& name, QStringList values) {
    m_entries.insert(name.toLower(), std::move(values));
}

void HttpHeaders::add(const QString& name, const QString& value) { m_entries[name.toLower()].append(value); }

void HttpHeaders::addLowerCased(const QString& name, const QString& value) { m_entries[name].append(value); }

void HttpHeaders::remove(const QString& name) { m_entries.remove(name.toLower()); }

bool HttpHeaders::contains(const QString& name) const { return m_entries.contains(name.toLower()); }

QStringList HttpHeaders::values(const QString& name) const { return m_entries.value(name.toLower()); }

QString HttpHeaders::value(const QString& name) const {
    const QStringList found = values(name);
    return found.isEmpty() ? QString() : found.first();
}

QString toString(HttpClientErrorKind kind) {
    switch (kind) {
    case HttpClientErrorKind::connectionTimeout: return QStringLiteral("connectionTimeout");
    case HttpClientErrorKind::sendTimeout: return QStringLiteral("sendTimeout");
    case HttpClientErrorKind::receiveTimeout: return QStringLiteral("receiveTimeout");
    case HttpClientErrorKind::badCertificate: return QStringLiteral("badCertificate");
    case HttpClientErrorKind::badResponse: return QStringLiteral("badResponse");
    case HttpClientErrorKind::cancel: return QStringLiteral("cancel");
    case HttpClientErrorKind::connectionError: return QStringLiteral("connectionError");
    case HttpClientErrorKind::unknown: return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

HttpClientError::HttpClientError(HttpClientErrorInit init) : m_init(std::move(init)) {
    QString text = QStringLiteral("HttpClientError(") + toString(m_init.kind);
    if (const auto status = statusCode()) text += QStringLiteral(", ") + QString::number(*status);
    if (hasMessage()) text += QStringLiteral(", ") + m_init.message;
    text += QLatin1Char(')');
    m_what = text.toStdString();
}

std::optional<int> HttpClientError::statusCode() const {
    if (!m_init.response) return std::nullopt;
    return m_init.response->statusCode;
}

QString captureStackTrace(int skipFrames) {
#ifdef CORVANE_HAS_EXECINFO
    constexpr int kMaxFrames = 48;
    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    char** symbols = ::backtrace_symbols(frames, count);
    if (!symbols) return {};
    QStringList lines;
    for (int i = qMax(0, skipFrames); i < count; ++i) lines.append(QString::fromLocal8Bit(symbols[i]));
    std::free(symbols);
    return lines.join(QLatin1Char('\n'));
#else
    Q_UNUSED(skipFrames);
    return {};
#endif
}

}  // namespace corvane::platform
