/*
 * Wires the storyboard services into the provider scope. The repository is built over the
 * workbench API client, and each session key gets a controller that combines the page's commit
 * target, that repository and the dialog content. Each project gets a notifier that mirrors the
 * supervisor's task list. The list reader override connects the step loaders to the same
 * repository.
 */
#include "app/workbench/storyboard/storyboard_providers.h"

#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/core/workbench_step_data_loader.h"
#include "app/workbench/core/workbench_task_supervisor_state.h"
#include "app/workbench/storyboard/records/storyboard_state_folds.h"

namespace corvane {

namespace {

// Returns a function over the state instead of a finished state, so the list is folded into
// whatever state the function is given later. The list is captured by value because the function
// outlives this coroutine.
QCoro::Task<WorkbenchStateUpdate> readListFold(std::shared_ptr<WorkbenchV2StoryboardRepository> repository,
                                               std::int64_t projectId, std::int64_t scriptCopyId) {
    const StoryboardList list = co_await repository->fetchV2Storyboards(projectId, scriptCopyId);
    co_return WorkbenchStateUpdate([list](const WorkbenchState& state) { return applyStoryboardList(state, list); });
}

}  // namespace

const platform::Provider<WorkbenchV2StoryboardRepository> workbenchV2StoryboardRepositoryProvider{
    QStringLiteral("workbenchV2StoryboardRepository"), [](platform::ProviderRef& ref) {
        return std::make_shared<WorkbenchV2StoryboardRepository>(ref.watch(workbenchV2ApiHandleProvider)->client);
    }};

const platform::FamilyProvider<const StoryboardDetailDialogContent, std::int64_t> storyboardDetailDialogContentProvider{
    QStringLiteral("storyboardDetailDialogContent"),
    [](platform::ProviderRef&, const std::int64_t&) { return std::make_shared<const StoryboardDetailDialogContent>(); }};

const platform::FamilyProvider<WorkbenchStoryboardController, std::int64_t> workbenchStoryboardControllerProvider{
    QStringLiteral("workbenchStoryboardController"), [](platform::ProviderRef& ref, const std::int64_t& sessionKey) {
        const auto page = ref.watch(workbenchControllerProvider, sessionKey);
        // The target is passed as a weak pointer, so the controller does not keep the page alive.
        // isGenerating is left empty, which makes the controller judge by the shot's own status.
        return std::make_shared<WorkbenchStoryboardController>(WorkbenchStoryboardController::Dependencies{
            .target = page->commitTarget().weak_from_this(),
            .repository = ref.watch(workbenchV2StoryboardRepositoryProvider),
            .isGenerating = {},
            .dialogContent = *ref.watch(storyboardDetailDialogContentProvider, sessionKey),
        });
    }};

const platform::FamilyProvider<StoryboardProjectTasks, std::int64_t> storyboardProjectTasksProvider{
    QStringLiteral("storyboardProjectTasks"), [](platform::ProviderRef& ref, const std::int64_t& projectId) {
        const auto supervisor = ref.watch(workbenchTaskSupervisorStateProvider);
        auto tasks = std::make_shared<StoryboardProjectTasks>(supervisor->tasksFor(projectId));
        const std::weak_ptr<WorkbenchTaskSupervisorState> weakSupervisor = supervisor;
        // The listener holds weak pointers to both sides: the supervisor would otherwise own
        // itself through its listener, and the notifier would live as long as the listener does.
        const std::weak_ptr<StoryboardProjectTasks> weakTasks = tasks;
        const int listener = supervisor->addChangeListener([weakSupervisor, weakTasks, projectId] {
            const auto state = weakSupervisor.lock();
            const auto watched = weakTasks.lock();
            if (state && watched) watched->setState(state->tasksFor(projectId));
        });
        // Without this removal the supervisor would keep calling a listener whose notifier is
        // gone. If the supervisor went first there is nothing left to remove.
        ref.onDispose([weakSupervisor, listener] {
            if (const auto state = weakSupervisor.lock()) state->removeChangeListener(listener);
        });
        return tasks;
    }};

platform::ProviderOverride storyboardListReaderFromRepository() {
    return workbenchStoryboardListReaderProvider.overrideWith([](platform::ProviderRef& ref) {
        const auto repository = ref.watch(workbenchV2StoryboardRepositoryProvider);
        // The reader owns the repository through its capture, and each call starts a separate
        // read.
        return std::make_shared<const WorkbenchStoryboardListReader>(
            [repository](std::int64_t projectId, std::int64_t scriptCopyId) {
                return readListFold(repository, projectId, scriptCopyId);
            });
    });
}

}  // namespace corvane
