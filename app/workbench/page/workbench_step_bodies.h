#pragma once

#include "app/workbench/core/workbench_step.h"
#include "platform/provider_scope.h"

#include <cstdint>

class QWidget;

namespace corvane {

// The body of one step of the workbench page of sessionKey, built the first time the step is
// shown. Until the steps' own screens exist each step shows its name.
QWidget* buildWorkbenchStepBody(platform::ProviderRef ref, std::int64_t sessionKey, WorkbenchStep step);

}  // namespace corvane
