#pragma once

#include "app/workbench/copy/script_copy_repository_providers.h"
#include "app/workbench/script/script_step_controller.h"
#include "platform/provider_scope.h"

#include <memory>

// The script step's services in the provider scope.

namespace corvane {

// The script step controller of the workbench controller of a session key, made on first use
// and kept as long as that controller.
extern const platform::FamilyProvider<ScriptStepController, std::int64_t> scriptStepControllerProvider;

// The steps' data as the script copy gives it: the assets step loads its copy's workspace; a
// project that stands at the storyboard or preview step opens with its copy's assets, and the
// storyboard step also reads the copy's storyboards (workbenchStoryboardListReaderProvider).
platform::ProviderOverride stepResourceLoaderFromScript();

}  // namespace corvane
