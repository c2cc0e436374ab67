/*
 * Checks a shot video submission, posts it and answers the id of the task the service started. The
 * check comes first and throws, so a refused submission causes no request; it can also be called
 * alone. Path and body are then built from the same submission, the body is sent as compact JSON,
 * and the answer passes through the envelope parser before its project and task ids are read.
 */
#include "app/workbench/media/video/storyboard_video_generation.h"

#include "app/core/api_client.h"
#include "app/core/api_envelope.h"
#include "app/core/api_request.h"
#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "app/core/json_validators.h"
#include "app/workbench/copy/script_copy_reads.h"
#include "app/workbench/core/workbench_v2_project_repository_checks.h"

namespace corvane {

namespace {

using nlohmann::json;

const QString kLabel = QStringLiteral("V2 storyboard video generation");

}  // namespace

void checkStoryboardVideoSubmission(const StoryboardVideoSubmission& submission) {
    requirePositive(submission.projectId, QStringLiteral("projectId"));
    requirePositive(submission.scriptCopyId, QStringLiteral("scriptCopyId"));
    requirePositive(submission.storyboardId, QStringLiteral("storyboardId"));
    requirePositive(submission.contentVersion, QStringLiteral("contentVersion"));
    requirePositive(submission.promptVersion, QStringLiteral("promptVersion"));
    // Only the length is tested, not the digits. A SHA-256 digest is 32 bytes, written as two
    // hexadecimal digits each, hence 64; an empty hash stops here.
    if (submission.resolvedReferenceImagesHash.size() != 64) {
        throw ArgumentError(QStringLiteral("resolvedReferenceImagesHash"), QStringLiteral("must contain 64 characters"));
    }
    if (submission.draft) {
        // An absent optional differs from every string, so a draft sent without its hash is
        // refused here as well as one whose hash went stale after an edit.
        if (submission.draftHash != storyboardVideoDraftHash(*submission.draft)) {
            throw ArgumentError(QStringLiteral("draftHash"), QStringLiteral("must match the submitted draft"));
        }
    } else if (submission.draftHash) {
        throw ArgumentError(QStringLiteral("draftHash"), QStringLiteral("requires a submitted draft"));
    }
    // value_or(0) lets a missing version fail like a version of 0. The rule runs one way: with the
    // flag off, a version or a draft without model and duration passes.
    if (submission.videoConfigTouched &&
        (submission.storyboardVideoConfigVersion.value_or(0) < 1 || !submission.draft ||
         !submission.draft->videoModelId || !submission.draft->videoDuration)) {
        throw ArgumentError(QString::fromLatin1(kStoryboardVideoConfigRequirement));
    }
}

QCoro::Task<std::int64_t> generateStoryboardVideo(std::shared_ptr<ApiClient> api, StoryboardVideoSubmission submission,
                                                  QString clientMutationId) {
    // Inside a coroutine these errors are stored in the returned task and reach the caller when it
    // awaits, not at the call itself.
    checkStoryboardVideoSubmission(submission);
    requireClientMutationId(clientMutationId);
    const QString path = scriptCopyPath(submission.projectId, submission.scriptCopyId) + QStringLiteral("/storyboards/") +
                         QString::number(submission.storyboardId) + QStringLiteral("/video/generate");
    // Sent as bytes: the service reads the keys in this order.
    const QByteArray body = QByteArray::fromStdString(storyboardVideoRequestBody(submission, clientMutationId).dump());
    auto sending = api->post(path, body);
    const auto response =
        co_await guardApiRequest(QStringLiteral("Failed to generate V2 storyboard video"), std::move(sending));
    const json data = parseApiEnvelope(response.body, kLabel);
    // The project id is optional in the answer. For project 7, an answer naming 9 throws, while
    // one with no id, a text or 0 goes on to the task id.
    const json& project = jsonFieldOrNull(data, "projectId");
    if (project.is_number_integer() && project.get<std::int64_t>() >= 1 &&
        project.get<std::int64_t>() != submission.projectId) {
        throw WorkbenchDataException(QStringLiteral("V2 storyboard video generation project mismatch"));
    }
    // Unlike the project id, this one is required: without it the caller would have no task to
    // follow. The type is tested before get, so null or text ends in this error rather than a JSON
    // type error.
    const json& task = jsonFieldOrNull(data, "taskId");
    if (!task.is_number_integer() || task.get<std::int64_t>() < 1) {
        throw WorkbenchDataException(QStringLiteral("V2 storyboard video generation task is missing"));
    }
    co_return task.get<std::int64_t>();
}

}  // namespace corvane
