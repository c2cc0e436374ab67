/*
 * Converts single JSON values without throwing on a wrong type: the value readers return none,
 * while asJsonObject and jsonMember return a shared empty object or null, so lookups can be
 * chained through missing levels. Those two hand out references, either to a static or into the
 * argument, so the argument must stay alive as long as the result is used.
 */
#include "app/workbench/copy/lenient_json_readers.h"

#include <cmath>
#include <limits>

namespace corvane {

std::optional<std::int64_t> readInt(const nlohmann::json& value) {
    if (value.is_number_integer()) {
        // Above the signed maximum the conversion would wrap to a negative number, so such values
        // are refused first.
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        // Truncation goes toward zero: 7.9 gives 7 and -7.9 gives -7. NaN and infinity pass
        // through trunc and are caught by the check below.
        const double number = std::trunc(value.get<double>());
        // 2^63 itself is out of range; every double below it converts exactly.
        if (!std::isfinite(number) || number < -9223372036854775808.0 || number >= 9223372036854775808.0)
            return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value.is_string()) {
        bool ok = false;
        const qlonglong parsed = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
        if (ok) return parsed;
    }
    return std::nullopt;
}

std::optional<std::int64_t> readPositiveInt(const nlohmann::json& value) {
    const auto number = readInt(value);
    if (number && *number >= 1) return number;
    return std::nullopt;
}

std::optional<bool> readBool(const nlohmann::json& value) {
    if (value.is_boolean()) return value.get<bool>();
    // For an integer, readInt has none only when an unsigned value lies beyond the signed range;
    // that is not zero, hence the fallback of 1.
    if (value.is_number_integer()) return readInt(value).value_or(1) != 0;
    if (value.is_string()) {
        const QString text = QString::fromStdString(value.get<std::string>()).toLower();
        if (text == u"true" || text == u"1") return true;
        if (text == u"false" || text == u"0") return false;
    }
    return std::nullopt;
}

std::optional<QString> optionalNonBlankString(const nlohmann::json& value) {
    if (!value.is_string()) return std::nullopt;
    QString text = QString::fromStdString(value.get<std::string>()).trimmed();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

const nlohmann::json& asJsonObject(const nlohmann::json& value) {
    static const nlohmann::json kEmpty = nlohmann::json::object();
    return value.is_object() ? value : kEmpty;
}

const nlohmann::json& jsonMember(const nlohmann::json& object, const char* key) {
    static const nlohmann::json kNull;
    if (!object.is_object()) return kNull;
    const auto found = object.find(key);
    return found == object.end() ? kNull : *found;
}

}  // namespace corvane
