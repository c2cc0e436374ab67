#pragma once

#include "app/core/value_hash.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace corvane {

// The real-name verification of an account: 0 not verified, 1 verified, 2 rejected (any other
// number behaves as not verified). Texts are empty when the service sent none.
struct RealNameAuthStatus final {
    int status = 0;
    QString statusName;
    QString realName;
    QString idCard;  // as the service returns it; shown only masked
    QString idCardFrontUrl;
    QString idCardBackUrl;
    QString rejectReason;
    std::optional<QString> verifiedAt;

    bool isVerified() const { return status == 1; }
    bool isRejected() const { return status == 2; }

    bool operator==(const RealNameAuthStatus&) const = default;
    std::size_t hash() const {
        return hashValues(status, statusName, realName, idCard, idCardFrontUrl, idCardBackUrl, rejectReason, verifiedAt);
    }
};

// The signed-in user's profile. The id equals the session subject of its account.
struct UserProfile final {
    QString id;
    QString nickname;
    RealNameAuthStatus realNameStatus;
    std::optional<QString> avatar;
    std::optional<QString> bio;
    std::optional<QString> location;
    std::optional<QString> phone;
    std::optional<QString> userNumber;
    std::optional<QString> createdAt;

    bool operator==(const UserProfile&) const = default;
    std::size_t hash() const {
        return hashValues(id, nickname, realNameStatus, avatar, bio, location, phone, userNumber, createdAt);
    }
};

// Reads the profile object of the service (and of the cache entry). Raises
// WorkbenchDataException naming the id, the nickname or the status when one is unusable.
UserProfile parseUserProfile(const nlohmann::json& object);

// The profile as the cache keeps it. The real name, the ID number and the ID-card images stay
// out of the plain-text preferences: read back, those four texts are empty.
nlohmann::json userProfileCacheJson(const UserProfile& profile);

// The status label used when the service sends none: "未认证", "已认证" or "驳回".
QString defaultRealNameStatusName(int status);

}  // namespace corvane
