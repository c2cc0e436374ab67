#pragma once

#include "standin/standin_response.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

// Strict readers of request fields, shared by the workbench endpoints.

namespace corvane::standin {

// A path segment of digits only naming an id of at least 1.
std::optional<std::int64_t> parseId(const std::string& text);

// A JSON integer of at least 1 under key.
std::optional<std::int64_t> positiveInt(const nlohmann::json& body, const char* key);

// A string that is not blank, trimmed.
std::optional<std::string> nonBlankText(const nlohmann::json& body, const char* key);

// 1 to 64 characters after trimming, as the client promises.
std::optional<std::string> mutationKey(const nlohmann::json& body, const char* key);

// HTTP 422 naming the field.
StandinResponse invalidField(const std::string& field);

// null for none.
nlohmann::json nullable(const std::optional<std::int64_t>& value);
nlohmann::json nullable(const std::optional<int>& value);

}  // namespace corvane::standin
