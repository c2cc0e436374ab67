#pragma once

#include "platform/secure_storage.h"

#include <QString>

namespace corvane::platform {

struct KeychainOptions {
    QString service = QStringLiteral("corvane");  // the keychain item's service name
    // Never fall back to a plaintext file when no keychain is available: a secret that cannot
    // be kept safe is not kept.
    bool allowInsecureFallback = false;

    bool operator==(const KeychainOptions&) const = default;
};

// The system keychain through QtKeychain (the macOS keychain in production). Without a keychain
// service (Linux without a D-Bus session) every call fails at once with SecureStorageError.
class KeychainSecureStorage : public SecureStorage {
public:
    explicit KeychainSecureStorage(KeychainOptions options = {});

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    const KeychainOptions& options() const { return m_options; }

private:
    KeychainOptions m_options;
};

}  // namespace corvane::platform
