/*
 * Implements one asynchronous token interface over three places: a map in memory, the secure
 * storage service and the app's preferences. The map versions finish without suspending, while the
 * storage calls are awaited and let their errors pass to the caller. The two stores that wrap
 * another object refuse a null one at construction, so their methods use it unchecked.
 */
#include "app/core/token_store.h"

#include "app/core/app_exceptions.h"
#include "app/core/app_preferences.h"

namespace corvane {

std::shared_ptr<InMemoryTokenStore> InMemoryTokenStore::processInstance() {
    static const auto instance = std::make_shared<InMemoryTokenStore>();
    return instance;
}

QCoro::Task<std::optional<QString>> InMemoryTokenStore::read(QString key) {
    const auto it = m_values.find(key);
    co_return it == m_values.end() ? std::nullopt : std::optional<QString>(it->second);
}

QCoro::Task<void> InMemoryTokenStore::write(QString key, QString value) {
    // Replaces an existing value under the same key.
    m_values[key] = std::move(value);
    co_return;
}

QCoro::Task<void> InMemoryTokenStore::remove(QString key) {
    // Removing a key that is not there does nothing.
    m_values.erase(key);
    co_return;
}

KeychainTokenStore::KeychainTokenStore(std::shared_ptr<platform::SecureStorage> storage)
    : m_storage(std::move(storage)) {
    if (!m_storage) throw ArgumentError(QStringLiteral("storage"), QStringLiteral("must not be null"));
}

QCoro::Task<std::optional<QString>> KeychainTokenStore::read(QString key) {
    // The local copy lives in the coroutine frame, so the storage survives the await even if this
    // store is destroyed meanwhile; write and remove do the same.
    auto storage = m_storage;
    co_return co_await storage->read(std::move(key));
}

QCoro::Task<void> KeychainTokenStore::write(QString key, QString value) {
    auto storage = m_storage;
    co_await storage->write(std::move(key), std::move(value));
}

QCoro::Task<void> KeychainTokenStore::remove(QString key) {
    auto storage = m_storage;
    co_await storage->remove(std::move(key));
}

PreferencesTokenStore::PreferencesTokenStore(std::shared_ptr<AppPreferences> preferences)
    : m_preferences(std::move(preferences)) {
    if (!m_preferences) throw ArgumentError(QStringLiteral("preferences"), QStringLiteral("must not be null"));
}

QCoro::Task<std::optional<QString>> PreferencesTokenStore::read(QString key) {
    // The value comes from a plain call, so nothing is awaited here.
    co_return m_preferences->readPreferenceString(key);
}

QCoro::Task<void> PreferencesTokenStore::write(QString key, QString value) {
    auto preferences = m_preferences;
    // Awaited into a local: GCC 12 leaks the awaited frame of `if (co_await ...)`.
    const bool written = co_await preferences->setString(key, std::move(value));
    // setString reports failure as false; it becomes an exception here so that a caller cannot
    // overlook it.
    if (!written) {
        throw StateError(QStringLiteral("Failed to persist insecure Web auth test value: ") + key);
    }
}

QCoro::Task<void> PreferencesTokenStore::remove(QString key) {
    auto preferences = m_preferences;
    // key is not moved into the call because the error message below still needs it.
    const bool removed = co_await preferences->remove(key);
    if (!removed) {
        throw StateError(QStringLiteral("Failed to delete insecure Web auth test value: ") + key);
    }
}

}  // namespace corvane
