/*
 * Builds, sends and reads the requests that change a script copy's shots, and runs them in version
 * order. A request builder checks its arguments, assembles a JSON body with the expected copy
 * version and the mutation id, and hands it to send, which turns the response envelope into a
 * ShotMutationResult. Ordering is a separate layer: mutateShots wraps runOnQueue, which gives a
 * caller's body the version the copy's queue holds and takes the next version back from it. The
 * shared state is that queue, reached through the repository; calling a builder directly leaves it
 * alone.
 */
#include "app/workbench/storyboard/records/shot_mutations.h"

#include "app/core/api_client.h"
#include "app/core/api_envelope.h"
#include "app/core/api_request.h"
#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "app/core/json_validators.h"
#include "app/workbench/copy/asset_mutation_queue.h"
#include "app/workbench/copy/asset_request_checks.h"
#include "app/workbench/copy/script_copy_loads.h"
#include "app/workbench/copy/script_copy_reads.h"
#include "app/workbench/copy/workbench_v2_script_copy_repository.h"
#include "app/workbench/core/workbench_v2_project_repository_checks.h"

#include <algorithm>
#include <set>

namespace corvane {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Names the exact element, counting from zero: a bad third id in a reorder's answer reads "shot
// reorder.shotOrder[2] is invalid".
[[noreturn]] void invalidElement(const QString& label, const char* field, std::size_t index) {
    throw WorkbenchDataException(label + u'.' + QLatin1String(field) + u'[' + QString::number(qulonglong(index)) +
                                 QStringLiteral("] is invalid"));
}

// One element that is not an exact integer of at least 1 rejects the whole list. Order and
// duplicates are kept and an empty list gives an empty vector; uniqueness is demanded of ids being
// sent, not of those received.
std::vector<std::int64_t> positiveIds(const json& list, const QString& label, const char* field) {
    std::vector<std::int64_t> ids;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto id = jsonExactInt(list[i]);
        if (!id || *id < 1) invalidElement(label, field, i);
        ids.push_back(*id);
    }
    return ids;
}

QString shotsPath(std::int64_t projectId, std::int64_t scriptCopyId) {
    return scriptCopyPath(projectId, scriptCopyId) + QStringLiteral("/shots");
}

// The scope every mutation checks first, in the order the service's contract names them.
void requireScope(std::int64_t projectId, std::int64_t scriptCopyId) {
    requirePositive(projectId, QStringLiteral("projectId"));
    requirePositive(scriptCopyId, QStringLiteral("scriptCopyId"));
}

// The emptiness test is needed by itself: for no ids all_of is true and both sizes are 0, so the
// other two tests would pass. Duplicates show as a smaller set: {4, 7, 4} has two distinct values
// against three ids.
void requireUniquePositive(const std::vector<std::int64_t>& ids, const char* name) {
    const std::set<std::int64_t> distinct(ids.begin(), ids.end());
    const bool positive = std::all_of(ids.begin(), ids.end(), [](std::int64_t id) { return id >= 1; });
    if (ids.empty() || !positive || distinct.size() != ids.size())
        throw ArgumentError(QString::fromLatin1(name), QStringLiteral("must contain unique positive identifiers"));
}

// Checks names only, exactly and with case; the values go out as given. One unknown key refuses
// the entire update. Since the version keys and clientMutationId are not among the allowed names,
// changed fields cannot collide with what updateShot adds to the same object.
void requireSupportedFields(const json& changedFields) {
    const auto supported = [](const std::string& key) {
        return std::any_of(std::begin(kShotUpdateFields), std::end(kShotUpdateFields),
                           [&](const char* field) { return key == field; });
    };
    bool valid = changedFields.is_object() && !changedFields.empty();
    if (valid) {
        for (const auto& [key, value] : changedFields.items()) valid = valid && supported(key);
    }
    if (!valid) throw ArgumentError(QStringLiteral("changedFields"), QStringLiteral("contains unsupported fields"));
}

enum class Verb { post, put };

