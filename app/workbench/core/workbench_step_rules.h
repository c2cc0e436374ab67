#pragma once

#include "app/workbench/core/workbench_state.h"
#include "app/workbench/core/workbench_step.h"

#include <QString>

namespace corvane {

// The script stage is over once a copy exists or the page went past the script step; from then
// on the script step cannot be returned to.
bool isScriptStageDone(const WorkbenchState& state);

// The step may be shown without further conditions.
bool isStepReachable(const WorkbenchState& state, WorkbenchStep target);

// The guard of a step switch: reachable, or (with a project) a step the navigator loads on entry.
bool canEnterStep(const WorkbenchState& state, WorkbenchStep target);

// What the page tells the user when target cannot be entered.
QString blockedStepMessage(WorkbenchStep target);

// The step bar's lock: only the script step locks, and exactly when the script stage is over,
// which is where canEnterStep refuses the script step.
bool isStepLockedInBar(bool scriptStepClosed, WorkbenchStep step);

}  // namespace corvane
