#include "app/account/auth_repo.h"

#include "app/account/auth_identity.h"
#include "app/core/app_error.h"
#include "standin/standin_server.h"
#include "tests/account/account_harness.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace corvane {
namespace {

using standin::Fault;
using testing::AccountHarness;
using testing::AccountStorage;
using testing::awaitTask;

constexpr const char* kMePath = "/api/mobile/auth/me";
constexpr const char* kLoginPath = "/api/mobile/auth/sms/login";
const QString kPhone = QStringLiteral("13800000001");

// Covers both outcomes of parsing in one loop: a returned identity, or an exception with a fixed
// message. The id is checked for presence and content, and the account name is taken from the
// first usable field.
TEST(AuthIdentityTest, ReadsTheServiceFormsOfAnIdentity) {
    // A case sets either expected or error. An accepted input leaves error empty, and a rejected
    // one leaves expected without a value, so a parse that ends the wrong way fails in whichever
    // branch it reaches.
    struct Case {
        const char* name;
        nlohmann::json json;
        std::optional<AuthIdentity> expected;
        QString error;
    };
    const auto identity = [](const char* id, const char* name, std::optional<QString> email = std::nullopt,
                             std::optional<QString> mobile = std::nullopt) {
        return AuthIdentity{
            .id = QString::fromUtf8(id), .accountName = QString::fromUtf8(name), .email = email, .mobile = mobile};
    };
    // Ids and names are trimmed, but the email is kept as sent, blanks included. In the third case
    // username is blank and account_name is the number 5, so both are passed over and " Lin " from
    // name becomes "Lin". A numeric mobile turns into its digits, while a null one lets
    // raw_login_mobile supply "139".
    const std::vector<Case> cases = {
        {"numeric id", {{"id", 1001}, {"username", "林"}}, identity("1001", "林"), {}},
        {"string id trimmed", {{"id", " u-7 "}, {"username", " 林 "}}, identity("u-7", "林"), {}},
        {"blank username, then name",
         {{"id", 1}, {"username", "   "}, {"account_name", 5}, {"name", " Lin "}},
         identity("1", "Lin"),
         {}},
        {"email and mobile in text form",
         {{"id", 1}, {"username", "a"}, {"email", " a@b.c "}, {"mobile", 13800000001LL}},
         identity("1", "a", QStringLiteral(" a@b.c "), QStringLiteral("13800000001")),
         {}},
        {"raw login mobile when mobile gives nothing",
         {{"id", 1}, {"username", "a"}, {"mobile", nullptr}, {"raw_login_mobile", "139"}},
         identity("1", "a", std::nullopt, QStringLiteral("139")),
         {}},
        {"no id", {{"username", "a"}}, std::nullopt, QStringLiteral("Auth identity id must be a non-blank string")},
        {"blank id", {{"id", "  "}, {"username", "a"}}, std::nullopt,
         QStringLiteral("Auth identity id must be a non-blank string")},
        {"id of another type", {{"id", true}, {"username", "a"}}, std::nullopt,
         QStringLiteral("Auth identity id must be a non-blank string")},
        {"no account name", {{"id", 1}, {"username", ""}}, std::nullopt,
         QStringLiteral("Auth identity account name must be a non-blank string")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // When the parse returns for a case that should be rejected, both checks fail, because
            // expected has no value and error is not empty.
            EXPECT_EQ(parseAuthIdentity(c.json), c.expected);
            EXPECT_TRUE(c.error.isEmpty());
        } catch (const WorkbenchDataException& error) {
            EXPECT_EQ(error.message(), c.error);
        }
    }
    // The comparison is on text, so it fixes the key order as well as the content: id, username,
    // mobile. An email without a value leaves no key behind, not even a null.
    EXPECT_EQ(
        QString::fromStdString(authIdentityToJson(identity("7", "林", std::nullopt, QStringLiteral("138"))).dump()),
        QStringLiteral(R"({"id":"7","username":"林","mobile":"138"})"));
}

// The current key is tried first, then cached_user, then current_user, and an entry that cannot be
// parsed does not stop the search. For example, "{not json" under cached_user is skipped and id 8
// is found under current_user. Whichever copy is read, it ends up under the current key.
TEST(AuthLocalDataSourceTest, LegacyCopiesMoveToUserOnceAndAreRemoved) {
    const QString ada = QStringLiteral(R"({"id":"7","username":"ada"})");
    const QString bob = QStringLiteral(R"({"id":"8","username":"bob"})");
    // The stored map holds the preferences as they are before the read. A readId without a value
    // means that no copy was usable.
    struct Case {
        const char* name;
        std::map<QString, QString> stored;
        std::optional<QString> readId;
    };
    const std::vector<Case> cases = {
        {"user wins over legacy copies", {{kCachedUserKey, ada}, {kLegacyCachedUserKey, bob}}, QStringLiteral("7")},
        {"only cached_user", {{kLegacyCachedUserKey, bob}}, QStringLiteral("8")},
        {"only current_user", {{kLegacyCurrentUserKey, ada}}, QStringLiteral("7")},
        {"unreadable cached_user is skipped",
         {{kLegacyCachedUserKey, QStringLiteral("{not json")}, {kLegacyCurrentUserKey, bob}},
         QStringLiteral("8")},
        {"unreadable user falls back", {{kCachedUserKey, QStringLiteral(R"({"id":""})")}, {kLegacyCurrentUserKey, ada}},
         QStringLiteral("7")},
        {"nothing readable", {{kLegacyCachedUserKey, QStringLiteral("[]")}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccountStorage storage;
        for (const auto& [key, value] : c.stored) storage.setPreference(key, value);
        AuthLocalDataSource local(storage.preferences);

        const auto user = awaitTask(local.readUser());

        EXPECT_EQ(user ? std::optional(user->id) : std::nullopt, c.readId);
        // Only a successful read promises the move: the identity is under the current key and both
        // legacy keys are gone, including a legacy copy that lost to the current one. Nothing is
        // claimed here about leftovers when no copy could be read.
        if (c.readId) {
            EXPECT_EQ(authIdentityFromText(storage.preference(kCachedUserKey).value_or(QString()))->id, *c.readId);
            EXPECT_EQ(storage.preference(kLegacyCachedUserKey), std::nullopt);
            EXPECT_EQ(storage.preference(kLegacyCurrentUserKey), std::nullopt);
        }
    }
}

// Follows a login from raw input to the stored session. Every argument carries surrounding blanks,
// and the request body, the session and the cache must show the trimmed values.
TEST(AuthRepoTest, AnSmsLoginStartsASessionAndCachesTheIdentity) {
    AccountHarness h;
    const auto before = h.snapshot();

    EXPECT_TRUE(awaitTask(h.repo->sendSmsCode(QStringLiteral(" 13800000001 "))).isSuccess());
    const auto login = awaitTask(h.repo->loginWithSms(QStringLiteral(" AGENT_2024 "), QStringLiteral(" 13800000001 "),
                                                      QStringLiteral(" 123456 ")));

    ASSERT_TRUE(login.isSuccess()) << login.error().message().toStdString();
    EXPECT_EQ(login.value(), (LoginResult{.identity = {.id = QStringLiteral("1001"),
                                                       .accountName = QStringLiteral("user_0001"),
                                                       .mobile = kPhone},
                                          .isNewUser = true,
                                          .bindingSource = QStringLiteral("invite_code")}));
    const auto sent = h.standin().requestsMatching("POST", kLoginPath);
    ASSERT_EQ(sent.size(), 1u);
    // Parsing the body before comparing makes the order of its keys irrelevant, while an extra or
    // missing key still fails.
    EXPECT_EQ(nlohmann::json::parse(sent[0].body),
              (nlohmann::json{{"phone", "13800000001"}, {"code", "123456"}, {"invite_code", "AGENT_2024"}}));
    // Login starts exactly one new epoch and binds the subject in the same step, so no second
    // advance for the binding follows.
    EXPECT_EQ(h.snapshot(), (AuthSessionSnapshot{.epoch = before.epoch + 1, .subject = QStringLiteral("1001")}));
    EXPECT_EQ(h.storage.preference(kCachedUserKey),
              QStringLiteral(R"({"id":"1001","username":"user_0001","mobile":"13800000001"})"));

    const auto identity = awaitTask(h.repo->getCurrentIdentity());
    ASSERT_TRUE(identity.isSuccess());
    EXPECT_EQ(identity.value(), login.value().identity);
    // Without this count the identity check would also pass if the repository had asked the
    // service, because the service would name the same user.
    EXPECT_EQ(h.standin().requestsMatching("GET", kMePath).size(), 0u) << "the cached identity of the subject is used";
    EXPECT_EQ(awaitTask(h.repo->getAccessToken()).value(), awaitTask(h.store->readAccessToken()));
}

// A login may fail because the service refuses it or because its answer cannot be used. In both
// situations no token, no cached user and no epoch change may remain, so the login must not save
// anything before the whole answer has been accepted.
TEST(AuthRepoTest, AFailedLoginLeavesTheSessionAsItWas) {
    struct Case {
        const char* name;
        std::function<void(AccountHarness&)> arrange;
        QString code;
        AppErrorKind kind;
        QString message;  // empty: not checked
    };
    // The returned function runs later, inside the loop, so it captures the answer by value; a
    // reference to the parameter would dangle by then.
    const auto answer = [](nlohmann::json data) {
        return [data](AccountHarness& h) {
            h.standin().injectFault("POST", kLoginPath, Fault::answerWith(standin::ok(data)));
        };
    };
    // A refused code carries the service's own message with the kind unexpected, while unusable
    // answers are of kind format. In the case without an access token the user is valid, so the
    // message can only come from the token field.
    const std::vector<Case> cases = {
        {"wrong code", {}, QStringLiteral("654321"), AppErrorKind::unexpected,
         QStringLiteral("验证码错误或已过期")},
        {"user not an object", answer({{"user", "x"}, {"access_token", "a"}}), QStringLiteral("123456"),
         AppErrorKind::format, QStringLiteral("Auth response user must be an object")},
        {"no access token", answer({{"user", {{"id", 5}, {"username", "a"}}}}), QStringLiteral("123456"),
         AppErrorKind::format,
         QStringLiteral("POST /api/mobile/auth/sms/login returned invalid string field access_token")},
        {"bad identity", answer({{"user", {{"id", 5}}}, {"token", "a"}}), QStringLiteral("123456"),
         AppErrorKind::format, QStringLiteral("Auth identity account name must be a non-blank string")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccountHarness h;
        const auto before = h.snapshot();
        // The code is requested before the fault is set, so the login that follows fails for the
        // reason under test and not for want of a code.
        ASSERT_TRUE(awaitTask(h.repo->sendSmsCode(kPhone)).isSuccess());
        if (c.arrange) c.arrange(h);

        const auto login = awaitTask(h.repo->loginWithSms({}, kPhone, c.code));

        ASSERT_TRUE(login.isFailure());
        EXPECT_EQ(login.error().kind(), c.kind);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(login.error().message(), c.message);
        }
        EXPECT_TRUE(h.store->isCurrentSnapshot(before));
        EXPECT_EQ(awaitTask(h.store->readAccessToken()), std::nullopt);
        EXPECT_EQ(h.storage.preference(kCachedUserKey), std::nullopt);
    }
}

// Turns results of different value types into one type, so that a table can hold calls that return
// different results. The failure is copied out because callers pass a temporary result, which is
// gone once the calling expression ends. Success gives no value.
template <class T>
std::optional<AppFailure> failureOf(const AppResult<T>& result) {
    return result.failure() ? std::optional(*result.failure()) : std::nullopt;
}

// Sending a code and logging in have effects on the service, so a dropped connection must not lead
// to an automatic second attempt. The user gets a network failure, the session stays as it was,
// and repeating the action by hand works.
TEST(AuthRepoTest, AnSmsCodeOrLoginWhoseConnectionDropsIsSentOnceAndFailsAsANetworkFailure) {
    struct Case {
        const char* name;
        const char* path;
        bool codeSent;  // a code was asked for first
        std::function<std::optional<AppFailure>(AccountHarness&)> call;
    };
    const std::vector<Case> cases = {
        {"sms code", "/api/common/sms/send", false,
         [](AccountHarness& h) { return failureOf(awaitTask(h.repo->sendSmsCode(kPhone))); }},
        {"sms login", kLoginPath, true,
         [](AccountHarness& h) {
             return failureOf(awaitTask(h.repo->loginWithSms({}, kPhone, QStringLiteral("123456"))));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccountHarness h;
        if (c.codeSent) {
            ASSERT_TRUE(awaitTask(h.repo->sendSmsCode(kPhone)).isSuccess());
        }
        const auto before = h.snapshot();
        // Clearing the log here leaves only the call under test to be counted, not the preparatory
        // code request.
        h.standin().clearLog();
        // With no count given, the fault is used up by one arrival, which is why the second call
        // at the end of the loop can succeed.
        h.standin().injectFault("POST", c.path, Fault::dropConnection());

        const auto failure = c.call(h);

        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind(), AppErrorKind::network);
        EXPECT_EQ(failure->userMessage(), QStringLiteral("网络连接失败，请检查网络后重试"));
        EXPECT_EQ(h.standin().requestsMatching("POST", c.path).size(), 1u)
            << "the service would have acted on a second arrival";
        EXPECT_TRUE(h.store->isCurrentSnapshot(before));
        // The login case can reuse the earlier code here, since the dropped request never consumed
        // it.
        EXPECT_EQ(c.call(h), std::nullopt) << "the service never acted on the dropped one; sending again works";
    }
}

// A cached identity may be used only if its id equals the session's subject. Otherwise the service
// is asked, and its answer is accepted only if it agrees with a subject that is already bound, or
// binds one where none exists.
TEST(AuthRepoTest, TheIdentityIsFetchedAndBoundWhenTheCacheDoesNotBelongToTheSession) {
    struct Case {
        const char* name;
        bool withSubject;
        std::optional<QString> cachedUser;
        std::optional<nlohmann::json> serviceIdentity;  // none: the stand-in's own answer
        std::optional<QString> expectedId;
        int epochAdvance;
    };
    // Session 1001 with a cached user 999 fetches and gets 1001, and the epoch stays. Legacy
    // tokens have no subject, so the answer 1001 is bound and the epoch rises by one. When session
    // 1001 is told 2002, no identity is returned and the epoch stays.
    const std::vector<Case> cases = {
        {"cache of another user", true, QStringLiteral(R"({"id":"999","username":"other"})"), std::nullopt,
         QStringLiteral("1001"), 0},
        {"no subject yet (legacy tokens)", false, std::nullopt, std::nullopt, QStringLiteral("1001"), 1},
        {"the service names another user", true, std::nullopt, nlohmann::json{{"id", 2002}, {"username", "x"}},
         std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccountHarness h;
        if (c.withSubject) {
            h.signIn();
        } else {
            const auto tokens = standin::signInStandinAccount(h.standin(), "13800000001");
            h.storage.tokens->values = {{kLegacyAccessTokenKey, QString::fromStdString(tokens.accessToken)},
                                        {kLegacyRefreshTokenKey, QString::fromStdString(tokens.refreshToken)}};
        }
        if (c.cachedUser) h.storage.setPreference(kCachedUserKey, *c.cachedUser);
        if (c.serviceIdentity) {
            h.standin().injectFault("GET", kMePath, Fault::answerWith(standin::ok(*c.serviceIdentity)));
        }
        // Taken after the tokens and the cache are in place, so the epoch difference below
        // measures only what the identity lookup does.
        const auto before = h.snapshot();

        const auto identity = awaitTask(h.repo->getCurrentIdentity());

        ASSERT_TRUE(identity.isSuccess()) << identity.error().message().toStdString();
        // A mismatch is a success that carries no identity rather than a failure, hence the
        // separate check of success above.
        EXPECT_EQ(identity.value() ? std::optional(identity.value()->id) : std::nullopt, c.expectedId);
        // One request in every case shows that the cache was not used and that a mismatching
        // answer is not asked for again.
        EXPECT_EQ(h.standin().requestsMatching("GET", kMePath).size(), 1u);
        EXPECT_EQ(h.store->epoch(), before.epoch + c.epochAdvance);
        if (c.expectedId) {
            EXPECT_EQ(h.store->subject(), c.expectedId);
            EXPECT_EQ(authIdentityFromText(h.storage.preference(kCachedUserKey).value_or(QString()))->id,
                      *c.expectedId);
        }
    }
}

// With no tokens there is nobody to ask about, so the lookup answers without the network. The
// cached user left from earlier must go too, even when it sits under a legacy key, or it would
// outlive its session.
TEST(AuthRepoTest, ASignedOutAppAnswersNoIdentityWithoutARequestAndDropsTheCache) {
    AccountHarness h;
    h.storage.setPreference(kLegacyCurrentUserKey, QStringLiteral(R"({"id":"7","username":"ada"})"));

    const auto identity = awaitTask(h.repo->getCurrentIdentity());

    ASSERT_TRUE(identity.isSuccess());
    EXPECT_EQ(identity.value(), std::nullopt);
    EXPECT_EQ(h.standin().requests().size(), 0u);
    EXPECT_EQ(h.storage.preference(kLegacyCurrentUserKey), std::nullopt);
}

// Telling the service is a best effort, and ending the local session is not. With the network
// down, logout still reports success, writes the revoked record and removes the cached user.
TEST(AuthRepoTest, LogoutRevokesLocallyWhateverTheServiceSays) {
    struct Case {
        const char* name;
        bool networkDown;
    };
    for (const auto& c : std::vector<Case>{{"service reachable", false}, {"network down", true}}) {
        SCOPED_TRACE(c.name);
        AccountHarness h;
        h.loginWithSms();
        const auto signedIn = h.snapshot();
        // Read before logout, because afterwards the store no longer gives it out and the checks
        // on the request header and the service need its text.
        const auto token = awaitTask(h.store->readAccessToken());
        ASSERT_TRUE(token);
        if (c.networkDown) {
            // The fault has no limit, so a repeated logout request would be dropped as well and
            // cannot slip through.
            h.standin().injectFault("POST", "/api/mobile/auth/logout", Fault::dropConnection(),
                                    standin::StandinServer::kUnlimited);
        }

        const auto result = awaitTask(h.repo->logout());

        EXPECT_TRUE(result.isSuccess());
        EXPECT_FALSE(h.store->isCurrentSnapshot(signedIn));
        EXPECT_EQ(h.storedRecordText(), QStringLiteral(R"({"version":1,"state":"revoked"})"));
        EXPECT_EQ(h.storage.preference(kCachedUserKey), std::nullopt);
        const auto sent = h.standin().requestsMatching("POST", "/api/mobile/auth/logout");
        ASSERT_FALSE(sent.empty());
        // The request must carry the token even though the session is being revoked, so the header
        // has to come from the session as it was before. A dropped request is logged too, which
        // lets this check hold in both cases.
        EXPECT_EQ(sent.back().header("Authorization"), "Bearer " + token->toStdString())
            << "the service is told which token to forget";
        // Reachable service: the token is forgotten, so false equals false. Network down: the
        // service never heard of the logout and still knows the token, so true equals true.
        EXPECT_EQ(h.standin().auth().userForAccessToken(token->toStdString()).has_value(), c.networkDown);
        h.standin().clearFaults();
    }
}

// An expiry reported for a session that has since been replaced must not end the new one. The old
// snapshot is from before the login and is one epoch behind, so the answer is a success holding
// false.
TEST(AuthRepoTest, ExpiringAStaleSnapshotAnswersFalseAndRemovesNothing) {
    AccountHarness h;
    const auto old = h.snapshot();
    h.loginWithSms();

    const auto expired = awaitTask(h.repo->expireSession(old));

    ASSERT_TRUE(expired.isSuccess());
    EXPECT_FALSE(expired.value());
    EXPECT_TRUE(h.storage.preference(kCachedUserKey).has_value());
    EXPECT_TRUE(awaitTask(h.store->readAccessToken()).has_value());
}

TEST(AuthRepoTest, AnExpiryThatHoldsOnlyInThisProcessFailsWithProcessOnlyRevocation) {
    AccountHarness h;
    h.loginWithSms();
    const auto signedIn = h.snapshot();
    // Both stores start failing only after the login, which needs them to work. Neither the
    // revoked record nor the quarantine marker can then be saved, leaving the revocation in memory
    // alone.
    h.storage.tokens->failWrites = true;
    h.storage.preferencesBackend->setWriteFailure(true);

    const auto expired = awaitTask(h.repo->expireSession(signedIn));

    ASSERT_TRUE(expired.isFailure());
    EXPECT_EQ(expired.error().kind(), AppErrorKind::processOnlyRevocation);
    EXPECT_EQ(expired.error().message(), QStringLiteral("Authentication was revoked only for this process because no "
                                                        "durable storage guard could be persisted"));
    EXPECT_EQ(expired.error().userMessage(), QStringLiteral("发生异常，请稍后重试"));
    // The reported failure concerns only how durable the revocation is; within this process the
    // session has ended all the same.
    EXPECT_FALSE(h.store->isCurrentSnapshot(signedIn));
}

}  // namespace
}  // namespace corvane
