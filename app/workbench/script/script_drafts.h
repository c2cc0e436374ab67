#pragma once

#include "app/workbench/core/workbench_command_outcome.h"
#include "app/workbench/core/workbench_draft_key.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace corvane {

class ScriptCopyController;

// The key of a copy's regeneration request draft; none without a copy (id absent or below 1).
std::optional<WorkbenchDraftKey> regenerationDraftKeyFor(const WorkbenchDraftIdentity& scope,
                                                         std::optional<std::int64_t> scriptCopyId);

// The current text of a draft, none when the registry holds no entry for the key.
using ScriptDraftTextReader = std::function<std::optional<QString>(const WorkbenchDraftKey& key)>;

// The regeneration input's submit: the prompt is the current copy's regeneration draft when it
// has one, else the given text.
QCoro::Task<WorkbenchCommandOutcome<>> submitScriptRegeneration(ScriptCopyController& copies,
                                                                WorkbenchDraftIdentity scope,
                                                                std::optional<std::int64_t> scriptCopyId,
                                                                ScriptDraftTextReader drafts, QString text);

}  // namespace corvane
