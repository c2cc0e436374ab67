/*
 * Reads and changes user profiles through an HTTP source, a per-account cache in the preferences
 * and a repository that joins them. A read tries the cache unless a refresh is forced, then the
 * service, then the cache again as fallback; profiles the service returns are written back to the
 * cache. The two sources throw, and the repository turns their failures into AppResult values, or
 * just logs them when a cache write fails. Profile ids are compared with the requested account on
 * service answers, cache reads and cache writes, so one account's data is not served as another's.
 */
#include "app/account/profile_repository.h"

#include "app/core/api_client.h"
#include "app/core/api_envelope.h"
#include "app/core/api_request.h"
#include "app/core/app_exceptions.h"
#include "app/core/app_preferences.h"
#include "app/core/json_validators.h"
#include "platform/logger.h"
#include "platform/router.h"

namespace corvane {

namespace {

using nlohmann::json;

const QString kProfilePath = QStringLiteral("/api/mobile/user/profile");
const QString kUploadPath = QStringLiteral("/api/mobile/file/upload");
// Limits cachedAt in both directions. With values this far inside the qint64 range, subtracting
// one from the current time in readEntry cannot overflow.
constexpr qint64 kMaxEpochMs = 8'640'000'000'000'000;

// Takes what follows the last dot: "photo.final.PNG" gives "png". A name without a dot, or ending
// in one, gives an empty string, which uploadAvatar refuses because it is not in
// kAvatarExtensions.
QString lowerExtension(const QString& name) {
    const auto dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

QString imageContentType(const QString& extension) {
    if (extension == u"png") return QStringLiteral("image/png");
    if (extension == u"webp") return QStringLiteral("image/webp");
    // Reached for "jpg" and "jpeg"; uploadAvatar has refused other extensions before it asks for
    // the type.
    return QStringLiteral("image/jpeg");
}

void requireOwnProfile(const UserProfile& profile, const QString& userId) {
    // The error passes through guardResult and becomes a failure, so a foreign profile is neither
    // returned nor cached.
    if (profile.id != userId) throw StateError(QStringLiteral("Profile response belongs to another account"));
}

// This and the two functions below take the shared pointer by value, so the data source lives in
// the coroutine frame until the work ends. That matters for update and uploadAvatar, which call
// further methods on it after their first await.
QCoro::Task<UserProfile> fetchOwn(std::shared_ptr<ProfileRemoteDataSource> remote, QString userId,
                                  platform::CancelToken cancel) {
    UserProfile profile = co_await remote->fetch(std::move(cancel));
    requireOwnProfile(profile, userId);
    co_return profile;
}

QCoro::Task<UserProfile> updateOwn(std::shared_ptr<ProfileRemoteDataSource> remote, QString userId,
                                   std::optional<QString> name, std::optional<QString> avatar) {
    UserProfile profile = co_await remote->update(std::move(name), std::move(avatar));
    requireOwnProfile(profile, userId);
    co_return profile;
}

QCoro::Task<UserProfile> uploadOwn(std::shared_ptr<ProfileRemoteDataSource> remote, QString userId,
                                   AvatarUploadFile file) {
    UserProfile profile = co_await remote->uploadAvatar(std::move(file));
    requireOwnProfile(profile, userId);
    co_return profile;
}

}  // namespace

QString profileCacheKey(const QString& userId) {
    // Encoding keeps separators in an id out of the key: "a/b" gives "profile_user_a%2Fb".
    return QStringLiteral("profile_user_") + platform::encodeUriComponent(userId);
}

QString profileCacheTimestampKey(const QString& userId) { return profileCacheKey(userId) + QStringLiteral("_timestamp"); }

// ---- remote ----

ProfileRemoteDataSource::ProfileRemoteDataSource(std::shared_ptr<ApiClient> api) : m_api(std::move(api)) {
    if (!m_api) throw ArgumentError(QStringLiteral("api"), QStringLiteral("must not be null"));
}

QCoro::Task<UserProfile> ProfileRemoteDataSource::fetch(platform::CancelToken cancel) {
    const auto api = m_api;
    const auto response = co_await guardApiRequest(QStringLiteral("Failed to fetch profile"),
                                                   api->get(kProfilePath, {}, {}, std::move(cancel)));
    const json data = requireEnvelopeData(response, QStringLiteral("Profile GET"));
    co_return parseUserProfile(data);
}

QCoro::Task<UserProfile> ProfileRemoteDataSource::update(std::optional<QString> name, std::optional<QString> avatar) {
    json body = json::object();
    // An empty string counts as not given, so this call cannot blank a field. With name "Ann" and
    // an empty avatar the body holds just the name.
    if (name && !name->isEmpty()) body["name"] = name->toStdString();
    if (avatar && !avatar->isEmpty()) body["avatar"] = avatar->toStdString();
    if (body.empty()) throw ValidationError(QStringLiteral("至少提供一个有效的资料字段"));
    const auto api = m_api;
    const auto response =
        co_await guardApiRequest(QStringLiteral("Failed to update profile"), api->put(kProfilePath, std::move(body)));
    // Checks that the PUT succeeded with data, but drops that data; the profile returned comes
    // from the fetch below.
    requireEnvelopeData(response, QStringLiteral("Profile PUT"));
    // If this GET fails the task throws although the PUT was accepted, so a failure here does not
    // mean that nothing was changed. It runs with a default cancel token.
    UserProfile profile = co_await fetch();
    co_return profile;
}

QCoro::Task<UserProfile> ProfileRemoteDataSource::uploadAvatar(AvatarUploadFile file) {
    const QString extension = lowerExtension(file.name);
    // Checked on the name alone and before the content is looked at, so a wrong extension costs no
    // request.
    if (!kAvatarExtensions.contains(extension)) {
        throw ValidationError(QStringLiteral("不支持的图片格式：.") + extension + QStringLiteral("，请选择 jpg/png/webp"));
    }
    platform::HttpMultipartFile part{.field = QStringLiteral("file"),
                                     .fileName = file.name,
                                     .contentType = imageContentType(extension),
                                     .filePath = {},
                                     .bytes = {}};
    // Bytes win when both are given. A "data:" path is not a file that can be opened, so without
    // bytes it ends in the same error as no path at all. Exactly one of part.bytes and
    // part.filePath is assigned.
    if (file.bytes) {
        part.bytes = *file.bytes;
    } else if (file.path && !file.path->startsWith(QLatin1String("data:"))) {
        part.filePath = *file.path;  // streamed from the disk by the client
    } else {
        throw ValidationError(QStringLiteral("没有选择文件内容"));
    }
    platform::HttpMultipartBody form;
    form.fields.append({QStringLiteral("scene_key"), QStringLiteral("avatars")});
    form.files.append(std::move(part));

    const auto api = m_api;
    const auto response =
        co_await guardApiRequest(QStringLiteral("头像上传失败"), api->upload(kUploadPath, std::move(form)));
    const json data = requireEnvelopeData(response, QStringLiteral("Avatar upload"));
    // A reference into data, which therefore has to stay alive and unchanged until the address is
    // read below.
    const auto& url = jsonFieldOrNull(data, "url");
    // The type test must come first, because get_ref throws its own type error on a value that is
    // not a string.
    if (!url.is_string() || url.get_ref<const std::string&>().empty()) {
        throw WorkbenchDataException(QStringLiteral("Avatar upload returned no URL"));
    }
    // Uploading alone does not change the profile. This sends the address in a PUT and reads the
    // profile back, so a new avatar takes three requests, and the steps after a failed one are not
    // run.
    UserProfile profile = co_await update(std::nullopt, QString::fromStdString(url.get<std::string>()));
    co_return profile;
}

// ---- local ----

ProfileLocalDataSource::ProfileLocalDataSource(std::shared_ptr<AppPreferences> preferences,
                                               std::shared_ptr<platform::Clock> clock)
    : m_preferences(std::move(preferences)), m_clock(std::move(clock)) {
    if (!m_preferences) throw ArgumentError(QStringLiteral("preferences"), QStringLiteral("must not be null"));
    if (!m_clock) throw ArgumentError(QStringLiteral("clock"), QStringLiteral("must not be null"));
}

// Tries each key even after a failure and raises the first failure at the end. If the second of
// three keys throws and the third reports false, the third is still attempted and the second's
// exception is the one raised.
QCoro::Task<void> ProfileLocalDataSource::removeKeys(QStringList keys) {
    const auto preferences = m_preferences;
    std::exception_ptr first;
    for (const QString& key : keys) {
        bool removed = false;
        try {
            removed = co_await preferences->remove(key);
        } catch (...) {
            if (!first) first = std::current_exception();
            continue;
        }
        // A false answer counts as a failure too, but does not replace an earlier one.
        if (!removed && !first) {
            first = std::make_exception_ptr(StateError(QStringLiteral("Failed to remove local profile cache key: ") + key));
        }
    }
    if (first) std::rethrow_exception(first);
}

QCoro::Task<std::optional<UserProfile>> ProfileLocalDataSource::read(QString userId) {
    std::optional<UserProfile> profile;
    // Also covers failures while removing old keys or an unusable entry, so trouble in the cleanup
    // reads as a miss as well.
    try {
        profile = co_await readEntry(userId);
    } catch (const std::exception& error) {
        // A cache that cannot be read is a cache miss; the service answers instead.
        platform::logDebug(QStringLiteral("ProfileLocalDataSource.read"), exceptionText(error));
        profile.reset();
    }
    co_return profile;
}

QCoro::Task<std::optional<UserProfile>> ProfileLocalDataSource::readEntry(QString userId) {
    // Runs before the lookup: if an old key cannot be removed this throws, and read() reports a
    // miss without looking at the entry.
    co_await removeKeys(kLegacyProfileCacheKeys);
    const auto entry = m_preferences->readJsonObject(profileCacheKey(userId));
    if (!entry) co_return std::nullopt;

    // Both are optionals, so a missing or non-integer version simply fails the comparison with 1,
    // and cachedAt is tested before it is dereferenced.
    const auto version = jsonExactInt(jsonFieldOrNull(*entry, "version"));
    const auto cachedAt = jsonExactInt(jsonFieldOrNull(*entry, "cachedAt"));
    const auto& stored = jsonFieldOrNull(*entry, "profile");
    std::optional<UserProfile> profile;
    // An entry that fails here, or whose profile cannot be parsed, leaves the profile empty and is
    // removed below along with expired ones.
    if (version == 1 && cachedAt && stored.is_object() && *cachedAt >= -kMaxEpochMs && *cachedAt <= kMaxEpochMs) {
        try {
            profile = parseUserProfile(stored);
        } catch (const WorkbenchDataException&) {
            profile.reset();
        }
    }
    // A time in the future counts as fresh.
    const bool fresh = profile && m_clock->now() - *cachedAt < kFreshForMs;
    // The age must be under 3,600,000 ms: an entry cached at 1,000,000 is used at 4,599,999 and
    // removed at 4,600,000. The id test catches a stored profile that does not match the account
    // its key was built from.
    if (fresh && profile->id == userId) co_return profile;
    co_await clear(userId);
    co_return std::nullopt;
}

QCoro::Task<void> ProfileLocalDataSource::write(QString userId, UserProfile profile) {
    co_await removeKeys(kLegacyProfileCacheKeys);
    // Checked before the account's own keys are touched, so a mismatch leaves its existing entry
    // as it was.
    if (profile.id != userId) throw StateError(QStringLiteral("Profile identity does not match cache account"));
    const QStringList timestamp{profileCacheTimestampKey(userId)};
    co_await removeKeys(timestamp);
    // The time is taken here, after the removals, and the one-hour freshness counts from it. The
    // version must match the one readEntry accepts, or each entry written would be discarded at
    // its next read.
    json entry{{"version", 1}, {"cachedAt", m_clock->now()}, {"profile", userProfileCacheJson(profile)}};
    const bool stored = co_await writePreferenceString(m_preferences, profileCacheKey(userId), std::move(entry));
    // Storage can refuse by returning false instead of throwing; both reach the caller as an
    // exception.
    if (!stored) throw StateError(QStringLiteral("Failed to persist cached profile."));
}

QCoro::Task<void> ProfileLocalDataSource::clear(QString userId) {
    // One pass over all four keys, so a failing legacy key does not keep the account's entry.
    QStringList keys = kLegacyProfileCacheKeys;
    keys << profileCacheKey(userId) << profileCacheTimestampKey(userId);
    co_await removeKeys(std::move(keys));
}

// ---- repository ----

ProfileRepo::ProfileRepo(std::shared_ptr<ProfileRemoteDataSource> remote, std::shared_ptr<ProfileLocalDataSource> local)
    : m_remote(std::move(remote)), m_local(std::move(local)) {
    if (!m_remote) throw ArgumentError(QStringLiteral("remote"), QStringLiteral("must not be null"));
    if (!m_local) throw ArgumentError(QStringLiteral("local"), QStringLiteral("must not be null"));
}

QCoro::Task<std::optional<UserProfile>> ProfileRepo::cachedProfile(QString userId) {
    const auto local = m_local;
    auto cached = co_await local->read(std::move(userId));
    co_return cached;
}

QCoro::Task<void> ProfileRepo::cacheQuietly(QString userId, UserProfile profile) {
    const auto local = m_local;
    // The profile has already been obtained from the service, so a failed cache write must not
    // turn that success into a failure.
    try {
        co_await local->write(std::move(userId), std::move(profile));
    } catch (const std::exception& error) {
        // The service's answer stands; only the next start misses the cache.
        platform::logDebug(QStringLiteral("ProfileRepo.cache"), exceptionText(error));
    }
}

QCoro::Task<AppResult<UserProfile>> ProfileRepo::getProfile(QString userId, bool forceRefresh,
                                                            platform::CancelToken cancel) {
    // The flag skips just this first lookup. The fallback at the end still applies, so a forced
    // refresh can also answer from the cache when the service fails.
    if (!forceRefresh) {
        auto cached = co_await cachedProfile(userId);
        if (cached) co_return AppResult<UserProfile>(AppSuccess<UserProfile>{std::move(*cached)});
    }
    const auto remote = m_remote;
    // The lambda owns copies of what the request needs, including the cancel token, so the
    // caller's arguments need not outlive the call.
    auto fetch = [remote, userId, cancel = std::move(cancel)] { return fetchOwn(remote, userId, cancel); };
    auto result = co_await guardResult(std::move(fetch), QStringLiteral("ProfileRepo.getProfile"));
    if (const auto* success = result.success()) {
        // Awaited, so the write has finished or failed before the caller gets its answer. A copy
        // of the profile is passed, which leaves result intact for the return.
        co_await cacheQuietly(userId, success->value);
        co_return result;
    }
    // The service failed: a fresh cached copy is still the account's profile.
    auto fallback = co_await cachedProfile(userId);
    // Useful mainly after a forced refresh, where the cache was not consulted before. After an
    // ordinary call the first lookup has already missed, so this finds something just if an entry
    // was written during the request. With no usable copy, the service's failure is returned.
    if (fallback) co_return AppResult<UserProfile>(AppSuccess<UserProfile>{std::move(*fallback)});
    co_return result;
}

QCoro::Task<AppResult<UserProfile>> ProfileRepo::updateProfile(QString userId, std::optional<QString> name,
                                                               std::optional<QString> avatar) {
    const auto remote = m_remote;
    auto update = [remote, userId, name, avatar] { return updateOwn(remote, userId, name, avatar); };
    auto result = co_await guardResult(std::move(update), QStringLiteral("ProfileRepo.updateProfile"));
    // A failed change is returned as it is, with no cache fallback: an old profile reported as
    // success would make the change look saved.
    if (const auto* success = result.success()) co_await cacheQuietly(userId, success->value);
    co_return result;
}

// The file comes first and the user id second, the reverse of updateProfile. The profile cached
// here is the one read back after the avatar was set.
QCoro::Task<AppResult<UserProfile>> ProfileRepo::uploadAvatar(AvatarUploadFile file, QString userId) {
    const auto remote = m_remote;
    auto upload = [remote, userId, file] { return uploadOwn(remote, userId, file); };
    auto result = co_await guardResult(std::move(upload), QStringLiteral("ProfileRepo.uploadAvatar"));
    if (const auto* success = result.success()) co_await cacheQuietly(userId, success->value);
    co_return result;
}

QCoro::Task<AppResult<void>> ProfileRepo::clearCache(QString userId) {
    const auto local = m_local;
    auto clear = [local, userId] { return local->clear(userId); };
    // Unlike cacheQuietly, this reports a failed removal to the caller, for whom an entry left
    // behind matters.
    co_return co_await guardResult(std::move(clear), QStringLiteral("ProfileRepo.clearCache"));
}

}  // namespace corvane
