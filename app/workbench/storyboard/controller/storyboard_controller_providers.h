#pragma once

#include "app/workbench/storyboard/controller/script_copy_content_controller.h"
#include "app/workbench/storyboard/controller/storyboard_controller.h"
#include "app/workbench/storyboard/controller/storyboard_generation_controller.h"
#include "app/workbench/storyboard/controller/storyboard_task_gateway.h"
#include "platform/provider_scope.h"

#include <cstdint>

// The storyboard step's command objects of a workbench page, by session key, kept as long as
// the page's controller.

namespace corvane {

extern const platform::Provider<StoryboardTaskGateway> storyboardTaskGatewayProvider;
extern const platform::FamilyProvider<StoryboardController, std::int64_t> storyboardControllerProvider;

// How a copy read after a shot mutation is folded into the state; the start-up binds the script
// step's selection and content folds. Empty: only the storyboard items and the notice change.
extern const platform::Provider<const ScriptCopyDetailFold> scriptCopyDetailFoldProvider;
extern const platform::FamilyProvider<ScriptCopyContentController, std::int64_t> scriptCopyContentControllerProvider;
extern const platform::FamilyProvider<StoryboardGenerationController, std::int64_t> storyboardGenerationControllerProvider;

}  // namespace corvane
