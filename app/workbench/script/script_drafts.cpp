#include "app/workbench/script/script_drafts.h"

#include "app/workbench/script/script_copy_controller.h"

namespace corvane {

std::optional<WorkbenchDraftKey> regenerationDraftKeyFor(const WorkbenchDraftIdentity& scope,
                                                         std::optional<std::int64_t> scriptCopyId) {
    if (!scriptCopyId || *scriptCopyId < 1) return std::nullopt;
    return WorkbenchDraftKey{.scope = scope, .resourceId = *scriptCopyId, .kind = WorkbenchDraftKind::regenerationPrompt};
}

QCoro::Task<WorkbenchCommandOutcome<>> submitScriptRegeneration(ScriptCopyController& copies,
                                                                WorkbenchDraftIdentity scope,
                                                                std::optional<std::int64_t> scriptCopyId,
                                                                ScriptDraftTextReader drafts, QString text) {
    QString prompt = std::move(text);
    if (const auto key = regenerationDraftKeyFor(scope, scriptCopyId); key && drafts) {
        if (const auto draft = drafts(*key)) prompt = *draft;
    }
    // The controller outlives its commands' callers; the command itself holds only shared state.
    WorkbenchCommandOutcome<> outcome = co_await copies.regenerateScript(std::move(prompt));
    co_return outcome;
}

}  // namespace corvane
