/*
 * Assembles the shot command handler for a session key from the page's controller, the hooks bound
 * to the same key and the shared API, scheduler, supervisor and observer providers.
 */
#include "app/workbench/media/video/storyboard_video_providers.h"

#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/core/workbench_task_supervisor_providers.h"

namespace corvane {

// Both functions in this default are empty, and calling an empty std::function throws, so a hook
// must be tested before it is called.
const platform::FamilyProvider<const StoryboardVideoHooks, std::int64_t> storyboardVideoHooksProvider{
    QStringLiteral("storyboardVideoHooks"),
    [](platform::ProviderRef&, const std::int64_t&) { return std::make_shared<const StoryboardVideoHooks>(); }};

const platform::FamilyProvider<StoryboardCommandHandler, std::int64_t> storyboardCommandHandlerProvider{
    QStringLiteral("storyboardCommandHandler"), [](platform::ProviderRef& ref, const std::int64_t& sessionKey) {
        const auto page = ref.watch(workbenchControllerProvider, sessionKey);
        // The commit target is passed weakly, so the handler does not keep it alive. The hooks are
        // copied in; this handler keeps the ones it was built with.
        return std::make_shared<StoryboardCommandHandler>(StoryboardCommandHandler::Dependencies{
            .target = page->commitTarget().weak_from_this(),
            .api = ref.watch(workbenchV2ApiHandleProvider)->client,
            .scheduler = ref.watch(workbenchTaskSchedulerProvider),
            .supervisor = ref.watch(workbenchTaskSupervisorStateProvider),
            .observer = ref.watch(workbenchTaskObserverProvider),
            .hooks = *ref.watch(storyboardVideoHooksProvider, sessionKey),
        });
    }};

}  // namespace corvane
