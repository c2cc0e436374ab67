#pragma once

#include "app/core/app_start_flags.h"
#include "app/core/token_store.h"
#include "platform/provider_scope.h"
#include "platform/secure_storage.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class AppPreferences;

// How the session tokens are kept: in the keychain, or in memory for one run.
enum class AppSecureStoragePersistence { persistent, ephemeral };

// This build keeps tokens for one run only.
inline constexpr auto kAppSecureStoragePersistence = AppSecureStoragePersistence::ephemeral;

// The plaintext preference entries older builds kept tokens in; removed at every start.
inline const QStringList kLegacyTokenKeys{QStringLiteral("auth_session"), QStringLiteral("access_token"),
                                          QStringLiteral("refresh_token")};

// The stores the container may choose from; empty members take this process's defaults
// (the system keychain, the process's in-memory store).
struct TokenStoreSources {
    std::shared_ptr<platform::SecureStorage> keychain;
    std::shared_ptr<InMemoryTokenStore> inMemory;

    bool operator==(const TokenStoreSources&) const = default;
};

// The store for the platform and mode: the preferences-backed one only for a web build in a
// browser; otherwise the keychain (persistent) or the in-memory store (ephemeral); on OHOS its
// own store, and UnsupportedOperationError "OHOS secure storage requested outside OHOS." without one.
std::shared_ptr<TokenStore> selectTokenStore(bool runningInWebBrowser, std::shared_ptr<TokenStore> inMemoryStore,
                                             std::shared_ptr<TokenStore> preferencesStore,
                                             std::shared_ptr<TokenStore> ohosStore,
                                             AppSecureStoragePersistence mode, AppStartFlags flags,
                                             std::shared_ptr<TokenStore> keychainStore);

// The app's secure token storage: the chosen token store, the legacy plaintext keys and the way
// to remove a legacy value from the preferences. An immutable value; copies share the stores.
class AppContainer {
public:
    using LegacyValueRemover = std::function<QCoro::Task<bool>(QString key)>;

    // The container of this build. UnsupportedOperationError "OHOS secure storage requested
    // outside OHOS." when flags.ohosPlatform is set.
    AppContainer(std::shared_ptr<AppPreferences> preferences, AppStartFlags flags, TokenStoreSources sources = {});
    // A container made of its parts.
    AppContainer(std::shared_ptr<TokenStore> tokenStore, QStringList legacyKeys, LegacyValueRemover removeLegacyValue,
                 std::shared_ptr<AppPreferences> preferences = {});

    const std::shared_ptr<TokenStore>& tokenStore() const { return m_data->tokenStore; }
    const QStringList& legacyKeys() const { return m_data->legacyKeys; }
    // True when the legacy entry is gone (also when it never existed).
    QCoro::Task<bool> removeLegacyValue(QString key) const;
    // The preferences the container was built on; null for a container made of parts without them.
    const std::shared_ptr<AppPreferences>& preferences() const { return m_data->preferences; }

    QCoro::Task<std::optional<QString>> read(QString key) const;
    QCoro::Task<void> write(QString key, QString value) const;
    // Deletes from the token store and, for a legacy key, the plaintext entry too, even when the
    // token store failed; that failure is raised afterwards.
    QCoro::Task<void> remove(QString key) const;

private:
    struct Data {
        std::shared_ptr<TokenStore> tokenStore;
        QStringList legacyKeys;
        LegacyValueRemover removeLegacyValue;
        std::shared_ptr<AppPreferences> preferences;
    };
    std::shared_ptr<const Data> m_data;
};

// Removes the legacy plaintext value of key; StateError "Failed to remove legacy plaintext value
// for " + key when the remover does not answer true.
QCoro::Task<void> removeLegacyPlaintextValue(AppContainer container, QString key);

// The build's platform switches. Unless overridden: kDefaultAppStartFlags; start-up always
// overrides it with kAppStartFlags.
extern const platform::Provider<const AppStartFlags> appStartFlagsProvider;

// The container of this run. Start-up builds it from the loaded preferences and overrides this
// provider with it; reading it without that override is a programming error (StateError).
extern const platform::Provider<AppContainer> appContainerProvider;

}  // namespace corvane
