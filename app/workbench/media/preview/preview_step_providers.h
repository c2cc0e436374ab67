#pragma once

#include "platform/provider_scope.h"

#include <vector>

namespace corvane {

// What the preview step binds of the workbench's preview hooks: the timeline fetch through the
// preview repository, the workbench's episode loader through the project's PreviewController,
// and the step load's preview state (the page's copy held as the preview's source, then the
// copy's dialogue tracks).
std::vector<platform::ProviderOverride> previewStepOverrides();

}  // namespace corvane
