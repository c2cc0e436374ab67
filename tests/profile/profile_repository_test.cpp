#include "app/account/profile_notifier.h"
#include "app/account/profile_repository.h"
#include "app/account/user_profile.h"
#include "app/core/app_error.h"
#include "standin/fault.h"
#include "standin/profile_endpoints.h"
#include "tests/profile/profile_test_support.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::eventually;

constexpr const char* kProfilePath = "/api/mobile/user/profile";
constexpr const char* kUploadPath = "/api/mobile/file/upload";
// Expected wherever the cause is of no use to the user. The detailed text stays on
// error().message(), while userMessage() gives this one.
const QString kGeneric = QStringLiteral("发生异常，请稍后重试");

// Encodes a real 24 by 24 image, so uploads carry genuine PNG content. The colour lets two uploads
// in one test differ in their bytes.
QByteArray pngBytes(QColor colour = QColor(200, 120, 40)) {
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    // The buffer writes through to bytes, which is why bytes is declared first and outlives it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class ProfileRepoTest : public testing::ProfileFixture {
protected:
    // Looked up in the scope at each call instead of being kept, so a test works with whatever
    // instance the scope holds at that moment.
    std::shared_ptr<ProfileRepo> repo() { return scope().read(profileRepoProvider); }

    // Gives the stored entry as JSON, or nothing when the key is absent. Text that is no JSON
    // makes parse throw and so fails the test; use preference() where broken content is expected.
    std::optional<nlohmann::json> cacheEntry(const QString& userId) {
        const auto text = preference(profileCacheKey(userId));
        if (!text) return std::nullopt;
        return nlohmann::json::parse(text->toStdString());
    }

    void verifyInStandin(const QString& userId) {
        auto lock = standin().lockState();
        const auto account = standin().state<standin::StandinAccounts>().accountById(userId.toStdString());
        auto& record = standin().state<standin::StandinProfiles>().profileFor(account).realName;
        record = {.status = 1,
                  .statusName = "已认证",
                  .realName = "王小明",
                  .idCard = "11010519491231002X",
                  .idCardFrontUrl = "https://cdn.example.com/id/front.jpg",
                  .idCardBackUrl = "https://cdn.example.com/id/back.jpg",
                  .rejectReason = "",
                  .verifiedAt = "2025-12-01 10:00:00"};
    }
};

// The limit is exclusive: an entry counts as fresh at 59 minutes and as expired at exactly 60.
TEST_F(ProfileRepoTest, TheCacheAnswersForAnHourThenTheServiceDoes) {
    const QString user = signIn();
    const auto first = awaitTask(repo()->getProfile(user));
    ASSERT_TRUE(first.isSuccess());
    EXPECT_EQ(requestCount("GET", kProfilePath), 1u);
    ASSERT_TRUE(cacheEntry(user));
    // cachedAt comes from the manual clock, in milliseconds, so it can be compared exactly.
    EXPECT_EQ((*cacheEntry(user))["cachedAt"], m_clock.now());
    EXPECT_EQ((*cacheEntry(user))["version"], 1);

    struct Step {
        const char* name;
        // Time to add since the previous step, not since the first fetch. The request count next
        // to it is the running total.
        std::chrono::minutes after;
        std::size_t requests;
    };
    // Traced: 0 + 59 = 59 minutes, still one request; 59 + 1 = 60 minutes, expired, so a second
    // request writes a new entry of age 0; 30 minutes later that entry is 30 minutes old and the
    // total stays at two.
    const std::vector<Step> steps{
        {"59 minutes old: the cache answers", 59min, 1},
        {"60 minutes old: removed and fetched again", 1min, 2},
        {"the new entry is fresh again", 30min, 2},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        m_clock.advance(step.after);
        const auto result = awaitTask(repo()->getProfile(user));
        ASSERT_TRUE(result.isSuccess());
        // A cached and a fetched profile can be equal here because this account has no identity
        // data; the cache would leave it out.
        EXPECT_EQ(result.value(), first.value());
        EXPECT_EQ(requestCount("GET", kProfilePath), step.requests);
    }
    // The last step moved the clock 30 minutes past the refetch, so the entry's time is 30 * 60 *
    // 1000 = 1,800,000 ms behind now.
    EXPECT_EQ((*cacheEntry(user))["cachedAt"], m_clock.now() - 30 * 60 * 1000) << "written at the refetch";
}

