#include "app/account/auth_repo.h"
#include "app/account/auth_session_store.h"
#include "app/account/auth_session_view.h"
#include "app/account/auth_state_notifier.h"
#include "app/account/api_auth_interceptor.h"
#include "app/core/app_environment.h"
#include "platform/provider_scope.h"
#include "standin/standin_server.h"
#include "tests/account/account_harness.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::AccountStorage;
using testing::awaitTask;

class AuthProvidersTest : public ::testing::Test {
protected:
    AuthProvidersTest() {
        AppEnvironmentDefines defines;
        defines.appEnv = QStringLiteral("dev");
        defines.apiBaseUrl = m_standin.baseUrl().toString();
        awaitTask(ensureAppEnvironmentLoaded(defines));
    }
    ~AuthProvidersTest() override { resetAppEnvironmentForTesting(); }

    testing::ScopedStandin m_standin;
    AccountStorage m_storage;
};

// The scope as start-up builds it: the client's session-expiry callback reaches the notifier,
// which signs out, and the session view follows.
TEST_F(AuthProvidersTest, ARefreshThatFailsInTheScopeSignsOutThroughTheNotifier) {
    platform::ProviderScope scope(
        {appContainerProvider.overrideWithValue(std::make_shared<AppContainer>(m_storage.container)),
         apiClientWithSessionExpiryOverride()});
    const auto notifier = scope.read(authStateNotifierProvider);
    const auto view = scope.read(authSessionViewProvider);
    const auto store = scope.read(authSessionStoreProvider);

    ASSERT_TRUE(awaitTask(notifier->sendSmsCode(QStringLiteral("13800000001"))));
    ASSERT_TRUE(awaitTask(notifier->loginWithSms({}, QStringLiteral("13800000001"), QStringLiteral("123456"))));
    EXPECT_EQ(view->sessionIdentity(),
              (SessionIdentity{.subject = QStringLiteral("1001"), .sessionEpoch = store->epoch()}));

    const auto refreshToken = awaitTask(store->readRefreshToken());
    ASSERT_TRUE(refreshToken);
    // Both steps are needed: with the access tokens alone expired, the refresh token could still
    // obtain a new one and the session would survive.
    m_standin->auth().expireAllAccessTokens();
    m_standin->auth().revokeRefreshToken(refreshToken->toStdString());

    auto request = scope.read(apiClientProvider)->get(QStringLiteral("/api/mobile/auth/me"));
    try {
        awaitTask(request);
        ADD_FAILURE() << "the request succeeded";
    } catch (const platform::HttpClientError& error) {
        EXPECT_EQ(error.message(), kStaleSessionMessage);
    }
    EXPECT_EQ(notifier->state(), AuthState::signedOut());
    EXPECT_EQ(view->sessionIdentity(), std::nullopt);
    EXPECT_EQ(m_storage.preference(kCachedUserKey), std::nullopt);
}

}  // namespace
}  // namespace corvane
