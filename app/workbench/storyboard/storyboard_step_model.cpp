/*
 * Copies the parts of the workbench state that the storyboard step shows into a view value that no
 * longer depends on that state.
 */
#include "app/workbench/storyboard/storyboard_step_model.h"

namespace corvane {

StoryboardStepView storyboardStepViewOf(const WorkbenchState& state) {
    // The tasks field is not set here and stays empty, so regeneration locks need it filled in
    // separately.
    return {.projectId = state.projectId,
            .scriptCopyId = state.scriptCopyId,
            .storyboards = state.storyboardShots,
            .scenes = state.sceneAssets,
            .characters = state.personAssets,
            .props = state.propAssets,
            .drafts = state.storyboardDrafts,
            .generationSettings = state.generationSettings,
            .busy = state.busy,
            .completed = state.completedSteps.contains(WorkbenchStep::storyboard),
            .scriptEpisodes = state.scriptEpisodes,
            .selectedStyle = state.selectedStyle};
}

}  // namespace corvane
