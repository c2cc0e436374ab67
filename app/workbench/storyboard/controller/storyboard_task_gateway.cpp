/*
 * Sends the delete and generate requests for storyboards and checks what comes back. Both requests
 * go to a path under the script copy; their ids are checked before the first suspension point, the
 * call is awaited through guardApiRequest, and the body then goes to parseApiEnvelope. A
 * generation answer is accepted only when it names the project that was asked for.
 */
#include "app/workbench/storyboard/controller/storyboard_task_gateway.h"

#include "app/core/api_client.h"
#include "app/core/api_envelope.h"
#include "app/core/api_request.h"
#include "app/core/app_error.h"
#include "app/core/json_validators.h"
#include "app/workbench/copy/script_copy_reads.h"
#include "app/workbench/core/workbench_v2_project_repository_checks.h"

namespace corvane {

namespace {

using nlohmann::json;

QString storyboardsPath(std::int64_t projectId, std::int64_t scriptCopyId) {
    return scriptCopyPath(projectId, scriptCopyId) + QStringLiteral("/storyboards");
}

// A positive integer, else 0.
std::int64_t positiveOrZero(const json& value) {
    // Strings and fractions count as no id: 7 stays 7, while "7", 7.0 and -2 all become 0.
    if (!value.is_number_integer()) return 0;
    const auto number = value.get<std::int64_t>();
    return number >= 1 ? number : 0;
}

}  // namespace

QCoro::Task<void> StoryboardTaskGateway::deleteStoryboard(std::int64_t projectId, std::int64_t scriptCopyId,
                                                          std::int64_t storyboardId) const {
    requirePositive(projectId, QStringLiteral("projectId"));
    requirePositive(scriptCopyId, QStringLiteral("scriptCopyId"));
    requirePositive(storyboardId, QStringLiteral("storyboardId"));
    // The coroutine holds its own reference, so the client outlives the await even if the gateway
    // is destroyed meanwhile.
    const auto api = m_api;
    const QString path = storyboardsPath(projectId, scriptCopyId) + u'/' + QString::number(storyboardId);
    const auto response = co_await guardApiRequest(QStringLiteral("Failed to delete V2 storyboard"), api->del(path));
    // The returned data is not used; the call is there for the checks made while parsing.
    parseApiEnvelope(response.body, QStringLiteral("V2 storyboard deletion"));
}

QCoro::Task<StoryboardTaskSubmission> StoryboardTaskGateway::submitStoryboardGeneration(
    StoryboardGenerationIntent intent, std::int64_t projectId, std::int64_t scriptCopyId, std::int64_t scriptVersion,
    std::int64_t projectContextVersion, QString clientMutationId) const {
    requirePositive(projectId, QStringLiteral("projectId"));
    requirePositive(scriptCopyId, QStringLiteral("scriptCopyId"));
    requireClientMutationId(clientMutationId);
    const auto api = m_api;
    const QString path = storyboardsPath(projectId, scriptCopyId) + QStringLiteral("/generate");
    // create and nextEpisode both send "create"; only regenerate sends "retry".
    json body = {{"taskMode", intent == StoryboardGenerationIntent::regenerate ? "retry" : "create"},
                 {"scriptVersion", scriptVersion},
                 {"projectContextVersion", projectContextVersion},
                 {"clientMutationId", clientMutationId.toStdString()}};
    auto sending = api->post(path, std::move(body));
    const auto response = co_await guardApiRequest(QStringLiteral("Failed to generate V2 storyboards"), std::move(sending));
    const json data = parseApiEnvelope(response.body, QStringLiteral("V2 storyboard generation"));
    // projectId is at least 1 here, so an absent or malformed field, read as 0, cannot match it.
    if (!data.is_object() || positiveOrZero(jsonFieldOrNull(data, "projectId")) != projectId) {
        throw WorkbenchDataException(QStringLiteral("V2 storyboard generation project mismatch"));
    }
    // An unusable taskId is passed on as 0 and is not an error here.
    co_return StoryboardTaskSubmission{.taskId = positiveOrZero(jsonFieldOrNull(data, "taskId")), .kind = 0, .extraIds = {}};
}

}  // namespace corvane
