#pragma once

#include "app/core/value_hash.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <array>
#include <optional>

namespace corvane {

// The service's two legal documents, in this order.
enum class AgreementCode { userAgreement, privacyPolicy };

inline constexpr std::array<AgreementCode, 2> kAgreementCodes{AgreementCode::userAgreement,
                                                              AgreementCode::privacyPolicy};

// "user_agreement", "privacy_policy".
QString agreementWireCode(AgreementCode code);
// The member of an exact wire code; none for any other text.
std::optional<AgreementCode> agreementCodeFromWire(const QString& wireCode);
// "AgreementCode.userAgreement".
QString toString(AgreementCode code);
// "用户协议", "隐私政策": the document's title until it is loaded.
QString agreementDisplayName(AgreementCode code);

struct AgreementMeta final {
    AgreementCode code = AgreementCode::userAgreement;
    QString name;         // not empty
    QString version;      // not empty
    QString effectiveAt;  // as sent; may be empty
    QString changeNote;   // may be empty
    QString updatedAt;    // as sent; not empty

    bool operator==(const AgreementMeta&) const = default;
    std::size_t hash() const { return hashValues(code, name, version, effectiveAt, changeNote, updatedAt); }
};

struct AgreementDetail final {
    AgreementMeta meta;
    QString content;  // the HTML body; may be empty

    bool operator==(const AgreementDetail&) const = default;
    std::size_t hash() const { return hashValues(meta, content); }
};

// Reads the data object of a detail answer for the requested document. Raises
// WorkbenchDataException with the failing field's message ("Agreement name must be a string",
// "Agreement detail code mismatch", ...). Texts are taken as they are.
AgreementDetail parseAgreementDetail(const nlohmann::json& data, AgreementCode requested);

}  // namespace corvane
