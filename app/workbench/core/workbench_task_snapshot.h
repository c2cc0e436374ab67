#pragma once

#include "app/core/value_hash.h"
#include "app/workbench/core/workbench_task_record.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace corvane {

// The supervisor's status of a task; `unknown` is only made on this device.
enum class SupervisedTaskStatus { pending, running, success, failure, cancelled, unknown };

QString toString(SupervisedTaskStatus status);  // "SupervisedTaskStatus.failure"
bool isTerminal(SupervisedTaskStatus status);
SupervisedTaskStatus supervisedStatusOf(WorkbenchTaskStatus status);

// The stages of snapshots made without a fetch, and those a recovery or ownership check sets.
namespace supervised_stage {
inline constexpr char kLocalPollingStopped[] = "local_polling_stopped";
inline constexpr char kTimeout[] = "timeout";
inline constexpr char kRecoveryTimeout[] = "recovery_timeout";
inline constexpr char kOwnershipMismatch[] = "ownership_mismatch";
inline constexpr char kSupervisorUnavailable[] = "supervisor_unavailable";
inline constexpr char kRecoveryUnavailable[] = "recovery_unavailable";
inline constexpr char kUnsupportedRemoteStatus[] = "unsupported_remote_status";
}  // namespace supervised_stage

// What the supervisor knows of a task after one fetch or a local stop.
struct SupervisedTaskSnapshot final {
    std::int64_t taskId = 0;
    SupervisedTaskStatus status = SupervisedTaskStatus::unknown;
    double progress = 0;  // 0 to 100
    QString stage;
    std::optional<std::int64_t> projectId;  // absent in local snapshots
    std::optional<std::int64_t> scriptCopyId;
    std::optional<std::int64_t> resultScriptCopyId;
    std::optional<QString> errorMessage;

    bool operator==(const SupervisedTaskSnapshot&) const = default;
    std::size_t hash() const {
        return hashValues(taskId, status, progress, stage, projectId, scriptCopyId, resultScriptCopyId, errorMessage);
    }

    static SupervisedTaskSnapshot fromRecord(const WorkbenchTaskRecord& record);
    // Tracking stopped on this device, or the supervisor went away.
    static SupervisedTaskSnapshot localPollingStopped(std::int64_t taskId);
    // Every polling round passed without a terminal status.
    static SupervisedTaskSnapshot timedOut(std::int64_t taskId);
    // A fetch returned a task this client cannot read.
    static SupervisedTaskSnapshot unsupportedRemoteStatus(std::int64_t taskId, QString failureMessage);
};

// Why an observation ended without a terminal status. Printed by member name.
enum class WorkbenchTaskObservationStopReason {
    detached,
    ownershipMismatch,
    supervisorUnavailable,
    timedOut,
    unsupportedRemoteStatus,
};

QString toString(WorkbenchTaskObservationStopReason reason);  // "timedOut"

// Finished with a terminal snapshot, or stopped with a reason.
struct TaskObservationResult final {
    std::variant<SupervisedTaskSnapshot, WorkbenchTaskObservationStopReason> value;

    static TaskObservationResult finished(SupervisedTaskSnapshot snapshot) { return {std::move(snapshot)}; }
    static TaskObservationResult stopped(WorkbenchTaskObservationStopReason reason) { return {reason}; }
    // A terminal snapshot finishes; otherwise its stage says why the observation stopped.
    static TaskObservationResult fromSnapshot(const SupervisedTaskSnapshot& snapshot);

    bool isFinished() const { return std::holds_alternative<SupervisedTaskSnapshot>(value); }
    const SupervisedTaskSnapshot* snapshot() const { return std::get_if<SupervisedTaskSnapshot>(&value); }
    std::optional<WorkbenchTaskObservationStopReason> stopReason() const;

    bool operator==(const TaskObservationResult&) const = default;
    std::size_t hash() const { return hashValue(value); }
};

}  // namespace corvane
