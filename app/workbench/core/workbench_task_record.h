#pragma once

#include "app/core/value_hash.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace corvane {

// The service's status of an AI task, each written on the wire as its member name.
enum class WorkbenchTaskStatus { queued, running, success, failed, cancelled };

QString memberName(WorkbenchTaskStatus status);  // "success"
QString toString(WorkbenchTaskStatus status);    // "WorkbenchTaskStatus.success"
std::optional<WorkbenchTaskStatus> workbenchTaskStatusFromWire(const QString& text);

// One AI task as the service returns it. The service sends no result object: a task's output
// is read from the resource it changed.
struct WorkbenchTaskRecord final {
    std::int64_t taskId = 0;
    QString taskType;  // the service's kind text
    WorkbenchTaskStatus taskStatus = WorkbenchTaskStatus::queued;
    QString stage;
    int progress = 0;  // 0 to 100
    std::int64_t projectId = 0;  // 0 for work that belongs to no project
    std::optional<std::int64_t> scriptCopyId;
    std::optional<std::int64_t> pendingCopyId;
    std::optional<std::int64_t> resultScriptCopyId;
    std::optional<QString> errorCode;
    std::optional<QString> errorMessage;
    QDateTime createdAt;                 // UTC
    std::optional<QDateTime> finishedAt;  // UTC

    bool operator==(const WorkbenchTaskRecord&) const = default;
    std::size_t hash() const {
        return hashValues(taskId, taskType, taskStatus, stage, progress, projectId, scriptCopyId, pendingCopyId,
                          resultScriptCopyId, errorCode, errorMessage, createdAt, finishedAt);
    }
};

// Reads the data object of a task answer strictly; the first bad field raises
// WorkbenchDataException naming it ("workbench task returned invalid ...").
WorkbenchTaskRecord parseWorkbenchTaskRecord(const nlohmann::json& data);

}  // namespace corvane
