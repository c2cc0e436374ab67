#pragma once

#include "platform/keychain_secure_storage.h"
#include "platform/secure_storage.h"

#include <QCoroTask>
#include <QString>

#include <map>
#include <memory>
#include <optional>

namespace corvane {

class AppPreferences;

// Where the session tokens live. Keys and values are texts.
class TokenStore {
public:
    virtual ~TokenStore() = default;

    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    virtual QCoro::Task<void> remove(QString key) = 0;
};

// Tokens for one run of the app: empty at every start, so the user signs in again after a restart.
class InMemoryTokenStore : public TokenStore {
public:
    // The store of this process, created on first use and shared by every container.
    static std::shared_ptr<InMemoryTokenStore> processInstance();

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    std::map<QString, QString> m_values;
};

// The keychain item options of the token store: only the keychain itself, never a plaintext
// fallback. Items are written with the keychain's default accessibility, readable while the
// device is unlocked, and are not synchronised to other devices.
inline const platform::KeychainOptions kTokenKeychainOptions{.service = QStringLiteral("corvane"),
                                                             .allowInsecureFallback = false};

// Tokens in the system keychain (through the secure storage service).
class KeychainTokenStore : public TokenStore {
public:
    explicit KeychainTokenStore(std::shared_ptr<platform::SecureStorage> storage);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    std::shared_ptr<platform::SecureStorage> m_storage;
};

// Tokens as plain preference entries. Only a web build running in a browser may select it;
// this program never does, because the values would sit unencrypted on disk.
class PreferencesTokenStore : public TokenStore {
public:
    explicit PreferencesTokenStore(std::shared_ptr<AppPreferences> preferences);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    // StateError "Failed to persist insecure Web auth test value: " + key when not stored.
    QCoro::Task<void> write(QString key, QString value) override;
    // StateError "Failed to delete insecure Web auth test value: " + key when not removed.
    QCoro::Task<void> remove(QString key) override;

private:
    std::shared_ptr<AppPreferences> m_preferences;
};

}  // namespace corvane
