#pragma once

#include "app/workbench/core/workbench_input.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

// The uploaded script file of a project's input: replacing it and removing it. Both are checked
// before anything is sent and answer with the new input, whose version the next call expects.

namespace corvane {

class ApiClient;

struct ScriptFileUpload final {
    std::int64_t projectId = 0;
    std::optional<std::int64_t> scriptCopyId;
    QString fileName;
    QByteArray bytes;
    std::int64_t expectedVersion = 0;  // the input version
    QString clientMutationId;
};

struct ScriptFileDeletion final {
    std::int64_t projectId = 0;
    std::optional<std::int64_t> scriptCopyId;
    std::int64_t uploadFileId = 0;
    std::int64_t expectedVersion = 0;
    QString clientMutationId;
};

// POST project path + "/script-files" as multipart/form-data (expectedVersion, clientMutationId,
// scriptCopyId when given, file). The file must be a non-empty .md or .txt (any case), else
// ArgumentError("filename", "must name a non-empty MD or TXT file"). Label "workbench script file
// upload"; other failures are the raw ones.
QCoro::Task<WorkbenchInput> uploadWorkbenchScriptFile(std::shared_ptr<ApiClient> api, ScriptFileUpload upload);

// DELETE project path + "/script-files/" + the file id with {expectedVersion, clientMutationId,
// scriptCopyId when given}. Label "workbench script file deletion".
QCoro::Task<WorkbenchInput> deleteWorkbenchScriptFile(std::shared_ptr<ApiClient> api, ScriptFileDeletion deletion);

}  // namespace corvane
