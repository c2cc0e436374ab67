/*
 * Folds loaded script data into copies of the workbench state, leaving the state passed in
 * unchanged. The two large folds, foldScriptWorkspace and foldLoadedCopy, chain the small ones:
 * selection first, then the merged copy list, the content and the storyboard items. The order
 * matters, because applyWorkbenchInput compares the input's copy id with the one the selection has
 * just set, and the list merge must come after the selection has edited its row.
 */
#include "app/workbench/script/script_state_folds.h"

#include "app/workbench/copy/script_copy_detail.h"
#include "app/workbench/copy/script_copy_loads.h"

#include <algorithm>

namespace corvane {

WorkbenchState applyScriptCopySelection(const WorkbenchState& state, const ScriptCopyDetail& detail) {
    const std::int64_t copyId = detail.copy.scriptCopyId;
    // For the copy already selected, flags set in the state stay set even if the detail lacks
    // them; for another copy only the detail counts. If the state has a generated storyboard and
    // the detail says neither generated nor locked, the same copy stays generated and locked,
    // while a different copy gets false for both.
    const bool same = state.scriptCopyId == copyId;
    const bool generated = detail.copy.storyboardGenerated || (same && state.storyboardGenerated);
    const bool locked = detail.copy.locked || generated || (same && state.scriptLocked);

    std::vector<ScriptCopySummary> copies = state.scriptCopies;
    // Only a row that is already in the list is refreshed. A missing copy is not added here, and
    // the other rows keep their current flags until mergeScriptCopyList sets them anew.
    for (auto& entry : copies) {
        if (entry.scriptCopyId != copyId) continue;
        entry.scriptCopyName = detail.copy.scriptCopyName;
        entry.scriptVersion = detail.copy.scriptVersion;
        entry.current = detail.copy.current;
        entry.locked = locked;
        entry.storyboardGenerated = generated;
    }
    return state.copyWith({.projectTitle = detail.title,
                           .scriptCopyId = copyId,
                           .scriptVersion = detail.copy.scriptVersion,
                           .scriptLocked = locked,
                           .storyboardGenerated = generated,
                           .scriptCopies = std::move(copies),
                           .scriptBrief = detail.script.brief,
                           .scriptOutline = detail.script.outline,
                           .narratorVoiceDescription = detail.script.narratorVoiceDescription,
                           .scriptEpisodes = detail.script.episodes,
                           .clearNarratorVoice = !detail.script.narratorVoiceDescription.has_value()});
}

// The set is taken by value, so the caller's own is not altered. Adding a step that is present or
// removing an absent one changes nothing.
std::set<WorkbenchStep> withContentStep(std::set<WorkbenchStep> steps, WorkbenchStep step, bool holds) {
    if (holds) {
        steps.insert(step);
    } else {
        steps.erase(step);
    }
    return steps;
}

WorkbenchState applyScriptCopyContent(const WorkbenchState& state, const ScriptCopyContent& content) {
    // A given count wins over the list length, so a sceneCount of 12 with 5 scenes loaded gives a
    // total of 12.
    const std::int64_t scenes = content.sceneCount.value_or(std::int64_t(content.scenes.size()));
    const std::int64_t people = content.characterCount.value_or(std::int64_t(content.characters.size()));
    const std::int64_t props = content.propCount.value_or(std::int64_t(content.props.size()));
    // Lists and counts are both consulted: empty lists with a propCount of 1 still mark the assets
    // step, and so does one loaded scene with a sceneCount of 0.
    const bool holds = !content.scenes.empty() || !content.characters.empty() || !content.props.empty() ||
                       scenes >= 1 || people >= 1 || props >= 1;
    return state.copyWith({.completedSteps = withContentStep(state.completedSteps, WorkbenchStep::assets, holds),
                           .personAssets = content.characters,
                           .sceneAssets = content.scenes,
                           .propAssets = content.props,
                           .personTotal = people,
                           .sceneTotal = scenes,
                           .propTotal = props});
}

WorkbenchState applyWorkbenchInput(const WorkbenchState& state, const WorkbenchInput& input) {
    if (state.projectId != input.projectId || state.scriptCopyId != input.scriptCopyId) return state;
    WorkbenchStateChanges changes{.ideaText = input.ideaText,
                                  .referencedAssets = input.referencedAssets,
                                  .inputVersion = input.inputVersion,
                                  .inputFile = input.file,
                                  .canUploadNewFile = input.canUploadNewFile,
                                  .clearInputFile = !input.file.has_value()};
    // An input without a context leaves the earlier generation settings in place.
    if (input.context) changes.generationSettings = input.context->settings();
    return state.copyWith(changes);
}

// Loaded {2, 3} with held {1, 2} and current copy 2 gives {2, 3, 1}: the loaded row of 2 replaces
// the held one, and only 2 is flagged current.
std::vector<ScriptCopySummary> mergeScriptCopyList(std::optional<std::int64_t> currentCopyId,
                                                   const std::vector<ScriptCopySummary>& held,
                                                   const std::vector<ScriptCopySummary>& loaded) {
    const auto inLoaded = [&loaded](std::int64_t id) {
        return std::any_of(loaded.begin(), loaded.end(), [id](const auto& entry) { return entry.scriptCopyId == id; });
    };
    std::vector<ScriptCopySummary> merged = loaded;
    for (const auto& entry : held) {
        if (!inLoaded(entry.scriptCopyId)) merged.push_back(entry);
    }
    // Flags that came with the rows are overwritten; without a current id no row is flagged.
    for (auto& entry : merged) entry.current = currentCopyId == entry.scriptCopyId;
    return merged;
}

WorkbenchState foldScriptWorkspace(const WorkbenchState& state, const ScriptWorkspace& workspace) {
    if (state.projectId != workspace.detail.projectId) return state;
    WorkbenchState next = applyScriptCopySelection(state, workspace.detail);
    // This must follow the selection: until the state carries the new copy id, the input of the
    // new copy would be ignored as foreign.
    next = applyWorkbenchInput(next, workspace.input);
    next = next.copyWith(
        {.scriptCopies = mergeScriptCopyList(workspace.detail.copy.scriptCopyId, state.scriptCopies, workspace.copies)});
    next = applyScriptCopyContent(next, scriptCopyContentFromDetail(workspace.detail));
    next = withStoryboardStep(next, storyboardItemsFromScriptCopy(workspace.detail));
    return next.copyWith({.notice = QStringLiteral("已切换剧本副本")});
}

WorkbenchState foldLoadedCopy(const WorkbenchState& state, const ScriptCopyDetail& detail,
                              const std::vector<ScriptCopySummary>& copies) {
    // The loaded list replaces the held one before the merge, so a held copy that copies lacks is
    // dropped here, whereas foldScriptWorkspace keeps it.
    WorkbenchState next = state.copyWith({.scriptCopies = copies});
    next = applyScriptCopySelection(next, detail);
    next = next.copyWith({.scriptCopies = mergeScriptCopyList(detail.copy.scriptCopyId, next.scriptCopies, copies)});
    next = applyScriptCopyContent(next, scriptCopyContentFromDetail(detail));
    next = withStoryboardStep(next, storyboardItemsFromScriptCopy(detail));
    // furthestStep can only move forward, so a project already past assets keeps its place. The
    // script step is added to the set from next, in which applyScriptCopyContent has already
    // settled the assets step.
    return next.copyWith({.currentStep = WorkbenchStep::assets,
                          .furthestStep = std::max(next.furthestStep, WorkbenchStep::assets),
                          .completedSteps = withContentStep(next.completedSteps, WorkbenchStep::script, true)});
}

}  // namespace corvane
