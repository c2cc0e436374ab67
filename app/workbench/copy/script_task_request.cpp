/*
 * Checks a script generation request, turns it into the JSON body, and maps the service's first
 * answer to a typed task start. A request is a plain struct that can be filled in without checked,
 * so toJson does not rely on it having run.
 */
#include "app/workbench/copy/script_task_request.h"

#include "app/core/app_exceptions.h"

namespace corvane {
namespace {

constexpr qsizetype kMaxOperationIdLength = 64;

// False for an absent value as well as for zero and below.
bool positive(const std::optional<std::int64_t>& value) { return value && *value > 0; }

}  // namespace

QString wireText(WorkbenchV2ScriptTaskMode mode) {
    switch (mode) {
        case WorkbenchV2ScriptTaskMode::create: return QStringLiteral("create");
        case WorkbenchV2ScriptTaskMode::regenerate: return QStringLiteral("regenerate");
    }
    // Reached only by a number cast to the enum; callers can take the empty text as a sign of an
    // unsupported mode.
    return {};
}

ScriptTaskRequest ScriptTaskRequest::checked(ScriptTaskRequest request) {
    const bool create = request.taskMode == WorkbenchV2ScriptTaskMode::create;
    const bool regenerate = request.taskMode == WorkbenchV2ScriptTaskMode::regenerate;
    // A mode outside the enum makes both flags false, so it fails here too. Create with a source
    // version but no copy id is refused, as is regenerate with only one of the two.
    const bool sourceFits = (create && !request.scriptCopyId && !request.sourceScriptVersion) ||
                            (regenerate && positive(request.scriptCopyId) && positive(request.sourceScriptVersion));
    if (request.projectId < 1 || request.projectContextVersion < 1 ||
        (request.uploadFileId && *request.uploadFileId < 1) || !sourceFits)
        throw ArgumentError(QStringLiteral("Invalid V2 script task request"));
    // The length is measured after trimming: 64 characters between two spaces pass, while spaces
    // alone count as empty. The error carries the text as it was given.
    const QString operationId = request.operationId.trimmed();
    if (operationId.isEmpty() || operationId.size() > kMaxOperationIdLength) {
        throw ArgumentError(QStringLiteral("operationId"), QStringLiteral("must contain between 1 and 64 characters"),
                            request.operationId);
    }
    request.operationId = operationId;
    return request;
}

nlohmann::ordered_json ScriptTaskRequest::toJson() const {
    nlohmann::ordered_json body;
    body["taskMode"] = wireText(taskMode).toStdString();
    body["ideaText"] = ideaText.toStdString();
    nlohmann::ordered_json assets = nlohmann::ordered_json::array();
    // The assets are plain json, a different type from the ordered body, so each goes through its
    // text. Its own keys come out sorted, as plain json keeps them.
    for (const auto& asset : referencedAssets) assets.push_back(nlohmann::ordered_json::parse(asset.dump()));
    body["referencedAssets"] = std::move(assets);
    // An absent optional leaves its key out instead of sending null.
    if (uploadFileId) body["uploadFileId"] = *uploadFileId;
    if (scriptCopyId) body["scriptCopyId"] = *scriptCopyId;
    if (sourceScriptVersion) body["sourceScriptVersion"] = *sourceScriptVersion;
    body["projectContextVersion"] = projectContextVersion;
    body["clientMutationId"] = operationId.trimmed().toStdString();
    return body;
}

ScriptTaskStart scriptTaskStartFrom(const ScriptGenerationAnswer& answer) {
    ScriptTaskStart start{.taskId = answer.taskId, .projectId = answer.projectId, .pendingCopyId = answer.pendingCopyId};
    // Matched exactly, including case. A finished status such as "success" is refused, because a
    // new task cannot start there.
    if (answer.taskStatus == QLatin1String("queued")) {
        start.status = ScriptGenerationTaskStatus::queued;
    } else if (answer.taskStatus == QLatin1String("running")) {
        start.status = ScriptGenerationTaskStatus::running;
    } else {
        throw StateError(QStringLiteral("Unsupported initial V2 task status ") + answer.taskStatus);
    }
    return start;
}

}  // namespace corvane
