/*
 * Keeps entries in a map in memory, each operation checking the injected failure before it touches
 * that map, so a failing write or remove changes nothing. The check throws inside a coroutine, so
 * the error reaches the caller at co_await, not at the call.
 */
#include "platform/secure_storage.h"

namespace corvane::platform {

QCoro::Task<std::optional<QString>> InMemorySecureStorage::read(QString key) {
    throwIfFailing(QStringLiteral("read"), key);
    const auto it = m_entries.find(key);
    co_return it == m_entries.end() ? std::nullopt : std::optional<QString>(it->second);
}

QCoro::Task<void> InMemorySecureStorage::write(QString key, QString value) {
    throwIfFailing(QStringLiteral("write"), key);
    m_entries[key] = std::move(value);
    co_return;
}

QCoro::Task<void> InMemorySecureStorage::remove(QString key) {
    throwIfFailing(QStringLiteral("delete"), key);
    m_entries.erase(key);
    co_return;
}

// With failure "locked", reading "token" gives "Secure storage read failed for token: locked".
void InMemorySecureStorage::throwIfFailing(const QString& operation, const QString& key) const {
    if (!m_failure) return;
    throw SecureStorageError(SecureStorageError::Kind::Failed,
                             QStringLiteral("Secure storage %1 failed for %2: %3").arg(operation, key, *m_failure));
}

}  // namespace corvane::platform
