/*
 * Stores preferences as one flat JSON object, using QSettings with a custom format for caching and
 * file access. On a write, a PreferenceValue becomes a QVariant under an escaped key, and sync()
 * turns the whole map into JSON; readAll() takes the same path backwards. Every operation first
 * parses the file itself and goes on to QSettings only if that parse succeeds or the file does not
 * exist. A malformed file is moved aside by readAll(), and if the move fails, a flag set there
 * changes how remove() answers later.
 */
#include "platform/qsettings_preferences_backend.h"

#include "platform/json_nesting.h"
#include "platform/logger.h"

#include <QCoreApplication>
#include <QFile>
#include <QIODevice>
#include <QSettings>
#include <QVariant>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace corvane::platform {

namespace {

const QString kTag = QStringLiteral("QSettingsPreferencesBackend");

// QSettings reads '/' as a group separator and folds '\' and repeated slashes, so keys are
// escaped to stay flat and distinct.
QString encodeKey(const QString& key) {
    // '%' is escaped too, which keeps the mapping reversible: the key "a/b" becomes "a%2Fb", while
    // a key that already reads "a%2Fb" becomes "a%252Fb", so the two cannot collide.
    QString encoded;
    encoded.reserve(key.size());
    for (const QChar c : key) {
        if (c == u'%') {
            encoded += QStringLiteral("%25");
        } else if (c == u'/') {
            encoded += QStringLiteral("%2F");
        } else if (c == u'\\') {
            encoded += QStringLiteral("%5C");
        } else {
            encoded += c;
        }
    }
    return encoded;
}

// Undoes encodeKey in a single left-to-right pass and never rescans its own output: "a%252Fb"
// yields '%' from "%25", then copies "2Fb", giving "a%2Fb" and not "a/b". Any other '%' sequence
// is copied unchanged.
QString decodeKey(const QString& stored) {
    QString key;
    key.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        // Near the end of the string the view is just shorter than three characters, so it matches
        // no escape and the character is copied.
        const QStringView rest = QStringView(stored).mid(i, 3);
        if (rest == u"%25") {
            key += u'%';
        } else if (rest == u"%2F") {
            key += u'/';
        } else if (rest == u"%5C") {
            key += u'\\';
        } else {
            key += stored[i];
            continue;
        }
        // Skips the two remaining characters of the escape; the loop's own increment skips the
        // first.
        i += 2;
    }
    return key;
}

// An invalid QVariant means "not supported" and makes readJsonFile reject the whole file. That
// covers null, nested objects, arrays with a non-string element and integers above the qint64
// maximum.
QVariant variantOf(const nlohmann::json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_boolean()) return value.get<bool>();
    // Must come before the is_number_integer test, which is also true for unsigned values: 2^63
    // would pass there and turn negative in the conversion to int64.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) return {};
        return static_cast<qlonglong>(number);
    }
    if (value.is_number_integer()) return static_cast<qlonglong>(value.get<std::int64_t>());
    if (value.is_number_float()) return value.get<double>();
    if (value.is_array()) {
        QStringList list;
        for (const auto& element : value) {
            if (!element.is_string()) return {};
            list << QString::fromStdString(element.get<std::string>());
        }
        return list;
    }
    return {};
}

std::optional<nlohmann::json> jsonOf(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::QString:
            return nlohmann::json(value.toString().toStdString());
        case QMetaType::Bool:
            return nlohmann::json(value.toBool());
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
            return nlohmann::json(static_cast<std::int64_t>(value.toLongLong()));
        case QMetaType::Double: {
            const double number = value.toDouble();
            // JSON cannot express NaN or infinity, and nlohmann would write null, which variantOf
            // rejects on the next read. One such value would make the whole file malformed, so the
            // write fails instead.
            if (!std::isfinite(number)) return std::nullopt;
            return nlohmann::json(number);
        }
        case QMetaType::QStringList: {
            auto list = nlohmann::json::array();
            for (const auto& text : value.toStringList()) list.push_back(text.toStdString());
            return list;
        }
        default:
            return std::nullopt;
    }
}

