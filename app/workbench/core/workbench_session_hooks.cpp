/*
 * Supplies the session hooks in two forms: inert ones, which the provider returns by default, and
 * ones bound to a provider scope. A bound reset invalidates the cached workbench providers, waits
 * for the draft controller under key 0, then reloads the model options. A bound applyResult waits
 * for that same controller before merging the draft's fields into its state.
 */
#include "app/workbench/core/workbench_session_hooks.h"

#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_project_opening.h"
#include "app/workbench/core/workbench_providers.h"

namespace corvane {

namespace {

QCoro::Task<void> resetNothing() { co_return; }
QCoro::Task<void> applyNothing(WorkbenchSessionResult) { co_return; }

// Both parameters are taken by value because the coroutine outlives the call that started it;
// references could dangle after the first suspension.
QCoro::Task<void> resetWorkbench(platform::ProviderRef ref, std::function<QCoro::Task<void>()> afterReset) {
    const auto session = ref.read(activeWorkbenchSessionStateProvider)->state();
    // Id 0 is left out since the draft controller is invalidated separately below.
    if (session && session->projectId && *session->projectId > 0) {
        ref.invalidate(workbenchControllerProvider, *session->projectId);
    }
    ref.invalidate(projectVersionRegistryProvider);
    ref.invalidate(workbenchSharedStatesProvider);

    ref.invalidate(workbenchControllerProvider, 0);
    // An exception from this wait ends the reset, so neither the model options nor afterReset are
    // reached; a failed options load, by contrast, is swallowed.
    co_await awaitWorkbenchController(ref, 0);

    ref.invalidate(workbenchModelOptionsProvider);
    const auto modelOptions = ref.read(workbenchModelOptionsProvider);
    try {
        co_await modelOptions->options();
    } catch (...) {
        // A draft starts without a catalogue as well; its settings wait for the next load.
    }
    if (afterReset) {
        auto after = afterReset();
        co_await std::move(after);
    }
}

QCoro::Task<void> applyResultToDraft(platform::ProviderRef ref, WorkbenchSessionResult result) {
    co_await awaitWorkbenchController(ref, 0);
    const auto controller = ref.read(workbenchControllerProvider, 0);
    // The current state is read after the wait, so the fields are merged into the loaded draft.
    controller->setWorkbenchState(applySessionResult(controller->currentState(), result));
}

}  // namespace

WorkbenchState applySessionResult(const WorkbenchState& state, const WorkbenchSessionResult& result) {
    // An absent result id never counts as a match. With state task 7, a result with 7 keeps the
    // task and its status; a result with 8, or none, clears both.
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

WorkbenchSessionHooks workbenchSessionHooksFor(platform::ProviderRef ref, std::function<QCoro::Task<void>()> afterReset) {
    // The captures are copied into the coroutine's parameters, so a running reset does not depend
    // on this lambda staying alive.
    return {.reset = [ref, afterReset] { return resetWorkbench(ref, afterReset); },
            .applyResult = [ref](WorkbenchSessionResult result) { return applyResultToDraft(ref, std::move(result)); },
            .dropProject = [ref](std::int64_t projectId) {
                ref.invalidate(workbenchControllerProvider, workbenchSessionKeyOf(projectId));
            }};
}

const platform::Provider<const WorkbenchSessionHooks> workbenchSessionHooksProvider{
    QStringLiteral("workbenchSessionHooks"),
    [](platform::ProviderRef&) { return std::make_shared<const WorkbenchSessionHooks>(inertWorkbenchSessionHooks()); }};

}  // namespace corvane