// Parameters are taken by value so that they live in the coroutine frame while the request is
// awaited; references to a caller's temporaries could dangle by then.
QCoro::Task<ShotMutationResult> send(std::shared_ptr<ApiClient> api, Verb verb, QString label, QString path,
                                     ordered_json body) {
    // POST keeps the body's key order; PUT takes a JSON value.
    auto sending = verb == Verb::post ? api->post(path, QByteArray::fromStdString(body.dump()))
                                      : api->put(path, json::parse(body.dump()));
    const auto response = co_await guardApiRequest(label, std::move(sending));
    co_return parseShotMutationResult(parseApiEnvelope(response.body, label), label);
}

json idList(const std::vector<std::int64_t>& ids) { return json(ids); }

// Refused arguments are kept aside: nothing was sent, so the queue goes on with its version.
QCoro::Task<std::int64_t> sendOnQueue(ShotMutationBody body, std::shared_ptr<std::exception_ptr> refused,
                                      std::int64_t version) {
    try {
        // The body may throw when it is called or when its task is awaited. Both happen inside the
        // try, so an ArgumentError from either is kept as a refusal.
        auto sending = body(version);
        const std::int64_t next = co_await std::move(sending);
        // A mutation has to raise the version: from 7, an answer of 8 is passed on, while 6 and 7
        // each raise their own StateError.
        if (next < version) throw StateError(QStringLiteral("Script mutation returned an older version"));
        if (next == version) throw StateError(QStringLiteral("Script mutation returned a non-increasing version"));
        co_return next;
    } catch (const ArgumentError&) {
        *refused = std::current_exception();
    }
    // Reached only after a refusal. Answering the version it was given ends the entry normally, so
    // after a refusal at 7 the next entry still starts from 7.
    co_return version;
}

// Ends in one of three ways: a refusal is rethrown without a further read, a failure is rethrown
// after a refresh, and a success gives the newly read copy. Holding copies by value keeps the
// repository alive across the awaits.
QCoro::Task<ScriptCopyDetail> runOnQueue(std::shared_ptr<WorkbenchV2ScriptCopyRepository> copies,
                                         std::int64_t knownVersion, ShotMutationBody body, std::int64_t projectId,
                                         std::int64_t scriptCopyId) {
    AssetMutationQueue queue = copies->queues()->queueFor(knownVersion, projectId, scriptCopyId);
    if (queue.hasFailure()) {
        // A stopped queue takes the service's version first (the read re-seeds it).
        auto reading = copies->fetchCopy(projectId, scriptCopyId);
        co_await std::move(reading);
    }
    // The slot is shared because the operation may be copied on its way through the queue;
    // whichever copy runs has to report back to this function.
    auto refused = std::make_shared<std::exception_ptr>();
    // This lambda is no coroutine itself. It passes its captures by value to sendOnQueue, whose
    // frame then owns them, so the running task does not depend on the lambda's lifetime.
    AssetMutationQueue::Operation operation = [body, refused](std::int64_t version) {
        return sendOnQueue(body, refused, version);
    };
    std::exception_ptr failure;
    try {
        // The version checks run in sendOnQueue, which lets a refused entry keep the version.
        co_await queue.enqueue(operation, true);
    } catch (...) {
        // C++ forbids co_await inside a catch handler, and the refresh below has to be awaited, so
        // the exception is kept until the handler is left.
        failure = std::current_exception();
    }
    // Tested before failure, so that a refusal is what the caller sees and no refresh is spent on
    // it.
    if (*refused) std::rethrow_exception(*refused);
    if (failure) {
        co_await refreshCopyDetailForAssets(copies->api(), projectId, scriptCopyId, queue);
        std::rethrow_exception(failure);
    }
    // The queue entry yields only a version number, so the full detail needs a read. An error in
    // this read propagates in place of the detail.
    auto reading = copies->fetchCopy(projectId, scriptCopyId);
    ScriptCopyDetail detail = co_await std::move(reading);
    co_return detail;
}

}  // namespace

