/*
 * Reads fields of decoded JSON in two styles. The strict validators look a field up with
 * jsonFieldOrNull, check its type and throw when it does not fit. The lenient readers,
 * jsonIntOrNull and jsonStringOrNull, convert what they can and otherwise give no value, which
 * jsonIntOr and jsonStringOr replace with a fallback. Both styles use jsonExactInt for JSON
 * integers.
 */
#include "app/core/json_validators.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace corvane {
namespace {

// Callers pass phrase with a space at each end, since the three parts are joined as they are.
// Being noreturn, it lets callers use the checked value right after the call.
[[noreturn]] void fail(const QString& label, const char* phrase, std::string_view key) {
    throw WorkbenchDataException(label + QLatin1String(phrase) + QString::fromUtf8(key.data(), qsizetype(key.size())));
}

}  // namespace

// The result refers into object or to the static null, so object must outlive it; a temporary
// passed here would leave the reference dangling.
const nlohmann::json& jsonFieldOrNull(const nlohmann::json& object, std::string_view key) {
    // Static because a reference to it is returned.
    static const nlohmann::json kNull;
    if (!object.is_object()) return kNull;
    const auto it = object.find(key);
    return it == object.end() ? kNull : *it;
}

std::optional<qint64> jsonExactInt(const nlohmann::json& value) {
    // This test comes first because is_number_integer is also true for unsigned values; without
    // it, a number above the signed range would be read as a signed one.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        // 9223372036854775807 still passes; 9223372036854775808 gives none.
        if (number > std::uint64_t(std::numeric_limits<qint64>::max())) return std::nullopt;
        return qint64(number);
    }
    if (value.is_number_integer()) return qint64(value.get<std::int64_t>());
    return std::nullopt;
}

QString requireStringField(const nlohmann::json& object, std::string_view key, const QString& label) {
    const auto& value = jsonFieldOrNull(object, key);
    if (!value.is_string()) fail(label, " returned invalid string field ", key);
    return QString::fromStdString(value.get_ref<const std::string&>());
}

// Only null or an absent key is excused; a value of another type, such as 5, still throws.
QString optionalStringField(const nlohmann::json& object, std::string_view key, const QString& label) {
    const auto& value = jsonFieldOrNull(object, key);
    if (value.is_null()) return {};
    if (!value.is_string()) fail(label, " returned invalid optional string field ", key);
    return QString::fromStdString(value.get_ref<const std::string&>());
}

// An absent key arrives as null, which is not an object, so it fails with the same message as a
// wrong type.
nlohmann::json requireObjectField(const nlohmann::json& object, std::string_view key, const QString& label) {
    return requireJsonObject(jsonFieldOrNull(object, key),
                             label + QLatin1String(" returned invalid object field ") +
                                 QString::fromUtf8(key.data(), qsizetype(key.size())));
}

qint64 requirePositiveIntField(const nlohmann::json& object, std::string_view key, const QString& label) {
    const auto number = jsonExactInt(jsonFieldOrNull(object, key));
    // A real such as 3.0 or a string such as "3" fails as well, because jsonExactInt does not
    // convert.
    if (!number || *number <= 0) fail(label, " returned invalid positive integer field ", key);
    return *number;
}

std::optional<qint64> optionalPositiveIntField(const nlohmann::json& object, std::string_view key,
                                               const QString& label) {
    // Null is sorted out before jsonExactInt, whose empty result would not tell an absent field
    // from a malformed one.
    const auto& value = jsonFieldOrNull(object, key);
    if (value.is_null()) return std::nullopt;
    const auto number = jsonExactInt(value);
    if (!number || *number <= 0) fail(label, " returned invalid optional positive integer field ", key);
    return number;
}

qint64 readNonNegativeIntField(const nlohmann::json& object, std::string_view key, const QString& label) {
    const auto number = jsonExactInt(jsonFieldOrNull(object, key));
    if (!number || *number < 0) fail(label, " returned invalid non-negative integer field ", key);
    return *number;
}

// Checks only that the value is an array, not what its elements are; the caller gets a copy.
nlohmann::json requireListField(const nlohmann::json& object, std::string_view key, const QString& label) {
    const auto& value = jsonFieldOrNull(object, key);
    if (!value.is_array()) fail(label, " returned invalid list field ", key);
    return value;
}

bool requireBoolField(const nlohmann::json& object, std::string_view key, const QString& label) {
    const auto& value = jsonFieldOrNull(object, key);
    if (!value.is_boolean()) fail(label, " returned invalid boolean field ", key);
    return value.get<bool>();
}

// nlohmann keeps object keys as strings, so only the type can be wrong here.
nlohmann::json requireJsonObject(const nlohmann::json& value, const QString& message) {
    if (!value.is_object()) throw WorkbenchDataException(message);
    return value;
}

std::optional<qint64> jsonIntOrNull(const nlohmann::json& value) {
    if (value.is_number_integer()) return jsonExactInt(value);
    if (value.is_number_float()) {
        // Truncation comes before the range check: -2.9 becomes -2. The upper bound is 2^63, one
        // above the largest qint64, hence >=; converting a value outside the range would be
        // undefined behaviour.
        const double number = std::trunc(value.get<double>());
        // The bounds are exact powers of two, so the comparison is exact too.
        if (!std::isfinite(number) || number < -9223372036854775808.0 || number >= 9223372036854775808.0)
            return std::nullopt;
        return qint64(number);
    }
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        qint64 number = 0;
        const char* end = text.data() + text.size();
        const auto [ptr, error] = std::from_chars(text.data(), end, number);
        // from_chars skips no spaces and takes no plus sign, so " 12" and "+12" give none. "12a"
        // parses as 12 but leaves ptr short of end, and a number too large for qint64 sets error.
        if (text.empty() || error != std::errc() || ptr != end) return std::nullopt;
        return number;
    }
    return std::nullopt;
}

// The fallback stands in only for a missing result; a parsed 0 stays 0.
qint64 jsonIntOr(const nlohmann::json& value, qint64 fallback) { return jsonIntOrNull(value).value_or(fallback); }

std::optional<QString> jsonStringOrNull(const nlohmann::json& value) {
    if (value.is_string()) return QString::fromStdString(value.get_ref<const std::string&>());
    // dump writes the JSON text, so true becomes "true".
    if (value.is_number() || value.is_boolean()) return QString::fromStdString(value.dump());
    return std::nullopt;
}

// An empty JSON string counts as a value and is returned rather than the fallback.
QString jsonStringOr(const nlohmann::json& value, const QString& fallback) {
    return jsonStringOrNull(value).value_or(fallback);
}

}  // namespace corvane
