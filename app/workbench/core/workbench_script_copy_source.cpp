#include "app/workbench/core/workbench_script_copy_source.h"

#include "app/core/app_error.h"
#include "app/workbench/core/workbench_v2_project_repository_current_copy.h"

namespace corvane {

QCoro::Task<std::vector<ScriptCopySummary>> ScriptCopyListSource::fetchCopies(std::int64_t projectId) {
    auto api = m_api;  // the source may go while the request runs
    if (!api) throw NetworkError(QStringLiteral("Workbench V2 script copy API is unavailable"));
    co_return co_await loadScriptCopyList(std::move(api), projectId);
}

}  // namespace corvane
