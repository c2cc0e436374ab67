/*
 * Reads the service's JSON envelope of code, message and data, and turns a bad one into an
 * exception. There are two ways in: parseApiEnvelope works on bare JSON and reports a business
 * failure as WorkbenchV2BusinessException, while checkApiEnvelope and requireEnvelopeData work on
 * an HTTP response and report a nonzero code as HttpClientError. In both, a malformed envelope
 * gives WorkbenchDataException, with the caller's label at the start of its text.
 */
#include "app/core/api_envelope.h"

#include "app/core/app_error.h"
#include "app/core/json_validators.h"

namespace corvane {
namespace {

bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

// Returns the argument itself, not a copy, so the result is valid only as long as the body passed
// in.
const nlohmann::json& requireEnvelopeObject(const nlohmann::json& body, const QString& label) {
    if (!body.is_object()) throw WorkbenchDataException(label + QStringLiteral(" returned a non-object envelope"));
    return body;
}

}  // namespace

ApiEnvelope ApiEnvelope::fromJson(const nlohmann::json& body) {
    ApiEnvelope envelope;
    // The fallback is -1 because 0 means success: an unreadable code must not pass for one.
    envelope.code = jsonIntOr(jsonFieldOrNull(body, "code"), -1);
    envelope.message = jsonStringOr(jsonFieldOrNull(body, "message"), envelope.message);
    const auto& data = jsonFieldOrNull(body, "data");
    // Data of another type is dropped here without an error; requireEnvelopeData is the stricter
    // reader.
    if (data.is_object()) envelope.data = data;
    return envelope;
}

WorkbenchBusinessFailure::WorkbenchBusinessFailure(QString code, QString message, std::optional<qint64> styleId)
    : m_code(std::move(code)), m_message(std::move(message)), m_styleId(styleId) {
    setText(WorkbenchBusinessFailure::toString());
}

QString WorkbenchBusinessFailure::toString() const {
    return QStringLiteral("WorkbenchBusinessFailure(") + m_code + QStringLiteral(", ") + m_message +
           QLatin1Char(')');
}

WorkbenchV2BusinessException::WorkbenchV2BusinessException(QString businessCode, QString message,
                                                           std::optional<qint64> styleId, nlohmann::json data,
                                                           QString label)
    : WorkbenchBusinessFailure(std::move(businessCode), std::move(message), styleId), m_data(std::move(data)),
      m_label(std::move(label)) {
    // Has to run in this body, after m_label is set, since the text includes the label; the base
    // constructor could only set its own form.
    setText(WorkbenchV2BusinessException::toString());
}

QString WorkbenchV2BusinessException::toString() const {
    return QStringLiteral("WorkbenchV2BusinessException(") + m_label + QStringLiteral(", ") + businessCode() +
           QStringLiteral(", ") + message() + QLatin1Char(')');
}

// Stricter than checkApiEnvelope: message must be a string and data an object even on failure. For
// example, code 1 with message "Busy" and data {"businessCode": "X1", "styleId": 0} throws a
// business exception with code X1 and no style id.
nlohmann::json parseApiEnvelope(const nlohmann::json& body, const QString& label) {
    requireEnvelopeObject(body, label);
    const auto& code = jsonFieldOrNull(body, "code");
    const auto& message = jsonFieldOrNull(body, "message");
    const auto& data = jsonFieldOrNull(body, "data");
    if (!code.is_number_integer() || !message.is_string() || !data.is_object())
        throw WorkbenchDataException(label + QStringLiteral(" returned invalid envelope fields"));
    nlohmann::json copy = requireJsonObject(data, label + QStringLiteral(" returned invalid envelope data"));

    const auto codeValue = jsonExactInt(code);
    if (codeValue == 0) return copy;

    const auto& businessCode = jsonFieldOrNull(copy, "businessCode");
    // Only code 1 with a businessCode that is more than whitespace is a business failure; code 2,
    // say, is reported as invalid data.
    if (codeValue != 1 || !businessCode.is_string() ||
        isBlank(QString::fromStdString(businessCode.get_ref<const std::string&>())))
        throw WorkbenchDataException(label + QStringLiteral(" returned invalid business failure"));

    std::optional<qint64> styleId = jsonExactInt(jsonFieldOrNull(copy, "styleId"));
    // Zero and negative ids are treated as absent, so the exception carries a positive id or none.
    if (styleId && *styleId <= 0) styleId.reset();
    throw WorkbenchV2BusinessException(QString::fromStdString(businessCode.get_ref<const std::string&>()),
                                       QString::fromStdString(message.get_ref<const std::string&>()), styleId,
                                       std::move(copy), label);
}

ApiEnvelope checkApiEnvelope(const platform::HttpResponse& response, const QString& label) {
    const auto& body = requireEnvelopeObject(response.body, label);
    const auto& message = jsonFieldOrNull(body, "message");
    const auto& timestamp = jsonFieldOrNull(body, "timestamp");
    // Message and timestamp may be null here, and data is not looked at.
    if (!jsonFieldOrNull(body, "code").is_number_integer() || !(message.is_null() || message.is_string()) ||
        !(timestamp.is_null() || timestamp.is_number_integer()))
        throw WorkbenchDataException(label + QStringLiteral(" returned invalid envelope fields"));

    ApiEnvelope envelope = ApiEnvelope::fromJson(body);
    if (envelope.code == 0) return envelope;
    throw platform::HttpClientError({
        .kind = platform::HttpClientErrorKind::badResponse,
        .message = envelope.message,
        .request = response.request,
        .response = response,
        .stackTrace = platform::captureStackTrace(),
    });
}

nlohmann::json requireEnvelopeData(const platform::HttpResponse& response, const QString& label) {
    const ApiEnvelope envelope = checkApiEnvelope(response, label);
    // Read from the response again, because the envelope keeps data only when it is an object. The
    // code was checked first, so a nonzero code wins over missing data.
    const auto& data = jsonFieldOrNull(response.body, "data");
    if (!data.is_object())
        throw WorkbenchDataException(label + QStringLiteral(" returned success without object data: ") +
                                     envelope.message);
    return data;
}

}  // namespace corvane
