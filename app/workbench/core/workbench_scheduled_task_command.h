#pragma once

#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "app/workbench/core/workbench_command_outcome.h"
#include "app/workbench/core/workbench_command_ticket.h"
#include "app/workbench/core/workbench_task_scheduler.h"
#include "app/workbench/core/workbench_task_supervisor_state.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace corvane {

// The body of a generation command: runs as the task body, reads and commits through the
// holder's ticket (scoped to the task), and ends with the command's outcome.
template <typename T>
using ScheduledTaskCommandBody = std::function<QCoro::Task<WorkbenchCommandOutcome<T>>(
    TaskExecutionContext context, std::shared_ptr<WorkbenchTicketHolder> holder)>;

// What a scheduled command reads from its controller.
struct ScheduledTaskCommandEnvironment {
    WorkbenchTaskScheduler& scheduler;  // the current owner's
    // Kept weak: it is rebuilt when the signed-in identity changes while a task runs.
    std::weak_ptr<WorkbenchTaskSupervisorState> supervisorState;
    // The controller's nextCommandStamp; used when the command asks to be the newest one.
    std::function<WorkbenchCommandStamp()> nextCommandStamp;
};

// The reason a failed task gives its command: cancellation, malformed response, overloaded,
// network (also a stopped observation), conflict, validation, else unknown.
WorkbenchCommandReason taskFailureReason(AppErrorKind kind);

// The task scope of a ticket: the task's dedupe key mapped to its task id at the next version of
// the ticket's live-scope registry (replacing an older entry of the key).
WorkbenchCommandTicket taskTicketOf(const WorkbenchCommandTicket& ticket, const QString& dedupeKey,
                                    const QString& taskId);

namespace detail {

// What the task body produced: the command body's outcome, or the ticket status that kept the
// body from running.
template <typename T>
struct ScheduledTaskInnerResult {
    std::optional<WorkbenchCommandOutcome<T>> outcome;
    WorkbenchCommitStatus notRun = WorkbenchCommitStatus::applied;
};

template <typename T>
QCoro::Task<ScheduledTaskInnerResult<T>> runTaskCommandBody(std::shared_ptr<WorkbenchTicketHolder> holder,
                                                            ScheduledTaskCommandBody<T> body,
                                                            TaskExecutionContext context) {
    // The ticket may have gone stale while the task waited in its lane.
    const auto status = holder->ticket.state();
    if (status != WorkbenchCommitStatus::applied) co_return ScheduledTaskInnerResult<T>{.outcome = std::nullopt, .notRun = status};
    auto outcome = co_await body(std::move(context), holder);
    co_return ScheduledTaskInnerResult<T>{.outcome = std::move(outcome), .notRun = WorkbenchCommitStatus::applied};
}

template <typename T>
std::optional<WorkbenchCommandOutcome<T>> outcomeOfTicket(const WorkbenchCommandTicket& ticket) {
    return outcomeForCommitStatus<T>(ticket.state());
}

template <typename T>
WorkbenchCommandOutcome<T> taskOutcomeOf(const WorkbenchAiTaskResult<ScheduledTaskInnerResult<T>>& result) {
    using Outcome = WorkbenchCommandOutcome<T>;
    switch (result.kind) {
    case WorkbenchAiTaskResultKind::completed:
        if (result.value && result.value->outcome) return *result.value->outcome;
        return outcomeForCommitStatus<T>(result.value ? result.value->notRun : WorkbenchCommitStatus::stale)
            .value_or(Outcome::stale());
    case WorkbenchAiTaskResultKind::failed:
        return Outcome::failed(result.error ? taskFailureReason(result.error->kind()) : WorkbenchCommandReason::unknown,
                               result.error ? result.error->userMessage() : unexpectedAppError()->userMessage());
    case WorkbenchAiTaskResultKind::cancelled: {
        auto outcome = Outcome::cancelled();
        outcome.message = result.error ? result.error->userMessage() : unexpectedAppError()->userMessage();
        return outcome;
    }
    }
    return Outcome::failedWithoutCause();
}

// Leaves the registry and the live scope as they were before the task, unless a newer command
// took them over meanwhile.
void releaseTaskCommand(const std::weak_ptr<WorkbenchTaskSupervisorState>& supervisorState, const QString& taskId,
                        const WorkbenchTaskSupervisorState::OperationState& operation,
                        const WorkbenchCommandTicket& ticket);

void logRefusedPayload(const ArgumentError& error);

}  // namespace detail

// Runs a generation command as a scheduled AI task of the current owner and maps the task's end
// to the command's outcome: blocked/duplicate or blocked/saturated when the scheduler refuses the
// task, else the body's own outcome, or a failed, cancelled or stale outcome. Never throws for a
// failed body. With `refresh` the command first becomes the newest (older general tickets stale).
template <typename T>
QCoro::Task<WorkbenchCommandOutcome<T>> runScheduledTaskCommand(ScheduledTaskCommandEnvironment environment,
                                                                WorkbenchAiTaskRequest request,
                                                                WorkbenchCommandTicket ticket,
                                                                ScheduledTaskCommandBody<T> body, bool refresh = false) {
    using Outcome = WorkbenchCommandOutcome<T>;
    using Inner = detail::ScheduledTaskInnerResult<T>;

    if (auto early = detail::outcomeOfTicket<T>(ticket)) co_return *early;

    auto holder = std::make_shared<WorkbenchTicketHolder>(WorkbenchTicketHolder{ticket});
    const QString dedupeKey = dedupeKeyOf(request);
    std::optional<TaskSubmitResult<Inner>> submitted;
    try {
        submitted = environment.scheduler.submit(
            std::move(request), [holder, body = std::move(body)](TaskExecutionContext context) {
                return detail::runTaskCommandBody<T>(holder, body, std::move(context));
            });
    } catch (const ArgumentError& error) {
        // A payload the freezer refuses is a fault of the command that built it, not of the user.
        detail::logRefusedPayload(error);
        co_return Outcome::failed(WorkbenchCommandReason::validation);
    }
    if (submitted->status == TaskSubmitStatus::duplicate) co_return Outcome::blocked(WorkbenchCommandReason::duplicate);
    if (submitted->status == TaskSubmitStatus::rejected) co_return Outcome::blocked(WorkbenchCommandReason::saturated);

    const auto operation = *submitted->operation;
    WorkbenchCommandTicket base = ticket;
    if (refresh && environment.nextCommandStamp) {
        const auto stamp = environment.nextCommandStamp();
        base = WorkbenchCommandTicket::withIdentity(
            ticket, ticket.identity().copyWith({.epoch = stamp.epoch, .sequence = stamp.sequence}));
    }
    holder->ticket = taskTicketOf(base, dedupeKey, operation.taskId());

    if (const auto registry = environment.supervisorState.lock()) registry->registerOperation(operation);
    std::optional<WorkbenchAiTaskResult<Inner>> result;
    try {
        result = co_await operation.result();
    } catch (...) {
        detail::releaseTaskCommand(environment.supervisorState, operation.taskId(), operation.state(), holder->ticket);
        throw;
    }
    // Mapped while the task scope is still registered: releasing it first would make the ticket stale.
    auto outcome = detail::outcomeOfTicket<T>(holder->ticket).value_or(detail::taskOutcomeOf<T>(*result));
    detail::releaseTaskCommand(environment.supervisorState, operation.taskId(), operation.state(), holder->ticket);
    co_return outcome;
}

}  // namespace corvane
