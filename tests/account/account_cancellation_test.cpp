#include "app/account/auth_repo.h"
#include "app/account/auth_session_store.h"
#include "app/account/auth_state_notifier.h"
#include "app/core/app_error.h"
#include "platform/logger.h"
#include "standin/auth_endpoints.h"
#include "standin/standin_server.h"
#include "tests/account/account_harness.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using standin::Fault;
using testing::AccountHarness;
using testing::awaitTask;

constexpr const char* kInfoPath = "/api/mobile/user/info";
constexpr const char* kCancelPath = "/api/mobile/user/cancel";
constexpr const char* kSmsPath = "/api/common/sms/send";

// Signed in as the stand-in account of 13800000001, its identity published.
void signInAndRestore(AccountHarness& h) {
    // signIn() writes the session through the store and never calls the notifier, so
    // restoreSession() is needed for the notifier to publish the identity.
    h.signIn();
    awaitTask(h.notifier->restoreSession());
    ASSERT_TRUE(h.notifier->state().isSignedIn());
}

TEST(AccountCancellationTest, CancelsWithTheCodeSentToTheBoundPhoneAndSignsOut) {
    AccountHarness h;
    signInAndRestore(h);

    const auto phone = awaitTask(h.notifier->getAccountCancellationPhone());
    ASSERT_TRUE(phone.isSuccess());
    EXPECT_EQ(phone.value(), QStringLiteral("13800000001"));
    ASSERT_TRUE(awaitTask(h.notifier->sendAccountCancellationCode(phone.value())).isSuccess());
    // The count is asserted before front() is used, which would be undefined on an empty result.
    const auto sms = h.standin().requestsMatching("POST", kSmsPath);
    ASSERT_EQ(sms.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(sms.front().body).value("type", ""), "cancel");
    EXPECT_TRUE(h.notifier->state().isSignedIn()) << "the first two steps leave the state alone";

    // The blanks around the code are deliberate: the body posted below must hold "123456" without
    // them.
    const auto cancelled = awaitTask(h.notifier->cancelAccount(QStringLiteral(" 123456 ")));

    ASSERT_TRUE(cancelled.isSuccess());
    const auto posted = h.standin().requestsMatching("POST", kCancelPath);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(posted.front().body).value("code", ""), "123456") << "the code is sent trimmed";
    EXPECT_EQ(h.notifier->state(), AuthState::signedOut());
    EXPECT_FALSE(h.snapshot().subject.has_value()) << "the local session is revoked";
    EXPECT_FALSE(h.storage.preference(kCachedUserKey).has_value()) << "the cached identity is gone";
    {
        auto lock = h.standin().lockState();
        const auto& accounts = h.standin().state<standin::StandinAccounts>().accounts();
        EXPECT_FALSE(accounts.contains("1001")) << "the service deleted the account";
    }
}

TEST(AccountCancellationTest, FailuresOfEachStepLeaveTheSessionAsItWas) {
    // arrange prepares the fault or the code, then failed runs the step under test and answers
    // whether it failed as expected.
    struct Case {
        const char* name;
        std::function<void(AccountHarness&)> arrange;
        std::function<bool(AccountHarness&)> failed;
    };
    const std::vector<Case> cases = {
        {"an empty phone is a format failure",
         [](AccountHarness& h) {
             // The service itself answers with success here, so the format failure can come only
             // from the client's check of the empty phone.
             h.standin().injectFault("GET", kInfoPath,
                                     Fault::answerWith(standin::ok({{"phone", ""}})));
         },
         [](AccountHarness& h) {
             const auto result = awaitTask(h.notifier->getAccountCancellationPhone());
             return result.isFailure() && result.error().kind() == AppErrorKind::format;
         }},
        {"a wrong code is refused by the service",
         [](AccountHarness& h) { awaitTask(h.notifier->sendAccountCancellationCode(QStringLiteral("13800000001"))); },
         [](AccountHarness& h) { return awaitTask(h.notifier->cancelAccount(QStringLiteral("000000"))).isFailure(); }},
        {"no code was sent",
         [](AccountHarness&) {},
         [](AccountHarness& h) { return awaitTask(h.notifier->cancelAccount(QStringLiteral("123456"))).isFailure(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new harness for each case keeps a code sent in one case from satisfying "no code was
        // sent" in the next.
        AccountHarness h;
        signInAndRestore(h);
        // Runs after the sign-in, so that no request of the sign-in can use up the injected fault.
        c.arrange(h);
        EXPECT_TRUE(c.failed(h));
        EXPECT_TRUE(h.notifier->state().isSignedIn());
        EXPECT_TRUE(h.snapshot().subject.has_value());
    }
}

// The service has deleted the account by the time the local revocation fails: the cancellation
// stands and the app signs out, the local failure only logged.
TEST(AccountCancellationTest, ARevocationThatFailsAfterTheServiceAcceptedStillSignsOut) {
    platform::LogCapture log;
    AccountHarness h;
    signInAndRestore(h);
    ASSERT_TRUE(awaitTask(h.notifier->sendAccountCancellationCode(QStringLiteral("13800000001"))).isSuccess());
    // Set only now because the sign-in stores its session record in this same token store. From
    // here on each write throws, the revoked record included.
    h.storage.tokens->failWrites = true;

    const auto result = awaitTask(h.notifier->cancelAccount(QStringLiteral("123456")));

    EXPECT_TRUE(result.isSuccess());
    EXPECT_EQ(h.notifier->state(), AuthState::signedOut());
    EXPECT_FALSE(h.snapshot().subject.has_value()) << "the session in memory is dead all the same";
    EXPECT_TRUE(log.contains(QStringLiteral("AuthRepo.cancelAccount"))) << log.joined().toStdString();
    EXPECT_EQ(h.requestCount("POST", kCancelPath), 1u);
}

TEST(AccountCancellationTest, ACancellationAfterAnAccountSwitchLeavesTheOtherUserSignedIn) {
    AccountHarness h;
    signInAndRestore(h);
    ASSERT_TRUE(awaitTask(h.notifier->sendAccountCancellationCode(QStringLiteral("13800000001"))).isSuccess());
    h.standin().injectFault("POST", kCancelPath, Fault::hold());
    auto pending = h.notifier->cancelAccount(QStringLiteral("123456"));
    ASSERT_TRUE(testing::waitUntil([&] { return h.standin().heldRequestCount() == 1; }));
    // Another account signs in while the cancellation is on its way.
    h.notifier->setState(AuthState::signedIn(AuthIdentity{.id = QStringLiteral("2002"), .accountName = QStringLiteral("乙")}));
    h.standin().releaseHeldRequests();

    // The result is left unchecked: what counts is that the late answer for 1001 does not sign out
    // 2002.
    awaitTask(std::move(pending));

    ASSERT_TRUE(h.notifier->state().isSignedIn());
    EXPECT_EQ(h.notifier->state().identity->id, QStringLiteral("2002"));
}

}  // namespace
}  // namespace corvane