// Whatever unusable content sits under the user's key, a read must neither fail nor return it: it
// asks the service once and leaves a valid entry behind.
TEST_F(ProfileRepoTest, AnEntryThatIsNotThisAccountsFreshProfileIsRemovedOnRead) {
    const QString other = signIn("13800000002");
    ASSERT_TRUE(awaitTask(repo()->getProfile(other)).isSuccess());
    // Raw text of a genuine entry. It serves as the wrong content under the user's key and, at the
    // end, as the proof that the other account's entry was not touched.
    const QString othersEntry = *preference(profileCacheKey(other));
    // The second sign-in decides whose token the requests below carry, so it has to come after the
    // other account's fetch.
    const QString user = signIn("13800000001");

    struct Case {
        const char* name;
        std::optional<QString> stored;  // none: nothing under the user's key
    };
    // Where a hand-written profile has an id, it is the user's own, filled in through %1, so a
    // mismatching id cannot be what rejects the entry. The huge cachedAt still fits a signed
    // 64-bit integer (limit about 9.22e18), so it parses as a number and has to be refused for its
    // value.
    const std::vector<Case> cases{
        {"nothing stored: the other account's entry is not used", std::nullopt},
        {"another account's profile under this key", othersEntry},
        {"version 2", QStringLiteral(R"({"version":2,"cachedAt":1700000000000,"profile":{"id":"%1","name":"x","auth_status":0}})").arg(user)},
        {"a string cachedAt", QStringLiteral(R"({"version":1,"cachedAt":"1700000000000","profile":{"id":"%1","name":"x","auth_status":0}})").arg(user)},
        {"a profile that is no object", QStringLiteral(R"({"version":1,"cachedAt":1700000000000,"profile":"x"})")},
        {"a profile without a usable status", QStringLiteral(R"({"version":1,"cachedAt":1700000000000,"profile":{"id":"%1","name":"x","auth_status":7}})").arg(user)},
        {"a time beyond any date", QStringLiteral(R"({"version":1,"cachedAt":9000000000000000000,"profile":{"id":"%1","name":"x","auth_status":0}})").arg(user)},
        {"no JSON at all", QStringLiteral("not json")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous round ended with a fresh, valid entry. Without this removal that entry
        // could answer instead of the case's own content.
        awaitTask(repo()->clearCache(user));
        if (c.stored) setPreference(profileCacheKey(user), *c.stored);
        // Resets the count for this round, so that exactly one request can be expected in each of
        // them.
        standin().clearLog();
        const auto result = awaitTask(repo()->getProfile(user));
        ASSERT_TRUE(result.isSuccess());
        EXPECT_EQ(result.value().id, user);
        EXPECT_EQ(requestCount("GET", kProfilePath), 1u) << "the service answered";
        // The entry now holds the user's id, which shows that the bad content was replaced and not
        // merely ignored.
        ASSERT_TRUE(cacheEntry(user));
        EXPECT_EQ(QString::fromStdString((*cacheEntry(user))["profile"]["id"].get<std::string>()), user);
    }
    EXPECT_EQ(preference(profileCacheKey(other)), othersEntry) << "the other account's entry is left alone";
}

// Two of the old keys name no account and are there before anybody signs in. The third belongs to
// one account and goes when that account's new entry is written.
TEST_F(ProfileRepoTest, TheLegacyKeysGoAtTheFirstCacheAccess) {
    setPreference(QStringLiteral("profile_user"), QStringLiteral(R"({"id":"1001"})"));
    setPreference(QStringLiteral("profile_user_timestamp"), QStringLiteral("1700000000000"));
    const QString user = signIn();
    // The key contains the user id, so it can be set only after the sign-in.
    setPreference(profileCacheTimestampKey(user), QStringLiteral("1700000000000"));
    ASSERT_TRUE(awaitTask(repo()->getProfile(user)).isSuccess());
    EXPECT_EQ(preference(QStringLiteral("profile_user")), std::nullopt);
    EXPECT_EQ(preference(QStringLiteral("profile_user_timestamp")), std::nullopt);
    EXPECT_EQ(preference(profileCacheTimestampKey(user)), std::nullopt) << "removed when the entry was written";
}

// The real name, the ID number and the ID-card images stay out of the plain-text preferences.
TEST_F(ProfileRepoTest, TheCacheKeepsNoIdentityDocumentsAndReadsBackTheRest) {
    const QString user = signIn();
    verifyInStandin(user);
    // The caller gets the full identity data from the live answer; only the copy written to the
    // preferences is reduced.
    const auto fetched = awaitTask(repo()->getProfile(user, true));
    ASSERT_TRUE(fetched.isSuccess());
    const UserProfile& live = fetched.value();
    EXPECT_EQ(live.realNameStatus.realName, QStringLiteral("王小明"));
    EXPECT_EQ(live.realNameStatus.idCard, QStringLiteral("11010519491231002X"));

    // Searched as raw text instead of parsed JSON, so a field would be found at any depth. The
    // quotes belong to the search: a longer key that merely starts with the same words does not
    // match.
    const QString stored = *preference(profileCacheKey(user));
    for (const char* key : {"\"real_name\"", "\"id_card\"", "\"id_card_front_url\"", "\"id_card_back_url\""}) {
        EXPECT_FALSE(stored.contains(QString::fromLatin1(key))) << key;
    }
    // Looks for the values too, in case one were stored under another key. For the images the file
    // name is enough, which keeps the check independent of how slashes are written in the JSON.
    for (const char* secret : {"王小明", "11010519491231002X", "front.jpg", "back.jpg"}) {
        EXPECT_FALSE(stored.contains(QString::fromUtf8(secret))) << secret;
    }

    const auto cached = awaitTask(repo()->getProfile(user));
    ASSERT_TRUE(cached.isSuccess());
    EXPECT_EQ(requestCount("GET", kProfilePath), 1u) << "answered from the cache";
    // Built from the live profile with just the four withheld fields emptied. Comparing whole
    // profiles means that any other field lost on the way through the cache fails the test.
    UserProfile expected = live;
    expected.realNameStatus.realName.clear();
    expected.realNameStatus.idCard.clear();
    expected.realNameStatus.idCardFrontUrl.clear();
    expected.realNameStatus.idCardBackUrl.clear();
    EXPECT_EQ(cached.value(), expected);
    EXPECT_EQ(cached.value().realNameStatus.status, 1);
    EXPECT_EQ(cached.value().realNameStatus.statusName, QStringLiteral("已认证"));
}

// The cache is only a shortcut for getProfile, so a failed write must not turn a good answer into
// a failure. clearCache has no other result to offer and therefore reports the failure.
TEST_F(ProfileRepoTest, ACacheThatCannotBeWrittenOrReadNeverHidesTheServicesAnswer) {
    const QString user = signIn();
    m_harness.preferencesBackend->setWriteFailure(true);
    // The second round matters: it shows that the failed write of the first left nothing behind
    // that could answer.
    for (int round = 0; round < 2; ++round) {
        const auto result = awaitTask(repo()->getProfile(user));
        ASSERT_TRUE(result.isSuccess());
        EXPECT_EQ(result.value().id, user);
    }
    EXPECT_EQ(requestCount("GET", kProfilePath), 2u) << "nothing was cached, so each read asks";
    EXPECT_EQ(preference(profileCacheKey(user)), std::nullopt);
    const auto cleared = awaitTask(repo()->clearCache(user));
    ASSERT_TRUE(cleared.isFailure()) << "a clearing that cannot remove says so";
    EXPECT_EQ(cleared.error().userMessage(), kGeneric);
}

// The answer is well formed, so only a comparison with the requested id can reject it. Were it
// cached, the wrong profile would be stored under this user's key.
TEST_F(ProfileRepoTest, AProfileOfAnotherAccountFailsAndIsNeverCached) {
    const QString user = signIn();
    standin().route(
        "GET", kProfilePath,
        [](const standin::StandinRequest&) { return standin::ok({{"id", 999999}, {"nickname", "别人"}, {"auth_status", 0}}); },
        standin::StandinServer::Access::Bearer);
    const auto result = awaitTask(repo()->getProfile(user));
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.error().userMessage(), kGeneric);
    EXPECT_EQ(preference(profileCacheKey(user)), std::nullopt);
}

