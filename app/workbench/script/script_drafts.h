#pragma once

#include "app/workbench/core/workbench_command_outcome.h"
#include "app/workbench/core/workbench_draft_key.h"
#include "app/workbench/core/workbench_draft_registry.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace corvane {

class ScriptCopyController;

// The key of a copy's regeneration request draft; none without a copy (id absent or below 1).
std::optional<WorkbenchDraftKey> regenerationDraftKeyFor(const WorkbenchDraftIdentity& scope,
                                                         std::optional<std::int64_t> scriptCopyId);

// Seeds the key with seed when it has no entry, then tells onChange every later change of the
// key's entry for as long as screen lives; answers the entry as it is now. A disposed registry
// answers the seed and tells nothing.
WorkbenchDraftEntry watchWorkbenchDraft(const WorkbenchDraftValue& seed, const WorkbenchDraftKey& key, QObject* screen,
                                        const std::shared_ptr<WorkbenchDraftRegistry>& registry,
                                        std::function<void(const WorkbenchDraftEntry&)> onChange);

// The current text of a draft, none when the registry holds no entry for the key.
using ScriptDraftTextReader = std::function<std::optional<QString>(const WorkbenchDraftKey& key)>;

// The regeneration input's submit: the prompt is the current copy's regeneration draft when it
// has one, else the given text.
QCoro::Task<WorkbenchCommandOutcome<>> submitScriptRegeneration(ScriptCopyController& copies,
                                                                WorkbenchDraftIdentity scope,
                                                                std::optional<std::int64_t> scriptCopyId,
                                                                ScriptDraftTextReader drafts, QString text);

}  // namespace corvane
