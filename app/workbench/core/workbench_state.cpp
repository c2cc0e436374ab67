/*
 * Implements the value operations of the workbench page state: enum names as text, a hash over the
 * fields, and copyWith, which derives a new state from an old one. A caller fills a
 * WorkbenchStateChanges with the fields to alter, and copyWith copies the whole state and applies
 * them one by one. Nothing here checks that fields agree with each other, so callers must pass
 * related fields together.
 */
#include "app/workbench/core/workbench_state.h"

#include "app/workbench/core/workbench_copy_with.h"

namespace corvane {

using copy_with::take;

QString toString(WorkbenchBusy busy) {
    switch (busy) {
        case WorkbenchBusy::none: return QStringLiteral("WorkbenchBusy.none");
        case WorkbenchBusy::script: return QStringLiteral("WorkbenchBusy.script");
        case WorkbenchBusy::assets: return QStringLiteral("WorkbenchBusy.assets");
        case WorkbenchBusy::image: return QStringLiteral("WorkbenchBusy.image");
        case WorkbenchBusy::storyboard: return QStringLiteral("WorkbenchBusy.storyboard");
        case WorkbenchBusy::export_: return QStringLiteral("WorkbenchBusy.export");
    }
    // Reached just for a value outside the enumerators, such as one made by a cast. Without a
    // default label, compilers that check enum switches can report a newly added enumerator.
    return {};
}

QString toString(WorkbenchBlockingTask blockingTask) {
    switch (blockingTask) {
        case WorkbenchBlockingTask::scriptGeneration: return QStringLiteral("WorkbenchBlockingTask.scriptGeneration");
        case WorkbenchBlockingTask::scriptPolishing: return QStringLiteral("WorkbenchBlockingTask.scriptPolishing");
        case WorkbenchBlockingTask::scriptImportParsing:
            return QStringLiteral("WorkbenchBlockingTask.scriptImportParsing");
        case WorkbenchBlockingTask::assetExtraction: return QStringLiteral("WorkbenchBlockingTask.assetExtraction");
        case WorkbenchBlockingTask::assetRegeneration: return QStringLiteral("WorkbenchBlockingTask.assetRegeneration");
        case WorkbenchBlockingTask::storyboardGeneration:
            return QStringLiteral("WorkbenchBlockingTask.storyboardGeneration");
        case WorkbenchBlockingTask::export_: return QStringLiteral("WorkbenchBlockingTask.export");
    }
    return {};
}

// Covers the same fields as the defaulted operator==, so equal states hash alike. A new field
// belongs here too: left out, it would not break that rule, but states differing in it alone would
// collide.
std::size_t WorkbenchState::hash() const {
    return hashValues(projectId, projectTitle, currentStep, furthestStep, completedSteps, busy, ideaText,
                      referencedAssets, pastedScriptText, scriptContent, episodeLimit, personAssets, sceneAssets,
                      propAssets, personTotal, sceneTotal, propTotal, aspectRatio, selectedStyle, generationSettings,
                      savingGenerationSettings, styles, storyboardShots, scriptCopyId, scriptVersion, contextVersion,
                      scriptLocked, storyboardGenerated, scriptCopies, scriptConversation, scriptBrief, scriptOutline,
                      narratorVoiceDescription, scriptEpisodes, storyboardsByKey, pendingStoryboardRequest,
                      storyboardDrafts, selectedPreviewItem, exportEpisodes, notice, exporting, exportCompleted, assetRegenerationActive,
                      gridRegenerationKeys, queuedGridRegenerationKeys, imageGenerationKeys, queuedImageGenerationKeys,
                      scriptTaskId, scriptTaskStatus, blockingTask, taskRecoveryUncertain, inputVersion, inputFile,
                      canUploadNewFile, scriptFileBusy, scriptFileMessage, inputConflict);
}

WorkbenchState WorkbenchState::copyWith(const WorkbenchStateChanges& c) const {
    // Starting from a full copy is what lets omitted fields keep their values, and the source
    // state stays unchanged. A field added to both structs but not given a take line below would
    // compile and have its changes silently ignored.
    WorkbenchState next = *this;
    take(next.projectId, c.projectId);
    take(next.projectTitle, c.projectTitle);
    take(next.currentStep, c.currentStep);
    take(next.furthestStep, c.furthestStep);
    // Containers are replaced whole, not merged: a change holding {c} turns {a, b} into {c}. To
    // add an entry, copy the current container, extend it and pass the result. An empty container
    // empties the field, while an unset one keeps it.
    take(next.completedSteps, c.completedSteps);
    take(next.busy, c.busy);
    take(next.ideaText, c.ideaText);
    take(next.referencedAssets, c.referencedAssets);
    take(next.pastedScriptText, c.pastedScriptText);
    take(next.scriptContent, c.scriptContent);
    take(next.episodeLimit, c.episodeLimit);
    take(next.personAssets, c.personAssets);
    take(next.sceneAssets, c.sceneAssets);
    take(next.propAssets, c.propAssets);
    // Totals are independent of the asset lists, so replacing a list leaves its old total unless
    // the new one is passed as well.
    take(next.personTotal, c.personTotal);
    take(next.sceneTotal, c.sceneTotal);
    take(next.propTotal, c.propTotal);
    take(next.aspectRatio, c.aspectRatio);
    // The third argument is needed because an unset change already means "keep", so it cannot also
    // say "make empty".
    take(next.selectedStyle, c.selectedStyle, c.clearSelectedStyle);
    take(next.generationSettings, c.generationSettings);
    take(next.savingGenerationSettings, c.savingGenerationSettings);
    take(next.styles, c.styles);
    take(next.storyboardShots, c.storyboardShots);
    take(next.scriptCopyId, c.scriptCopyId);
    take(next.scriptVersion, c.scriptVersion);
    take(next.contextVersion, c.contextVersion);
    take(next.scriptLocked, c.scriptLocked);
    take(next.storyboardGenerated, c.storyboardGenerated);
    take(next.scriptCopies, c.scriptCopies);
    take(next.scriptConversation, c.scriptConversation);
    take(next.scriptBrief, c.scriptBrief);
    take(next.scriptOutline, c.scriptOutline);
    take(next.narratorVoiceDescription, c.narratorVoiceDescription, c.clearNarratorVoice);
    take(next.scriptEpisodes, c.scriptEpisodes);
    take(next.storyboardsByKey, c.storyboardsByKey);
    take(next.pendingStoryboardRequest, c.pendingStoryboardRequest, c.clearPendingStoryboardRequest);
    take(next.storyboardDrafts, c.storyboardDrafts);
    take(next.selectedPreviewItem, c.selectedPreviewItem);
    take(next.exportEpisodes, c.exportEpisodes);
    // Plain text fields need no clearing flag, since an empty string is a value like any other and
    // replaces the old text.
    take(next.notice, c.notice);
    take(next.exporting, c.exporting);
    take(next.exportCompleted, c.exportCompleted);
    take(next.assetRegenerationActive, c.assetRegenerationActive);
    // Running and queued keys are separate sets. Moving a key from queued to running takes both
    // sets in the same call, or the key stays in its old set.
    take(next.gridRegenerationKeys, c.gridRegenerationKeys);
    take(next.queuedGridRegenerationKeys, c.queuedGridRegenerationKeys);
    take(next.imageGenerationKeys, c.imageGenerationKeys);
    take(next.queuedImageGenerationKeys, c.queuedImageGenerationKeys);
    // One flag clears both the id and the status, so a status cannot outlast its task that way.
    // Setting a new id alone does keep the old status: 7 and running, changed to id 8, becomes 8
    // and running.
    take(next.scriptTaskId, c.scriptTaskId, c.clearScriptTask);
    take(next.scriptTaskStatus, c.scriptTaskStatus, c.clearScriptTask);
    take(next.blockingTask, c.blockingTask, c.clearBlockingTask);
    take(next.taskRecoveryUncertain, c.taskRecoveryUncertain);
    take(next.inputVersion, c.inputVersion, c.clearInputVersion);
    take(next.inputFile, c.inputFile, c.clearInputFile);
    take(next.canUploadNewFile, c.canUploadNewFile);
    take(next.scriptFileBusy, c.scriptFileBusy);
    // The message and the conflict mark below are applied separately, so a caller reporting a
    // different failure should pass both, or the earlier mark remains.
    take(next.scriptFileMessage, c.scriptFileMessage);
    take(next.inputConflict, c.inputConflict);
    return next;
}

}  // namespace corvane
