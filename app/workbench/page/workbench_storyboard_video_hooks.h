#pragma once

#include "platform/provider_scope.h"

// The shot video commands reach the storyboard step's detail cache and list loads of the same
// page through these hooks, as the media step may not include the storyboard step.

namespace corvane {

platform::ProviderOverride storyboardVideoHooksFromSteps();

}  // namespace corvane
