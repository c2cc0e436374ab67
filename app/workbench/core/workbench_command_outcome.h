#pragma once

#include "app/workbench/core/workbench_command_identity.h"

#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace corvane {

enum class WorkbenchCommandStatus { applied, blocked, stale, cancelled, failed };

enum class WorkbenchCommandReason {
    cancelled,
    conflict,
    duplicate,
    malformedResponse,
    network,
    overloaded,
    saturated,
    unknown,
    validation,
};

QString toString(WorkbenchCommandStatus status);  // "WorkbenchCommandStatus.blocked"
QString toString(WorkbenchCommandReason reason);  // "WorkbenchCommandReason.duplicate"

// What every workbench command ends with: whether it changed the workbench and, if not, why.
// T is the command's value; commands without one use the default (std::monostate, never set).
template <typename T = std::monostate>
struct WorkbenchCommandOutcome final {
    WorkbenchCommandStatus status = WorkbenchCommandStatus::applied;
    std::optional<T> value;
    std::optional<WorkbenchCommandReason> reason;
    std::optional<QString> message;  // a user-facing text chosen by the command

    static WorkbenchCommandOutcome applied() { return {}; }
    static WorkbenchCommandOutcome appliedWith(T result) {
        return {.status = WorkbenchCommandStatus::applied, .value = std::move(result)};
    }
    static WorkbenchCommandOutcome stale() { return {.status = WorkbenchCommandStatus::stale}; }
    static WorkbenchCommandOutcome cancelled() {
        return {.status = WorkbenchCommandStatus::cancelled, .reason = WorkbenchCommandReason::cancelled};
    }
    static WorkbenchCommandOutcome blocked(WorkbenchCommandReason why, std::optional<QString> text = std::nullopt) {
        return {.status = WorkbenchCommandStatus::blocked, .reason = why, .message = std::move(text)};
    }
    static WorkbenchCommandOutcome failed(WorkbenchCommandReason why, std::optional<QString> text = std::nullopt) {
        return {.status = WorkbenchCommandStatus::failed, .reason = why, .message = std::move(text)};
    }
    // The shared constants of the table of outcomes.
    static WorkbenchCommandOutcome blockedWithoutCause() { return blocked(WorkbenchCommandReason::unknown); }
    static WorkbenchCommandOutcome blockedByValidation() { return blocked(WorkbenchCommandReason::validation); }
    static WorkbenchCommandOutcome blockedAsDuplicate() { return blocked(WorkbenchCommandReason::duplicate); }
    static WorkbenchCommandOutcome failedWithoutCause() { return failed(WorkbenchCommandReason::unknown); }
    static WorkbenchCommandOutcome failedByValidation() { return failed(WorkbenchCommandReason::validation); }

    bool isApplied() const { return status == WorkbenchCommandStatus::applied; }

    // The same status, reason and message for a command of another value type; the value is dropped.
    template <typename U>
    WorkbenchCommandOutcome<U> as() const {
        return {.status = status, .value = std::nullopt, .reason = reason, .message = message};
    }

    bool operator==(const WorkbenchCommandOutcome&) const = default;
};

// For commands whose value is only a success flag.
inline WorkbenchCommandOutcome<bool> appliedWithTrue() { return WorkbenchCommandOutcome<bool>::appliedWith(true); }

// applied gives none (go on), stale the stale outcome, disposed the cancelled outcome.
template <typename T = std::monostate>
std::optional<WorkbenchCommandOutcome<T>> outcomeForCommitStatus(WorkbenchCommitStatus status) {
    switch (status) {
        case WorkbenchCommitStatus::applied: return std::nullopt;
        case WorkbenchCommitStatus::stale: return WorkbenchCommandOutcome<T>::stale();
        case WorkbenchCommitStatus::disposed: return WorkbenchCommandOutcome<T>::cancelled();
    }
    return std::nullopt;
}

// The toast text of a blocked or failed outcome: its own message when it has a non-blank one
// (trimmed), else the text of its status and reason. None for every other status.
std::optional<QString> commandOutcomeMessage(WorkbenchCommandStatus status,
                                             const std::optional<WorkbenchCommandReason>& reason,
                                             const std::optional<QString>& message);

template <typename T>
std::optional<QString> commandOutcomeMessage(const WorkbenchCommandOutcome<T>& outcome) {
    return commandOutcomeMessage(outcome.status, outcome.reason, outcome.message);
}

}  // namespace corvane
