#pragma once

#include "platform/provider_scope.h"

// How the steps apply the result of a task that recovery found ended: a script task reloads the
// page's script scope (its current copy), an asset task the copy's asset groups, a storyboard task
// the storyboard list of the copy the page shows. Exports keep the core's empty applier.

namespace corvane {

platform::ProviderOverride recoveredTaskAppliersFromSteps();

}  // namespace corvane
