#pragma once

#include "app/workbench/core/workbench_step.h"
#include "platform/provider_scope.h"

#include <cstdint>
#include <memory>

class QWidget;

namespace corvane {

struct WorkbenchPageBindings;

// The body of one step of the workbench page of sessionKey, built the first time the step is
// shown. A step without screens of its own shows its name.
QWidget* buildWorkbenchStepBody(platform::ProviderRef ref, std::int64_t sessionKey, WorkbenchStep step,
                                std::shared_ptr<WorkbenchPageBindings> bindings = nullptr);

}  // namespace corvane
