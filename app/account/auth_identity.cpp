/*
 * Converts the signed-in user between JSON and AuthIdentity, for answers of the service and for
 * the cached text alike. Parsing raises on a missing id or account name, while the reader of
 * cached text turns that into no identity.
 */
#include "app/account/auth_identity.h"

#include "app/core/app_error.h"
#include "app/core/json_validators.h"
#include "platform/json_nesting.h"

namespace corvane {

namespace {

std::optional<QString> identityId(const nlohmann::json& json) {
    const auto& value = jsonFieldOrNull(json, "id");
    QString text;
    // A number is turned into text too, so the id has one type from here on. A value of another
    // kind leaves the text empty and counts as no id.
    if (value.is_string()) {
        text = QString::fromStdString(value.get<std::string>());
    } else if (value.is_number()) {
        text = jsonStringOr(value);
    }
    text = text.trimmed();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

}  // namespace

AuthIdentity parseAuthIdentity(const nlohmann::json& json) {
    const auto id = identityId(json);
    if (!id) throw WorkbenchDataException(QStringLiteral("Auth identity id must be a non-blank string"));

    std::optional<QString> accountName;
    // The first key with text that is not blank wins: {"username": " ", "name": "Li"} gives "Li".
    for (const char* key : {"username", "account_name", "name"}) {
        const auto& value = jsonFieldOrNull(json, key);
        if (!value.is_string()) continue;
        const QString trimmed = QString::fromStdString(value.get<std::string>()).trimmed();
        if (!trimmed.isEmpty()) {
            accountName = trimmed;
            break;
        }
    }
    if (!accountName)
        throw WorkbenchDataException(QStringLiteral("Auth identity account name must be a non-blank string"));

    auto mobile = jsonStringOrNull(jsonFieldOrNull(json, "mobile"));
    if (!mobile) mobile = jsonStringOrNull(jsonFieldOrNull(json, "raw_login_mobile"));
    return {.id = *id,
            .accountName = *accountName,
            .email = jsonStringOrNull(jsonFieldOrNull(json, "email")),
            .mobile = std::move(mobile)};
}

nlohmann::ordered_json authIdentityToJson(const AuthIdentity& identity) {
    nlohmann::ordered_json json;
    json["id"] = identity.id.toStdString();
    json["username"] = identity.accountName.toStdString();
    // An absent value leaves its key out instead of writing null.
    if (identity.email) json["email"] = identity.email->toStdString();
    if (identity.mobile) json["mobile"] = identity.mobile->toStdString();
    return json;
}

std::optional<AuthIdentity> authIdentityFromText(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    const auto json = platform::parseBoundedJson(std::string_view(bytes.constData(), bytes.size()));
    // Valid JSON that is no object, such as [] or 5, is no identity either.
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    try {
        // Other exception types pass through to the caller.
        return parseAuthIdentity(json);
    } catch (const WorkbenchDataException&) {
        return std::nullopt;
    }
}

}  // namespace corvane
