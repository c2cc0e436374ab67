#pragma once

#include "app/workbench/core/workbench_step_loads.h"
#include "app/workbench/script/script_step_context.h"
#include "platform/provider_scope.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>

// The script step's cached load of a project ("script"): its current copy read again and folded
// into the page, as a script task that ended while nobody followed it left it on the service.

namespace corvane {

// Skipped (nothing is read) while holdsUnsavedEdits answers true, and again when it does once the
// copy is in: the user's own script text wins over the task's. Failures answer failed.
QCoro::Task<StepLoadOutcome> reloadScriptScope(std::shared_ptr<const ScriptStepCommandContext> context,
                                               std::int64_t projectId, std::function<bool()> holdsUnsavedEdits);

// The page of the project reloads its script scope, unless its script text draft holds an edit
// the service has not saved yet.
QCoro::Task<void> reloadScriptScopeOfPage(platform::ProviderRef ref, std::int64_t projectId);

}  // namespace corvane
