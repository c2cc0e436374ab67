#include "app/account/auth_state_notifier.h"

#include "app/account/auth_session_view.h"
#include "standin/standin_server.h"
#include "tests/account/account_harness.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

namespace corvane {
namespace {

using standin::Fault;
using testing::AccountHarness;
using testing::awaitTask;

const QString kPhone = QStringLiteral("13800000001");
constexpr const char* kSmsPath = "/api/common/sms/send";

AuthIdentity identityOf(const char* id) {
    return {.id = QString::fromLatin1(id), .accountName = QStringLiteral("user")};
}

// The epoch is an argument, not part of AuthState, so it is 3 in signed-out views as well. The
// view keeps the subject as given, while sessionIdentityOf trims it: " 1001 " stays padded in the
// view but gives the identity "1001", and a subject of two spaces gives no identity.
TEST(AuthSessionViewTest, FollowsTheAuthStateWithTheStoreEpoch) {
    struct Case {
        const char* name;
        AuthState state;
        AuthSessionView expected;
        std::optional<SessionIdentity> identity;
    };
    const std::vector<Case> cases = {
        {"initial", AuthState::initial(), {.sessionEpoch = 3}, std::nullopt},
        {"loading", AuthState::loading(), {.sessionEpoch = 3, .busy = true}, std::nullopt},
        {"sending code", AuthState::sendingCode(), {.sessionEpoch = 3, .busy = true}, std::nullopt},
        {"code sent", AuthState::codeSent(), {.sessionEpoch = 3}, std::nullopt},
        {"signed out with message", AuthState::signedOut(QStringLiteral("登录状态已过期，请重新登录")),
         {.sessionEpoch = 3, .message = QStringLiteral("登录状态已过期，请重新登录")}, std::nullopt},
        {"signed in", AuthState::signedIn(identityOf("1001")), {.subject = QStringLiteral("1001"), .sessionEpoch = 3},
         SessionIdentity{.subject = QStringLiteral("1001"), .sessionEpoch = 3}},
        {"signed in with a padded id", AuthState::signedIn(identityOf(" 1001 ")),
         {.subject = QStringLiteral(" 1001 "), .sessionEpoch = 3},
         SessionIdentity{.subject = QStringLiteral("1001"), .sessionEpoch = 3}},
        {"signed in with a blank id", AuthState::signedIn(identityOf("  ")),
         {.subject = QStringLiteral("  "), .sessionEpoch = 3}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto view = authSessionViewOf(c.state, 3);
        EXPECT_EQ(view, c.expected);
        EXPECT_EQ(sessionIdentityOf(view), c.identity);
    }
}

TEST(AuthStateNotifierTest, ALoginPublishesTheIdentityAndTheViewCarriesTheNewEpoch) {
    AccountHarness h;
    // The epoch is read through a callback because the login changes it after the view is built.
    // The callback refers to h, so the view is declared after h and destroyed before it.
    AuthSessionViewNotifier view(h.notifier.get(), [&h] { return h.store->epoch(); });
    QSignalSpy viewChanges(&view, &platform::NotifierBase::changed);

    ASSERT_TRUE(awaitTask(h.notifier->sendSmsCode(kPhone)));
    EXPECT_EQ(h.notifier->state(), AuthState::codeSent());
    const auto login = awaitTask(h.notifier->loginWithSms({}, kPhone, QStringLiteral("123456")));

    ASSERT_TRUE(login);
    EXPECT_EQ(h.notifier->state(), AuthState::signedIn(login->identity));
    EXPECT_EQ(view.sessionIdentity(),
              (SessionIdentity{.subject = QStringLiteral("1001"), .sessionEpoch = h.store->epoch()}));
    // A lower bound, so the test does not depend on all four steps raising a signal of their own.
    EXPECT_GE(viewChanges.count(), 3);  // sending, sent, loading, signed in
}

// No session is stored, so the result must come without a request. Equality with signedOut() also
// proves that no message is set.
TEST(AuthStateNotifierTest, RestoringWithoutASessionSignsOutQuietly) {
    AccountHarness h;

    awaitTask(h.notifier->restoreSession());

    EXPECT_EQ(h.notifier->state(), AuthState::signedOut());
    EXPECT_EQ(h.standin().requests().size(), 0u);
}

TEST(AuthStateNotifierTest, RestoringASessionSignsInWithItsIdentity) {
    AccountHarness h;
    h.signIn();

    awaitTask(h.notifier->restoreSession());

    ASSERT_TRUE(h.notifier->state().isSignedIn());
    EXPECT_EQ(h.notifier->state().identity->id, QStringLiteral("1001"));
}

// The limit counts from the attempt, not from a success: the first request fails on the server,
// yet the call 59 seconds later is refused without a request. One more second makes 60, and the
// call goes through.
TEST(AuthStateNotifierTest, ASecondCodeRequestWithinSixtySecondsIsRefusedEvenAfterAFailure) {
    AccountHarness h;
    {
        // The server's own interval is set to zero so that it cannot be the cause of a refusal.
        // The inner block drops the lock before the first request.
        auto lock = h.standin().lockState();
        h.standin().state<standin::StandinAccounts>().resendInterval = std::chrono::milliseconds(0);
    }
    h.standin().injectFault("POST", kSmsPath, Fault::business("SMS_LIMIT", "busy"));

    EXPECT_FALSE(awaitTask(h.notifier->sendSmsCode(kPhone)));
    EXPECT_EQ(h.notifier->state(), AuthState::signedOut(QStringLiteral("发生异常，请稍后重试")));
    h.clock.advance(std::chrono::seconds(59));
    EXPECT_FALSE(awaitTask(h.notifier->sendSmsCode(kPhone)));
    EXPECT_EQ(h.standin().requestsMatching("POST", kSmsPath).size(), 1u);

    h.clock.advance(std::chrono::seconds(1));
    EXPECT_TRUE(awaitTask(h.notifier->sendSmsCode(kPhone)));
    EXPECT_EQ(h.standin().requestsMatching("POST", kSmsPath).size(), 2u);
    const auto sent = h.standin().requestsMatching("POST", kSmsPath);
    EXPECT_EQ(nlohmann::json::parse(sent.back().body), (nlohmann::json{{"mobile", "13800000001"}, {"type", "login"}}));
}

// Calling the repository directly goes round the notifier's sixty-second limit, so the second
// refusal comes from the server.
TEST(AuthStateNotifierTest, TheStandinRefusesASecondCodeForTheSameNumberWithinItsInterval) {
    AccountHarness h;
    ASSERT_TRUE(awaitTask(h.repo->sendSmsCode(kPhone)).isSuccess());
    const auto again = awaitTask(h.repo->sendSmsCode(kPhone));
    EXPECT_TRUE(again.isFailure());
    // codes refers into the locked state, so the lock is held until the test ends.
    auto lock = h.standin().lockState();
    const auto& codes = h.standin().state<standin::StandinAccounts>().sentCodes();
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0], (standin::StandinSmsCode{.mobile = "13800000001", .type = "login", .code = "123456"}));
}

// The snapshot belongs to user 1001. Its session is revoked in all three cases, but the published
// state is kept when it shows someone else, here 2002. With codeSent there is no identity to keep,
// so the state becomes signedOut.
TEST(AuthStateNotifierTest, ExpiryRevokesOnceAndSignsOutOnlyTheUserItBelongsTo) {
    struct Case {
        const char* name;
        AuthState shown;
        AuthState afterExpiry;
    };
    const std::vector<Case> cases = {
        {"the expired user", AuthState::signedIn(identityOf("1001")), AuthState::signedOut()},
        {"another user shown", AuthState::signedIn(identityOf("2002")), AuthState::signedIn(identityOf("2002"))},
        {"nobody shown", AuthState::codeSent(), AuthState::signedOut()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccountHarness h;
        h.signIn();
        const auto signedIn = h.snapshot();
        h.notifier->setState(c.shown);

        EXPECT_TRUE(awaitTask(h.notifier->handleSessionExpired(signedIn)));
        EXPECT_EQ(h.notifier->state(), c.afterExpiry);
        EXPECT_FALSE(h.store->isCurrentSnapshot(signedIn));
        // Taken after the first revocation: an unchanged epoch then proves that the stale call
        // revoked nothing.
        const auto epoch = h.store->epoch();

        EXPECT_FALSE(awaitTask(h.notifier->handleSessionExpired(signedIn))) << "the second expiry is stale";
        EXPECT_EQ(h.store->epoch(), epoch);
    }
}

TEST(AuthStateNotifierTest, ANewerOperationWinsOverALateAnswer) {
    AccountHarness h;
    h.signIn();
    h.standin().injectFault("GET", "/api/mobile/auth/me", Fault::hold());

    // Started but not awaited, because its answer has to be outstanding while logout runs.
    auto restore = h.notifier->restoreSession();
    ASSERT_TRUE(testing::waitUntil([&] { return h.standin().heldRequestCount() == 1; }));
    awaitTask(h.notifier->logout());
    h.standin().releaseHeldRequests();
    // Without this wait the state could be checked before the late answer had been handled, and
    // the test would prove nothing.
    awaitTask(restore);

    EXPECT_EQ(h.notifier->state(), AuthState::signedOut());
}

TEST(AuthStateNotifierTest, AnEditedNameOfTheSignedInUserIsPublishedAndCached) {
    AccountHarness h;
    const auto login = h.loginWithSms();
    h.notifier->setState(AuthState::signedIn(login.identity));

    h.notifier->updateIdentityName(QStringLiteral("9999"), QStringLiteral("ignored"));
    EXPECT_EQ(h.notifier->state(), AuthState::signedIn(login.identity));

    h.notifier->updateIdentityName(login.identity.id, QStringLiteral("新名字"));
    auto renamed = login.identity;
    renamed.accountName = QStringLiteral("新名字");
    EXPECT_EQ(h.notifier->state(), AuthState::signedIn(renamed));
    // The cache is polled since the new name may reach storage after updateIdentityName has
    // returned.
    ASSERT_TRUE(testing::waitUntil([&] {
        const auto cached = authIdentityFromText(h.storage.preference(kCachedUserKey).value_or(QString()));
        return cached && cached->accountName == QStringLiteral("新名字");
    }));
}

TEST(AuthStateNotifierTest, ClearingTheMessageKeepsTheUserSignedOut) {
    AccountHarness h;
    h.notifier->setState(AuthState::signedOut(QStringLiteral("发生异常，请稍后重试")));
    const int sequence = h.notifier->requestSequence();

    h.notifier->clearMessage();

    EXPECT_EQ(h.notifier->state(), AuthState::signedOut());
    // Clearing must move the sequence on as well; the check asks for growth, not for a fixed step.
    EXPECT_GT(h.notifier->requestSequence(), sequence);
}

}  // namespace
}  // namespace corvane
