/*
 * Gives the shot video commands two ways into the storyboard controller of the same session:
 * dropping one cached detail and reloading the list. Both hooks share the controller that was
 * looked up when they were built.
 */
#include "app/workbench/page/workbench_storyboard_video_hooks.h"

#include "app/workbench/media/video/storyboard_video_providers.h"
#include "app/workbench/storyboard/storyboard_providers.h"

namespace corvane {

namespace {

// Holds the controller by value, so it survives until the load ends. The ticket goes along with
// the load unchanged.
QCoro::Task<void> reloadList(std::shared_ptr<WorkbenchStoryboardController> storyboards, std::int64_t projectId,
                             WorkbenchCommandTicket ticket, std::int64_t scriptCopyId) {
    auto loading = storyboards->loadStoryboardsForCopy(projectId, ticket, scriptCopyId);
    const StepLoadOutcome loaded = co_await std::move(loading);
    (void)loaded;  // a failed read leaves the list as it was; the next load shows the new video
}

}  // namespace

platform::ProviderOverride storyboardVideoHooksFromSteps() {
    return storyboardVideoHooksProvider.overrideWith([](platform::ProviderRef& ref, const std::int64_t& sessionKey) {
        const auto storyboards = ref.watch(workbenchStoryboardControllerProvider, sessionKey);
        return std::make_shared<const StoryboardVideoHooks>(StoryboardVideoHooks{
            .forgetDetail =
                [storyboards](std::int64_t projectId, std::int64_t scriptCopyId, std::int64_t storyboardId) {
                    // The key is filled by field name because all three ids have the same type,
                    // and a swapped pair would go unnoticed.
                    storyboards->forgetDetail(
                        {.projectId = projectId, .scriptCopyId = scriptCopyId, .storyboardId = storyboardId});
                },
            .reloadStoryboards =
                [storyboards](std::int64_t projectId, WorkbenchCommandTicket ticket, std::int64_t scriptCopyId) {
                    return reloadList(storyboards, projectId, std::move(ticket), scriptCopyId);
                },
        });
    });
}

}  // namespace corvane