// A file that is not a JSON object of supported values is a format error: QSettings then
// refuses to overwrite it, so nothing the user had is lost.
bool readJsonFile(QIODevice& device, QSettings::SettingsMap& map) {
    const QByteArray data = device.readAll();
    // An empty or blank file counts as a store without entries, not as damage.
    if (data.trimmed().isEmpty()) return true;
    const auto root = parseBoundedJson(std::string_view(data.constData(), data.size()));
    if (root.is_discarded() || !root.is_object()) return false;
    for (const auto& [key, value] : root.items()) {
        QVariant variant = variantOf(value);
        if (!variant.isValid()) return false;
        map.insert(QString::fromStdString(key), std::move(variant));
    }
    return true;
}

// Fails as a whole if one value cannot be expressed, before anything is written to the device. The
// false return reaches callers as an error status after sync().
bool writeJsonFile(QIODevice& device, const QSettings::SettingsMap& map) {
    auto root = nlohmann::json::object();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        auto value = jsonOf(it.value());
        if (!value) return false;
        root[it.key().toStdString()] = std::move(*value);
    }
    // The replace handler substitutes invalid UTF-8; the default handler would throw out of this
    // callback into QSettings.
    const auto text = root.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    return device.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

QSettings::Format jsonFormat() {
    // The static keeps registration to one per process. Each registerFormat call takes another of
    // the limited custom format slots, and QSettings objects must use the same format to share
    // cached data.
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("json"), &readJsonFile, &writeJsonFile, Qt::CaseSensitive);
    return format;
}

QVariant variantOf(const PreferenceValue& value) {
    return std::visit(
        [](const auto& v) -> QVariant {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, qint64>) {
                return QVariant(static_cast<qlonglong>(v));
            } else {
                return QVariant(v);
            }
        },
        value);
}

std::optional<PreferenceValue> preferenceOf(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::QString:
            return value.toString();
        case QMetaType::Bool:
            return value.toBool();
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
            return static_cast<qint64>(value.toLongLong());
        case QMetaType::Double:
            return value.toDouble();
        case QMetaType::QStringList:
            return value.toStringList();
        default:
            return std::nullopt;
    }
}

// A missing file counts as fine, since the first write creates it. The two failures are kept apart
// because readAll() throws for an unreadable file but sets a malformed one aside and carries on
// with no entries.
enum class FileState { fine, unreadable, malformed };

// QSettings caches parsed files and reports a format error only to the object that parsed
// the file first; a later object would see an empty store and overwrite the user's file. So the
// file is checked here before every use.
FileState stateOfFile(const QString& path) {
    QFile file(path);
    if (!file.exists()) return FileState::fine;
    if (!file.open(QIODevice::ReadOnly)) return FileState::unreadable;
    QSettings::SettingsMap entries;
    if (!readJsonFile(file, entries)) return FileState::malformed;
    return FileState::fine;
}

bool usableFile(const QString& path) { return stateOfFile(path) == FileState::fine; }

}  // namespace

QSettingsPreferencesBackend::QSettingsPreferencesBackend(QString filePath) : m_filePath(std::move(filePath)) {}

std::unique_ptr<QSettingsPreferencesBackend> QSettingsPreferencesBackend::forCurrentUser() {
    // Used only to work out the path. The organization and application names must be set on
    // QCoreApplication before this call, since both go into it.
    const QSettings locator(jsonFormat(), QSettings::UserScope, QCoreApplication::organizationName(),
                            QCoreApplication::applicationName());
    return std::make_unique<QSettingsPreferencesBackend>(locator.fileName());
}