// Covers both roles of the cache in a reload: it is bypassed while the service answers, and is
// used as a fallback only as long as it is fresh.
TEST_F(ProfileRepoTest, AReloadSkipsAFreshEntryButFallsBackToItWhenTheServiceFails) {
    const QString user = signIn();
    auto profile = scope().read(profileNotifierProvider);
    // Reading the provider is enough to start the first load; the test just waits for it.
    ASSERT_TRUE(eventually([&] { return profile->state().isData(); }));
    const UserProfile loaded = *profile->state().dataValue();
    EXPECT_EQ(loaded.id, user);
    EXPECT_EQ(requestCount("GET", kProfilePath), 1u);

    awaitTask(profile->reload());
    EXPECT_EQ(requestCount("GET", kProfilePath), 2u) << "a reload asks the service";

    // The clock has not moved since the last successful fetch, so the entry is still fresh when
    // this request fails.
    standin().injectFault("GET", kProfilePath, standin::Fault::status(403));
    awaitTask(profile->reload());
    EXPECT_EQ(requestCount("GET", kProfilePath), 3u);
    ASSERT_TRUE(profile->state().isData()) << "the fresh cached profile stands in";
    EXPECT_EQ(*profile->state().dataValue(), loaded);

    // 61 minutes after the last write the entry is past the 60-minute limit and may no longer
    // stand in. The fault is injected again because each one here serves a single request.
    m_clock.advance(61min);
    standin().injectFault("GET", kProfilePath, standin::Fault::status(403));
    awaitTask(profile->reload());
    ASSERT_TRUE(profile->state().isError()) << "an expired entry does not";
    EXPECT_EQ(profile->state().message, AppUserFacingError::forKind(AppErrorKind::forbidden).message);
    // A failed load without a usable entry leaves no profile in the state. A refused change is
    // different and keeps the old one.
    EXPECT_FALSE(profile->state().value);
}

