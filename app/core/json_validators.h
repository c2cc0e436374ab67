#pragma once

#include "app/core/app_error.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

// Every parser of a service answer reads its fields through these. The strict validators
// raise WorkbenchDataException with label + phrase + key and never convert; the lenient
// readers convert what they find and never fail. An absent key reads as null, and so does
// any key of a value that is not an object.

namespace corvane {

QString requireStringField(const nlohmann::json& object, std::string_view key, const QString& label);
// Null or absent gives the empty string.
QString optionalStringField(const nlohmann::json& object, std::string_view key, const QString& label);
// A copy: changing it leaves the answer as it was.
nlohmann::json requireObjectField(const nlohmann::json& object, std::string_view key, const QString& label);
qint64 requirePositiveIntField(const nlohmann::json& object, std::string_view key, const QString& label);
std::optional<qint64> optionalPositiveIntField(const nlohmann::json& object, std::string_view key,
                                               const QString& label);
qint64 readNonNegativeIntField(const nlohmann::json& object, std::string_view key, const QString& label);
nlohmann::json requireListField(const nlohmann::json& object, std::string_view key, const QString& label);
bool requireBoolField(const nlohmann::json& object, std::string_view key, const QString& label);

// The value must be an object; otherwise raises WorkbenchDataException with message as it is.
nlohmann::json requireJsonObject(const nlohmann::json& value, const QString& message);

// The value under key, or null when absent; never inserts.
const nlohmann::json& jsonFieldOrNull(const nlohmann::json& object, std::string_view key);

// An integer as it is, a real truncated toward zero, a string of a whole number
// (optional '-', digits only) as that number; anything else, or out of range, none.
std::optional<qint64> jsonIntOrNull(const nlohmann::json& value);
qint64 jsonIntOr(const nlohmann::json& value, qint64 fallback = 0);

// A string as it is; a number or truth value as its text (3.0 stays "3.0"); else none.
std::optional<QString> jsonStringOrNull(const nlohmann::json& value);
QString jsonStringOr(const nlohmann::json& value, const QString& fallback = {});

// A JSON integer (signed or unsigned) that fits in 64 signed bits; none for anything else.
std::optional<qint64> jsonExactInt(const nlohmann::json& value);

}  // namespace corvane
