/*
 * Reads single request fields strictly: each reader gives nullopt for anything missing, mistyped
 * or out of range, and callers turn that into invalidField's 422 or an answer of their own.
 */
#include "standin/request_fields.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace corvane::standin {

std::optional<std::int64_t> parseId(const std::string& text) {
    // Eighteen digits always fit in 64 bits, so strtoll cannot overflow; leading zeros are
    // accepted, "007" giving 7.
    if (text.empty() || text.size() > 18 || !std::all_of(text.begin(), text.end(), ::isdigit)) return std::nullopt;
    const auto id = std::strtoll(text.c_str(), nullptr, 10);
    if (id < 1) return std::nullopt;
    return id;
}

std::optional<std::int64_t> positiveInt(const nlohmann::json& body, const char* key) {
    const auto it = body.find(key);
    if (it == body.end() || !it->is_number_integer()) return std::nullopt;
    const auto value = it->get<std::int64_t>();
    // Also catches unsigned values beyond the signed 64-bit range, which turn negative in the
    // conversion.
    if (value < 1) return std::nullopt;
    return value;
}

std::optional<std::string> nonBlankText(const nlohmann::json& body, const char* key) {
    const auto it = body.find(key);
    if (it == body.end() || !it->is_string()) return std::nullopt;
    const QString trimmed = QString::fromStdString(it->get<std::string>()).trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed.toStdString();
}

std::optional<std::string> mutationKey(const nlohmann::json& body, const char* key) {
    auto text = nonBlankText(body, key);
    // The limit counts UTF-16 units, not bytes: 64 common Chinese characters pass although they
    // take 192 bytes.
    if (!text || QString::fromStdString(*text).size() > 64) return std::nullopt;
    return text;
}

StandinResponse invalidField(const std::string& field) { return httpError(422, "invalid field " + field); }

nlohmann::json nullable(const std::optional<std::int64_t>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

nlohmann::json nullable(const std::optional<int>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

}  // namespace corvane::standin
