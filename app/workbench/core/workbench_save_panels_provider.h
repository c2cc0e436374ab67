#pragma once

#include "platform/file_dialogs.h"
#include "platform/provider_scope.h"

namespace corvane {

// The platform's save panels for whatever the workbench saves (asset images, exported episodes);
// tests override them.
extern const platform::Provider<platform::FilePanels> workbenchAssetSavePanelsProvider;

}  // namespace corvane
