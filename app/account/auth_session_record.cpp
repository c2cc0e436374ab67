/*
 * Turns a session record into JSON text and back. Reading is strict: a text that breaks one of the
 * checks gives none instead of an exception, so the session store sees it as no session at all.
 * Both directions share the version and state constants, which keeps what is written readable
 * again.
 */
#include "app/account/auth_session_record.h"

#include "platform/json_nesting.h"

#include <nlohmann/json.hpp>

namespace corvane {

namespace {

constexpr int kRecordVersion = 1;
constexpr char kActiveState[] = "active";
constexpr char kRevokedState[] = "revoked";

QString textOf(const nlohmann::json& value) { return QString::fromStdString(value.get<std::string>()); }

}  // namespace

AuthSessionRecord AuthSessionRecord::active(QString accessToken, QString refreshToken, std::optional<QString> subject) {
    return {.revoked = false,
            .accessToken = std::move(accessToken),
            .refreshToken = std::move(refreshToken),
            .subject = std::move(subject)};
}

AuthSessionRecord AuthSessionRecord::revokedRecord() { return {.revoked = true}; }

std::optional<AuthSessionRecord> parseAuthSessionRecord(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // The view points into bytes, so that array has to stay alive as a local through the parse.
    const auto json = platform::parseBoundedJson(std::string_view(bytes.constData(), bytes.size()));
    if (json.is_discarded() || !json.is_object()) return std::nullopt;

    const auto version = json.find("version");
    // The comparison is numeric: 1 and 1.0 pass, while 2 and the text "1" give none.
    if (version == json.end() || !version->is_number() || *version != kRecordVersion) return std::nullopt;

    const auto state = json.find("state");
    if (state == json.end() || !state->is_string()) return std::nullopt;
    // Decided before the tokens are looked at, so token fields left in a revoked text are dropped.
    if (*state == kRevokedState) return AuthSessionRecord::revokedRecord();
    if (*state != kActiveState) return std::nullopt;

    const auto access = json.find("accessToken");
    const auto refresh = json.find("refreshToken");
    const auto subject = json.find("subject");
    if (access == json.end() || !access->is_string() || access->get_ref<const std::string&>().empty()) {
        return std::nullopt;
    }
    // Unlike the access token, an empty refresh token is accepted.
    if (refresh == json.end() || !refresh->is_string()) return std::nullopt;
    std::optional<QString> subjectText;
    // A missing subject and a null one both mean no subject; a number there rejects the whole
    // record.
    if (subject != json.end() && !subject->is_null()) {
        if (!subject->is_string()) return std::nullopt;
        subjectText = textOf(*subject);
    }
    return AuthSessionRecord::active(textOf(*access), textOf(*refresh), std::move(subjectText));
}

QString encodeAuthSessionRecord(const AuthSessionRecord& record) {
    // The ordered type writes the keys in the order they are set here.
    nlohmann::ordered_json json;
    json["version"] = kRecordVersion;
    if (record.revoked) {
        json["state"] = kRevokedState;
    } else {
        json["state"] = kActiveState;
        json["accessToken"] = record.accessToken.value_or(QString()).toStdString();
        json["refreshToken"] = record.refreshToken.value_or(QString()).toStdString();
        json["subject"] = record.subject ? nlohmann::ordered_json(record.subject->toStdString()) : nullptr;
    }
    return QString::fromStdString(json.dump());
}

}  // namespace corvane
