#pragma once

#include "app/workbench/media/video/storyboard_command_handler.h"
#include "platform/provider_scope.h"

#include <cstdint>

// The shot video commands of a workbench page in the provider scope, by its session key, kept as
// long as the page's controller. Screens reach generateShotVideo through the handler:
// ref.read(storyboardCommandHandlerProvider, sessionKey)->generateShotVideo(item, request).

namespace corvane {

// What the handler asks of the storyboard step, by session key; empty (no cache to drop, no list
// read after the task) until the page's bindings override it.
extern const platform::FamilyProvider<const StoryboardVideoHooks, std::int64_t> storyboardVideoHooksProvider;

extern const platform::FamilyProvider<StoryboardCommandHandler, std::int64_t> storyboardCommandHandlerProvider;

}  // namespace corvane
