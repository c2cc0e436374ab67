#pragma once

#include "app/workbench/copy/lenient_json_readers.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

// The lenient reading rules of the export and download answers, beside the tolerant readers they
// build on: a field of the wrong type reads as absent and never fails the answer.

namespace corvane {

// An integer; a finite number with its fraction dropped; a text that, trimmed, reads as an
// integer or else as a real (fraction dropped). Anything else, or out of range: none.
std::optional<std::int64_t> readLenientInt(const nlohmann::json& value);
// A lenient integer of at least 1, else none.
std::optional<std::int64_t> readPositiveId(const nlohmann::json& value);
// A lenient integer of at least 0, else none.
std::optional<std::int64_t> readNonNegativeInt(const nlohmann::json& value);
// A lenient integer of at least 1 unchanged; else an ISO-8601 date-time text as milliseconds since
// the epoch (a text without a zone is read as UTC); else none.
std::optional<std::int64_t> readTimestamp(const nlohmann::json& value);

// The value when it is a list, else an empty one (asJsonObject is the same for objects).
const nlohmann::json& asJsonList(const nlohmann::json& value);

// The non-blank `status` of an answer, else the one inside its `batch` object, lower-cased; empty
// when neither has one.
QString downloadStatusOf(const nlohmann::json& answer);
// The same for `completionStatus`.
QString completionStatusOf(const nlohmann::json& answer);
// "success", "succeeded", "completed".
bool isSuccessStatus(const QString& status);
// "failed", "cancelled", "canceled", "timeout", "expired".
bool isFailureStatus(const QString& status);
// The answer's non-blank `errorMessage`, else its `message`, else "导出已取消" for a cancelled
// status, else "导出失败".
QString failureMessageOf(const nlohmann::json& answer);

}  // namespace corvane
