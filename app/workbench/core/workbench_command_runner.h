#pragma once

#include "app/workbench/core/workbench_command_outcome.h"
#include "app/workbench/core/workbench_command_ticket.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

template <typename T>
using WorkbenchCommandBody = std::function<QCoro::Task<T>(std::shared_ptr<WorkbenchCommandContext>)>;

namespace detail {

enum class CommandErrorClass { appError, cancellation, other };

// App errors are thrown again to the caller; everything else becomes an outcome.
CommandErrorClass classifyCommandError(const std::exception_ptr& error);

}  // namespace detail

// Runs a command body with a context on its ticket and turns its result, its commits and its
// errors into one outcome. The ticket is checked before the body, after it and when mapping an
// error, so a result that arrives after the user moved on never reaches the state.
// App errors are never turned into outcomes: they reach the caller unchanged, whose guard shows
// them through the user-facing error table. A cancelled wait inside the body ends the command as
// cancelled rather than failed.
// Stateless: its operations are static, and one shared instance serves every controller.
class WorkbenchCommandRunner {
public:
    // The body's value is accepted when `accepts` says so (any value when none is given), else the
    // command failed with the default reason.
    template <typename T>
    static QCoro::Task<WorkbenchCommandOutcome<T>> runWithOutcome(WorkbenchCommandTicket ticket,
                                                                  WorkbenchCommandBody<T> body,
                                                                  std::function<bool(const T&)> accepts,
                                                                  WorkbenchCommandReason defaultReason) {
        if (auto early = outcomeForCommitStatus<T>(ticket.state())) co_return *early;
        auto context = std::make_shared<WorkbenchCommandContext>(ticket);
        std::optional<T> value;
        std::exception_ptr error;
        try {
            value.emplace(co_await body(context));
        } catch (...) {
            error = std::current_exception();
        }
        if (error) co_return errorOutcome<T>(ticket, error, defaultReason);
        if (auto refused = afterBody<T>(ticket, *context)) co_return *refused;
        if (!accepts || accepts(*value)) co_return WorkbenchCommandOutcome<T>::appliedWith(std::move(*value));
        co_return WorkbenchCommandOutcome<T>::failed(defaultReason);
    }

    // For script copy and asset mutations: a body that answers no value failed.
    template <typename T>
    static QCoro::Task<WorkbenchCommandOutcome<T>> run(WorkbenchCommandTicket ticket,
                                                       WorkbenchCommandBody<std::optional<T>> body,
                                                       WorkbenchCommandReason defaultReason) {
        auto outcome = co_await runWithOutcome<std::optional<T>>(
            std::move(ticket), std::move(body), [](const std::optional<T>& value) { return value.has_value(); },
            defaultReason);
        co_return normalizeRunOutcome(std::move(outcome), defaultReason);
    }

    // For bodies without a value: applied when the body made at least one applied commit,
    // else blocked (it changed nothing).
    static QCoro::Task<WorkbenchCommandOutcome<>> runVoid(WorkbenchCommandTicket ticket,
                                                          WorkbenchCommandBody<void> body);

    // The generic scoped mutation: the value is applied unless `validate` refuses it.
    template <typename T>
    static QCoro::Task<WorkbenchCommandOutcome<T>> runScoped(WorkbenchCommandTicket ticket,
                                                             WorkbenchCommandBody<T> body,
                                                             std::function<bool(const T&)> validate = {}) {
        if (auto early = outcomeForCommitStatus<T>(ticket.state())) co_return *early;
        auto context = std::make_shared<WorkbenchCommandContext>(ticket);
        std::optional<T> value;
        std::exception_ptr error;
        try {
            value.emplace(co_await body(context));
        } catch (...) {
            error = std::current_exception();
        }
        if (error) co_return errorOutcome<T>(ticket, error, WorkbenchCommandReason::unknown);
        if (auto refused = afterBody<T>(ticket, *context)) co_return *refused;
        if (validate && !validate(*value)) co_return WorkbenchCommandOutcome<T>::failedWithoutCause();
        co_return WorkbenchCommandOutcome<T>::appliedWith(std::move(*value));
    }

    // Like runVoid, but a body that commits nothing is applied unless a commit is required.
    static QCoro::Task<WorkbenchCommandOutcome<>> runVoidOptionalCommit(WorkbenchCommandTicket ticket,
                                                                        WorkbenchCommandBody<void> body,
                                                                        bool commitRequired = false);

    // What `run` makes of an outcome: an applied outcome needs a value, and blocked and failed
    // ones take the default reason when they have none.
    template <typename T>
    static WorkbenchCommandOutcome<T> normalizeRunOutcome(WorkbenchCommandOutcome<std::optional<T>> outcome,
                                                          WorkbenchCommandReason defaultReason) {
        switch (outcome.status) {
            case WorkbenchCommandStatus::applied:
                if (outcome.value && *outcome.value)
                    return WorkbenchCommandOutcome<T>::appliedWith(std::move(**outcome.value));
                return WorkbenchCommandOutcome<T>::failed(defaultReason);
            case WorkbenchCommandStatus::blocked:
                return WorkbenchCommandOutcome<T>::blocked(outcome.reason.value_or(defaultReason), outcome.message);
            case WorkbenchCommandStatus::stale: return WorkbenchCommandOutcome<T>::stale();
            case WorkbenchCommandStatus::cancelled: return WorkbenchCommandOutcome<T>::cancelled();
            case WorkbenchCommandStatus::failed:
                return WorkbenchCommandOutcome<T>::failed(outcome.reason.value_or(defaultReason), outcome.message);
        }
        return WorkbenchCommandOutcome<T>::failed(defaultReason);
    }

private:
    static QCoro::Task<WorkbenchCommandOutcome<>> runVoidBody(WorkbenchCommandTicket ticket,
                                                              WorkbenchCommandBody<void> body, bool commitRequired);

    // A commit of the body came back stale or disposed, or the ticket went stale meanwhile.
    template <typename T>
    static std::optional<WorkbenchCommandOutcome<T>> afterBody(const WorkbenchCommandTicket& ticket,
                                                               const WorkbenchCommandContext& context) {
        if (auto refused = outcomeForCommitStatus<T>(context.status)) return refused;
        return outcomeForCommitStatus<T>(ticket.state());
    }

    template <typename T>
    static WorkbenchCommandOutcome<T> errorOutcome(const WorkbenchCommandTicket& ticket,
                                                   const std::exception_ptr& error, WorkbenchCommandReason reason) {
        const auto errorClass = detail::classifyCommandError(error);
        if (errorClass == detail::CommandErrorClass::appError) std::rethrow_exception(error);
        if (auto refused = outcomeForCommitStatus<T>(ticket.state())) return *refused;
        if (errorClass == detail::CommandErrorClass::cancellation) return WorkbenchCommandOutcome<T>::cancelled();
        return WorkbenchCommandOutcome<T>::failed(reason);
    }
};

}  // namespace corvane
