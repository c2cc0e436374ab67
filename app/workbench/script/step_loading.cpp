/*
 * Gathers the assets step's data from a copy's workspace, folds it into the page state and decides
 * what entering a step still has to load. loadAssetsStepForCopy goes through the shared loader,
 * applyAssetsStepData is a plain state-to-state function, and loadStepDataOnEnter reads the state
 * it was given and leaves loading and folding to the callbacks.
 */
#include "app/workbench/script/step_loading.h"

#include "app/core/app_exceptions.h"
#include "app/workbench/copy/script_copy_loads.h"
#include "app/workbench/script/script_state_folds.h"
#include "app/workbench/script/script_workspace_loader.h"

namespace corvane {

QCoro::Task<AssetsStepData> loadAssetsStepForCopy(ScriptWorkspaceLoader& loader, std::int64_t projectId,
                                                  std::optional<std::int64_t> scriptCopyId) {
    if (!scriptCopyId || *scriptCopyId < 1) throw StateError(QStringLiteral("A positive V2 script copy id is required"));
    const ScriptWorkspace workspace = co_await loader.load(projectId, *scriptCopyId);
    // Content and storyboard items come from the same detail, so they describe one version of the
    // copy.
    co_return AssetsStepData{.content = scriptCopyContentFromDetail(workspace.detail),
                             .detail = workspace.detail,
                             .copies = workspace.copies,
                             .input = workspace.input,
                             .storyboardItems = storyboardItemsFromScriptCopy(workspace.detail)};
}

WorkbenchState applyAssetsStepData(const WorkbenchState& state, const AssetsStepData& data) {
    // Each fold builds on the one before, so a later one wins where two write the same field; the
    // given state stays as it was.
    WorkbenchState next = applyScriptCopyContent(state, data.content);
    next = withStoryboardStep(next, data.storyboardItems);
    next = next.copyWith({.scriptCopies = data.copies});
    next = applyScriptCopySelection(next, data.detail);
    return applyWorkbenchInput(next, data.input);
}

QCoro::Task<bool> loadStepDataOnEnter(WorkbenchStepLoader loaders, WorkbenchState state, WorkbenchStep step,
                                      WorkbenchCommandTicket ticket) {
    switch (step) {
        case WorkbenchStep::script: co_return false;
        case WorkbenchStep::assets: {
            const std::optional<std::int64_t> version = loaders.projectVersion ? loaders.projectVersion() : std::nullopt;
            // A blank script is loaded only for a saved project: version 3 loads, while none or 0
            // does not.
            if (state.scriptContent.trimmed().isEmpty() && version.value_or(0) >= 1 && loaders.loadAssetsStep)
                co_await loaders.loadAssetsStep(ticket);
            co_return false;
        }
        case WorkbenchStep::storyboard:
            if (state.sceneAssets.empty() && loaders.loadStoryboardStep) co_await loaders.loadStoryboardStep(ticket);
            co_return false;
        case WorkbenchStep::preview:
            if (!state.projectId || !state.storyboardShots.empty() || !loaders.loadPreviewStep) co_return false;
            co_await loaders.loadPreviewStep(*state.projectId, ticket);
            // Reached only when the loader ended without throwing; shots already present give
            // false above.
            co_return true;
    }
    co_return false;
}

}  // namespace corvane
