#include "app/workbench/core/workbench_session_hooks.h"

#include "app/discover/inspiration_feed_notifier.h"

#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_project_opening.h"
#include "app/workbench/core/workbench_providers.h"

namespace corvane {

namespace {

QCoro::Task<void> resetNothing() { co_return; }
QCoro::Task<void> applyNothing(WorkbenchSessionResult) { co_return; }

QCoro::Task<void> resetWorkbench(platform::ProviderRef ref) {
    const auto session = ref.read(activeWorkbenchSessionStateProvider)->state();
    if (session && session->projectId && *session->projectId > 0) {
        // No per-project model-option state exists yet; it goes with its project once it does.
        ref.invalidate(workbenchControllerProvider, *session->projectId);
    }
    // The script-copy, project-draft and per-project states join here as their steps add them.
    ref.invalidate(projectVersionRegistryProvider);

    ref.invalidate(workbenchControllerProvider, 0);
    co_await awaitWorkbenchController(ref, 0);

    ref.invalidate(workbenchModelOptionsProvider);
    const auto modelOptions = ref.read(workbenchModelOptionsProvider);
    try {
        co_await modelOptions->options();
    } catch (...) {
        // A draft starts without a catalogue as well; its settings wait for the next load.
    }
    // A new start shows the feed from its first page again.
    ref.invalidate(inspirationFeedNotifierProvider);
    const auto feed = ref.read(inspirationFeedNotifierProvider);
    co_await feed->refresh();  // a failure is the feed's own state
}

QCoro::Task<void> applyResultToDraft(platform::ProviderRef ref, WorkbenchSessionResult result) {
    co_await awaitWorkbenchController(ref, 0);
    const auto controller = ref.read(workbenchControllerProvider, 0);
    controller->setWorkbenchState(applySessionResult(controller->currentState(), result));
}

}  // namespace

WorkbenchState applySessionResult(const WorkbenchState& state, const WorkbenchSessionResult& result) {
    const bool hasTask = result.taskId && state.scriptTaskId == result.taskId;
    return state.copyWith({.projectTitle = result.projectTitle,
                           .ideaText = result.ideaText,
                           .pastedScriptText = result.pastedScriptText,
                           .episodeLimit = result.episodeLimit,
                           .aspectRatio = result.aspectRatio,
                           .scriptTaskId = hasTask ? result.taskId : std::nullopt,
                           .clearScriptTask = !hasTask});
}

WorkbenchSessionHooks inertWorkbenchSessionHooks() {
    return {.reset = resetNothing, .applyResult = applyNothing, .dropProject = [](std::int64_t) {}};
}

WorkbenchSessionHooks workbenchSessionHooksFor(platform::ProviderRef ref) {
    return {.reset = [ref] { return resetWorkbench(ref); },
            .applyResult = [ref](WorkbenchSessionResult result) { return applyResultToDraft(ref, std::move(result)); },
            .dropProject = [ref](std::int64_t projectId) {
                ref.invalidate(workbenchControllerProvider, workbenchSessionKeyOf(projectId));
            }};
}

const platform::Provider<const WorkbenchSessionHooks> workbenchSessionHooksProvider{
    QStringLiteral("workbenchSessionHooks"),
    [](platform::ProviderRef&) { return std::make_shared<const WorkbenchSessionHooks>(inertWorkbenchSessionHooks()); }};

}  // namespace corvane
