/*
 * Saves a project's generation settings with optimistic locking: each write names the context
 * version it is based on, and a conflict leads to a reload and at most one more write.
 * saveProjectContextChanges picks the path, saveAgainstServerContext works from a freshly loaded
 * record, and putProjectContext sends the request. The state functions at the end frame the save:
 * mark before it, then finish or fail.
 */
#include "app/workbench/core/workbench_project_generation_settings_save.h"

#include "app/core/api_client.h"
#include "app/core/api_envelope.h"
#include "app/core/api_request.h"
#include "app/core/app_error.h"
#include "app/workbench/core/workbench_state.h"
#include "app/workbench/core/workbench_v2_project_repository.h"
#include "app/workbench/core/workbench_v2_project_repository_checks.h"

namespace corvane {

// The callbacks hold the repository by shared_ptr, so it lives as long as any copy of the service
// does. Its client is asked for anew at each write.
ProjectContextSaveService ProjectContextSaveService::over(std::shared_ptr<WorkbenchV2ProjectRepository> repository) {
    ProjectContextSaveService service;
    service.loadRecord = [repository](std::int64_t projectId) { return repository->fetchProjectRecord(projectId); };
    service.writeContext = [repository](std::int64_t projectId, WorkbenchContextChangeSet changes,
                                        std::int64_t expectedContextVersion, QString clientMutationId) {
        return putProjectContext(repository->api(), projectId, std::move(changes), expectedContextVersion,
                                 std::move(clientMutationId));
    };
    service.newClientMutationId = &generateUuidV4;
    service.isConflict = &isProjectContextConflict;
    return service;
}

// An exception_ptr has to be rethrown to learn its type, and the code can sit in either of two
// exception types. A null pointer or any other exception counts as no conflict.
bool isProjectContextConflict(const std::exception_ptr& error) {
    if (!error) return false;
    const QString code = QLatin1String(kProjectContextChangedCode);
    try {
        std::rethrow_exception(error);
    } catch (const WorkbenchBusinessFailure& failure) {
        return failure.code() == code;
    } catch (const BusinessRuleError& failure) {
        return failure.businessCode() == code;
    } catch (...) {
        return false;
    }
}

QCoro::Task<WorkbenchProjectRecord> putProjectContext(std::shared_ptr<ApiClient> api, std::int64_t projectId,
                                                      WorkbenchContextChangeSet changes,
                                                      std::int64_t expectedContextVersion, QString clientMutationId) {
    requirePositive(projectId, QStringLiteral("projectId"));
    requirePositive(expectedContextVersion, QStringLiteral("expectedContextVersion"));
    checkContextChangeSet(changes);
    const QString mutationId = requireClientMutationId(clientMutationId);
    if (!api) throw NetworkError(QStringLiteral("Workbench V2 project API is unavailable"));

    nlohmann::json body = nlohmann::json::object();
    // The changes sit at the top level beside the version and the mutation id, as in "videoRatio":
    // "9:16" next to "expectedContextVersion": 4. They cannot clash with those two keys, since the
    // check above admits just the context's own field names.
    for (const auto& change : changes) body[change.field.toStdString()] = change.value;
    body["expectedContextVersion"] = expectedContextVersion;
    body["clientMutationId"] = mutationId.toStdString();
    const QString path = workbenchProjectPath(projectId) + QStringLiteral("/context");
    const auto response =
        co_await guardApiRequest(QStringLiteral("Failed to save V2 workbench context"), api->put(path, body));
    co_return parseWorkbenchProjectRecord(parseApiEnvelope(response.body, QStringLiteral("workbench project context")));
}

QCoro::Task<WorkbenchProjectRecord> saveAgainstServerContext(ProjectContextSaveService service, bool retryAllowed,
                                                             std::int64_t projectId,
                                                             WorkbenchProjectGenerationSettings next) {
    const WorkbenchProjectRecord record = co_await service.loadRecord(projectId);
    // The diff is taken against the server's settings, so next wins in every field, also over a
    // value saved there by someone else.
    auto changes = changedFields(next, record.context.settings());
    if (changes.empty()) co_return record;

    // The exception is carried out of the handler because co_await is not allowed inside a catch
    // block.
    std::exception_ptr failure;
    try {
        WorkbenchProjectRecord saved = co_await service.writeContext(
            projectId, std::move(changes), record.context.contextVersion, service.newClientMutationId());
        co_return saved;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!retryAllowed || !service.isConflict(failure)) std::rethrow_exception(failure);
    // The second round loads the record again and makes a new mutation id. With retryAllowed false
    // its own conflict is rethrown, so the recursion ends there.
    co_return co_await saveAgainstServerContext(std::move(service), false, projectId, std::move(next));
}

QCoro::Task<std::optional<WorkbenchProjectRecord>> saveProjectContextChanges(
    ProjectContextSaveService service, bool forceReload, WorkbenchProjectGenerationSettings base,
    std::optional<std::int64_t> contextVersion, std::int64_t projectId, WorkbenchProjectGenerationSettings next) {
    // A version below 1 counts as unknown; putProjectContext would refuse it.
    if (forceReload || !contextVersion || *contextVersion < 1) {
        WorkbenchProjectRecord record = co_await saveAgainstServerContext(service, true, projectId, next);
        co_return record;
    }
    auto changes = changedFields(next, base);
    if (changes.empty()) co_return std::nullopt;

    std::exception_ptr failure;
    try {
        WorkbenchProjectRecord saved =
            co_await service.writeContext(projectId, std::move(changes), *contextVersion, service.newClientMutationId());
        co_return saved;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!service.isConflict(failure)) std::rethrow_exception(failure);
    // After a conflict base is out of date, so all of next is compared with the reloaded record.
    // If base and next both have style 3 and the server now has 8, this write sets 3 again, though
    // the first one left the style out.
    WorkbenchProjectRecord record = co_await saveAgainstServerContext(service, false, projectId, next);
    co_return record;
}

WorkbenchState markContextSaving(const WorkbenchState& state) {
    return state.copyWith({.savingGenerationSettings = true});
}

WorkbenchState finishContextSave(const WorkbenchState& state, const std::optional<WorkbenchProjectRecord>& record,
                                 bool keepLocal, const WorkbenchProjectGenerationSettings& next) {
    // The flag is cleared in every case. A record outranks keepLocal, and keepLocal alone leaves
    // contextVersion as it was, since no newer one came back.
    WorkbenchStateChanges changes{.savingGenerationSettings = false};
    if (record) {
        changes.generationSettings = record->context.settings();
        changes.contextVersion = record->context.contextVersion;
    } else if (keepLocal) {
        changes.generationSettings = next;
    }
    return state.copyWith(changes);
}

// Settings and contextVersion stay as they are; just the flag and the notice change.
WorkbenchState failContextSave(const WorkbenchState& state) {
    return state.copyWith(
        {.savingGenerationSettings = false, .notice = QString::fromUtf8(kContextSaveFailedMessage)});
}

}  // namespace corvane
