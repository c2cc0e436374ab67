/*
 * Loads, publishes and resets the settings kept under one preference key. The store provider
 * creates the store and starts load(), which goes through the repository to the preferences and
 * publishes the parsed entry with setState(). reset() shows the defaults first and then removes
 * the entry, undoing the change if that fails. m_generation links the two: each reset raises it,
 * and a load carrying an older number drops its result.
 */
#include "app/core/app_settings.h"

#include "app/core/app_exceptions.h"
#include "app/core/app_preferences.h"
#include "app/core/crash_report_zone.h"

#include <QPointer>

namespace corvane {

// For example, a language of 7 becomes "7" and true becomes "true", while null, a list or a
// missing entry leaves "en".
AppSettings AppSettings::fromJson(const nlohmann::json& object) {
    AppSettings settings;
    if (!object.is_object()) return settings;
    const auto found = object.find("language");
    if (found == object.end()) return settings;
    if (found->is_string()) {
        settings.language = QString::fromStdString(found->get<std::string>());
    } else if (found->is_number() || found->is_boolean()) {
        settings.language = QString::fromStdString(found->dump());
    }
    return settings;
}

nlohmann::json AppSettings::toJson() const { return {{"language", language.toStdString()}}; }

AppSettingsRepository::AppSettingsRepository(std::shared_ptr<AppPreferences> preferences)
    : m_preferences(std::move(preferences)) {
    // Tests the member, because the parameter has already been moved from.
    if (!m_preferences) throw ArgumentError(QStringLiteral("preferences"), QStringLiteral("must not be null"));
}

QCoro::Task<std::optional<nlohmann::json>> AppSettingsRepository::load() {
    const auto loaded = co_await m_preferences->instance();
    co_return loaded->readJsonObject(kAppSettingsKey);
}

QCoro::Task<bool> AppSettingsRepository::remove() {
    const auto loaded = co_await m_preferences->instance();
    co_return co_await loaded->remove(kAppSettingsKey);
}

AppSettingsStore::AppSettingsStore(std::shared_ptr<AppSettingsRepository> repository)
    : m_repository(std::move(repository)) {}

void AppSettingsStore::startLoad() { runInZone(load(m_generation)); }

QCoro::Task<void> AppSettingsStore::load(int generation) {
    QPointer self(this);
    // This local copy keeps the repository alive during the wait even if the store is destroyed
    // meanwhile.
    const auto repository = m_repository;
    std::optional<nlohmann::json> stored;
    try {
        stored = co_await repository->load();
    } catch (const std::exception&) {
        co_return;  // the defaults stay
    }
    // self is tested first because m_generation may be read only while the store exists.
    if (!self || generation != m_generation || !stored) co_return;
    setState(AppSettings::fromJson(*stored));
}

QCoro::Task<bool> AppSettingsStore::reset() {
    QPointer self(this);
    // Resets take turns; otherwise a second one could record the first one's temporary defaults as
    // its previous settings.
    auto guard = co_await m_resetLock.lock();
    if (!self) co_return false;
    // A load started with 0 finds 1 here when it resumes, and gives up.
    ++m_generation;
    const AppSettings previous = state();
    setState(AppSettings{});
    bool removed = false;
    try {
        removed = co_await m_repository->remove();
    } catch (const std::exception&) {
        removed = false;
    }
    // The store may be gone after the wait, so the outcome is returned without touching its state.
    if (!self) co_return removed;
    if (!removed) setState(previous);
    co_return removed;
}

const platform::Provider<AppSettingsRepository> appSettingsRepositoryProvider{
    QStringLiteral("appSettingsRepository"), [](platform::ProviderRef& ref) {
        return std::make_shared<AppSettingsRepository>(ref.watch(appPreferencesProvider));
    }};

const platform::Provider<AppSettingsStore> appSettingsStoreProvider{
    QStringLiteral("appSettingsStore"), [](platform::ProviderRef& ref) {
        auto store = std::make_shared<AppSettingsStore>(ref.watch(appSettingsRepositoryProvider));
        // The store may be handed out before the load ends, so readers must expect the defaults
        // first and a state change later.
        store->startLoad();
        return store;
    }};

}  // namespace corvane
