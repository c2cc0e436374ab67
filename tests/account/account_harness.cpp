#include "tests/account/account_harness.h"

#include "app/core/api_http_client.h"
#include "app/core/app_exceptions.h"
#include "standin/standin_server.h"

#include <stdexcept>

namespace corvane::testing {

QCoro::Task<std::optional<QString>> ScriptedTokenStore::read(QString key) {
    ++readCount;
    const auto found = values.find(key);
    co_return found == values.end() ? std::nullopt : std::optional<QString>(found->second);
}

// Attempts are counted even when they fail, and a failed write leaves the earlier value in place.
QCoro::Task<void> ScriptedTokenStore::write(QString key, QString value) {
    ++writeCount;
    // Decided before the counter drops: with failNextWrites at 1 this write fails, the counter
    // becomes 0 and the next write holds. Writes that fail through failWrites use up the counter
    // as well.
    const bool failing = failWrites || failNextWrites > 0;
    if (failNextWrites > 0) --failNextWrites;
    if (failing) throw platform::SecureStorageError(platform::SecureStorageError::Kind::Failed, "write failed: " + key);
    values[key] = std::move(value);
    co_return;
}

// A listed key fails on each removal until it is taken out of failRemovals; removing an absent key
// succeeds.
QCoro::Task<void> ScriptedTokenStore::remove(QString key) {
    if (failRemovals.contains(key)) {
        throw platform::SecureStorageError(platform::SecureStorageError::Kind::Failed, "remove failed: " + key);
    }
    values.erase(key);
    co_return;
}

// Members are initialised in the order of their declaration, so the backend, the preferences and
// the tokens exist before the container takes them. The lambda holds its own shared pointer to the
// preferences.
AccountStorage::AccountStorage()
    : preferences(AppPreferences::create(preferencesBackend)),
      container(tokens, kLegacyTokenKeys, [prefs = preferences](QString key) { return prefs->remove(std::move(key)); },
                preferences) {
    awaitTask(preferences->instance());
}

// Looks into the backend and not through the facade, so a test sees what was really stored.
std::optional<QString> AccountStorage::preference(const QString& key) const {
    const auto found = preferencesBackend->entries().find(key);
    if (found == preferencesBackend->entries().end()) return std::nullopt;
    if (const auto* text = std::get_if<QString>(&found->second)) return *text;
    // A value of another type must not look absent, or a check for nullopt would pass wrongly.
    return QStringLiteral("<not text>");
}

void AccountStorage::setPreference(const QString& key, const QString& value) {
    if (!awaitTask(preferences->setString(key, value))) throw std::runtime_error("preference not stored");
}

namespace {

// Parameters taken by value live in the coroutine frame, so the slot and the snapshot outlast the
// callback that started it. An empty slot answers false.
QCoro::Task<bool> expireThrough(std::shared_ptr<std::function<QCoro::Task<bool>(AuthSessionSnapshot)>> target,
                                AuthSessionSnapshot snapshot) {
    if (!*target) co_return false;
    co_return co_await (*target)(std::move(snapshot));
}

}  // namespace

AccountHarness::AccountHarness(Options options) {
    for (const char* method : {"GET", "POST"}) {
        m_standin->route(
            method, kEchoPath,
            [](const standin::StandinRequest& request) {
                return standin::ok({{"user", request.userId}, {"n", request.queryValue("n").value_or("")}});
            },
            standin::StandinServer::Access::Bearer);
    }

    const QString baseUrl = m_standin.baseUrl().toString();
    store = std::make_shared<AuthSessionStore>(storage.container, storage.preferences);
    // Only the refresh's own time-out runs on the manual clock; the clients' time-outs are out of reach.
    refresher = std::make_shared<TokenRefreshService>(
        store, createBareApiHttpClient(QUrl(baseUrl), nullptr, m_standin.apiOptions()), baseUrl, &clock);

    // Shared by the callback and this constructor: the client needs its callback now, the notifier
    // comes into being only afterwards.
    auto expiry = std::make_shared<std::function<QCoro::Task<bool>(AuthSessionSnapshot)>>();
    ApiAuthInterceptor::SessionExpiredCallback callback;
    if (options.expiryCallback) {
        callback = [this, expiry](AuthSessionSnapshot snapshot) {
            // Counts calls, whatever the handler answers later.
            ++expiryCallbackCount;
            return expireThrough(expiry, std::move(snapshot));
        };
    }
    ApiHttpClientDependencies parts;
    parts.authInterceptor = std::make_unique<ApiAuthInterceptor>(store, refresher, std::move(callback));
    api = std::make_shared<ApiClient>(createApiHttpClient(QUrl(baseUrl), std::move(parts), m_standin.apiOptions()));
    repo = std::make_shared<AuthRepo>(api, storage.preferences, store, repoLock);
    notifier = std::make_unique<AuthStateNotifier>(repo, &clock);
    *expiry = AuthStateActions::boundTo(notifier.get()).handleSessionExpired;
}

// The notifier goes before the repository and the client beneath it; the refresher is closed
// before the store it works on.
AccountHarness::~AccountHarness() {
    notifier.reset();
    repo.reset();
    api.reset();
    refresher->close();
    store->close();
}

// The snapshot taken beforehand tells beginSession which session is being replaced; an empty
// answer becomes an exception. Without a refresh token only the store gets an empty string, while
// the returned tokens still hold the one issued.
standin::AuthTokens AccountHarness::signIn(const std::string& mobile, bool withRefreshToken) {
    const auto tokens = standin::signInStandinAccount(standin(), mobile);
    const auto before = snapshot();
    const auto next =
        awaitTask(store->beginSession(before, QString::fromStdString(tokens.accessToken),
                                      withRefreshToken ? QString::fromStdString(tokens.refreshToken) : QString(),
                                      QString::fromStdString(tokens.userId)));
    if (!next) throw std::runtime_error("the session did not begin");
    return tokens;
}

// Goes through the repository alone, so a test that needs a signed-in notifier has to set its
// state itself.
LoginResult AccountHarness::loginWithSms(const QString& mobile) {
    const auto sent = awaitTask(repo->sendSmsCode(mobile));
    if (sent.isFailure()) throw std::runtime_error("the SMS code was not sent");
    const auto login =
        awaitTask(repo->loginWithSms({}, mobile, QString::fromLatin1(standin::StandinAccounts::kDefaultSmsCode)));
    if (login.isFailure()) throw std::runtime_error("the login failed: " + login.error().message().toStdString());
    return login.value();
}

std::optional<QString> AccountHarness::storedRecordText() const {
    const auto found = storage.tokens->values.find(kAuthSessionKey);
    if (found == storage.tokens->values.end()) return std::nullopt;
    return found->second;
}

}  // namespace corvane::testing
