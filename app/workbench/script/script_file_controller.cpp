/*
 * Guards script file operations with a keyed slot and turns their answers and failures into
 * workbench state. An operation takes a token from the commit target's registry, commits answers
 * through a command ticket, reports an exception if one occurs and gives the token back at the
 * end. The target is held weakly and locked at each use, so a controller that is gone shows up as
 * an empty, false or disposed answer.
 */
#include "app/workbench/script/script_file_controller.h"

#include "app/core/api_envelope.h"
#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "app/core/workbench_business_error.h"
#include "app/workbench/copy/keyed_operations.h"
#include "app/workbench/core/workbench_commit_target.h"

namespace corvane {

ScriptFileController::ScriptFileController(std::weak_ptr<WorkbenchCommitTarget> target,
                                           EnsureProjectForScope ensureProjectForScope)
    : m_target(std::move(target)), m_ensureProjectForScope(std::move(ensureProjectForScope)) {}

// A draft has no project id, so its key has an empty one; a second operation on the same draft in
// the same generation meets the same key and is turned away.
std::optional<WorkbenchOperationKey> ScriptFileController::slotKey() const {
    const auto target = m_target.lock();
    if (!target || target->isDisposed()) return std::nullopt;
    return WorkbenchOperationKey{.projectId = target->currentState().projectId,
                                 .sessionGeneration = target->sessionGeneration(),
                                 .scope = QLatin1String(kSlotTarget),
                                 .kind = WorkbenchOperationKind::scriptFile,
                                 .extra = std::nullopt};
}

std::optional<WorkbenchOperationTicket> ScriptFileController::beginScriptFileOperation() {
    const auto target = m_target.lock();
    const auto key = slotKey();
    if (!target || !key) return std::nullopt;
    return beginKeyedOperation(target->operations(), *key, target->sessionEpoch());
}

bool ScriptFileController::endScriptFileOperation(const WorkbenchOperationTicket& token) {
    const auto target = m_target.lock();
    return target && endKeyedOperation(target->operations(), token);
}

WorkbenchCommitStatus ScriptFileController::scopeStatus(const WorkbenchOperationTicket& token) const {
    const auto target = m_target.lock();
    return target ? target->operationStatus(token) : WorkbenchCommitStatus::disposed;
}

QCoro::Task<std::optional<WorkbenchScopedProject>> ScriptFileController::ensureProjectForUpload(
    WorkbenchOperationTicket token) {
    // The callable is copied into the coroutine frame, and no member is touched after the
    // suspension, so the await does not depend on this object staying alive.
    auto ensure = m_ensureProjectForScope;
    if (!ensure) throw StateError(QStringLiteral("Workbench project creation is not composed."));
    auto ensuring = ensure(std::move(token), WorkbenchProjectCreateSource::upload);
    std::optional<WorkbenchScopedProject> scoped = co_await std::move(ensuring);
    co_return scoped;
}

WorkbenchState ScriptFileController::markScriptFileBusy(const WorkbenchState& state) {
    return state.copyWith({.scriptFileBusy = true});
}

WorkbenchCommandOutcome<> ScriptFileController::applyInputResult(const WorkbenchCommandTicket& ticket,
                                                                 const WorkbenchInput& input,
                                                                 const WorkbenchStateUpdate& extra) {
    // The busy mark is left alone, because a deletion's answer may be followed by an upload in the
    // same operation.
    return ticket.commitOutcome([input, extra](const WorkbenchState& state) {
        // In copyWith a field left empty keeps its old value, so an input without a file cannot be
        // shown by an empty inputFile alone; clearInputFile is true in that case and removes the
        // old one.
        WorkbenchState next = state.copyWith({.ideaText = input.ideaText,
                                              .inputVersion = input.inputVersion,
                                              .inputFile = input.file,
                                              .canUploadNewFile = input.canUploadNewFile,
                                              .clearInputFile = !input.file.has_value()});
        // The extra update sees the state with the new input already in it; the default empty
        // function is skipped.
        return extra ? extra(next) : next;
    });
}

WorkbenchCommandOutcome<> ScriptFileController::reportScriptFileFailure(
    const WorkbenchOperationTicket& token, const std::optional<WorkbenchCommandTicket>& ticket,
    const std::exception_ptr& error) {
    // A failure while the project was being ensured comes before a ticket exists, and then only
    // the token can tell whether the scope still holds.
    const WorkbenchCommitStatus status = ticket ? ticket->state() : scopeStatus(token);
    if (status != WorkbenchCommitStatus::applied)
        return outcomeForCommitStatus(status).value_or(WorkbenchCommandOutcome<>::cancelled());

    const bool conflict = businessCodeOf(error) == QLatin1String("input_version_changed");
    const QString message = conflict ? kConflictMessage : kFailureMessage;
    // One update ends the busy mark and sets the message; it also sets inputConflict for a version
    // conflict and clears it for another failure.
    const WorkbenchStateUpdate shown = [message, conflict](const WorkbenchState& state) {
        return state.copyWith({.scriptFileBusy = false, .scriptFileMessage = message, .inputConflict = conflict});
    };
    if (ticket) {
        // The commit checks the scope again, and a refusal there takes the place of the failure
        // outcome.
        if (auto refused = outcomeForCommitStatus(ticket->commit(shown))) return *refused;
    } else if (const auto target = m_target.lock()) {
        // With no ticket to commit through, the state is set directly, relying on the token check
        // above.
        target->setState(shown(target->currentState()));
    }
    return WorkbenchCommandOutcome<>::failed(conflict ? WorkbenchCommandReason::conflict
                                                      : WorkbenchCommandReason::network,
                                             message);
}

}  // namespace corvane
