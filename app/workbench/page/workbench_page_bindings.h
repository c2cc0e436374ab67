#pragma once

#include "app/workbench/core/pending_edit_autosave.h"
#include "app/workbench/core/workbench_active_session.h"
#include "app/workbench/core/workbench_draft_key.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class ScriptStepController;
class WorkbenchController;

// The script text as the page saves it: true only when the save applied and reports the text
// saved, and then the page's script-text draft is acknowledged with it; any other outcome
// changes no draft.
QCoro::Task<bool> saveScriptTextEdit(platform::ProviderRef ref, std::shared_ptr<WorkbenchController> controller,
                                     std::shared_ptr<ScriptStepController> script, QString text);

// What the workbench page's editors and its leave hook call, made once when the page is set up
// and bound to the page's session key.
struct WorkbenchPageBindings final {
    std::int64_t sessionKey = 0;
    std::shared_ptr<PendingEditAutosave> autosave;

    std::function<std::optional<WorkbenchLocalDraft>()> readLocalDraftSnapshot;
    // Flushes the pending edits, then records the live draft in the active session (also when
    // the flush failed); one shared run at a time, false when the flush did not save everything
    // or the page is gone.
    std::function<QCoro::Task<bool>()> flushDraftIntoSession;
    std::function<QCoro::Task<bool>(QString text)> saveScriptTextEdit;
    std::function<QCoro::Task<bool>(QString title)> saveTitleEdit;
    // ArgumentError on "kind" for a regeneration prompt.
    std::function<void(WorkbenchDraftKind kind, const QString& text)> updateDraftField;
    // The page's own step switch, with the follow-ups of a switch from the step bar; the gate
    // binds it. Does nothing once the page went.
    std::function<void(WorkbenchStep step)> selectStep;

    // The page went: its autosave answers false from now on.
    void dispose();
};

std::shared_ptr<WorkbenchPageBindings> createWorkbenchPageBindings(platform::ProviderRef ref, std::int64_t sessionKey);

}  // namespace corvane