TEST(UserProfileParseTest, TheServiceFieldsReadAsTheProfileSays) {
    // The id may be a number and becomes text, the name is trimmed, and a status given as the
    // string "1" is read as 1. With no status_name sent, the name follows from the status.
    const auto lean = parseUserProfile(nlohmann::json::parse(R"({"id":42,"name":"  小鱼  ","status":"1"})"));
    EXPECT_EQ(lean.id, QStringLiteral("42"));
    EXPECT_EQ(lean.nickname, QStringLiteral("小鱼"));
    EXPECT_EQ(lean.realNameStatus.status, 1);
    EXPECT_EQ(lean.realNameStatus.statusName, QStringLiteral("已认证"));
    EXPECT_TRUE(lean.realNameStatus.realName.isEmpty());
    EXPECT_TRUE(lean.realNameStatus.idCard.isEmpty());
    // A missing avatar is no value at all, whereas the missing identity fields above read as empty
    // strings.
    EXPECT_EQ(lean.avatar, std::nullopt);

    // Exercises the fallbacks: an empty nickname gives way to username, and a null auth_status to
    // status. The number 2.0 is accepted as 2 because it has no fraction. Number and boolean
    // values in text fields become text, so 7 reads as "7" and true as "true".
    const auto full = parseUserProfile(nlohmann::json::parse(
        R"({"id":" u-9 ","nickname":"","username":"备用名","auth_status":null,"status":2.0,"status_name":" 已驳回 ",
            "reject_reason":"照片模糊","biography":"bio","display_phone":"138****0001","user_number":7,
            "registered_at":"2025-01-02","avatar":"https://x/a.png","verified_at":true})"));
    EXPECT_EQ(full.id, QStringLiteral("u-9"));
    EXPECT_EQ(full.nickname, QStringLiteral("备用名"));
    EXPECT_EQ(full.realNameStatus.status, 2);
    EXPECT_EQ(full.realNameStatus.statusName, QStringLiteral("已驳回"));
    EXPECT_EQ(full.realNameStatus.rejectReason, QStringLiteral("照片模糊"));
    EXPECT_EQ(full.realNameStatus.verifiedAt, QStringLiteral("true"));
    EXPECT_EQ(full.bio, QStringLiteral("bio"));
    EXPECT_EQ(full.phone, QStringLiteral("138****0001"));
    EXPECT_EQ(full.userNumber, QStringLiteral("7"));
    EXPECT_EQ(full.createdAt, QStringLiteral("2025-01-02"));
    // Nothing is lost in this round trip because the profile has no real name, ID number or
    // document image, the parts the cache leaves out.
    EXPECT_EQ(parseUserProfile(userProfileCacheJson(full)), full) << "the cache form reads back";

    struct Bad {
        const char* json;
        const char* message;
    };
    // A blank id is treated like a missing one, and a numeric nickname does not make up for a
    // blank name. The statuses 3 and -1 lie just outside the range on either side; 2.5 is refused
    // although 2.0 passes above.
    const std::vector<Bad> bad{
        {R"({"id":"  ","name":"a","status":0})", "Profile id must be a non-blank string"},
        {R"({"name":"a","status":0})", "Profile id must be a non-blank string"},
        {R"({"id":1,"name":"  ","nickname":7,"status":0})", "Profile nickname must be a non-blank string"},
        {R"({"id":1,"name":"a","auth_status":2.5})", "Profile auth_status must be an integer from 0 to 2"},
        {R"({"id":1,"name":"a","auth_status":3})", "Profile auth_status must be an integer from 0 to 2"},
        {R"({"id":1,"name":"a","auth_status":-1})", "Profile auth_status must be an integer from 0 to 2"},
        {R"({"id":1,"name":"a","auth_status":"yes"})", "Profile auth_status must be an integer from 0 to 2"},
        {R"({"id":1,"name":"a"})", "Profile auth_status must be an integer from 0 to 2"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.json);
        // Fails in two ways: a normal return reaches ADD_FAILURE, and an exception of another type
        // is not caught here and ends the test as failed.
        try {
            parseUserProfile(nlohmann::json::parse(c.json));
            ADD_FAILURE() << "parsed";
        } catch (const WorkbenchDataException& error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
        }
    }
}

