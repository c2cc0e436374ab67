#pragma once

#include "app/workbench/core/workbench_state.h"
#include "app/workbench/core/workbench_step.h"

#include <QString>

#include <exception>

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

// What the page shows when the step's data could not be loaded: the service's own message for
// a storyboard that is not generated yet, else the step's text.
QString stepLoadFailureMessage(WorkbenchStep target, const std::exception_ptr& error);

inline const QString kWorkbenchBusyNotice = QStringLiteral("当前任务进行中，请稍候");
inline const QString kStepSyncFailedNotice = QStringLiteral("项目步骤同步失败，请稍后重试");

}  // namespace corvane
