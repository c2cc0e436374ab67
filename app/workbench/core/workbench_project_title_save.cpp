/*
 * Renames a project in two stages: the controller's state changes at once, and the service follows
 * when the project's command queue lets the request go. An operation ticket ties the queued
 * request to the controller's present session, and a check just before sending drops the request
 * if that ticket no longer applies. saveProjectTitle reports how this ended, saveTitleEditRaising
 * turns the outcome into a bool and settles the page's draft, and saveTitleEdit also turns
 * exceptions into false.
 */
#include "app/workbench/core/workbench_project_title_save.h"

#include "app/workbench/core/active_session_providers.h"
#include "app/workbench/core/project_command_queue.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_draft_registry.h"
#include "app/workbench/core/workbench_project_gateway.h"
#include "app/workbench/core/workbench_project_title_rules.h"
#include "app/workbench/core/workbench_trace.h"

#include <exception>

namespace corvane {

namespace {

// The rename's scope was no longer current when its turn in the queue came.
struct TitleScopeLeft final : std::exception {
    // Tells the catch below whether a newer rename replaced this one or the title was left unsent.
    bool superseded = false;
    const char* what() const noexcept override { return "TitleScopeLeft"; }
};

}  // namespace

QCoro::Task<WorkbenchTitleSaveOutcome> saveProjectTitle(std::shared_ptr<WorkbenchController> controller,
                                                        platform::ProviderRef ref, QString title) {
    // applyTitle runs the same rule with no fallback, so the title shown, sent and recorded is one
    // and the same text.
    const QString normalised = WorkbenchProjectTitleRules::normaliseProjectTitle(title);
    // A copy from before the title change; the project id used from here on comes from it, even if
    // the controller moves to another project during the awaits.
    const WorkbenchState state = controller->currentState();
    controller->setWorkbenchState(WorkbenchProjectTitleRules::applyTitle(state, title));
    if (!state.projectId) co_return WorkbenchTitleSaveOutcome::local;
    const std::int64_t projectId = *state.projectId;

    const WorkbenchOperationKey key{.projectId = projectId,
                                    .sessionGeneration = controller->sessionGeneration(),
                                    .scope = QStringLiteral("project-title"),
                                    .kind = WorkbenchOperationKind::projectTitle};
    const WorkbenchOperationTicket ticket = controller->issueOperation(key);
    // The callback holds the controller weakly, so a command waiting in the queue does not itself
    // keep the controller alive.
    std::weak_ptr<WorkbenchController> weak = controller;
    const auto beforeSend = [weak, ticket] {
        const auto alive = weak.lock();
        // Returning normally lets the request go; throwing is how the callback stops it.
        if (alive && alive->scopeStatusForProject(ticket) == WorkbenchCommitStatus::applied) return;
        TitleScopeLeft left;
        // Only a newer rename of this very scope (same build, project and generation) makes
        // this one needless; anything else leaves the title unsaved.
        left.superseded = alive && !alive->isDisposed() && ticket.value == alive->sessionEpoch() &&
                          alive->commitTarget().operations().holds(ticket.key);
        throw left;
    };

    auto outcome = WorkbenchTitleSaveOutcome::saved;
    // Kept aside instead of leaving the function at once, so that the ticket is released on
    // failure too, before the exception goes on.
    std::exception_ptr failure;
    try {
        const auto gateway = controller->projectGateway();
        auto save = gateway->saveProjectTitle(projectId, normalised, beforeSend);
        co_await std::move(save);
        // Runs only after the service call has finished, so the saved session does not record a
        // title whose rename failed. An exception from this step is raised to the caller like one
        // from the rename.
        auto record = recordActiveWorkbenchLocation(ref, projectId, std::nullopt, normalised);
        co_await std::move(record);
    } catch (const ProjectCommandSuperseded&) {
        outcome = WorkbenchTitleSaveOutcome::superseded;
    } catch (const TitleScopeLeft& left) {
        outcome = left.superseded ? WorkbenchTitleSaveOutcome::superseded : WorkbenchTitleSaveOutcome::notSaved;
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached after success, supersession and failure alike; the early return for a project
    // without an id has no ticket to release.
    if (const auto alive = weak.lock()) alive->commitTarget().operations().release(ticket);
    if (failure) std::rethrow_exception(failure);
    co_return outcome;
}

QCoro::Task<bool> saveTitleEditRaising(std::shared_ptr<WorkbenchController> controller, platform::ProviderRef ref,
                                       QString title) {
    // Read before the first await, so the trace names the project that was being edited.
    const auto projectId = controller->currentState().projectId;
    std::exception_ptr failure;
    try {
        auto save = saveProjectTitle(controller, ref, title);
        const auto outcome = co_await std::move(save);
        // Not a failure, so nothing is traced; false alone tells the page to keep its pending
        // title.
        if (outcome == WorkbenchTitleSaveOutcome::notSaved) co_return false;
        // Only a title that was really sent settles the draft; the local and superseded outcomes
        // return true but leave the draft as it is.
        if (outcome == WorkbenchTitleSaveOutcome::saved) {
            const auto view = controller->currentViewState();
            const auto registry = ref.read(workbenchDraftRegistryProvider, draftIdentityOf(view));
            const auto key = pageDraftKey(draftIdentityOf(view), WorkbenchDraftKind::projectTitle);
            // The title goes in as the caller gave it, not in its trimmed form.
            if (registry->hasDraft(key)) registry->acknowledgeSaved(key, {.text = title});
        }
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    workbenchTrace(QStringLiteral("page.save_title_edit.failed"),
                   {{QStringLiteral("projectId"), projectId ? std::optional(QString::number(*projectId)) : std::nullopt},
                    {QStringLiteral("title"), title}});
    std::rethrow_exception(failure);
}

QCoro::Task<bool> saveTitleEdit(std::shared_ptr<WorkbenchController> controller, platform::ProviderRef ref,
                                QString title) {
    try {
        auto save = saveTitleEditRaising(std::move(controller), ref, std::move(title));
        const bool saved = co_await std::move(save);
        co_return saved;
    } catch (...) {
        // Traced by the raising form; the caller keeps its pending title and tries again.
    }
    co_return false;
}

}  // namespace corvane
