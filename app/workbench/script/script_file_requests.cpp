/*
 * Sends the two changes to a project's script file, upload and removal, and turns each answer into
 * a fresh WorkbenchInput. Both coroutines check their arguments first, then build the request,
 * await it through guardApiRequest and parse the response body under their own label. The expected
 * version and the client mutation id go with both requests; the script copy id goes only when it
 * is set.
 */
#include "app/workbench/script/script_file_requests.h"

#include "app/core/api_client.h"
#include "app/core/api_request.h"
#include "app/core/app_exceptions.h"
#include "app/workbench/core/workbench_v2_project_repository_checks.h"

namespace corvane {
namespace {

const QString kUploadLabel = QStringLiteral("workbench script file upload");
const QString kDeletionLabel = QStringLiteral("workbench script file deletion");

// The upload posts to this path as it stands; the deletion adds a slash and the file id, so upload
// file 7 is addressed as ".../script-files/7".
QString scriptFilesPath(std::int64_t projectId) {
    return workbenchProjectPath(projectId) + QStringLiteral("/script-files");
}

// The trimmed name of a non-empty Markdown or text file.
QString requireScriptFileName(const QString& fileName, const QByteArray& bytes) {
    // The ending is tested on a trimmed, lowercased copy, so " Plot.MD " passes and comes back as
    // "Plot.MD" with its case kept. The error carries the name as it was given.
    const QString trimmed = fileName.trimmed();
    const QString lower = trimmed.toLower();
    const bool scriptFile = lower.endsWith(QLatin1String(".md")) || lower.endsWith(QLatin1String(".txt"));
    if (!scriptFile || bytes.isEmpty())
        throw ArgumentError(QStringLiteral("filename"), QStringLiteral("must name a non-empty MD or TXT file"), fileName);
    return trimmed;
}

}  // namespace

// The upload is taken by value, so the coroutine owns the name and the bytes while it is suspended
// on the request.
QCoro::Task<WorkbenchInput> uploadWorkbenchScriptFile(std::shared_ptr<ApiClient> api, ScriptFileUpload upload) {
    requirePositive(upload.projectId, QStringLiteral("projectId"));
    requirePositive(upload.expectedVersion, QStringLiteral("expectedVersion"));
    requireOptionalScriptCopyId(upload.scriptCopyId);
    const QString fileName = requireScriptFileName(upload.fileName, upload.bytes);
    const QString clientMutationId = requireClientMutationId(upload.clientMutationId);

    platform::HttpMultipartBody form;
    form.fields.append({QStringLiteral("expectedVersion"), QString::number(upload.expectedVersion)});
    form.fields.append({QStringLiteral("clientMutationId"), clientMutationId});
    if (upload.scriptCopyId) form.fields.append({QStringLiteral("scriptCopyId"), QString::number(*upload.scriptCopyId)});
    // The name has passed requireScriptFileName, so one that does not end in .md here ends in
    // .txt.
    const bool markdown = fileName.toLower().endsWith(QLatin1String(".md"));
    form.files.append({.field = QStringLiteral("file"),
                       .fileName = fileName,
                       .contentType = markdown ? QStringLiteral("text/markdown") : QStringLiteral("text/plain"),
                       .bytes = upload.bytes});
    const auto response = co_await guardApiRequest(QStringLiteral("Failed to upload V2 workbench script file"),
                                                   api->upload(scriptFilesPath(upload.projectId), form));
    co_return parseWorkbenchInputResponse(response.body, kUploadLabel);
}

QCoro::Task<WorkbenchInput> deleteWorkbenchScriptFile(std::shared_ptr<ApiClient> api, ScriptFileDeletion deletion) {
    requirePositive(deletion.projectId, QStringLiteral("projectId"));
    requireOptionalScriptCopyId(deletion.scriptCopyId);
    requirePositive(deletion.uploadFileId, QStringLiteral("uploadFileId"));
    requirePositive(deletion.expectedVersion, QStringLiteral("expectedVersion"));
    const QString clientMutationId = requireClientMutationId(deletion.clientMutationId);

    // nlohmann::json does not take a QString, hence the conversion to a UTF-8 std::string.
    nlohmann::json body{{"expectedVersion", deletion.expectedVersion},
                        {"clientMutationId", clientMutationId.toStdString()}};
    // Without a copy id the key is left out of the body rather than sent as null.
    if (deletion.scriptCopyId) body["scriptCopyId"] = *deletion.scriptCopyId;
    const QString path = scriptFilesPath(deletion.projectId) + u'/' + QString::number(deletion.uploadFileId);
    const auto response = co_await guardApiRequest(QStringLiteral("Failed to delete V2 workbench script file"),
                                                   api->del(path, body));
    co_return parseWorkbenchInputResponse(response.body, kDeletionLabel);
}

}  // namespace corvane
