#include "app/core/api_log_interceptor.h"

#include "app/core/api_request.h"
#include "platform/logger.h"

#include <QSet>

#include <string>

namespace corvane {

using nlohmann::ordered_json;
using platform::HttpClientError;
using platform::HttpHookResult;
using platform::HttpRequestHandle;

namespace {

const QSet<QString>& maskedWords() {
    static const QSet<QString> words = {
        QStringLiteral("password"),    QStringLiteral("confirm_password"), QStringLiteral("confirmpassword"),
        QStringLiteral("access_token"), QStringLiteral("refresh_token"),   QStringLiteral("accesstoken"),
        QStringLiteral("refreshtoken"), QStringLiteral("token"),           QStringLiteral("authorization"),
        QStringLiteral("id_card"),      QStringLiteral("idcard"),          QStringLiteral("real_name"),
        QStringLiteral("realname"),     QStringLiteral("mobile"),          QStringLiteral("phone"),
        QStringLiteral("sms_code"),     QStringLiteral("smscode"),         QStringLiteral("secret"),
        QStringLiteral("api_key"),      QStringLiteral("apikey"),          QStringLiteral("sign"),
        QStringLiteral("signature"),    QStringLiteral("private_key"),     QStringLiteral("privatekey"),
        QStringLiteral("id_number"),    QStringLiteral("idnumber"),        QStringLiteral("identityno"),
        QStringLiteral("verify_code"),  QStringLiteral("verifycode"),      QStringLiteral("bearer"),
    };
    return words;
}

QString shortened(const QString& text) {
    if (text.size() <= kLogMaxStringLength) return text;
    return text.left(kLogMaxStringLength) +
           QStringLiteral("<truncated %1 chars>").arg(text.size() - kLogMaxStringLength);
}

ordered_json scalar(const nlohmann::json& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::boolean: return value.get<bool>();
    case nlohmann::json::value_t::number_integer: return value.get<std::int64_t>();
    case nlohmann::json::value_t::number_unsigned: return value.get<std::uint64_t>();
    case nlohmann::json::value_t::number_float: return value.get<double>();
    case nlohmann::json::value_t::binary: return "<binary>";
    default: return nullptr;
    }
}

QString kindIdentifier(platform::HttpClientErrorKind kind) { return platform::toString(kind).toUpper(); }

// The body as the logger shows it; a reply that is not JSON is shown as its (cut) text.
std::optional<nlohmann::json> loggedBody(const platform::HttpResponse& response) {
    if (!response.body.is_null()) return response.body;
    if (response.request.responseType != platform::HttpResponseType::json) return std::nullopt;
    const QByteArray text = response.bytes.trimmed();
    if (text.isEmpty() || text == "null") return std::nullopt;
    return nlohmann::json(QString::fromUtf8(response.bytes).toStdString());
}

}  // namespace

bool isMaskedLogKey(const QString& key) {
    const QString lower = key.toLower();
    // Beyond the listed words: a key that ends in "token" (downloadToken, play_token) or names an
    // identity card (id_card_front_url) holds a secret just as well.
    return maskedWords().contains(lower) || lower.endsWith(QLatin1String("token")) ||
           lower.contains(QLatin1String("id_card")) || lower.contains(QLatin1String("idcard"));
}

ordered_json redactLogValue(const nlohmann::json& value, int depth) {
    if (depth > kLogMaxDepth) return "<max depth>";
    if (value.is_object()) {
        ordered_json out = ordered_json::object();
        int taken = 0;
        for (auto it = value.begin(); it != value.end() && taken < kLogMaxEntries; ++it, ++taken) {
            out[it.key()] = isMaskedLogKey(QString::fromStdString(it.key())) ? ordered_json("***")
                                                                             : redactLogValue(it.value(), depth + 1);
        }
        if (value.size() > static_cast<std::size_t>(kLogMaxEntries)) {
            out["<truncated>"] = "<" + std::to_string(value.size() - kLogMaxEntries) + " more fields>";
        }
        return out;
    }
    if (value.is_array()) {
        ordered_json out = ordered_json::array();
        int taken = 0;
        for (auto it = value.begin(); it != value.end() && taken < kLogMaxEntries; ++it, ++taken) {
            out.push_back(redactLogValue(*it, depth + 1));
        }
        if (value.size() > static_cast<std::size_t>(kLogMaxEntries)) {
            out.push_back("<" + std::to_string(value.size() - kLogMaxEntries) + " more items>");
        }
        return out;
    }
    if (value.is_string()) return shortened(QString::fromStdString(value.get_ref<const std::string&>())).toStdString();
    return scalar(value);
}

QStringList formatLogBody(const ordered_json& value) {
    QString text;
    try {
        text = QString::fromStdString(value.dump(2));
    } catch (const nlohmann::json::exception&) {
        // Not encodable (bad UTF-8): one line of its text, cut like a string.
        return {shortened(QString::fromStdString(value.dump(-1, ' ', false, ordered_json::error_handler_t::replace)))};
    }
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() <= kLogMaxLines + 1) return lines;
    const auto cut = lines.size() - kLogMaxLines;
    lines.resize(kLogMaxLines);
    lines.append(QStringLiteral("<truncated %1 more lines>").arg(cut));
    return lines;
}

QStringList apiErrorLogBlock(const HttpClientError& error) {
    QStringList lines;
    lines.append(QStringLiteral("│ ❌ ") + kindIdentifier(error.kind()) + QLatin1Char(' ') +
                 apiRequestLabel(error.request().method, error.request().path));
    if (!error.response()) return lines;
    const auto& response = *error.response();
    lines.append(QStringLiteral("│ 📊 Status: ") + QString::number(response.statusCode));
    if (const auto body = loggedBody(response)) {
        for (const auto& line : formatLogBody(redactLogValue(*body))) lines.append(QStringLiteral("│   ") + line);
    }
    return lines;
}

QCoro::Task<HttpHookResult> ApiLogInterceptor::onResponse(const platform::HttpResponse& response, HttpRequestHandle request) {
    if (m_verbose) {
        platform::logDebug(QString::fromLatin1(kTag), QStringLiteral("│ ✅ %1 %2").arg(response.statusCode).arg(
                                                          apiRequestLabel(request->method, request->path)));
    }
    co_return HttpHookResult::next();
}

QCoro::Task<HttpHookResult> ApiLogInterceptor::onError(HttpClientError error, HttpRequestHandle) {
    // Never fails the request: the block is built from copies and every step has a fallback.
    for (const auto& line : apiErrorLogBlock(error)) platform::logDebug(QString::fromLatin1(kTag), line);
    co_return HttpHookResult::next();
}

}  // namespace corvane
