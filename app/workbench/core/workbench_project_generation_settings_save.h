#pragma once

#include "app/core/uuid_v4.h"
#include "app/workbench/core/workbench_project_generation_settings.h"
#include "app/workbench/core/workbench_project_record.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class ApiClient;
class WorkbenchV2ProjectRepository;
struct WorkbenchState;

// What the context save needs, as callbacks so that tests can script each one.
struct ProjectContextSaveService {
    using RecordLoader = std::function<QCoro::Task<WorkbenchProjectRecord>(std::int64_t projectId)>;
    using ContextWriter = std::function<QCoro::Task<WorkbenchProjectRecord>(
        std::int64_t projectId, WorkbenchContextChangeSet changes, std::int64_t expectedContextVersion,
        QString clientMutationId)>;
    using ConflictTest = std::function<bool(const std::exception_ptr& error)>;

    RecordLoader loadRecord;
    ContextWriter writeContext;
    UuidGenerator newClientMutationId;
    ConflictTest isConflict;

    // The record loader of the repository, putProjectContext on the repository's client,
    // generateUuidV4 and isProjectContextConflict.
    static ProjectContextSaveService over(std::shared_ptr<WorkbenchV2ProjectRepository> repository);
};

inline constexpr auto kProjectContextChangedCode = "project_context_changed";

// True exactly for a business failure whose code is "project_context_changed".
bool isProjectContextConflict(const std::exception_ptr& error);

// PUT the project path + "/context" with the change set, expectedContextVersion and the trimmed
// clientMutationId; everything is checked before sending. Answers the service's project record.
QCoro::Task<WorkbenchProjectRecord> putProjectContext(std::shared_ptr<ApiClient> api, std::int64_t projectId,
                                                      WorkbenchContextChangeSet changes,
                                                      std::int64_t expectedContextVersion, QString clientMutationId);

// Loads the record, sends next against its context with its contextVersion (nothing when nothing
// differs: the record is the answer), and on a conflict, when retryAllowed, does it once more
// without retry.
QCoro::Task<WorkbenchProjectRecord> saveAgainstServerContext(ProjectContextSaveService service, bool retryAllowed,
                                                             std::int64_t projectId,
                                                             WorkbenchProjectGenerationSettings next);

// The save policy: against the server's context when forceReload is set or no version is known;
// else the fields of next that differ from base against contextVersion (none when nothing
// differs, and nothing is sent), with one reload and resend on a conflict.
QCoro::Task<std::optional<WorkbenchProjectRecord>> saveProjectContextChanges(
    ProjectContextSaveService service, bool forceReload, WorkbenchProjectGenerationSettings base,
    std::optional<std::int64_t> contextVersion, std::int64_t projectId, WorkbenchProjectGenerationSettings next);

// The state updates of a context save, applied through the command's ticket.
inline constexpr auto kContextSaveFailedMessage = "配置保存失败，请重试";
WorkbenchState markContextSaving(const WorkbenchState& state);
// With a record: its settings and contextVersion; without: next when keepLocal, else unchanged.
WorkbenchState finishContextSave(const WorkbenchState& state, const std::optional<WorkbenchProjectRecord>& record,
                                 bool keepLocal, const WorkbenchProjectGenerationSettings& next);
WorkbenchState failContextSave(const WorkbenchState& state);

}  // namespace corvane
