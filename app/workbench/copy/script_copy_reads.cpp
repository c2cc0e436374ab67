/*
 * Builds the paths of a project's script copies and reads one copy's detail. The per-copy path
 * extends the list path, and the read sends a GET to it, opens the response envelope and parses
 * the data in it.
 */
#include "app/workbench/copy/script_copy_reads.h"

#include "app/core/api_client.h"
#include "app/core/api_envelope.h"
#include "app/core/api_request.h"
#include "app/workbench/core/workbench_v2_project_repository_checks.h"

namespace corvane {

QString scriptCopiesPath(std::int64_t projectId) {
    return workbenchProjectPath(projectId) + QStringLiteral("/script-copies");
}

QString scriptCopyPath(std::int64_t projectId, std::int64_t scriptCopyId) {
    const QString base = scriptCopiesPath(projectId);
    return base + u'/' + QString::number(requirePositiveId(scriptCopyId));
}

QCoro::Task<ScriptCopyDetail> fetchScriptCopyDetail(std::shared_ptr<ApiClient> api, std::int64_t projectId,
                                                    std::int64_t scriptCopyId) {
    const QString label = QStringLiteral("script copy detail");
    // Checked here although the path builders check too, because theirs would name the argument
    // just "id".
    requirePositive(projectId, QStringLiteral("projectId"));
    requirePositive(scriptCopyId, QStringLiteral("scriptCopyId"));
    const auto response = co_await guardApiRequest(label, api->get(scriptCopyPath(projectId, scriptCopyId)));
    co_return parseScriptCopyDetail(parseApiEnvelope(response.body, label));
}

}  // namespace corvane
