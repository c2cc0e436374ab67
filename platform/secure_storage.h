#pragma once

#include <QCoroTask>
#include <QString>

#include <map>
#include <optional>
#include <stdexcept>

namespace corvane::platform {

// Channel under which the runner registers the secure storage service.
inline constexpr auto kSecureStorageChannel = "corvane/secure_storage";

class SecureStorageError : public std::runtime_error {
public:
    enum class Kind {
        Unavailable,   // no keychain service on this machine or session
        AccessDenied,  // the user or the system refused
        Failed,        // anything else the keychain reported
    };

    SecureStorageError(Kind kind, const QString& message) : std::runtime_error(message.toStdString()), m_kind(kind) {}

    Kind kind() const { return m_kind; }
    QString message() const { return QString::fromStdString(what()); }

private:
    Kind m_kind;
};

// Text secrets under text keys. Failures throw SecureStorageError; messages name the key, never the value.
class SecureStorage {
public:
    virtual ~SecureStorage() = default;

    // None when nothing is stored under key.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    // Removing a key that is not there succeeds.
    virtual QCoro::Task<void> remove(QString key) = 0;
};

// For tests and machines without a keychain. setFailure makes every call fail until cleared,
// so callers' error paths can be exercised.
class InMemorySecureStorage : public SecureStorage {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    void setFailure(std::optional<QString> message) { m_failure = std::move(message); }
    const std::map<QString, QString>& entries() const { return m_entries; }

private:
    void throwIfFailing(const QString& operation, const QString& key) const;

    std::map<QString, QString> m_entries;
    std::optional<QString> m_failure;
};

}  // namespace corvane::platform
