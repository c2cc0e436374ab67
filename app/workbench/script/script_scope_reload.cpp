/*
 * Reads a project's current script copy again and folds it into the state of the open page.
 * reloadScriptScopeOfPage finds the page's controllers and supplies the test for unsaved text;
 * reloadScriptScope then gives runLatestStepLoad the callbacks that read the copy, judge whether
 * the result still applies and publish it. The callbacks hold the commit target weakly and test it
 * for disposal again, since the page may close during the read. The state changes only through
 * setState in the apply callback.
 */
#include "app/workbench/script/script_scope_reload.h"

#include "app/core/app_exceptions.h"
#include "app/workbench/copy/workbench_v2_script_copy_repository.h"
#include "app/workbench/core/workbench_commit_target.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_draft_registry.h"
#include "app/workbench/core/workbench_v2_project_repository_current_copy.h"
#include "app/workbench/script/script_copy_providers.h"
#include "app/workbench/script/script_state_folds.h"

namespace corvane {

namespace {

struct LoadedScriptScope {
    ScriptCopyDetail detail;
    std::vector<ScriptCopySummary> copies;
};

// The two reads cannot run side by side, because the id for the second is picked from the list the
// first returns. A list that yields no current copy throws StateError.
QCoro::Task<LoadedScriptScope> loadCurrentCopy(std::shared_ptr<WorkbenchV2ScriptCopyRepository> copies,
                                               std::int64_t projectId) {
    std::vector<ScriptCopySummary> list = co_await copies->fetchCopies(projectId);
    const auto current = pickCurrentScriptCopyId(list);
    if (!current) throw StateError(QStringLiteral("The project has no script copy yet (project %1)").arg(projectId));
    ScriptCopyDetail detail = co_await copies->fetchCopy(projectId, *current);
    co_return LoadedScriptScope{.detail = std::move(detail), .copies = std::move(list)};
}

// A disposed registry or a missing draft counts as nothing unsaved. An absent text equals an empty
// one, so no text against a baseline of "" is false, while "a" against "" is true.
bool holdsUnsavedScriptText(platform::ProviderRef ref, const WorkbenchController& controller) {
    const auto identity = draftIdentityOf(controller.currentViewState());
    const auto registry = ref.read(workbenchDraftRegistryProvider, identity);
    const auto key = pageDraftKey(identity, WorkbenchDraftKind::scriptText);
    if (registry->isDisposed() || !registry->hasDraft(key)) return false;
    const auto& entry = registry->requireDraft(key);
    return entry.current.text.value_or(QString()) != entry.baseline.text.value_or(QString());
}

}  // namespace

QCoro::Task<StepLoadOutcome> reloadScriptScope(std::shared_ptr<const ScriptStepCommandContext> context,
                                               std::int64_t projectId, std::function<bool()> holdsUnsavedEdits) {
    const auto target = context->target.lock();
    if (!target || target->isDisposed() || target->currentState().projectId != projectId) co_return StepLoadOutcome::skipped;
    // The test is optional: an empty function lets the reload go ahead.
    if (holdsUnsavedEdits && holdsUnsavedEdits()) co_return StepLoadOutcome::skipped;
    std::weak_ptr<WorkbenchCommitTarget> weak = context->target;
    const auto copies = context->copies;
    std::function<QCoro::Task<LoadedScriptScope>()> loader = [copies, projectId] { return loadCurrentCopy(copies, projectId); };
    // The project alone is not enough: the same project under another session generation also
    // makes the load outdated.
    std::function<bool(std::int64_t, std::int64_t)> isCurrent = [weak](std::int64_t project, std::int64_t generation) {
        const auto live = weak.lock();
        return live && !live->isDisposed() && live->currentState().projectId == project &&
               live->sessionGeneration() == generation;
    };
    std::function<bool(const LoadedScriptScope&)> accept = [holdsUnsavedEdits](const LoadedScriptScope&) {
        return !holdsUnsavedEdits || !holdsUnsavedEdits();
    };
    // Returning false leaves the state untouched, which also covers a loaded copy that belongs to
    // another project.
    std::function<bool(const LoadedScriptScope&)> apply = [weak, projectId](const LoadedScriptScope& loaded) {
        const auto live = weak.lock();
        if (!live || live->isDisposed() || loaded.detail.projectId != projectId) return false;
        // foldLoadedCopy sets currentStep to assets, so the step is taken from this snapshot and
        // put back. The furthest and completed steps keep what the fold gave them.
        const WorkbenchState state = live->currentState();
        // The page stays at the step it shows; only its script data moves on.
        live->setState(foldLoadedCopy(state, loaded.detail, loaded.copies).copyWith({.currentStep = state.currentStep}));
        return true;
    };
    // The generation is read before the first suspension, so it names the session that asked for
    // the reload.
    const std::int64_t generation = target->sessionGeneration();
    auto loading = runLatestStepLoad<LoadedScriptScope>(context->scopeLoads, std::move(loader), std::move(isCurrent),
                                                         projectId, generation, std::move(apply),
                                                         QStringLiteral("script"), std::move(accept));
    const StepLoadOutcome outcome = co_await std::move(loading);
    co_return outcome;
}

QCoro::Task<void> reloadScriptScopeOfPage(platform::ProviderRef ref, std::int64_t projectId) {
    if (!ref.mounted()) co_return;
    const auto controller = ref.read(workbenchControllerProvider, projectId);
    if (controller->isDisposed()) co_return;
    const auto script = ref.read(scriptStepControllerProvider, projectId);
    std::weak_ptr<WorkbenchController> weak = controller;
    // mounted() is tested before the draft lookup, which reads providers through ref. If the
    // controller is gone, there is no draft to protect and the answer is false.
    std::function<bool()> unsaved = [ref, weak] {
        const auto live = weak.lock();
        return live && ref.mounted() && holdsUnsavedScriptText(ref, *live);
    };
    auto reloading = reloadScriptScope(script->sharedContext(), projectId, std::move(unsaved));
    const StepLoadOutcome outcome = co_await std::move(reloading);
    // Only a failed load throws; a skipped one ends quietly.
    if (outcome == StepLoadOutcome::failed)
        throw StateError(QStringLiteral("The script of project %1 could not be read again").arg(projectId));
}

}  // namespace corvane
