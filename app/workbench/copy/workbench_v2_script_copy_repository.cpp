/*
 * Reads, replicates, selects and generates script copies over the API, and keeps those calls in
 * step with the mutation queues. A call checks its arguments first, waits for the queues where
 * pending mutations matter, sends, and then checks that the answer names the ids it asked for.
 * Reads, replication and selection run through guarded, which turns failures into app errors.
 * Generation does not, so submitScriptTask can still catch the business exception and pass its
 * data on.
 */
#include "app/workbench/copy/workbench_v2_script_copy_repository.h"

#include "app/core/api_client.h"
#include "app/core/api_envelope.h"
#include "app/core/api_request.h"
#include "app/core/app_exceptions.h"
#include "app/core/app_result.h"
#include "app/core/json_validators.h"
#include "app/core/workbench_business_error.h"
#include "app/workbench/copy/asset_request_checks.h"
#include "app/workbench/copy/script_copy_reads.h"
#include "app/workbench/core/workbench_v2_project_repository_checks.h"
#include "app/workbench/core/workbench_v2_project_repository_current_copy.h"

namespace corvane {

// Held by shared pointer and copied into each coroutine that waits, so a request in flight keeps
// the client and the queues alive after the repository is gone.
struct WorkbenchV2ScriptCopyRepository::State {
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<AssetMutationQueues> queues;
};

namespace {

using nlohmann::json;
using State = WorkbenchV2ScriptCopyRepository::State;

const QString kReplicationLabel = QStringLiteral("script copy replication");
const QString kSwitchLabel = QStringLiteral("current script copy switch");
const QString kGenerationLabel = QStringLiteral("script copy generation");

QString tag(const char* method) { return QStringLiteral("WorkbenchV2ScriptCopyRepository.") + QLatin1String(method); }

// Tells runGuardedRepositoryCall which errors to leave as they are.
bool isArgumentError(const std::exception& error) { return dynamic_cast<const ArgumentError*>(&error) != nullptr; }

// Runs a request under the method's log tag: failures leave as app errors, argument faults as they are.
template <typename Make>
auto guarded(const char* method, Make make) {
    // The request is made inside the action, not before it, so a failure while building it falls
    // under the same guard. The closure owns make, which keeps the captured ids and state with it.
    auto action = [make = std::move(make)] { return businessAsAppError(make()); };
    return runGuardedRepositoryCall(std::move(action), tag(method), &isArgumentError);
}

// A missing field or one that is no exact integer gives an empty optional, which never equals
// expected. Such a field therefore counts as a mismatch and needs no check of its own.
bool holdsInt(const json& data, const char* key, std::int64_t expected) {
    return jsonExactInt(jsonFieldOrNull(data, key)) == expected;
}

// Identity comes first, so an answer about another project or source is reported as that even when
// its other fields are wrong too.
ScriptCopyReplication parseReplication(const json& data, std::int64_t projectId, std::int64_t sourceId) {
    if (!holdsInt(data, "projectId", projectId) || !holdsInt(data, "sourceScriptCopyId", sourceId))
        throw WorkbenchDataException(kReplicationLabel + QStringLiteral(" returned another identity"));
    const auto& name = jsonFieldOrNull(data, "copyName");
    // A name that is not text becomes empty here and is refused below together with a blank one.
    const QString copyName = name.is_string() ? QString::fromStdString(name.get<std::string>()).trimmed() : QString();
    const auto scriptCopyId = jsonExactInt(jsonFieldOrNull(data, "scriptCopyId"));
    const auto scriptVersion = jsonExactInt(jsonFieldOrNull(data, "scriptVersion"));
    // Both steps must be exactly 2, and the new copy's id and version must be present and at least
    // 1. An answer that misses one of these is refused whole.
    if (copyName.isEmpty() || !holdsInt(data, "progressStep", 2) || !holdsInt(data, "resumeStep", 2) ||
        !scriptCopyId || *scriptCopyId < 1 || !scriptVersion || *scriptVersion < 1)
        throw WorkbenchDataException(kReplicationLabel + QStringLiteral(" returned an invalid step result"));
    return {.projectId = projectId,
            .sourceScriptCopyId = sourceId,
            .scriptCopyId = *scriptCopyId,
            .copyName = copyName,
            .scriptVersion = *scriptVersion};
}

// Takes its arguments by value because they must outlive the suspension; the frame then owns them
// and needs nothing from the calling closure.
QCoro::Task<ScriptCopyReplication> postReplication(std::shared_ptr<State> state, std::int64_t projectId,
                                                   std::int64_t sourceId, QString clientMutationId) {
    const json body{{"clientMutationId", clientMutationId.toStdString()}};
    const auto response = co_await guardApiRequest(
        kReplicationLabel, state->api->post(scriptCopyPath(projectId, sourceId) + QStringLiteral("/replicate"), body));
    co_return parseReplication(parseApiEnvelope(response.body, kReplicationLabel), projectId, sourceId);
}

QCoro::Task<void> putCurrentCopy(std::shared_ptr<State> state, std::int64_t projectId, std::int64_t scriptCopyId) {
    const json body{{"scriptCopyId", scriptCopyId}};
    const QString path = workbenchProjectPath(projectId) + QStringLiteral("/current-script-copy");
    const auto response = co_await guardApiRequest(kSwitchLabel, state->api->put(path, body));
    // An accepted request is not enough: the switch counts as done only when the answer repeats
    // both the project and the copy now current.
    const json data = parseApiEnvelope(response.body, kSwitchLabel);
    if (!holdsInt(data, "projectId", projectId) || !holdsInt(data, "currentScriptCopyId", scriptCopyId))
        throw WorkbenchDataException(kSwitchLabel + QStringLiteral(" returned another identity"));
}

// Repeats the rules of ScriptTaskRequest::checked, since a request can be built without it, but
// names the argument at fault where checked raises one general error. The first broken rule is the
// one reported.
void checkGenerationRequest(const ScriptTaskRequest& request) {
    requirePositive(request.projectId, QStringLiteral("projectId"));
    if (request.uploadFileId) requirePositive(*request.uploadFileId, QStringLiteral("uploadFileId"));
    // Rules out numbers cast to the enum, so the else branch below can only mean regenerate.
    if (wireText(request.taskMode).isEmpty())
        throw ArgumentError(QStringLiteral("taskMode"), QStringLiteral("must be supported"), int(request.taskMode));
    if (request.taskMode == WorkbenchV2ScriptTaskMode::create) {
        if (request.scriptCopyId || request.sourceScriptVersion)
            throw ArgumentError(QStringLiteral("Create mode cannot include a source copy"));
    } else {
        if (!request.scriptCopyId || !request.sourceScriptVersion)
            throw ArgumentError(QStringLiteral("Regenerate mode requires a source copy"));
        requirePositive(*request.scriptCopyId, QStringLiteral("scriptCopyId"));
        requirePositive(*request.sourceScriptVersion, QStringLiteral("sourceScriptVersion"));
    }
    requirePositive(request.projectContextVersion, QStringLiteral("projectContextVersion"));
    // Only the check matters here; the text sent comes from toJson, which trims the id itself.
    requireMutationIdArgument(request.operationId);
}

ScriptGenerationAnswer parseGenerationAnswer(const json& data, std::int64_t projectId) {
    if (requirePositiveIntField(data, "projectId", kGenerationLabel) != projectId)
        throw WorkbenchDataException(kGenerationLabel + QStringLiteral(" returned another project"));
    const QString status = requireStringField(data, "taskStatus", kGenerationLabel);
    // Refuses here what scriptTaskStartFrom could not map, so an answer that leaves this function
    // has one of its two statuses.
    if (status != QLatin1String("queued") && status != QLatin1String("running"))
        throw WorkbenchDataException(kGenerationLabel + QStringLiteral(" returned an invalid initial task status"));
    // The members are filled in order, so when both ids are bad the error is about taskId.
    return {.projectId = projectId,
            .taskId = requirePositiveIntField(data, "taskId", kGenerationLabel),
            .taskStatus = status,
            .pendingCopyId = requirePositiveIntField(data, "pendingCopyId", kGenerationLabel)};
}

}  // namespace

WorkbenchV2ScriptCopyRepository::WorkbenchV2ScriptCopyRepository(std::shared_ptr<ApiClient> api,
                                                                 std::shared_ptr<AssetMutationQueues> queues)
    : m_state(std::make_shared<State>()) {
    m_state->api = std::move(api);
    // Without shared queues the repository makes its own set, and its waits then see only the
    // mutations that go through queues().
    m_state->queues = queues ? std::move(queues) : std::make_shared<AssetMutationQueues>();
}

WorkbenchV2ScriptCopyRepository::~WorkbenchV2ScriptCopyRepository() = default;

QCoro::Task<std::vector<ScriptCopySummary>> WorkbenchV2ScriptCopyRepository::fetchCopies(std::int64_t projectId) {
    // Taken before the first suspension; after it the members must not be touched, since the
    // repository may be gone. The other coroutines here do the same.
    auto state = m_state;
    requirePositive(projectId, QStringLiteral("projectId"));
    auto load = [state, projectId] { return loadScriptCopyList(state->api, projectId); };
    std::vector<ScriptCopySummary> copies = co_await guarded("fetchCopies", std::move(load));
    co_return copies;
}

QCoro::Task<ScriptCopyDetail> WorkbenchV2ScriptCopyRepository::fetchCopy(std::int64_t projectId,
                                                                         std::int64_t scriptCopyId) {
    auto state = m_state;
    requirePositive(projectId, QStringLiteral("projectId"));
    requirePositive(scriptCopyId, QStringLiteral("scriptCopyId"));
    auto load = [state, projectId, scriptCopyId] { return fetchScriptCopyDetail(state->api, projectId, scriptCopyId); };
    ScriptCopyDetail detail = co_await guarded("fetchCopy", std::move(load));
    // Looked up after the answer has arrived, so the queue's state at that moment decides. Only a
    // failed queue is restarted: a detail at version 7 makes it go on from 7, while a queue
    // without a failure keeps its own version. With no queue for this copy there is nothing to do.
    if (auto queue = state->queues->find(projectId, scriptCopyId); queue && queue->hasFailure())
        queue->reseed(detail.copy.scriptVersion);
    co_return detail;
}

QCoro::Task<ScriptCopyReplication> WorkbenchV2ScriptCopyRepository::replicateCopy(std::int64_t projectId,
                                                                                  std::int64_t sourceScriptCopyId,
                                                                                  QString clientMutationId) {
    auto state = m_state;
    requirePositive(projectId, QStringLiteral("projectId"));
    requirePositive(sourceScriptCopyId, QStringLiteral("sourceScriptCopyId"));
    // Checked before the wait, so a bad id is reported at once and not after the pending mutations
    // have ended.
    const QString mutationId = requireMutationIdArgument(clientMutationId);
    // A copy made while mutations of its source are still under way would miss them.
    co_await state->queues->whenIdle(projectId, sourceScriptCopyId);
    // Built after the wait, so the request cannot go out while the source is still changing. The
    // captures are copies, and postReplication takes them by value in turn.
    auto post = [state, projectId, sourceScriptCopyId, mutationId] {
        return postReplication(state, projectId, sourceScriptCopyId, mutationId);
    };
    ScriptCopyReplication replication = co_await guarded("replicateCopy", std::move(post));
    co_return replication;
}

QCoro::Task<void> WorkbenchV2ScriptCopyRepository::selectCopy(std::int64_t projectId, std::int64_t scriptCopyId) {
    auto state = m_state;
    requirePositive(projectId, QStringLiteral("projectId"));
    requirePositive(scriptCopyId, QStringLiteral("scriptCopyId"));
    // No pending mutation may land on a copy after the project moved to another one.
    co_await state->queues->whenProjectIdle(projectId);
    // The wait before this covers the whole project, unlike replication, which waits for its
    // source copy alone.
    auto put = [state, projectId, scriptCopyId] { return putCurrentCopy(state, projectId, scriptCopyId); };
    co_await guarded("selectCopy", std::move(put));
}

QCoro::Task<ScriptGenerationAnswer> WorkbenchV2ScriptCopyRepository::generateScript(ScriptTaskRequest request) {
    // An empty token means the request cannot be cancelled by the caller.
    return generateScript(std::move(request), {});
}

QCoro::Task<ScriptGenerationAnswer> WorkbenchV2ScriptCopyRepository::generateScript(ScriptTaskRequest request,
                                                                                     platform::CancelToken cancel) {
    auto state = m_state;
    // Comes before the body is built, so an invalid request is never serialised or sent.
    checkGenerationRequest(request);
    nlohmann::ordered_json body = request.toJson();
    // Serialised here because the key order matters: plain json, which the other calls send, would
    // sort the keys and undo the order toJson set.
    const QByteArray bytes = QByteArray::fromStdString(body.dump());
    const QString path = scriptCopiesPath(request.projectId) + QStringLiteral("/generate");
    auto sent = state->api->post(path, bytes, ApiRequestOptions{}, std::move(cancel));
    // Awaited without guarded, so HTTP, format and business failures reach the caller in their raw
    // form.
    const auto response = co_await guardApiRequest(kGenerationLabel, std::move(sent));
    // The request is still whole, as toJson only read it, and its project id is what the answer
    // must repeat.
    co_return parseGenerationAnswer(parseApiEnvelope(response.body, kGenerationLabel), request.projectId);
}

const std::shared_ptr<ApiClient>& WorkbenchV2ScriptCopyRepository::api() const { return m_state->api; }

const std::shared_ptr<AssetMutationQueues>& WorkbenchV2ScriptCopyRepository::queues() const {
    return m_state->queues;
}

// The repository is held by value, so it lives until the answer is in. The answer passes through
// scriptTaskStartFrom, which turns the status text into the enum.
QCoro::Task<ScriptTaskStart> submitScriptTask(std::shared_ptr<WorkbenchV2ScriptCopyRepository> repository,
                                              ScriptTaskRequest request, platform::CancelToken cancel) {
    try {
        const ScriptGenerationAnswer answer = co_await repository->generateScript(std::move(request), std::move(cancel));
        co_return scriptTaskStartFrom(answer);
    } catch (const WorkbenchV2BusinessException& failure) {
        // Carries the code, message and data over to the type the generation command maps. Other
        // failures, including argument and format errors, pass through unchanged.
        throw ScriptTaskBusinessError(failure.businessCode(), failure.message(), failure.data());
    }
}

}  // namespace corvane
