#pragma once

#include "platform/async_mutex.h"
#include "platform/preferences_backend.h"
#include "platform/provider_scope.h"
#include "platform/single_flight.h"

#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace corvane {

// A preference entry holds another kind of value than the one asked for.
class PreferenceTypeError : public std::exception {
public:
    explicit PreferenceTypeError(QString message);
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    std::string m_what;
};

// The app's user preferences: every entry is read from the platform once, then reads are
// answered from that snapshot and writes go through to the platform and the snapshot.
// Start-up owns the one instance of the process and hands it on through the provider scope.
class AppPreferences : public std::enable_shared_from_this<AppPreferences> {
    struct Passkey {};

public:
    static std::shared_ptr<AppPreferences> create(std::shared_ptr<platform::PreferencesBackend> backend);
    AppPreferences(Passkey, std::shared_ptr<platform::PreferencesBackend> backend);

    // The loaded preferences. The first call loads the snapshot; calls made while that load is
    // pending share it; a failed load (PreferencesError to every waiter) is forgotten, so the
    // next call loads again. Once loaded, answers at once.
    QCoro::Task<std::shared_ptr<AppPreferences>> instance();
    bool isLoaded() const { return m_snapshot.has_value(); }

    // True once after a load that found the saved preferences damaged: the backend kept them
    // aside and this run started without them. The app tells the user once.
    bool takeDamagedStoreNotice() { return std::exchange(m_damagedStoreNotice, false); }

    // Serialises start-up's loading with any other caller that needs the same.
    platform::AsyncMutex& lock() { return m_lock; }

    // Reads below throw StateError before the snapshot is loaded: that is a programming error.

    // The entry's text, none when absent; PreferenceTypeError when it holds another kind.
    std::optional<QString> readPreferenceString(const QString& key) const;
    // The entry's text decoded as a JSON object; none when absent, not a text, malformed JSON
    // or JSON that is not an object.
    std::optional<nlohmann::json> readJsonObject(const QString& key) const;
    const platform::PreferenceMap& entries() const;

    // True when the platform stored the value; the snapshot changes only then.
    QCoro::Task<bool> setString(QString key, QString value);
    // True when the platform removed the entry, also when there was none.
    QCoro::Task<bool> remove(QString key);

private:
    QCoro::Task<void> load();
    const platform::PreferenceMap& snapshot() const;

    std::shared_ptr<platform::PreferencesBackend> m_backend;
    std::optional<platform::PreferenceMap> m_snapshot;
    platform::SingleFlight<int, void> m_pendingLoad;
    platform::AsyncMutex m_lock;
    bool m_damagedStoreNotice = false;
};

// Encodes value as JSON text and stores it under key: true when stored, false on any encoding
// or storage failure. Never throws.
QCoro::Task<bool> writePreferenceString(std::shared_ptr<AppPreferences> preferences, QString key,
                                        nlohmann::json value);

// The loaded preferences of this run. Start-up builds the app container from them, and this
// provider reads them from the container, so overriding the container is enough.
extern const platform::Provider<AppPreferences> appPreferencesProvider;

}  // namespace corvane
