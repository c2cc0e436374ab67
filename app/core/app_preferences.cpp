/*
 * Keeps an in-memory copy of the platform's preference entries and answers reads from it.
 * instance() fills the copy through load(), and concurrent callers meet in m_pendingLoad. Reads
 * and writes first pass through snapshot(), which throws while nothing is loaded, so instance()
 * must be awaited before them. Writes go to the backend first and touch the copy only on success,
 * so a refused write leaves both reads and later writes on the old entries.
 */
#include "app/core/app_preferences.h"

#include "app/core/app_container.h"
#include "app/core/app_exceptions.h"
#include "platform/json_nesting.h"

#include <variant>

namespace corvane {

namespace {

// There is just one load to share, so every call uses the same key.
constexpr int kLoadKey = 0;

// The cases follow the order of the alternatives in PreferenceValue; reordering that variant means
// reordering these too, or the error text names the wrong kind.
QString kindName(const platform::PreferenceValue& value) {
    switch (value.index()) {
        case 0:
            return QStringLiteral("a text");
        case 1:
            return QStringLiteral("an integer");
        case 2:
            return QStringLiteral("a real");
        case 3:
            return QStringLiteral("a truth value");
        default:
            return QStringLiteral("a list of texts");
    }
}

}  // namespace

PreferenceTypeError::PreferenceTypeError(QString message)
    : m_message(std::move(message)), m_what(m_message.toStdString()) {}

// The coroutines call shared_from_this(), which throws unless a shared_ptr owns the object, so
// instances are made here. The constructor is public only because make_shared has to reach it.
std::shared_ptr<AppPreferences> AppPreferences::create(std::shared_ptr<platform::PreferencesBackend> backend) {
    if (!backend) throw ArgumentError(QStringLiteral("backend"), QStringLiteral("must not be null"));
    return std::make_shared<AppPreferences>(Passkey{}, std::move(backend));
}

AppPreferences::AppPreferences(Passkey, std::shared_ptr<platform::PreferencesBackend> backend)
    : m_backend(std::move(backend)) {}

QCoro::Task<std::shared_ptr<AppPreferences>> AppPreferences::instance() {
    auto self = shared_from_this();  // keeps the facade alive across the wait
    if (!self->m_snapshot) {
        // Named on purpose: GCC 12 destroys a capturing lambda temporary twice when it is an
        // argument inside a co_await expression.
        auto start = [self] { return self->load(); };
        co_await self->m_pendingLoad.run(kLoadKey, start);
    }
    co_return self;
}

QCoro::Task<void> AppPreferences::load() {
    auto self = shared_from_this();
    auto entries = co_await self->m_backend->readAll();
    // Assigned only after readAll() succeeds: if it throws, m_snapshot stays empty and instance()
    // can start another load.
    self->m_snapshot = std::move(entries);
    self->m_damagedStoreNotice = self->m_backend->damagedStoreKeptAt().has_value();
}

// The reference points into m_snapshot, so a later setString() or remove() shows through it.
const platform::PreferenceMap& AppPreferences::snapshot() const {
    if (!m_snapshot) throw StateError(QStringLiteral("AppPreferences used before they were loaded."));
    return *m_snapshot;
}

const platform::PreferenceMap& AppPreferences::entries() const { return snapshot(); }

std::optional<QString> AppPreferences::readPreferenceString(const QString& key) const {
    const auto& entries = snapshot();
    const auto it = entries.find(key);
    if (it == entries.end()) return std::nullopt;
    if (const auto* text = std::get_if<QString>(&it->second)) return *text;
    // Both values go into one arg() call, so a %2 inside the key stays as it is instead of being
    // replaced by the kind.
    throw PreferenceTypeError(
        QStringLiteral("Preference \"%1\" holds %2, not a text.").arg(key, kindName(it->second)));
}

std::optional<nlohmann::json> AppPreferences::readJsonObject(const QString& key) const {
    std::optional<QString> text;
    // Only the type mismatch becomes "none"; the StateError for reading before the load still
    // reaches the caller.
    try {
        text = readPreferenceString(key);
    } catch (const PreferenceTypeError&) {
        return std::nullopt;  // a non-text entry is no object, by definition
    }
    if (!text) return std::nullopt;
    auto decoded = platform::parseBoundedJson(text->toStdString());
    if (decoded.is_discarded() || !decoded.is_object()) return std::nullopt;
    return decoded;
}

QCoro::Task<bool> AppPreferences::setString(QString key, QString value) {
    auto self = shared_from_this();
    self->snapshot();  // refuses writes before the load
    const bool stored = co_await self->m_backend->set(key, value);
    // key was passed on without a move because it is needed again here, after the wait.
    if (stored && self->m_snapshot) (*self->m_snapshot)[key] = std::move(value);
    co_return stored;
}

QCoro::Task<bool> AppPreferences::remove(QString key) {
    auto self = shared_from_this();
    self->snapshot();
    const bool removed = co_await self->m_backend->remove(key);
    if (removed && self->m_snapshot) self->m_snapshot->erase(key);
    co_return removed;
}

QCoro::Task<bool> writePreferenceString(std::shared_ptr<AppPreferences> preferences, QString key,
                                        nlohmann::json value) {
    if (!preferences) co_return false;
    QString text;
    try {
        text = QString::fromStdString(value.dump());
    } catch (const std::exception&) {
        co_return false;  // text that is no valid UTF-8 cannot be encoded
    }
    bool stored = false;
    // setString() is a coroutine, so its StateError surfaces at the co_await, inside this try,
    // together with exceptions from the backend.
    try {
        stored = co_await preferences->setString(std::move(key), std::move(text));
    } catch (const std::exception&) {
        stored = false;  // preferences not loaded yet: nothing was written
    }
    co_return stored;
}

const platform::Provider<AppPreferences> appPreferencesProvider{
    QStringLiteral("appPreferences"),
    [](platform::ProviderRef& ref) {
        auto preferences = ref.watch(appContainerProvider)->preferences();
        // Refusing null here lets whoever watches this provider use the result without a check.
        if (!preferences) throw StateError(QStringLiteral("The app container was built without preferences."));
        return preferences;
    }};

}  // namespace corvane