// Inherits the repository fixture for repo() and its helpers, so a test can compare the
// repository's detailed error with what the notifier shows.
class ProfileNotifierTest : public ProfileRepoTest {
protected:
    // Waits for the first load, because a change needs a profile to start from. EXPECT_TRUE is
    // used since the fatal ASSERT macros work only in functions that return void.
    std::shared_ptr<ProfileNotifier> loadedProfile() {
        auto profile = scope().read(profileNotifierProvider);
        EXPECT_TRUE(eventually([&] { return profile->state().isData(); }));
        return profile;
    }
};

// The gate is shared by name and avatar changes. While one is under way the others are turned down
// at once instead of being queued.
TEST_F(ProfileNotifierTest, OneChangeRunsAtATimeAndTheNewNameReachesTheSignedInIdentity) {
    signIn();
    auto profile = loadedProfile();
    auto busy = scope().read(profileMutationBusyProvider);
    const UserProfile before = *profile->state().dataValue();

    // Holding the PUT keeps the change unfinished for as long as the test needs to look at the
    // busy state.
    standin().injectFault("PUT", kProfilePath, standin::Fault::hold());
    auto saving = profile->updateNickname(QStringLiteral("新的昵称"));
    // Wait for the arrival first: releasing before the request is there would leave nothing to
    // release.
    ASSERT_TRUE(eventually([&] { return standin().heldRequestCount() == 1; }));
    EXPECT_TRUE(busy->state());
    EXPECT_TRUE(profile->state().isLoading());
    EXPECT_EQ(profile->state().value, before) << "the old profile stays on screen";

    // Both calls return false without sending, so the log still shows the one held PUT and no
    // upload.
    EXPECT_FALSE(awaitTask(profile->updateNickname(QStringLiteral("第二个"))));
    EXPECT_FALSE(awaitTask(profile->uploadAvatar({.path = {}, .bytes = pngBytes(), .name = QStringLiteral("a.png")})));
    EXPECT_EQ(requestCount("PUT", kProfilePath), 1u);
    EXPECT_EQ(requestCount("POST", kUploadPath), 0u);

    standin().releaseHeldRequests();
    EXPECT_TRUE(awaitTask(saving));
    EXPECT_FALSE(busy->state());
    ASSERT_TRUE(profile->state().isData());
    EXPECT_EQ(profile->state().dataValue()->nickname, QStringLiteral("新的昵称"));
    // The name is held in the signed-in identity as well as in the profile, and a successful save
    // has to update both.
    const auto identity = scope().read(authStateNotifierProvider)->state().identity;
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->accountName, QStringLiteral("新的昵称"));

    // A refused change keeps the profile under the failure.
    standin().injectFault("PUT", kProfilePath, standin::Fault::status(422));
    EXPECT_FALSE(awaitTask(profile->updateNickname(QStringLiteral("坏名字"))));
    ASSERT_TRUE(profile->state().isError());
    EXPECT_EQ(profile->state().message, QStringLiteral("请检查填写内容后重试"));
    // The error state carries the last good profile as its value, so the screen can show the
    // message over it. The refused name must not appear there.
    EXPECT_EQ(profile->state().value->nickname, QStringLiteral("新的昵称"));
    EXPECT_FALSE(busy->state());
}

