/*
 * Chooses where tokens are kept and runs reads, writes and removals against that store. Both
 * constructors end in one immutable Data block, which copies of the container share. The
 * operations are coroutines that first take their own hold on that block, so they can outlive the
 * container they were called on. Removal also clears the old plaintext entry when the key is a
 * legacy one.
 */
#include "app/core/app_container.h"

#include "app/core/app_exceptions.h"
#include "app/core/app_preferences.h"
#include "platform/keychain_secure_storage.h"
#include "platform/logger.h"

#include <exception>

namespace corvane {

namespace {

const QString kTag = QStringLiteral("AppContainer");
const QString kOhosOutsideOhos = QStringLiteral("OHOS secure storage requested outside OHOS.");

}  // namespace

std::shared_ptr<TokenStore> selectTokenStore(bool runningInWebBrowser, std::shared_ptr<TokenStore> inMemoryStore,
                                             std::shared_ptr<TokenStore> preferencesStore,
                                             std::shared_ptr<TokenStore> ohosStore,
                                             AppSecureStoragePersistence mode, AppStartFlags flags,
                                             std::shared_ptr<TokenStore> keychainStore) {
    // Both conditions are needed: a web build outside a browser falls through to the choices
    // below.
    if (flags.webPlatform && runningInWebBrowser) return preferencesStore;
    if (!flags.ohosPlatform) {
        return mode == AppSecureStoragePersistence::persistent ? keychainStore : inMemoryStore;
    }
    if (ohosStore) return ohosStore;
    throw UnsupportedOperationError(kOhosOutsideOhos);
}

AppContainer::AppContainer(std::shared_ptr<AppPreferences> preferences, AppStartFlags flags,
                           TokenStoreSources sources) {
    // Checked up front because the remover built below dereferences preferences only later, when a
    // legacy value is removed.
    if (!preferences) throw ArgumentError(QStringLiteral("preferences"), QStringLiteral("must not be null"));
    auto keychain = sources.keychain ? sources.keychain
                                     : std::make_shared<platform::KeychainSecureStorage>(kTokenKeychainOptions);
    auto keychainStore = std::make_shared<KeychainTokenStore>(std::move(keychain));
    // Raises the same error selectTokenStore would give for the null OHOS store passed below,
    // before the other stores are set up.
    if (flags.ohosPlatform) throw UnsupportedOperationError(kOhosOutsideOhos);

    std::shared_ptr<TokenStore> inMemory =
        sources.inMemory ? sources.inMemory : InMemoryTokenStore::processInstance();
    auto preferencesStore = std::make_shared<PreferencesTokenStore>(preferences);
    // This is a desktop program, never a browser: the plaintext store cannot be chosen.
    constexpr bool kRunningInWebBrowser = false;
    // With the ephemeral mode set in the header, this yields the in-memory store, and the keychain
    // store is released unused. A persistent mode would reverse that.
    auto tokenStore = selectTokenStore(kRunningInWebBrowser, std::move(inMemory), std::move(preferencesStore),
                                       nullptr, kAppSecureStoragePersistence, flags, std::move(keychainStore));

    // The lambda holds its own shared pointer, so the preferences live as long as the remover. It
    // must be made before preferences is moved into Data.
    LegacyValueRemover remover = [preferences](QString key) { return preferences->remove(std::move(key)); };
    m_data = std::make_shared<const Data>(
        Data{std::move(tokenStore), kLegacyTokenKeys, std::move(remover), std::move(preferences)});
}

AppContainer::AppContainer(std::shared_ptr<TokenStore> tokenStore, QStringList legacyKeys,
                           LegacyValueRemover removeLegacyValue, std::shared_ptr<AppPreferences> preferences) {
    // Only the store and the remover are required. Null preferences are accepted, as nothing in
    // this class dereferences them.
    if (!tokenStore) throw ArgumentError(QStringLiteral("tokenStore"), QStringLiteral("must not be null"));
    if (!removeLegacyValue) {
        throw ArgumentError(QStringLiteral("removeLegacyValue"), QStringLiteral("must not be empty"));
    }
    m_data = std::make_shared<const Data>(
        Data{std::move(tokenStore), std::move(legacyKeys), std::move(removeLegacyValue), std::move(preferences)});
}

QCoro::Task<bool> AppContainer::removeLegacyValue(QString key) const {
    // This copy lives in the coroutine frame and keeps the store and remover alive across the
    // suspension, even if the container is destroyed meanwhile.
    const auto data = m_data;
    co_return co_await data->removeLegacyValue(std::move(key));
}

QCoro::Task<std::optional<QString>> AppContainer::read(QString key) const {
    const auto data = m_data;
    co_return co_await data->tokenStore->read(std::move(key));
}

QCoro::Task<void> AppContainer::write(QString key, QString value) const {
    const auto data = m_data;
    // The key is passed as a copy, not moved, because the log line still needs it. The value is
    // never logged.
    co_await data->tokenStore->write(key, std::move(value));
    platform::logDebug(kTag, QStringLiteral("Written to secure storage: ") + key);
}

QCoro::Task<void> AppContainer::remove(QString key) const {
    // Copies the whole container, as the steps after the first suspension still need its legacy
    // keys and remover.
    const AppContainer self = *this;
    std::exception_ptr storeFailure;
    try {
        co_await self.tokenStore()->remove(key);
    } catch (...) {
        // The failure is stored because co_await is not allowed inside a catch handler, and the
        // legacy cleanup below has to be awaited.
        storeFailure = std::current_exception();
    }
    // If this step throws as well, its exception is the one that reaches the caller, since the
    // stored one is rethrown only afterwards.
    if (self.legacyKeys().contains(key)) co_await removeLegacyPlaintextValue(self, key);
    if (storeFailure) std::rethrow_exception(storeFailure);
    platform::logDebug(kTag, QStringLiteral("Deleted from secure storage: ") + key);
}

// Takes the container by value so that the coroutine frame owns it while the removal is pending.
QCoro::Task<void> removeLegacyPlaintextValue(AppContainer container, QString key) {
    const bool removed = co_await container.removeLegacyValue(key);
    if (!removed) throw StateError(QStringLiteral("Failed to remove legacy plaintext value for ") + key);
}

const platform::Provider<const AppStartFlags> appStartFlagsProvider{
    QStringLiteral("appStartFlags"),
    [](platform::ProviderRef&) { return std::make_shared<const AppStartFlags>(kDefaultAppStartFlags); }};

const platform::Provider<AppContainer> appContainerProvider{
    QStringLiteral("appContainer"), [](platform::ProviderRef&) -> std::shared_ptr<AppContainer> {
        throw StateError(QStringLiteral("The app container is built at start-up; it was read before that."));
    }};

}  // namespace corvane
