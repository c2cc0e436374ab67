#pragma once

#include "platform/completer.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <stdexcept>
#include <variant>

namespace corvane::platform {

// Channel under which the runner registers the preferences backend.
inline constexpr auto kPreferencesChannel = "corvane/preferences";

// The kinds a preference entry can hold: text, integer, real, truth value, list of texts.
using PreferenceValue = std::variant<QString, qint64, double, bool, QStringList>;
using PreferenceMap = std::map<QString, PreferenceValue>;

class PreferencesError : public std::runtime_error {
public:
    explicit PreferencesError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The platform's key-value user preferences.
class PreferencesBackend {
public:
    virtual ~PreferencesBackend() = default;

    // Every entry of the app. Throws PreferencesError when the store cannot be read.
    virtual QCoro::Task<PreferenceMap> readAll() = 0;
    // True once stored; false on any failure (never throws).
    virtual QCoro::Task<bool> set(QString key, PreferenceValue value) = 0;
    // True once gone, also for a key that was never there; false on failure (never throws).
    virtual QCoro::Task<bool> remove(QString key) = 0;

    // Where the last readAll kept a store it found damaged (not readable as preferences at all)
    // before it started the app with none; none when it read the store as it was.
    virtual std::optional<QString> damagedStoreKeptAt() const { return std::nullopt; }
};

// Preferences in memory, for tests that need a store that fails or answers late.
class InMemoryPreferencesBackend : public PreferencesBackend {
public:
    explicit InMemoryPreferencesBackend(PreferenceMap entries = {}) : m_entries(std::move(entries)) {}

    QCoro::Task<PreferenceMap> readAll() override;
    QCoro::Task<bool> set(QString key, PreferenceValue value) override;
    QCoro::Task<bool> remove(QString key) override;

    // While set, readAll throws PreferencesError with this message.
    void setReadFailure(std::optional<QString> message) { m_readFailure = std::move(message); }
    // While true, set and remove answer false and change nothing.
    void setWriteFailure(bool failing) { m_writeFailing = failing; }
    // readAll calls from now on wait until releaseReads().
    void holdReads();
    void releaseReads();

    int readCount() const { return m_readCount; }
    const PreferenceMap& entries() const { return m_entries; }

private:
    PreferenceMap m_entries;
    std::optional<QString> m_readFailure;
    bool m_writeFailing = false;
    std::optional<AsyncEvent> m_readGate;
    int m_readCount = 0;
};

}  // namespace corvane::platform
