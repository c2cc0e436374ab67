#pragma once

#include "app/workbench/core/project_command_queue.h"
#include "platform/provider_scope.h"

namespace corvane {

// One queue per signed-in identity: a new identity builds a new queue, and the old one fails
// whatever still waits in it. A conflict reads the project again through the shared snapshot load.
extern const platform::Provider<ProjectCommandQueue> projectCommandQueueProvider;

}  // namespace corvane