// Only scriptVersion and affectedEpisodeIds are mandatory; the other fields may be null. The label
// prefixes the messages, so the same parser serves all the operations.
ShotMutationResult parseShotMutationResult(const json& data, const QString& label) {
    ShotMutationResult result;
    result.scriptVersion = requirePositiveIntField(data, "scriptVersion", label);
    result.affectedEpisodeIds = positiveIds(requireListField(data, "affectedEpisodeIds", label), label, "affectedEpisodeIds");
    const json& shot = jsonFieldOrNull(data, "shot");
    // Once a shot is sent, both its id and its number are required; a result never carries one
    // without the other.
    if (!shot.is_null()) {
        const json object = requireObjectField(data, "shot", label);
        result.shotId = requirePositiveIntField(object, "shotId", label);
        result.shotNo = requirePositiveIntField(object, "shotNo", label);
    }
    // Zero is a legal count and stays distinct from the empty optional, which means that no count
    // was sent.
    if (!jsonFieldOrNull(data, "deletedCount").is_null()) result.deletedCount = readNonNegativeIntField(data, "deletedCount", label);
    if (const json& order = jsonFieldOrNull(data, "shotOrder"); !order.is_null()) {
        // positiveIds indexes the value by number, which the JSON library refuses for anything but
        // an array, so the type is checked here first and reported under the label.
        if (!order.is_array()) throw WorkbenchDataException(label + QStringLiteral(" returned invalid list field shotOrder"));
        result.shotOrder = positiveIds(order, label, "shotOrder");
    }
    return result;
}

// Two versions go along, the copy's and the shot's own. The checks sit inside a coroutine, so a
// refused argument surfaces when the task is awaited, not at the call; the other builders behave
// alike.
QCoro::Task<ShotMutationResult> updateShot(std::shared_ptr<ApiClient> api, QString clientMutationId, std::int64_t shotId,
                                           std::int64_t expectedShotVersion, json changedFields,
                                           std::int64_t expectedVersion, std::int64_t projectId,
                                           std::int64_t scriptCopyId) {
    requireScope(projectId, scriptCopyId);
    requirePositive(shotId, QStringLiteral("shotId"));
    requirePositive(expectedVersion, QStringLiteral("expectedVersion"));
    requirePositive(expectedShotVersion, QStringLiteral("expectedShotVersion"));
    const QString mutationId = requireMutationIdArgument(clientMutationId);
    requireSupportedFields(changedFields);
    ordered_json body;
    // Changed fields sit at the top level beside the version keys, not nested in an object of
    // their own.
    for (const auto& [key, value] : changedFields.items()) body[key] = value;
    body["expectedVersion"] = expectedVersion;
    body["expectedShotVersion"] = expectedShotVersion;
    body["clientMutationId"] = mutationId.toStdString();
    const QString path = shotsPath(projectId, scriptCopyId) + u'/' + QString::number(shotId);
    auto sending = send(std::move(api), Verb::put, QStringLiteral("shot update"), path, std::move(body));
    ShotMutationResult result = co_await std::move(sending);
    co_return result;
}

QCoro::Task<ShotMutationResult> createShot(std::shared_ptr<ApiClient> api, QString clientMutationId,
                                           std::int64_t episodeId, std::int64_t durationSeconds,
                                           std::int64_t expectedVersion, std::int64_t projectId,
                                           std::int64_t scriptCopyId) {
    requireScope(projectId, scriptCopyId);
    requirePositive(episodeId, QStringLiteral("episodeId"));
    requirePositive(durationSeconds, QStringLiteral("durationSeconds"));
    requirePositive(expectedVersion, QStringLiteral("expectedVersion"));
    const QString mutationId = requireMutationIdArgument(clientMutationId);
    ordered_json body;
    body["episodeId"] = episodeId;
    body["durationSeconds"] = durationSeconds;
    // Camera and voice go out as explicit nulls, not left out. There is no parameter for either;
    // updateShot can set both later.
    body["cameraId"] = nullptr;
    body["voicePersonId"] = nullptr;
    body["expectedVersion"] = expectedVersion;
    body["clientMutationId"] = mutationId.toStdString();
    auto sending = send(std::move(api), Verb::post, QStringLiteral("shot creation"), shotsPath(projectId, scriptCopyId),
                            std::move(body));
    ShotMutationResult result = co_await std::move(sending);
    co_return result;
}