// The answer arrives after another account has signed in. It must neither report success nor put
// the old account's name into the new account's profile.
TEST_F(ProfileNotifierTest, ASaveThatOutlivesItsAccountIsDroppedAndTheNewAccountLoads) {
    signIn("13800000001");
    auto profile = loadedProfile();
    standin().injectFault("PUT", kProfilePath, standin::Fault::hold());
    auto saving = profile->updateNickname(QStringLiteral("迟到的名字"));
    ASSERT_TRUE(eventually([&] { return standin().heldRequestCount() == 1; }));

    // Signing in switches the account while the PUT is still held. The gate must open now, not
    // when the old request ends, or the new account would be blocked by a change it did not make.
    const QString other = signIn("13800000002");
    EXPECT_FALSE(profile->mutationBusy()) << "the gate is released for the new account";
    standin().releaseHeldRequests();
    EXPECT_FALSE(awaitTask(saving));
    ASSERT_TRUE(eventually([&] { return profile->state().isData(); }));
    EXPECT_EQ(profile->state().dataValue()->id, other);
    EXPECT_NE(profile->state().dataValue()->nickname, QStringLiteral("迟到的名字"));
}

// Acceptance goes by the file name's extension, without regard to case: Face.PNG passes, and the
// original spelling is kept in the address.
TEST_F(ProfileNotifierTest, AnUploadedPngBecomesTheAvatarAndOtherFilesAreRefusedUnsent) {
    signIn();
    auto profile = loadedProfile();
    const QByteArray png = pngBytes();
    ASSERT_TRUE(awaitTask(profile->uploadAvatar({.path = {}, .bytes = png, .name = QStringLiteral("Face.PNG")})));
    const auto avatar = profile->state().dataValue()->avatar;
    ASSERT_TRUE(avatar);
    EXPECT_TRUE(avatar->startsWith(QStringLiteral("http://127.0.0.1:"))) << avatar->toStdString();
    ASSERT_EQ(standin().requestsMatching("POST", kUploadPath).size(), 1u);
    {
        // The service keeps the very bytes, under the avatars scene and the file's name.
        auto lock = standin().lockState();
        const auto& stored = standin().state<standin::StandinProfiles>().uploads;
        const QString path = QUrl(*avatar).path();
        EXPECT_TRUE(path.startsWith(QStringLiteral("/standin/uploads/avatars/"))) << path.toStdString();
        EXPECT_TRUE(path.endsWith(QStringLiteral("-Face.PNG"))) << path.toStdString();
        ASSERT_TRUE(stored.contains(path.toStdString()));
        EXPECT_EQ(QByteArray::fromStdString(stored.at(path.toStdString()).content), png);
        EXPECT_EQ(stored.at(path.toStdString()).contentType, "image/png");
    }

    // Read from a file on disk, too.
    QTemporaryDir folder;
    // The content written below is PNG data under a .webp name; it is accepted because the
    // extension is on the list.
    const QString file = folder.filePath(QStringLiteral("me.webp"));
    {
        // The inner block closes the file, which flushes what was written, before the upload reads
        // it from disk.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(pngBytes(Qt::blue));
    }
    ASSERT_TRUE(awaitTask(profile->uploadAvatar({.path = file, .bytes = {}, .name = QStringLiteral("me.webp")})));
    EXPECT_NE(profile->state().dataValue()->avatar, avatar);

    struct Refused {
        const char* name;
        AvatarUploadFile file;
        const char* message;
    };
    // Each case has one flaw. The format is judged by the name even when the bytes are a valid
    // PNG, and a name without a dot gives an empty extension, hence the bare "." in its message. A
    // data address is not taken as a path to read from, so it counts as no content.
    const std::vector<Refused> refused{
        {"a heic photo", {.path = {}, .bytes = png, .name = QStringLiteral("scan.heic")}, "不支持的图片格式：.heic，请选择 jpg/png/webp"},
        {"a name without a dot", {.path = {}, .bytes = png, .name = QStringLiteral("avatar")}, "不支持的图片格式：.，请选择 jpg/png/webp"},
        {"no content", {.path = {}, .bytes = {}, .name = QStringLiteral("a.png")}, "没有选择文件内容"},
        {"a data address", {.path = QStringLiteral("data:image/png;base64,AAAA"), .bytes = {}, .name = QStringLiteral("a.png")},
         "没有选择文件内容"},
    };
    const auto shown = profile->state().dataValue()->avatar;
    // The repository takes the account id explicitly, while the notifier works with the identity
    // it holds.
    const QString user = profile->identity()->subject;
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        // Sent through both layers: the repository names the exact reason, the notifier turns it
        // into the general validation text and keeps the shown avatar.
        const auto result = awaitTask(repo()->uploadAvatar(c.file, user));
        ASSERT_TRUE(result.isFailure());
        EXPECT_EQ(result.error().kind(), AppErrorKind::validation);
        EXPECT_EQ(result.error().message(), QString::fromUtf8(c.message));
        EXPECT_FALSE(awaitTask(profile->uploadAvatar(c.file)));
        EXPECT_EQ(profile->state().message, QStringLiteral("请检查填写内容后重试"));
        EXPECT_EQ(profile->state().value->avatar, shown);
    }
    // The two are the accepted Face.PNG and me.webp.
    EXPECT_EQ(standin().requestsMatching("POST", kUploadPath).size(), 2u) << "nothing refused was sent";
}

