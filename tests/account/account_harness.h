#pragma once

#include "app/account/auth_repo.h"
#include "app/account/auth_session_store.h"
#include "app/account/auth_state_notifier.h"
#include "app/account/token_refresh_service.h"
#include "app/account/api_auth_interceptor.h"
#include "app/core/api_client.h"
#include "app/core/app_container.h"
#include "app/core/app_preferences.h"
#include "app/core/token_store.h"
#include "platform/async_mutex.h"
#include "platform/manual_clock.h"
#include "platform/preferences_backend.h"
#include "standin/auth_endpoints.h"
#include "tests/support/await_task.h"
#include "tests/support/standin_fixture.h"
#include "tests/support/wait_until.h"

#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace corvane::testing {

// A token store in memory whose writes and removals can be made to fail, as a locked keychain would.
class ScriptedTokenStore : public TokenStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    std::map<QString, QString> values;
    bool failWrites = false;
    int failNextWrites = 0;  // the next n writes fail, then they hold again
    std::set<QString> failRemovals;
    int writeCount = 0;
    int readCount = 0;
};

// A real preferences facade over an in-memory backend and a container over a scripted token store.
struct AccountStorage {
    AccountStorage();

    std::shared_ptr<platform::InMemoryPreferencesBackend> preferencesBackend =
        std::make_shared<platform::InMemoryPreferencesBackend>();
    std::shared_ptr<AppPreferences> preferences;
    std::shared_ptr<ScriptedTokenStore> tokens = std::make_shared<ScriptedTokenStore>();
    AppContainer container;

    std::optional<QString> preference(const QString& key) const;
    void setPreference(const QString& key, const QString& value);
};

// The signed-in session end to end: the stand-in over loopback HTTP, the session store, the
// token refresh over the bare client, the main client with ApiAuthInterceptor in its slot, the
// repository and the auth state notifier (whose handleSessionExpired is the client's callback).
class AccountHarness {
    ScopedStandin m_standin;  // first in, last out: everything below talks to it

public:
    struct Options {
        bool expiryCallback = true;  // false: the interceptor revokes through the store itself
    };

    AccountHarness() : AccountHarness(Options{}) {}
    explicit AccountHarness(Options options);
    ~AccountHarness();

    standin::StandinServer& standin() { return m_standin.server(); }

    // Signs the stand-in account of the number in without the SMS exchange (beginSession with
    // fresh tokens); answers the tokens the stand-in issued.
    // withRefreshToken false: the session is stored with an empty refresh token.
    standin::AuthTokens signIn(const std::string& mobile = "13800000001", bool withRefreshToken = true);
    // The whole SMS login through the repository.
    LoginResult loginWithSms(const QString& mobile = QStringLiteral("13800000001"));

    // A protected test endpoint (GET and POST) answering {"user": <user id>, "n": <query n>}.
    static constexpr const char* kEchoPath = "/api/test/echo";

    AuthSessionSnapshot snapshot() { return awaitTask(store->read()); }
    std::optional<QString> storedRecordText() const;
    std::size_t requestCount(const char* method, const char* path) {
        return standin().requestsMatching(method, path).size();
    }

    AccountStorage storage;
    platform::ManualClock clock;
    std::shared_ptr<AuthSessionStore> store;
    std::shared_ptr<TokenRefreshService> refresher;
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<platform::AsyncMutex> repoLock = std::make_shared<platform::AsyncMutex>();
    std::shared_ptr<AuthRepo> repo;
    std::unique_ptr<AuthStateNotifier> notifier;
    int expiryCallbackCount = 0;
};

}  // namespace corvane::testing