QCoro::Task<ShotMutationResult> reorderShots(std::shared_ptr<ApiClient> api, QString clientMutationId,
                                             std::int64_t episodeId, std::vector<std::int64_t> orderedShotIds,
                                             std::int64_t expectedVersion, std::int64_t projectId,
                                             std::int64_t scriptCopyId) {
    requireScope(projectId, scriptCopyId);
    requirePositive(episodeId, QStringLiteral("episodeId"));
    requirePositive(expectedVersion, QStringLiteral("expectedVersion"));
    const QString mutationId = requireMutationIdArgument(clientMutationId);
    // A refusal names the parameter, orderedShotIds, although the request calls the list shotIds.
    // The ids go out in the caller's order, and whether they cover the whole episode is not
    // checked here.
    requireUniquePositive(orderedShotIds, "orderedShotIds");
    ordered_json body;
    body["episodeId"] = episodeId;
    body["shotIds"] = idList(orderedShotIds);
    body["expectedVersion"] = expectedVersion;
    body["clientMutationId"] = mutationId.toStdString();
    auto sending = send(std::move(api), Verb::put, QStringLiteral("shot reorder"),
                           shotsPath(projectId, scriptCopyId) + QStringLiteral("/order"), std::move(body));
    ShotMutationResult result = co_await std::move(sending);
    co_return result;
}

QCoro::Task<ShotMutationResult> batchDeleteShots(std::shared_ptr<ApiClient> api, QString clientMutationId,
                                                 std::vector<std::int64_t> shotIds, std::int64_t expectedVersion,
                                                 std::int64_t projectId, std::int64_t scriptCopyId) {
    requireScope(projectId, scriptCopyId);
    requirePositive(expectedVersion, QStringLiteral("expectedVersion"));
    const QString mutationId = requireMutationIdArgument(clientMutationId);
    // Repeated ids are refused, not merged: {4, 4} raises instead of deleting shot 4 once.
    requireUniquePositive(shotIds, "shotIds");
    ordered_json body;
    body["shotIds"] = idList(shotIds);
    body["expectedVersion"] = expectedVersion;
    body["clientMutationId"] = mutationId.toStdString();
    auto sending = send(std::move(api), Verb::post, QStringLiteral("shot batch deletion"),
                            shotsPath(projectId, scriptCopyId) + QStringLiteral("/batch-delete"), std::move(body));
    ShotMutationResult result = co_await std::move(sending);
    co_return result;
}

QCoro::Task<ShotMutationResult> deleteShot(std::shared_ptr<ApiClient> api, QString clientMutationId,
                                           std::int64_t shotId, std::int64_t expectedVersion, std::int64_t projectId,
                                           std::int64_t scriptCopyId) {
    requireScope(projectId, scriptCopyId);
    requirePositive(shotId, QStringLiteral("shotId"));
    requirePositive(expectedVersion, QStringLiteral("expectedVersion"));
    const QString mutationId = requireMutationIdArgument(clientMutationId);
    ordered_json body;
    body["expectedVersion"] = expectedVersion;
    body["clientMutationId"] = mutationId.toStdString();
    // Deletion is a POST to a sub-path, such as /shots/12/delete for shot 12, whose body carries
    // the version and mutation id.
    const QString path = shotsPath(projectId, scriptCopyId) + u'/' + QString::number(shotId) + QStringLiteral("/delete");
    auto sending = send(std::move(api), Verb::post, QStringLiteral("shot deletion"), path, std::move(body));
    ShotMutationResult result = co_await std::move(sending);
    co_return result;
}

QCoro::Task<AppResult<ScriptCopyDetail>> mutateShots(std::shared_ptr<WorkbenchV2ScriptCopyRepository> copies,
                                                     std::int64_t knownVersion, ShotMutationBody body,
                                                     std::int64_t projectId, std::int64_t scriptCopyId) {
    // runOnQueue starts only when guardResult invokes the action, so an exception from any of its
    // steps, the queue lookup included, becomes a failed AppResult.
    auto action = [copies, knownVersion, body, projectId, scriptCopyId] {
        return runOnQueue(copies, knownVersion, body, projectId, scriptCopyId);
    };
    AppResult<ScriptCopyDetail> result =
        co_await guardResult(std::move(action), QStringLiteral("WorkbenchV2ScriptCopyRepository.mutateShots"));
    co_return result;
}

}  // namespace corvane
