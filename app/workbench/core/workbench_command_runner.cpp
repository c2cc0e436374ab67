/*
 * Runs command bodies that return no value and sorts the errors bodies throw. Both public entry
 * points lead to runVoidBody() and differ only in whether a body without an applied commit counts
 * as blocked.
 */
#include "app/workbench/core/workbench_command_runner.h"

#include "app/core/app_error.h"
#include "platform/cancel_token.h"

namespace corvane {

namespace detail {

// Rethrows the error to find its type by catch clause. The pointer must not be null, as rethrowing
// a null one is undefined.
CommandErrorClass classifyCommandError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const AppError&) {
        return CommandErrorClass::appError;
    } catch (const platform::OperationCancelled&) {
        return CommandErrorClass::cancellation;
    } catch (...) {
        return CommandErrorClass::other;
    }
}

}  // namespace detail

QCoro::Task<WorkbenchCommandOutcome<>> WorkbenchCommandRunner::runVoid(WorkbenchCommandTicket ticket,
                                                                       WorkbenchCommandBody<void> body) {
    return runVoidBody(std::move(ticket), std::move(body), true);
}

QCoro::Task<WorkbenchCommandOutcome<>> WorkbenchCommandRunner::runVoidOptionalCommit(WorkbenchCommandTicket ticket,
                                                                                     WorkbenchCommandBody<void> body,
                                                                                     bool commitRequired) {
    return runVoidBody(std::move(ticket), std::move(body), commitRequired);
}

QCoro::Task<WorkbenchCommandOutcome<>> WorkbenchCommandRunner::runVoidBody(WorkbenchCommandTicket ticket,
                                                                           WorkbenchCommandBody<void> body,
                                                                           bool commitRequired) {
    // A ticket that is already stale or disposed ends here, before the body has any effect.
    if (auto early = outcomeForCommitStatus(ticket.state())) co_return *early;
    auto context = std::make_shared<WorkbenchCommandContext>(ticket);
    std::exception_ptr error;
    try {
        co_await body(context);
    } catch (...) {
        error = std::current_exception();
    }
    // App errors leave this coroutine as exceptions, because errorOutcome() throws them again.
    if (error) co_return errorOutcome<std::monostate>(ticket, error, WorkbenchCommandReason::unknown);
    if (auto refused = afterBody<std::monostate>(ticket, *context)) co_return *refused;
    // Checked after the refusals, so a body whose only commit was refused ends as stale or
    // cancelled, not as blocked.
    if (commitRequired && context->commits == 0) co_return WorkbenchCommandOutcome<>::blockedWithoutCause();
    co_return WorkbenchCommandOutcome<>::applied();
}

}  // namespace corvane
