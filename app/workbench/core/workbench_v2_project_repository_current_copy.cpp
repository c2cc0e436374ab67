/*
 * Loads a project's script copies and picks the current one. The answer's body is unwrapped from
 * its envelope, its list is parsed item by item, and the pick then works on the parsed records
 * with no further request. Nothing here catches what the field readers throw, so one bad item
 * fails the whole list.
 */
#include "app/workbench/core/workbench_v2_project_repository_current_copy.h"

#include "app/core/api_client.h"
#include "app/core/api_envelope.h"
#include "app/core/api_request.h"
#include "app/core/app_error.h"
#include "app/core/json_validators.h"
#include "app/workbench/core/workbench_v2_project_repository_checks.h"

namespace corvane {
namespace {

const QString kSummaryLabel = QStringLiteral("script copy summary");
const QString kListLabel = QStringLiteral("script copy list");

}  // namespace

ScriptCopySummary parseScriptCopySummary(const nlohmann::json& item) {
    ScriptCopySummary summary;
    summary.scriptCopyId = requirePositiveIntField(item, "scriptCopyId", kSummaryLabel);
    summary.scriptCopyName = requireStringField(item, "scriptCopyName", kSummaryLabel);
    summary.copyNo = requirePositiveIntField(item, "copyNo", kSummaryLabel);
    summary.scriptVersion = requirePositiveIntField(item, "scriptVersion", kSummaryLabel);
    const bool scriptLocked = requireBoolField(item, "isScriptLocked", kSummaryLabel);
    summary.storyboardGenerated = requireBoolField(item, "isStoryboardGenerated", kSummaryLabel);
    // A generated storyboard locks the copy too: isScriptLocked false with isStoryboardGenerated
    // true still gives locked = true.
    summary.locked = scriptLocked || summary.storyboardGenerated;
    summary.current = requireBoolField(item, "isCurrent", kSummaryLabel);
    summary.createdAt = readNonNegativeIntField(item, "createdAt", kSummaryLabel);
    return summary;
}

std::vector<ScriptCopySummary> parseScriptCopyList(const nlohmann::json& data) {
    const nlohmann::json list = requireListField(data, "list", kListLabel);
    std::vector<ScriptCopySummary> copies;
    copies.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The index goes into the message, so a third item that is no object is reported under
        // "script copy list[2]".
        const auto item = requireJsonObject(list[i], kListLabel + u'[' + QString::number(i) +
                                                         QStringLiteral("] returned invalid object field value"));
        copies.push_back(parseScriptCopySummary(item));
    }
    return copies;
}

// The client is taken by value, so the coroutine holds its own reference and the client outlives
// the wait for the answer.
QCoro::Task<std::vector<ScriptCopySummary>> loadScriptCopyList(std::shared_ptr<ApiClient> api,
                                                               std::int64_t projectId) {
    // Checked before the path is built so that the error names "projectId"; workbenchProjectPath
    // would reject the same value as "id".
    requirePositive(projectId, QStringLiteral("projectId"));
    const QString path = workbenchProjectPath(projectId) + QStringLiteral("/script-copies");
    const auto response = co_await guardApiRequest(kListLabel, api->get(path));
    co_return parseScriptCopyList(parseApiEnvelope(response.body, kListLabel));
}

std::optional<std::int64_t> pickCurrentScriptCopyId(const std::vector<ScriptCopySummary>& copies) {
    bool anyCurrent = false;
    // A full pass comes first, because whether unflagged copies may compete depends on the whole
    // list.
    for (const auto& copy : copies) anyCurrent = anyCurrent || copy.current;
    const ScriptCopySummary* best = nullptr;
    for (const auto& copy : copies) {
        if (anyCurrent && !copy.current) continue;
        // With (copyNo, createdAt) of (2, 900), (3, 100) and (3, 200), the last wins; on a full
        // tie the earlier item stays.
        if (!best || copy.copyNo > best->copyNo || (copy.copyNo == best->copyNo && copy.createdAt > best->createdAt))
            best = &copy;
    }
    if (!best) return std::nullopt;
    return best->scriptCopyId;
}

}  // namespace corvane
