/*
 * Runs the follow-up to a commit and supplies small helpers for step loads: names for outcomes and
 * refresh kinds, and the update of the completed steps. refreshAfterCommit awaits the general
 * refresh first, then handles the scopes one after another, using only those service functions
 * that are set.
 */
#include "app/workbench/core/workbench_step_loads.h"

namespace corvane {

QString toString(StepLoadOutcome outcome) {
    switch (outcome) {
        case StepLoadOutcome::loaded: return QStringLiteral("StepLoadOutcome.loaded");
        case StepLoadOutcome::skipped: return QStringLiteral("StepLoadOutcome.skipped");
        case StepLoadOutcome::failed: return QStringLiteral("StepLoadOutcome.failed");
        case StepLoadOutcome::superseded: return QStringLiteral("StepLoadOutcome.superseded");
    }
    return {};
}

QString toString(WorkbenchRefreshKind kind) {
    switch (kind) {
        case WorkbenchRefreshKind::assetExtraction: return QStringLiteral("WorkbenchRefreshKind.assetExtraction");
        case WorkbenchRefreshKind::characterGeneration: return QStringLiteral("WorkbenchRefreshKind.characterGeneration");
        case WorkbenchRefreshKind::exportVideo: return QStringLiteral("WorkbenchRefreshKind.exportVideo");
        case WorkbenchRefreshKind::gridRegeneration: return QStringLiteral("WorkbenchRefreshKind.gridRegeneration");
        case WorkbenchRefreshKind::propGeneration: return QStringLiteral("WorkbenchRefreshKind.propGeneration");
        case WorkbenchRefreshKind::sceneGeneration: return QStringLiteral("WorkbenchRefreshKind.sceneGeneration");
        case WorkbenchRefreshKind::scriptGeneration: return QStringLiteral("WorkbenchRefreshKind.scriptGeneration");
        case WorkbenchRefreshKind::shotDubbingRegeneration:
            return QStringLiteral("WorkbenchRefreshKind.shotDubbingRegeneration");
        case WorkbenchRefreshKind::shotVideoGeneration: return QStringLiteral("WorkbenchRefreshKind.shotVideoGeneration");
        case WorkbenchRefreshKind::storyboardGeneration: return QStringLiteral("WorkbenchRefreshKind.storyboardGeneration");
        case WorkbenchRefreshKind::storyboardRegeneration:
            return QStringLiteral("WorkbenchRefreshKind.storyboardRegeneration");
    }
    return {};
}

// Service and scopes are taken by value, so they live in the coroutine frame and outlast the
// caller's own objects across each co_await.
QCoro::Task<void> refreshAfterCommit(WorkbenchRefreshService service, std::vector<WorkbenchRefreshScope> scopes) {
    if (service.refresh) {
        try {
            auto refreshing = service.refresh();
            co_await std::move(refreshing);
        } catch (...) {
            // The commit stands; a refresh that failed leaves the data as the commit left it.
        }
    }
    // Unlike the refresh, nothing is caught here: an exception from invalidate or reloadScript
    // reaches the awaiting caller, and the scopes after it are not handled.
    for (const WorkbenchRefreshScope& scope : scopes) {
        if (service.invalidate) service.invalidate(scope);
        // Runs after the invalidation of the same scope, so the reload does not start while that
        // scope's old data is still held. The scope's id serves as the script copy id.
        if (scope.kind == WorkbenchRefreshKind::scriptGeneration && service.reloadScript) {
            auto reloading = service.reloadScript(scope.id);
            co_await std::move(reloading);
        }
    }
}

std::set<WorkbenchStep> withCompletedStep(const std::set<WorkbenchStep>& completedSteps, WorkbenchStep step,
                                          bool completed) {
    // Works on a copy, so the caller's set stays untouched. From {script, assets}, assets with
    // completed false gives {script}; with true the set comes out equal, without a duplicate.
    std::set<WorkbenchStep> next = completedSteps;
    next.erase(step);
    if (completed) next.insert(step);
    return next;
}

}  // namespace corvane
