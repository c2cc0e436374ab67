/*
 * Turns the service's loosely typed profile JSON into a UserProfile and writes the reduced form
 * kept in the cache. The id, the nickname and the verification status are mandatory and raise an
 * exception when unusable; other fields fall back to an empty text, a default label or an absent
 * value. Several fields are looked up under alternative keys, first match first. The cache form
 * uses keys that the parser also reads, so a change to a key on one side must be matched on the
 * other.
 */
#include "app/account/user_profile.h"

#include "app/core/app_error.h"
#include "app/core/json_validators.h"

#include <cmath>
#include <initializer_list>
#include <string_view>

namespace corvane {

namespace {

using nlohmann::json;

// The text of the first key holding a string that is not blank, trimmed.
std::optional<QString> firstNonBlank(const json& object, std::initializer_list<std::string_view> keys) {
    // Numbers are passed over here, unlike in textValue(). With {"nickname": "  ", "name": " Ann
    // "} the blank first key is skipped and "Ann" is returned.
    for (const auto key : keys) {
        const auto& value = jsonFieldOrNull(object, key);
        if (!value.is_string()) continue;
        const QString text = QString::fromStdString(value.get_ref<const std::string&>()).trimmed();
        if (!text.isEmpty()) return text;
    }
    return std::nullopt;
}

// A string as it is, a number or truth value as its text; anything else is absent.
std::optional<QString> textValue(const json& object, std::string_view key) {
    return jsonStringOrNull(jsonFieldOrNull(object, key));
}

// There is no blank test as in firstNonBlank(): the first value textValue() accepts ends the
// search, and later keys are not looked at.
std::optional<QString> firstTextValue(const json& object, std::initializer_list<std::string_view> keys) {
    for (const auto key : keys) {
        if (auto text = textValue(object, key)) return text;
    }
    return std::nullopt;
}

// The id as trimmed text, whatever JSON type it came in, so that 42, 42.0 and " 42 " all give
// "42". A missing id leaves the text empty and raises.
QString readId(const json& object) {
    const auto& value = jsonFieldOrNull(object, "id");
    QString text;
    if (value.is_string()) {
        text = QString::fromStdString(value.get_ref<const std::string&>());
    } else if (const auto whole = jsonExactInt(value)) {
        text = QString::number(*whole);
    } else if (value.is_number_float()) {
        const double number = value.get<double>();
        // Below 9.0e15 a double still holds every whole number exactly (the limit is 2^53, about
        // 9.007e15), so the cast loses nothing. A fraction such as 1.5 keeps its JSON text.
        text = std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 9.0e15
                   ? QString::number(qint64(number))
                   : QString::fromStdString(value.dump());
    }
    text = text.trimmed();
    if (text.isEmpty()) throw WorkbenchDataException(QStringLiteral("Profile id must be a non-blank string"));
    return text;
}

// An integer, a whole finite real, or a string of a decimal integer; none otherwise.
std::optional<qint64> wholeNumber(const json& value) {
    if (const auto whole = jsonExactInt(value)) return whole;
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // The bound is tested before the cast, since converting a double outside the range of
        // qint64 is undefined behaviour. 2.0 gives 2, while 2.5 gives none.
        if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 1e15) return qint64(number);
        return std::nullopt;
    }
    if (value.is_string()) {
        bool ok = false;
        // The whole trimmed text must be an integer: " 1 " gives 1, but "1.0" and "" give none.
        const qint64 parsed = QString::fromStdString(value.get_ref<const std::string&>()).trimmed().toLongLong(&ok);
        if (ok) return parsed;
    }
    return std::nullopt;
}

int readAuthStatus(const json& object) {
    const auto& primary = jsonFieldOrNull(object, "auth_status");
    // "status" counts only when "auth_status" is null or missing. An unusable "auth_status" such
    // as "abc" raises even if "status" holds 1.
    const auto& value = primary.is_null() ? jsonFieldOrNull(object, "status") : primary;
    const auto number = wholeNumber(value);
    // The range is tested on the 64-bit value, before the narrowing to int could fold a large
    // number into it.
    if (!number || *number < 0 || *number > 2) {
        throw WorkbenchDataException(QStringLiteral("Profile auth_status must be an integer from 0 to 2"));
    }
    return int(*number);
}

// An absent value leaves its key out instead of writing null or an empty text, which keeps the two
// cases apart in the cache.
void putOptional(json& object, const char* key, const std::optional<QString>& value) {
    if (value) object[key] = value->toStdString();
}

}  // namespace

QString defaultRealNameStatusName(int status) {
    if (status == 1) return QStringLiteral("已认证");
    if (status == 2) return QStringLiteral("驳回");
    return QStringLiteral("未认证");
}

// The mandatory fields are read in the order id, nickname, status, so an object with several
// faults raises for the first of them. Nothing half-filled gets out, because the profile is
// returned only at the end.
UserProfile parseUserProfile(const json& object) {
    UserProfile profile;
    profile.id = readId(object);
    const auto nickname = firstNonBlank(object, {"nickname", "name", "username"});
    if (!nickname) throw WorkbenchDataException(QStringLiteral("Profile nickname must be a non-blank string"));
    profile.nickname = *nickname;

    auto& status = profile.realNameStatus;
    status.status = readAuthStatus(object);
    // Needs the number read just before: with auth_status "2" and no usable label, the status
    // becomes 2 and the label "驳回".
    status.statusName =
        firstNonBlank(object, {"auth_status_name", "status_name"}).value_or(defaultRealNameStatusName(status.status));
    // These texts are plain strings, so a missing key and an empty text look the same afterwards;
    // verifiedAt below keeps the difference.
    status.realName = textValue(object, "real_name").value_or(QString());
    status.idCard = textValue(object, "id_card").value_or(QString());
    status.idCardFrontUrl = textValue(object, "id_card_front_url").value_or(QString());
    status.idCardBackUrl = textValue(object, "id_card_back_url").value_or(QString());
    status.rejectReason = textValue(object, "reject_reason").value_or(QString());
    status.verifiedAt = textValue(object, "verified_at");

    profile.avatar = textValue(object, "avatar");
    profile.location = textValue(object, "location");
    profile.bio = firstTextValue(object, {"bio", "biography"});
    profile.phone = firstTextValue(object, {"phone", "display_phone"});
    profile.userNumber = firstTextValue(object, {"user_no", "user_number"});
    profile.createdAt = firstTextValue(object, {"created_at", "registered_at", "joinedDate"});
    return profile;
}

json userProfileCacheJson(const UserProfile& profile) {
    const auto& status = profile.realNameStatus;
    // The nickname is stored under "name", the second key parseUserProfile() tries. The mandatory
    // id, name and status are written unconditionally, since an entry without them could not be
    // read back.
    json object{{"id", profile.id.toStdString()},
                {"name", profile.nickname.toStdString()},
                {"auth_status", status.status},
                {"auth_status_name", status.statusName.toStdString()},
                {"reject_reason", status.rejectReason.toStdString()}};
    putOptional(object, "verified_at", status.verifiedAt);
    putOptional(object, "avatar", profile.avatar);
    putOptional(object, "bio", profile.bio);
    putOptional(object, "location", profile.location);
    putOptional(object, "phone", profile.phone);
    putOptional(object, "user_no", profile.userNumber);
    putOptional(object, "created_at", profile.createdAt);
    return object;
}

}  // namespace corvane
