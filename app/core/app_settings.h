#pragma once

#include "platform/async_mutex.h"
#include "platform/notifier.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace corvane {

class AppPreferences;

inline const QString kAppSettingsKey = QStringLiteral("app_settings");

// The app's own preferences, stored as one JSON entry. Only the interface language today.
struct AppSettings {
    QString language = QStringLiteral("en");

    bool operator==(const AppSettings&) const = default;

    // `language` as text; a number or truth value as its text form; anything else the default.
    static AppSettings fromJson(const nlohmann::json& object);
    nlohmann::json toJson() const;
};

class AppSettingsRepository {
public:
    explicit AppSettingsRepository(std::shared_ptr<AppPreferences> preferences);

    QCoro::Task<std::optional<nlohmann::json>> load();
    QCoro::Task<bool> remove();

private:
    std::shared_ptr<AppPreferences> m_preferences;
};

// The current settings: the defaults at once, the stored entry once read. A reset supersedes a
// read still in flight, so a slow read never puts back what the reset removed.
class AppSettingsStore : public platform::Notifier<AppSettings> {
public:
    explicit AppSettingsStore(std::shared_ptr<AppSettingsRepository> repository);

    // Reads the stored entry in the background; a failure keeps the defaults.
    void startLoad();
    // True when the stored settings were removed; otherwise the previous settings come back.
    QCoro::Task<bool> reset();

private:
    QCoro::Task<void> load(int generation);

    std::shared_ptr<AppSettingsRepository> m_repository;
    platform::AsyncMutex m_resetLock;
    int m_generation = 0;
};

extern const platform::Provider<AppSettingsRepository> appSettingsRepositoryProvider;
// Its first read starts the background load.
extern const platform::Provider<AppSettingsStore> appSettingsStoreProvider;

}  // namespace corvane
