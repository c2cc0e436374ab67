#pragma once

#include "app/workbench/copy/script_copy_detail.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <memory>

// The script-copy resources under a project and the read of one copy's detail. The copy list is
// loadScriptCopyList of the workbench core, and its current-copy rule pickCurrentScriptCopyId.

namespace corvane {

class ApiClient;

// The project path + "/script-copies"; a project id < 1 raises ArgumentError("id", "must be positive").
QString scriptCopiesPath(std::int64_t projectId);
// scriptCopiesPath + "/" + the copy id; a copy id < 1 raises the same error. The per-copy
// resources hang below it.
QString scriptCopyPath(std::int64_t projectId, std::int64_t scriptCopyId);

// GET scriptCopyPath, label "script copy detail"; both ids checked ("projectId", "scriptCopyId",
// "must be positive") before sending. Failures are the raw ones (HTTP client, format, business).
QCoro::Task<ScriptCopyDetail> fetchScriptCopyDetail(std::shared_ptr<ApiClient> api, std::int64_t projectId,
                                                    std::int64_t scriptCopyId);

}  // namespace corvane
