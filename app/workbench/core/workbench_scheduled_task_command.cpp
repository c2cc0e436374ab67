/*
 * Holds the parts of a scheduled command that do not depend on its result type. taskTicketOf()
 * ties the command's ticket to its submitted task, taskFailureReason() translates the error of a
 * failed one, and releaseTaskCommand() undoes the registration when the task has ended.
 */
#include "app/workbench/core/workbench_scheduled_task_command.h"

#include "platform/logger.h"

namespace corvane {

WorkbenchCommandReason taskFailureReason(AppErrorKind kind) {
    switch (kind) {
    case AppErrorKind::appCancelled: return WorkbenchCommandReason::cancelled;
    case AppErrorKind::format: return WorkbenchCommandReason::malformedResponse;
    case AppErrorKind::overloaded: return WorkbenchCommandReason::overloaded;
    case AppErrorKind::network:
    case AppErrorKind::serviceUnavailable:
    case AppErrorKind::taskObservationStopped: return WorkbenchCommandReason::network;
    case AppErrorKind::conflict: return WorkbenchCommandReason::conflict;
    case AppErrorKind::validation: return WorkbenchCommandReason::validation;
    // Kinds not listed end up here, including ones added later, so a new kind that needs its own
    // reason must get a case above.
    default: return WorkbenchCommandReason::unknown;
    }
}

WorkbenchCommandTicket taskTicketOf(const WorkbenchCommandTicket& ticket, const QString& dedupeKey,
                                    const QString& taskId) {
    const auto& scopes = ticket.scopes();
    // A ticket without a scope registry has nothing to be scoped in and goes on unchanged.
    if (!scopes) return ticket;
    const std::int64_t version = scopes->issue(dedupeKey, taskId);
    return ticket.withScope(dedupeKey, taskId, version);
}

namespace detail {

void releaseTaskCommand(const std::weak_ptr<WorkbenchTaskSupervisorState>& supervisorState, const QString& taskId,
                        const WorkbenchTaskSupervisorState::OperationState& operation,
                        const WorkbenchCommandTicket& ticket) {
    // The supervisor state may have been rebuilt while the task ran; then there is no entry left
    // to remove.
    if (const auto registry = supervisorState.lock()) registry->removeIfCurrent(taskId, operation);
    const auto& identity = ticket.identity();
    // Only a ticket that went through taskTicketOf() is sure to carry all three parts. The version
    // tells apart two holders of one key: if this task was issued version 3 and a newer one
    // version 4, releasing 3 leaves the newer scope in place.
    if (ticket.scopes() && identity.scopeKey && identity.scopeResource && identity.scopeVersion)
        ticket.scopes()->release(*identity.scopeKey, *identity.scopeResource, *identity.scopeVersion);
}

void logRefusedPayload(const ArgumentError& error) {
    platform::logError(QStringLiteral("runScheduledTaskCommand.payload"), error.toString());
}

}  // namespace detail

}  // namespace corvane
