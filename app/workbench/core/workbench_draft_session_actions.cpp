/*
 * Supplies the three callbacks of a session handover in two forms, one that refuses to hand over
 * or clear and one that forwards to the shared session hooks; the provider creates the refusing
 * form.
 */
#include "app/workbench/core/workbench_draft_session_actions.h"

#include "app/core/app_exceptions.h"

namespace corvane {

namespace {

const QString kNotComposed = QStringLiteral("Workbench draft session actions are not composed.");

QCoro::Task<void> refuseHandOver(WorkbenchSessionResult) {
    // The co_return after the throw is unreachable but makes this a coroutine, so the StateError
    // is kept in the task and surfaces when it is awaited, not at the call.
    throw StateError(kNotComposed);
    co_return;
}

QCoro::Task<void> refuseClear() {
    throw StateError(kNotComposed);
    co_return;
}

}  // namespace

WorkbenchDraftSessionActions uncomposedDraftSessionActions() {
    return {.handOverLocalDraft = refuseHandOver, .clearWorkbench = refuseClear, .discardPreviousDraft = [] {}};
}

WorkbenchDraftSessionActions draftSessionActionsOver(std::shared_ptr<const WorkbenchSessionHooks> hooks) {
    return {.handOverLocalDraft = [hooks](WorkbenchSessionResult draft) { return hooks->applyResult(std::move(draft)); },
            .clearWorkbench = [hooks] { return hooks->reset(); },
            .discardPreviousDraft = [hooks] { hooks->dropProject(0); }};
}

const platform::Provider<const WorkbenchDraftSessionActions> workbenchDraftSessionActionsProvider{
    QStringLiteral("workbenchDraftSessionActions"), [](platform::ProviderRef&) {
        return std::make_shared<const WorkbenchDraftSessionActions>(uncomposedDraftSessionActions());
    }};

}  // namespace corvane
