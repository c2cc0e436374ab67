/*
 * Builds the storyboard step's command objects from the providers they depend on. The three
 * controllers are looked up by session key and pass that same key on to the page and its
 * storyboard controller, so a command and the list loads it starts act on one page. The page's
 * commit target and the task supervisor are held weakly, so the command objects do not keep them
 * alive. Callbacks that run after construction therefore check that their source still exists.
 */
#include "app/workbench/storyboard/controller/storyboard_controller_providers.h"

#include "app/workbench/copy/script_copy_repository_providers.h"
#include "app/workbench/core/project_command_queue_providers.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/core/workbench_task_supervisor_providers.h"
#include "app/workbench/core/workbench_task_supervisor_state.h"
#include "app/workbench/storyboard/storyboard_providers.h"

namespace corvane {

// The header's extern declaration gives this const object external linkage; without it a const at
// namespace scope would be private to its translation unit. The storyboard and generation
// controllers both take their gateway from here.
const platform::Provider<StoryboardTaskGateway> storyboardTaskGatewayProvider{
    QStringLiteral("storyboardTaskGateway"), [](platform::ProviderRef& ref) {
        return std::make_shared<StoryboardTaskGateway>(ref.watch(workbenchV2ApiHandleProvider)->client);
    }};

const platform::FamilyProvider<StoryboardController, std::int64_t> storyboardControllerProvider{
    QStringLiteral("storyboardController"), [](platform::ProviderRef& ref, const std::int64_t& sessionKey) {
        const auto page = ref.watch(workbenchControllerProvider, sessionKey);
        const std::weak_ptr<WorkbenchTaskSupervisorState> supervisor = ref.watch(workbenchTaskSupervisorStateProvider);
        // A copy, because refreshProject runs long after this factory has returned and its ref
        // parameter is gone.
        platform::ProviderRef kept = ref;
        return std::make_shared<StoryboardController>(StoryboardController::Dependencies{
            .target = page->commitTarget().weak_from_this(),
            .gateway = ref.watch(storyboardTaskGatewayProvider),
            .storyboards = ref.watch(workbenchStoryboardControllerProvider, sessionKey),
            .projectTasks =
                [supervisor](std::int64_t projectId) {
                    // With the supervisor gone the list is empty, so cancelQueuedRegeneration
                    // finds no task and answers blocked.
                    const auto state = supervisor.lock();
                    return state ? state->tasksFor(projectId) : std::vector<WorkbenchAiTaskSnapshot>{};
                },
            .cancelQueuedTask =
                [supervisor](const QString& taskId) {
                    const auto state = supervisor.lock();
                    // Answers false when the supervisor is gone, which the controller treats as
                    // not withdrawn.
                    return state && state->cancelPendingOperation(taskId);
                },
            .refreshProject =
                [kept](std::int64_t projectId) {
                    // A refresh that arrives after the ref was unmounted is dropped. The project
                    // id is the family key, so only that project's signal is invalidated.
                    if (kept.mounted()) kept.invalidate(storyboardRefreshSignalProvider, projectId);
                },
        });
    }};

// The shared pointer is set but the std::function in it is empty, so users must test the function
// before calling it; calling it untested would throw.
const platform::Provider<const ScriptCopyDetailFold> scriptCopyDetailFoldProvider{
    QStringLiteral("scriptCopyDetailFold"),
    [](platform::ProviderRef&) { return std::make_shared<const ScriptCopyDetailFold>(); }};

const platform::FamilyProvider<ScriptCopyContentController, std::int64_t> scriptCopyContentControllerProvider{
    QStringLiteral("scriptCopyContentController"), [](platform::ProviderRef& ref, const std::int64_t& sessionKey) {
        const auto page = ref.watch(workbenchControllerProvider, sessionKey);
        // The fold is dereferenced and copied into the dependencies, so the controller owns its
        // own std::function, empty or not.
        return std::make_shared<ScriptCopyContentController>(ScriptCopyContentController::Dependencies{
            .target = page->commitTarget().weak_from_this(),
            .copies = ref.watch(workbenchV2ScriptCopyRepositoryProvider),
            .queue = ref.watch(projectCommandQueueProvider),
            .storyboards = ref.watch(workbenchStoryboardControllerProvider, sessionKey),
            .fold = *ref.watch(scriptCopyDetailFoldProvider),
        });
    }};

const platform::FamilyProvider<StoryboardGenerationController, std::int64_t> storyboardGenerationControllerProvider{
    QStringLiteral("storyboardGenerationController"), [](platform::ProviderRef& ref, const std::int64_t& sessionKey) {
        const auto page = ref.watch(workbenchControllerProvider, sessionKey);
        // Scheduler, supervisor and observer are looked up without the session key, unlike the
        // page and its storyboard controller. The supervisor ends up in a weak pointer here too,
        // while the scheduler and observer are shared.
        return std::make_shared<StoryboardGenerationController>(StoryboardGenerationController::Dependencies{
            .target = page->commitTarget().weak_from_this(),
            .gateway = ref.watch(storyboardTaskGatewayProvider),
            .storyboards = ref.watch(workbenchStoryboardControllerProvider, sessionKey),
            .copies = ref.watch(workbenchV2ScriptCopyRepositoryProvider),
            .scheduler = ref.watch(workbenchTaskSchedulerProvider),
            .supervisor = ref.watch(workbenchTaskSupervisorStateProvider),
            .observer = ref.watch(workbenchTaskObserverProvider),
            .fold = *ref.watch(scriptCopyDetailFoldProvider),
        });
    }};

}  // namespace corvane
