#pragma once

#include "app/workbench/core/workbench_state.h"
#include "platform/provider_scope.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>

namespace corvane {

// What a resumed or new creation draft writes into the draft workbench (the controller of
// key 0): the fields it sets, and the id of the task it follows, if any.
struct WorkbenchSessionResult {
    WorkbenchStateChanges changes;
    std::optional<std::int64_t> taskId;
};

// The three operations the workbench's session store calls on the root scope.
struct WorkbenchSessionHooks {
    // Resets the workbench for a new start: drops the open project's state and the shared
    // workbench states and loads the draft workbench again.
    std::function<QCoro::Task<void>()> reset;
    // Writes a draft's fields into the draft workbench once it has loaded.
    std::function<QCoro::Task<void>(WorkbenchSessionResult)> applyResult;
    // Drops the controller of a project (0: the draft workbench).
    std::function<void(std::int64_t projectId)> dropProject;
};

// Hooks that do nothing; the root scope overrides them with hooks bound to itself.
WorkbenchSessionHooks inertWorkbenchSessionHooks();

extern const platform::Provider<const WorkbenchSessionHooks> workbenchSessionHooksProvider;

}  // namespace corvane
