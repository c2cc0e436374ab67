#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The request checks every workbench repository runs before anything is sent.

namespace corvane {

inline constexpr auto kWorkbenchProjectsPath = "/api/mobile/v2/workbench/projects";

// value <= 0 raises ArgumentError(name, "must be positive", value).
std::int64_t requirePositive(std::int64_t value, const QString& name);

// The id when it is above 0; anything else raises ArgumentError("id", "must be positive").
std::int64_t requirePositiveId(std::int64_t id);

// A given script copy id must be positive (requirePositive under "scriptCopyId"); none passes.
std::optional<std::int64_t> requireOptionalScriptCopyId(std::optional<std::int64_t> scriptCopyId);

// The id trimmed; 1 to 64 characters pass, anything else raises
// ArgumentError("clientMutationId", "must contain between 1 and 64 characters", value).
QString requireClientMutationId(const QString& value);

// "/api/mobile/v2/workbench/projects/<id>"; an id <= 0 raises ArgumentError("id", "must be positive").
QString workbenchProjectPath(std::int64_t projectId);

}  // namespace corvane
