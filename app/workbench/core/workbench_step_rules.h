#pragma once

#include "app/workbench/core/workbench_state.h"

#include <QString>

namespace corvane {

// True when the step may be shown without further conditions: never the script step once its
// stage is done; any step up to the current one; preview with storyboard shots; storyboard once
// generated; assets unless the draft has no script yet.
bool isStepReachable(const WorkbenchState& state, WorkbenchStep target);

// Reachable, or, for a page with a project, the assets step always and the preview step once the
// storyboard was generated.
bool canEnterStep(const WorkbenchState& state, WorkbenchStep target);

// What the page shows when a step cannot be entered.
QString blockedStepMessage(WorkbenchStep target);

// What the page shows when the step's data could not be loaded: the service's own message for
// a storyboard that is not generated yet, else the step's text.
QString stepLoadFailureMessage(WorkbenchStep target, const std::exception_ptr& error);

inline const QString kWorkbenchBusyNotice = QStringLiteral("当前任务进行中，请稍候");
inline const QString kStepSyncFailedNotice = QStringLiteral("项目步骤同步失败，请稍后重试");

}  // namespace corvane
