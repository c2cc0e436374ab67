#pragma once

#include "app/workbench/core/workbench_records.h"

#include <QCoroTask>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The project repository's current-copy resolver: the project's script copy list and the rule
// that picks the current copy from it.

namespace corvane {

class ApiClient;

// One list item, label "script copy summary".
ScriptCopySummary parseScriptCopySummary(const nlohmann::json& item);

// The data object of the copy list, label "script copy list": its `list`, in the order received.
std::vector<ScriptCopySummary> parseScriptCopyList(const nlohmann::json& data);

// GET the project path + "/script-copies"; projectId checked before sending.
QCoro::Task<std::vector<ScriptCopySummary>> loadScriptCopyList(std::shared_ptr<ApiClient> api,
                                                               std::int64_t projectId);

// Among the copies flagged current (all of them when none is) the highest copyNo, ties to the
// latest createdAt; none for an empty list.
std::optional<std::int64_t> pickCurrentScriptCopyId(const std::vector<ScriptCopySummary>& copies);

}  // namespace corvane