// Each call opens its own QSettings: QSettings keeps the first error for good, and objects on
// one file share Qt's cache, so this costs little.
QCoro::Task<PreferenceMap> QSettingsPreferencesBackend::readAll() {
    // Cleared before anything can throw, so the reported location always belongs to the latest
    // read.
    m_damagedKeptAt.reset();
    switch (stateOfFile(m_filePath)) {
    case FileState::unreadable:
        throw PreferencesError(QStringLiteral("Preferences file %1 cannot be read.").arg(m_filePath));
    case FileState::malformed:
        setAsideDamagedFile();
        co_return PreferenceMap{};
    case FileState::fine:
        break;
    }
    // Reached only when the file is missing or parses, so a flag left by an earlier failed move no
    // longer applies.
    m_damagedInPlace = false;
    QSettings settings(m_filePath, jsonFormat());
    if (settings.status() != QSettings::NoError) {
        throw PreferencesError(QStringLiteral("Preferences file %1 cannot be read.").arg(m_filePath));
    }
    PreferenceMap entries;
    for (const auto& stored : settings.allKeys()) {
        auto value = preferenceOf(settings.value(stored));
        if (!value) {
            throw PreferencesError(QStringLiteral("Preference \"%1\" in %2 has an unsupported type.")
                                       .arg(decodeKey(stored), m_filePath));
        }
        entries.emplace(decodeKey(stored), std::move(*value));
    }
    co_return entries;
}

void QSettingsPreferencesBackend::setAsideDamagedFile() {
    const QString kept = m_filePath + QStringLiteral(".damaged");
    // QFile::rename does not replace an existing file, so an earlier copy has to go first. Only
    // the latest damaged file is kept.
    QFile::remove(kept);
    // After a successful move the path is free, stateOfFile reports fine and set() can start a new
    // file. After a failed one the damaged file stays, and set() returns false for as long as it
    // is malformed.
    m_damagedInPlace = !QFile::rename(m_filePath, kept);
    m_damagedKeptAt = m_damagedInPlace ? m_filePath : kept;
    logWarning(kTag, QStringLiteral("Preferences file %1 is malformed; it is kept as %2 and the app starts without "
                                    "saved preferences.")
                         .arg(m_filePath, *m_damagedKeptAt));
}

QCoro::Task<bool> QSettingsPreferencesBackend::set(QString key, PreferenceValue value) {
    // Stopped here because jsonOf would reject the number only during sync(), failing the write of
    // all entries and not just this one.
    if (const auto* number = std::get_if<double>(&value); number && !std::isfinite(*number)) {
        logWarning(kTag, QStringLiteral("Refusing to store a non-finite number under %1").arg(key));
        co_return false;
    }
    // An empty key would address the whole file in QSettings.
    if (key.isEmpty()) co_return false;
    if (!usableFile(m_filePath)) co_return false;
    QSettings settings(m_filePath, jsonFormat());
    if (settings.status() != QSettings::NoError) co_return false;
    settings.setValue(encodeKey(key), variantOf(value));
    // setValue changes only the in-memory map. Without an explicit sync() the write would happen
    // later and status() could not yet tell whether it worked.
    settings.sync();
    co_return settings.status() == QSettings::NoError;
}

QCoro::Task<bool> QSettingsPreferencesBackend::remove(QString key) {
    // QSettings::remove("") would clear every entry.
    if (key.isEmpty()) co_return false;
    // Nothing of a damaged file left in place was read, so no key of it is there for the app.
    if (m_damagedInPlace && stateOfFile(m_filePath) == FileState::malformed) co_return true;
    // Also reached when a file once left in place has been repaired since: the removal then runs
    // normally. An unreadable file, or a malformed one that readAll() has not met, gives false.
    if (!usableFile(m_filePath)) co_return false;
    QSettings settings(m_filePath, jsonFormat());
    if (settings.status() != QSettings::NoError) co_return false;
    settings.remove(encodeKey(key));
    settings.sync();
    co_return settings.status() == QSettings::NoError;
}

}  // namespace corvane::platform
