#pragma once

#include "app/account/user_profile.h"
#include "app/core/app_result.h"
#include "platform/cancel_token.h"
#include "platform/clock.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace corvane {

class ApiClient;
class AppPreferences;

// The unscoped cache of an older version; removed at every cache access, never written.
inline const QStringList kLegacyProfileCacheKeys{QStringLiteral("profile_user"), QStringLiteral("profile_user_timestamp")};

// "profile_user_" followed by the user id percent-encoded as a URI component.
QString profileCacheKey(const QString& userId);
// The key followed by "_timestamp": never written, removed with the entry.
QString profileCacheTimestampKey(const QString& userId);

// The image picked for a new avatar: its content, or the path to read it from, and its name.
struct AvatarUploadFile {
    std::optional<QString> path;  // none when the picker gave a "data:" address
    std::optional<QByteArray> bytes;
    QString name;  // with its extension

    bool operator==(const AvatarUploadFile&) const = default;
};

// The accepted extensions, lower case.
inline const QStringList kAvatarExtensions{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                           QStringLiteral("webp")};

class ProfileRemoteDataSource {
public:
    explicit ProfileRemoteDataSource(std::shared_ptr<ApiClient> api);

    // GET "/api/mobile/user/profile".
    QCoro::Task<UserProfile> fetch(platform::CancelToken cancel = {});
    // PUT the non-empty fields, then fetch; with neither a ValidationError and nothing is sent.
    QCoro::Task<UserProfile> update(std::optional<QString> name, std::optional<QString> avatar);
    // Uploads the image (scene "avatars"), then makes its address the avatar.
    QCoro::Task<UserProfile> uploadAvatar(AvatarUploadFile file);

private:
    std::shared_ptr<ApiClient> m_api;
};

// One cache entry per account in the preferences, fresh for one hour. Reads never fail (an
// unusable entry is removed and reads as none); writes and clears raise their failure.
class ProfileLocalDataSource {
public:
    static constexpr qint64 kFreshForMs = 3'600'000;

    ProfileLocalDataSource(std::shared_ptr<AppPreferences> preferences, std::shared_ptr<platform::Clock> clock);

    QCoro::Task<std::optional<UserProfile>> read(QString userId);
    QCoro::Task<void> write(QString userId, UserProfile profile);
    QCoro::Task<void> clear(QString userId);

private:
    QCoro::Task<void> removeKeys(QStringList keys);
    QCoro::Task<std::optional<UserProfile>> readEntry(QString userId);

    std::shared_ptr<AppPreferences> m_preferences;
    std::shared_ptr<platform::Clock> m_clock;
};

// The signed-in user's profile: from the cache while it is fresh, else from the service, with
// the cache as fallback when the service fails. Never throws; failures carry their app error.
class ProfileRepo {
public:
    ProfileRepo(std::shared_ptr<ProfileRemoteDataSource> remote, std::shared_ptr<ProfileLocalDataSource> local);

    QCoro::Task<AppResult<UserProfile>> getProfile(QString userId, bool forceRefresh = false,
                                                   platform::CancelToken cancel = {});
    QCoro::Task<AppResult<UserProfile>> updateProfile(QString userId, std::optional<QString> name,
                                                      std::optional<QString> avatar);
    QCoro::Task<AppResult<UserProfile>> uploadAvatar(AvatarUploadFile file, QString userId);
    QCoro::Task<AppResult<void>> clearCache(QString userId);

private:
    QCoro::Task<void> cacheQuietly(QString userId, UserProfile profile);
    QCoro::Task<std::optional<UserProfile>> cachedProfile(QString userId);

    std::shared_ptr<ProfileRemoteDataSource> m_remote;
    std::shared_ptr<ProfileLocalDataSource> m_local;
};

}  // namespace corvane
