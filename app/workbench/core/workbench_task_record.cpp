/*
 * Turns the service's JSON for one AI task into a typed record and maps task statuses to and from
 * their wire text. Parsing stops at the first field that breaks a rule and throws, so a caller
 * gets either a complete record or none.
 */
#include "app/workbench/core/workbench_task_record.h"

#include "app/core/json_validators.h"

namespace corvane {
namespace {

const QString kLabel = QStringLiteral("workbench task");

// Year 9999: beyond it a seconds count is no time the service could mean.
constexpr std::int64_t kLatestSeconds = 253'402'300'799;

[[noreturn]] void fail(const QString& rest) { throw WorkbenchDataException(kLabel + rest); }

QDateTime utcTime(std::int64_t seconds, const char* field, bool optional) {
    // Only the upper end is tested here. 253402300799 still passes, as 9999-12-31 23:59:59 UTC,
    // while a count in milliseconds such as 1700000000000 is refused.
    if (seconds > kLatestSeconds) {
        fail(QLatin1String(optional ? " returned invalid optional positive integer field "
                                    : " returned invalid positive integer field ") +
             QLatin1String(field));
    }
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

std::optional<QString> optionalString(const nlohmann::json& data, const char* field) {
    const auto& value = jsonFieldOrNull(data, field);
    // JSON null means no value, but an empty string is kept as a value.
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) fail(QLatin1String(" returned invalid optional string ") + QLatin1String(field));
    return QString::fromStdString(value.get_ref<const std::string&>());
}

}  // namespace

QString memberName(WorkbenchTaskStatus status) {
    switch (status) {
    case WorkbenchTaskStatus::queued: return QStringLiteral("queued");
    case WorkbenchTaskStatus::running: return QStringLiteral("running");
    case WorkbenchTaskStatus::success: return QStringLiteral("success");
    case WorkbenchTaskStatus::failed: return QStringLiteral("failed");
    case WorkbenchTaskStatus::cancelled: return QStringLiteral("cancelled");
    }
    return {};
}

QString toString(WorkbenchTaskStatus status) { return QStringLiteral("WorkbenchTaskStatus.") + memberName(status); }

std::optional<WorkbenchTaskStatus> workbenchTaskStatusFromWire(const QString& text) {
    // Comparing through memberName keeps one spelling for both directions. The match is
    // case-sensitive, so "Success" gives nullopt. A new status must be added to this list as well,
    // or parsing will reject it.
    for (const auto status : {WorkbenchTaskStatus::queued, WorkbenchTaskStatus::running, WorkbenchTaskStatus::success,
                              WorkbenchTaskStatus::failed, WorkbenchTaskStatus::cancelled})
        if (memberName(status) == text) return status;
    return std::nullopt;
}

WorkbenchTaskRecord parseWorkbenchTaskRecord(const nlohmann::json& data) {
    WorkbenchTaskRecord record;

    const QString statusText = requireStringField(data, "taskStatus", kLabel);
    const auto status = workbenchTaskStatusFromWire(statusText);
    if (!status) fail(QStringLiteral(" returned unsupported taskStatus ") + statusText);
    record.taskStatus = *status;

    const auto progress = jsonExactInt(jsonFieldOrNull(data, "progress"));
    // Both ends are allowed, so 0 and 100 pass and 101 fails. The check comes before the narrowing
    // to int.
    if (!progress || *progress < 0 || *progress > 100) fail(QStringLiteral(" returned invalid progress"));
    record.progress = int(*progress);

    record.taskType = requireStringField(data, "taskType", kLabel);
    record.stage = requireStringField(data, "stage", kLabel);
    // Trimming serves the blank check only; the stored texts keep their outer spaces.
    if (record.taskType.trimmed().isEmpty() || record.stage.trimmed().isEmpty())
        fail(QStringLiteral(" returned a blank task type or stage"));

    // The order of these reads decides which error is reported when several fields are bad. The
    // times are read here but range-checked only at the end, after the other fields.
    const std::int64_t createdAt = requirePositiveIntField(data, "createdAt", kLabel);
    const auto finishedAt = optionalPositiveIntField(data, "finishedAt", kLabel);

    record.taskId = requirePositiveIntField(data, "taskId", kLabel);

    const auto projectId = jsonExactInt(jsonFieldOrNull(data, "projectId"));
    // Unlike the task id, a project id of 0 is valid here.
    if (!projectId || *projectId < 0) fail(QStringLiteral(" returned invalid non-negative integer projectId"));
    record.projectId = *projectId;

    record.scriptCopyId = optionalPositiveIntField(data, "scriptCopyId", kLabel);
    record.pendingCopyId = optionalPositiveIntField(data, "pendingCopyId", kLabel);
    record.resultScriptCopyId = optionalPositiveIntField(data, "resultScriptCopyId", kLabel);

    record.errorCode = optionalString(data, "errorCode");
    record.errorMessage = optionalString(data, "errorMessage");

    record.createdAt = utcTime(createdAt, "createdAt", false);
    if (finishedAt) record.finishedAt = utcTime(*finishedAt, "finishedAt", true);
    return record;
}

}  // namespace corvane
