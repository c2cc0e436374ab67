/*
 * Keeps the last published header and step slices of a workbench state and tells listeners only
 * about the parts that differ. apply replaces the state, then publishes the header, then goes
 * through the slices in step order; setPendingStep affects the header alone. Values are stored
 * before they are announced, so a listener that reads back from the store finds what it was just
 * told. After dispose both of these calls throw, while the stored values can still be read.
 */
#include "app/workbench/core/workbench_projection_store.h"

#include "app/core/app_exceptions.h"
#include "app/workbench/core/workbench_step_rules.h"

namespace corvane {

namespace {

// Step numbers count from 1 and array slots from 0, so step number 1 uses slot 0 and step number 4
// uses slot 3.
std::size_t indexOf(WorkbenchStep step) { return static_cast<std::size_t>(workbenchStepNumber(step) - 1); }

// A pending step replaces only the current step; completed steps and the other fields still come
// from the state.
WorkbenchPageHeader headerFor(const WorkbenchState& state, std::optional<WorkbenchStep> pendingStep) {
    WorkbenchPageHeader header = buildWorkbenchPageHeader(state);
    if (pendingStep) header.currentStep = *pendingStep;
    return header;
}

}  // namespace

bool isScriptStepClosed(const WorkbenchState& state) { return isScriptStageDone(state); }

// Only an absent override falls back to the state's title; an empty string that is given does
// replace it.
WorkbenchPageHeader buildWorkbenchPageHeader(const WorkbenchState& state, const std::optional<QString>& titleOverride) {
    return {.title = titleOverride.value_or(state.projectTitle),
            .currentStep = state.currentStep,
            .completedSteps = state.completedSteps,
            .scriptStepClosed = isScriptStepClosed(state),
            .exporting = state.exporting,
            .exportCompleted = state.exportCompleted,
            .blockingTask = state.blockingTask,
            .notice = state.notice};
}

// The fields copied here decide which changes a screen hears of: a state field missing from a
// slice can change without waking that screen. The blocking task, for instance, is in the first
// three slices but not in the preview slice, so a change to it alone leaves the preview quiet.
WorkbenchStepSlice buildWorkbenchStepSlice(WorkbenchStep step, const WorkbenchState& state) {
    switch (step) {
        case WorkbenchStep::script:
            return WorkbenchScriptSlice{.projectId = state.projectId,
                                        .ideaText = state.ideaText,
                                        .referencedAssets = state.referencedAssets,
                                        .scriptContent = state.scriptContent,
                                        .pastedScriptText = state.pastedScriptText,
                                        .episodeLimit = state.episodeLimit,
                                        .generationSettings = state.generationSettings,
                                        .savingGenerationSettings = state.savingGenerationSettings,
                                        .selectedStyle = state.selectedStyle,
                                        .inputFile = state.inputFile,
                                        .canUploadNewFile = state.canUploadNewFile,
                                        .scriptFileBusy = state.scriptFileBusy,
                                        .inputVersion = state.inputVersion,
                                        .contextVersion = state.contextVersion,
                                        .blockingTask = state.blockingTask};
        case WorkbenchStep::assets:
            return WorkbenchAssetsSlice{.personAssets = state.personAssets,
                                        .sceneAssets = state.sceneAssets,
                                        .propAssets = state.propAssets,
                                        .scriptCopies = state.scriptCopies,
                                        .scriptCopyId = state.scriptCopyId,
                                        .scriptVersion = state.scriptVersion,
                                        .generationSettings = state.generationSettings,
                                        .imageGenerationKeys = state.imageGenerationKeys,
                                        .queuedImageGenerationKeys = state.queuedImageGenerationKeys,
                                        .blockingTask = state.blockingTask};
        case WorkbenchStep::storyboard:
            return WorkbenchStoryboardSlice{.storyboardShots = state.storyboardShots,
                                            .selectedStyle = state.selectedStyle,
                                            .aspectRatio = state.aspectRatio,
                                            .scriptCopyId = state.scriptCopyId,
                                            .scriptVersion = state.scriptVersion,
                                            .blockingTask = state.blockingTask};
        case WorkbenchStep::preview:
            return WorkbenchPreviewSlice{.storyboardShots = state.storyboardShots,
                                         .exportEpisodes = state.exportEpisodes,
                                         .selectedPreviewItem = state.selectedPreviewItem,
                                         .exporting = state.exporting,
                                         .exportCompleted = state.exportCompleted};
    }
    // Reached only by a value outside the four steps; it gives an empty script slice.
    return WorkbenchScriptSlice{};
}

// The header is built from m_state, not from the moved-from parameter, which relies on m_state
// being declared before m_header. The slices are filled directly, without notifying, so the first
// apply compares against real content.
WorkbenchProjectionStore::WorkbenchProjectionStore(WorkbenchState initial)
    : m_state(std::move(initial)), m_header(buildWorkbenchPageHeader(m_state)) {
    for (const WorkbenchStep step : kWorkbenchSteps) m_slices[indexOf(step)] = buildWorkbenchStepSlice(step, m_state);
}

WorkbenchProjectionStore::~WorkbenchProjectionStore() { dispose(); }

void WorkbenchProjectionStore::requireLive() const {
    if (m_disposed) throw StateError(QStringLiteral("WorkbenchProjectionStore is disposed"));
}

void WorkbenchProjectionStore::apply(const WorkbenchState& state) {
    requireLive();
    m_state = state;
    // Suppose the storyboard step is pending while the state is still at assets: the header keeps
    // showing storyboard. Once the state reaches storyboard, the pending step is cleared, and the
    // header is not published again unless another field changed. This must come before the header
    // is built.
    if (m_pendingStep == m_state.currentStep) m_pendingStep.reset();
    publishHeader(headerFor(m_state, m_pendingStep));
    for (const WorkbenchStep step : kWorkbenchSteps) {
        WorkbenchStepSlice next = buildWorkbenchStepSlice(step, m_state);
        auto& stored = m_slices[indexOf(step)];
        // A slot always holds the same kind of slice, so this compares the fields by value, and
        // applying an equal state notifies nobody.
        if (next == stored) continue;
        stored = std::move(next);
        // A listener may dispose the store; the remaining slices then stay as they were.
        m_sliceNotifiers[indexOf(step)].add(stored);
        if (m_disposed) return;
    }
}

void WorkbenchProjectionStore::setPendingStep(WorkbenchStep step) {
    requireLive();
    m_pendingStep = step;
    publishHeader(headerFor(m_state, m_pendingStep));
}

// Both callers pass a freshly built header; an equal one is dropped here, so they need not check
// for changes themselves.
void WorkbenchProjectionStore::publishHeader(WorkbenchPageHeader header) {
    if (header == m_header) return;
    m_header = std::move(header);
    m_headerStream.add(m_header);
}

void WorkbenchProjectionStore::dispose() {
    if (m_disposed) return;
    // Set before the streams close, so a second call made during closing returns at once, as does
    // the destructor's call after an explicit dispose.
    m_disposed = true;
    m_headerStream.close();
    for (auto& notifier : m_sliceNotifiers) notifier.close();
}

// The reference points into the store, and a later apply may overwrite what it refers to; copy the
// slice to keep an earlier value.
const WorkbenchStepSlice& WorkbenchProjectionStore::slice(WorkbenchStep step) const { return m_slices[indexOf(step)]; }

WorkbenchSyncStream<WorkbenchStepSlice>& WorkbenchProjectionStore::sliceNotifier(WorkbenchStep step) {
    return m_sliceNotifiers[indexOf(step)];
}

}  // namespace corvane
