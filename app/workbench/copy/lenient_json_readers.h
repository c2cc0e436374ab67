#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <initializer_list>
#include <optional>

// Tolerant reads of service JSON whose shape drifts between releases: each reader answers none
// for a value it cannot use, so the caller moves on to its next place to look or its default.

namespace corvane {

// An integer as is; another finite number truncated; a string holding an integer literal;
// anything else (or out of the 64-bit range) none.
std::optional<std::int64_t> readInt(const nlohmann::json& value);
// readInt, and none below 1.
std::optional<std::int64_t> readPositiveInt(const nlohmann::json& value);
// A boolean; an integer (true when not 0); "true"/"1" and "false"/"0" in any case.
std::optional<bool> readBool(const nlohmann::json& value);
// A string whose trimmed form is not empty, trimmed.
std::optional<QString> optionalNonBlankString(const nlohmann::json& value);
// The object itself, or an empty object for anything else, so nested reads never fail.
const nlohmann::json& asJsonObject(const nlohmann::json& value);
// The member of an object, or null when the value is no object or lacks the key.
const nlohmann::json& jsonMember(const nlohmann::json& object, const char* key);

// The first of the object's keys whose value the reader accepts.
template <class Reader>
auto firstOf(const nlohmann::json& object, std::initializer_list<const char*> keys, Reader read)
    -> decltype(read(object)) {
    for (const char* key : keys) {
        if (auto value = read(jsonMember(object, key))) return value;
    }
    return std::nullopt;
}

}  // namespace corvane
