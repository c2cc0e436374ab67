#pragma once

#include "app/workbench/core/workbench_session_hooks.h"
#include "platform/provider_scope.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace corvane {

// What the active session store asks of the workbench when a session changes hands.
struct WorkbenchDraftSessionActions {
    // Hands a session's local draft (its fields and the task it follows) to the draft workbench.
    std::function<QCoro::Task<void>(WorkbenchSessionResult draft)> handOverLocalDraft;
    // Empties the workbench for a new start.
    std::function<QCoro::Task<void>()> clearWorkbench;
    // Lets go of the previous session's draft.
    std::function<void()> discardPreviousDraft;
};

// Until the app composes them, the first two fail with StateError "Workbench draft session actions
// are not composed." and discarding does nothing.
WorkbenchDraftSessionActions uncomposedDraftSessionActions();

// The actions over the root's session hooks: a draft is applied to the draft workbench, the
// workbench is reset, and the previous draft's controller (key 0) is dropped.
WorkbenchDraftSessionActions draftSessionActionsOver(std::shared_ptr<const WorkbenchSessionHooks> hooks);

extern const platform::Provider<const WorkbenchDraftSessionActions> workbenchDraftSessionActionsProvider;

}  // namespace corvane
