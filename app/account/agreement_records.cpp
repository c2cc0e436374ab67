/*
 * Turns the service's agreement data into checked records and maps the agreement codes to and from
 * their texts. The parser settles the code first and then reads the text fields one by one, so the
 * first bad field decides the exception's message. The reverse lookup runs over the forward
 * mapping, which keeps the wire texts in one place.
 */
#include "app/account/agreement_records.h"

#include "app/core/app_error.h"
#include "app/core/json_validators.h"

namespace corvane {

namespace {

// The string under key; raises message when it is absent, not a string or (with nonEmpty) empty.
QString stringOrFail(const nlohmann::json& data, const char* key, bool nonEmpty, const char* message) {
    const auto& value = jsonFieldOrNull(data, key);
    if (!value.is_string()) throw WorkbenchDataException(QString::fromUtf8(message));
    QString text = QString::fromStdString(value.get<std::string>());
    if (nonEmpty && text.isEmpty()) throw WorkbenchDataException(QString::fromUtf8(message));
    return text;
}

AgreementCode codeOf(const nlohmann::json& data, AgreementCode requested) {
    // An answer that names no code is taken to be the requested document. A code that is present
    // must match: "privacy_policy" in answer to a request for userAgreement raises the mismatch.
    if (!data.is_object() || !data.contains("code")) return requested;
    const auto& value = data.at("code");
    if (!value.is_string()) throw WorkbenchDataException(QStringLiteral("Agreement code must be a string"));
    const QString wire = QString::fromStdString(value.get<std::string>());
    const auto code = agreementCodeFromWire(wire);
    if (!code) throw WorkbenchDataException(QStringLiteral("Unknown agreement code: ") + wire);
    if (*code != requested) throw WorkbenchDataException(QStringLiteral("Agreement detail code mismatch"));
    return *code;
}

}  // namespace

QString agreementWireCode(AgreementCode code) {
    switch (code) {
    case AgreementCode::userAgreement: return QStringLiteral("user_agreement");
    case AgreementCode::privacyPolicy: return QStringLiteral("privacy_policy");
    }
    // Reached only by a value outside the enumerators, such as one made by a cast; the result is a
    // null string.
    return {};
}

std::optional<AgreementCode> agreementCodeFromWire(const QString& wireCode) {
    for (const auto code : kAgreementCodes) {
        // The comparison is exact, so "User_Agreement" matches nothing and ends in nullopt.
        if (agreementWireCode(code) == wireCode) return code;
    }
    return std::nullopt;
}

QString toString(AgreementCode code) {
    switch (code) {
    case AgreementCode::userAgreement: return QStringLiteral("AgreementCode.userAgreement");
    case AgreementCode::privacyPolicy: return QStringLiteral("AgreementCode.privacyPolicy");
    }
    return {};
}

QString agreementDisplayName(AgreementCode code) {
    switch (code) {
    case AgreementCode::userAgreement: return QStringLiteral("用户协议");
    case AgreementCode::privacyPolicy: return QStringLiteral("隐私政策");
    }
    return {};
}

AgreementDetail parseAgreementDetail(const nlohmann::json& data, AgreementCode requested) {
    AgreementMeta meta;
    meta.code = codeOf(data, requested);
    // The flag asks for text that is not empty, without trimming: " " passes and "" fails. Fields
    // read with false must still be present as strings.
    meta.name = stringOrFail(data, "name", true, "Agreement name must be a string");
    meta.version = stringOrFail(data, "version", true, "Agreement version must be a string");
    meta.effectiveAt = stringOrFail(data, "effective_at", false, "Agreement effective_at must be a string");
    meta.changeNote = stringOrFail(data, "change_note", false, "Agreement change_note must be a string");
    meta.updatedAt = stringOrFail(data, "updated_at", true, "Agreement updated_at must be a string");
    QString content = stringOrFail(data, "content", false, "Agreement content must be a string");
    return AgreementDetail{.meta = std::move(meta), .content = std::move(content)};
}

}  // namespace corvane