// An upload can succeed as a request and still bring no address. A missing url and an empty one
// are treated alike, as a failure.
TEST_F(ProfileNotifierTest, AnUploadAnsweredWithoutAnAddressChangesNothing) {
    signIn();
    auto profile = loadedProfile();
    const auto before = profile->state().dataValue()->avatar;
    for (const auto* body : {R"({"size":3})", R"({"url":""})"}) {
        SCOPED_TRACE(body);
        // Injected once for the repository call and again below for the notifier call, since each
        // call makes its own upload request and uses up one fault.
        standin().injectFault("POST", kUploadPath,
                              standin::Fault::answerWith(standin::ok(nlohmann::json::parse(body))));
        const auto result = awaitTask(
            repo()->uploadAvatar({.path = {}, .bytes = pngBytes(), .name = QStringLiteral("a.jpg")}, profile->identity()->subject));
        ASSERT_TRUE(result.isFailure());
        EXPECT_EQ(result.error().message(), QStringLiteral("Avatar upload returned no URL"));
        EXPECT_EQ(result.error().userMessage(), kGeneric);
        standin().injectFault("POST", kUploadPath,
                              standin::Fault::answerWith(standin::ok(nlohmann::json::parse(body))));
        EXPECT_FALSE(awaitTask(profile->uploadAvatar({.path = {}, .bytes = pngBytes(), .name = QStringLiteral("a.jpg")})));
        EXPECT_EQ(profile->state().message, kGeneric);
        EXPECT_EQ(profile->state().value->avatar, before);
    }
    // Without an address there is nothing to save, so no profile change may follow the upload.
    EXPECT_EQ(requestCount("PUT", kProfilePath), 0u);

    // An empty nickname together with no avatar leaves no field to change. The call is refused
    // before anything is sent, as the unchanged PUT count confirms.
    const auto empty = awaitTask(repo()->updateProfile(profile->identity()->subject, QString(), std::nullopt));
    ASSERT_TRUE(empty.isFailure());
    EXPECT_EQ(empty.error().kind(), AppErrorKind::validation);
    EXPECT_EQ(empty.error().message(), QStringLiteral("至少提供一个有效的资料字段"));
    EXPECT_EQ(requestCount("PUT", kProfilePath), 0u);
}

}  // namespace
}  // namespace corvane
