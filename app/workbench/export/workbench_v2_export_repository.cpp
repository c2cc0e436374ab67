/*
 * Creates an export batch at the service for a project's selected episodes, follows it by polling
 * until it ends, and gathers the project's export records. Both public coroutines hand a plain
 * lambda to runGuardedRepositoryCall, which runs a body coroutine from the anonymous namespace. An
 * export goes from selection to context, creation request, optional polling and finish, which
 * stores the finished episodes in a cache held per project. Fetching records starts from that
 * cache and lays the active export and the episode timelines over a copy. The dependencies and the
 * cache sit in one shared object that every running call holds on to.
 */
#include "app/workbench/export/workbench_v2_export_repository.h"

#include "app/core/api_client.h"
#include "app/core/api_envelope.h"
#include "app/core/api_request.h"
#include "app/core/app_exceptions.h"
#include "app/core/app_result.h"
#include "app/core/json_validators.h"
#include "app/workbench/copy/export_readers.h"
#include "app/workbench/copy/script_copy_reads.h"
#include "app/workbench/core/workbench_v2_project_repository.h"
#include "platform/clock.h"

#include <algorithm>
#include <set>

namespace corvane {

// Held through a shared_ptr that each coroutine copies, so a call still suspended when the
// repository is destroyed goes on using valid dependencies and a valid cache.
struct WorkbenchV2ExportRepository::Shared {
    Dependencies deps;
    // Project id to its records. cacheExportedEpisodes is the sole writer; what the active export
    // or a timeline reports is merged into a copy and never lands here.
    std::map<std::int64_t, std::vector<ExportRecord>> cache;
};

namespace {

using nlohmann::json;
using Shared = WorkbenchV2ExportRepository::Shared;

// Compared with QString::size() after trimming, so it counts UTF-16 units, not bytes.
constexpr int kMaxClientMutationIdLength = 4096;

QString tagOf(const char* method) { return QStringLiteral("WorkbenchV2ExportRepository.") + QLatin1String(method); }

QString exportsPath(const ExportContext& context) {
    return scriptCopyPath(context.projectId, context.scriptCopyId) + QStringLiteral("/exports");
}

void throwIfCancelled(const WorkbenchCancellationToken& cancel) {
    if (cancel.isCancelled()) throw WorkbenchCancelledError(QString::fromUtf8(kExportCancelled));
}

// The ids of the selected candidates, positive, once each, ascending.
std::vector<std::int64_t> selectedEpisodeIds(const std::vector<ExportEpisodeCandidate>& episodes) {
    // The set does both the sorting and the removal of repeats: selected ids 7, 3, 7 and 0 come
    // out as 3, 7. An empty result is left for the caller to reject.
    std::set<std::int64_t> ids;
    for (const auto& episode : episodes)
        if (episode.selected && episode.episodeId >= 1) ids.insert(episode.episodeId);
    return {ids.begin(), ids.end()};
}

// Sorts and dedupes its own copy, so the body is well formed whatever order the caller passes, and
// the same selection always gives the same id list.
json creationBody(std::vector<std::int64_t> episodeIds, const QString& clientMutationId) {
    std::sort(episodeIds.begin(), episodeIds.end());
    episodeIds.erase(std::unique(episodeIds.begin(), episodeIds.end()), episodeIds.end());
    // After the sort the front is the smallest id, so testing it alone covers the whole list. The
    // emptiness test must come first, because front() on an empty vector is undefined.
    if (episodeIds.empty() || episodeIds.front() < 1)
        throw ArgumentError(QStringLiteral("episodeIds"), QStringLiteral("must contain positive ids"));
    const QString key = clientMutationId.trimmed();
    if (key.isEmpty() || key.size() > kMaxClientMutationIdLength)
        throw ArgumentError(QStringLiteral("clientMutationId"), QStringLiteral("must not be blank"));
    return {{"episodeIds", episodeIds}, {"clientMutationId", key.toStdString()}};
}

// The JSON request routine: the request under its failure text, then its envelope's data.
QCoro::Task<json> dataOf(QString label, QCoro::Task<platform::HttpResponse> request) {
    // Label and request are taken by value because the coroutine suspends here, and references to
    // a caller's temporaries could dangle by the time the answer is parsed.
    const auto response = co_await guardApiRequest(QStringLiteral("Failed to ") + label, std::move(request));
    co_return parseApiEnvelope(response.body, label);
}

// There are two ways to succeed: a status that is a success in itself, or "finished" together with
// a completion of "all_success" or "partial_success". "finished" with any other completion is not
// a success, and unless reportsFailure claims it the batch counts as still running.
bool reportsSuccess(const json& answer) {
    const QString status = downloadStatusOf(answer);
    if (isSuccessStatus(status)) return true;
    const QString completion = completionStatusOf(answer);
    return status == u"finished" && (completion == u"all_success" || completion == u"partial_success");
}

bool reportsFailure(const json& answer) {
    const QString status = downloadStatusOf(answer);
    return isFailureStatus(status) || (status == u"finished" && completionStatusOf(answer) == u"failed");
}

// Whether a wait and the poll after it can still end before the task's deadline.
bool pollFitsBefore(const platform::Clock& clock, const std::optional<QDateTime>& deadline) {
    // Without a deadline kMaxPolls is the limit on the waiting.
    if (!deadline) return true;
    // Clamped to zero once the deadline has passed. The comparison below is strict, so with 45 s
    // left a poll is started, while with exactly 30 s left it is not, as the wait alone would use
    // up the time.
    const auto left = std::chrono::milliseconds(clock.now() < deadline->toMSecsSinceEpoch()
                                                    ? deadline->toMSecsSinceEpoch() - clock.now()
                                                    : 0);
    return left > WorkbenchV2ExportRepository::kPollInterval;
}

// Turns the clock's cancellation into the workbench's own error, so a cancel during the sleep
// looks the same to callers as one noticed by throwIfCancelled.
QCoro::Task<void> waitBeforePoll(std::shared_ptr<Shared> shared, WorkbenchCancellationToken cancel) {
    bool cancelled = false;
    try {
        co_await shared->deps.clock->sleep(WorkbenchV2ExportRepository::kPollInterval, cancel.cancelToken());
    } catch (const platform::OperationCancelled&) {
        cancelled = true;
    }
    if (cancelled) throw WorkbenchCancelledError(QString::fromUtf8(kExportCancelled));
}

// Checks the id before the resolver runs and the answer after it, so no export path is built from
// a missing copy or from another project's context.
QCoro::Task<ExportContext> resolveContext(std::shared_ptr<Shared> shared, std::int64_t projectId) {
    if (projectId < 1) throw ArgumentError(QStringLiteral("projectId"), QStringLiteral("must be positive"));
    ExportContext context = co_await shared->deps.resolveContext(projectId);
    if (context.projectId != projectId || context.scriptCopyId < 1)
        throw WorkbenchDataException(QString::fromUtf8(kExportContextMismatch));
    co_return context;
}

// Stores one record per finished episode. The size, cover and detail are not known at this point
// and stay zero or empty.
void cacheExportedEpisodes(Shared& shared, std::int64_t projectId, const std::vector<ExportedEpisode>& items) {
    // The clock counts milliseconds and the records count seconds: 90,500 becomes 90. The same
    // moment serves as creation and completion time, since the items carry no times that are read
    // here.
    const std::int64_t nowSeconds = shared.deps.clock->now() / 1000;
    std::vector<ExportRecord> records;
    for (const auto& item : items) {
        records.push_back({.exportId = item.exportId,
                           .projectId = projectId,
                           .episodeIds = {item.episodeId},
                           .name = QStringLiteral("export-") + QString::number(item.exportId),
                           .detail = {},
                           .sizeMb = 0,
                           .coverUrl = {},
                           .status = ExportRecordStatus::succeeded,
                           .createdAt = nowSeconds,
                           .completedAt = nowSeconds});
    }
    // operator[] creates the project's entry at its first export.
    putExportRecords(shared.cache[projectId], records);
}

// The items are cached before they are moved into the result; the other way round, the cache would
// be filled from an emptied vector.
ExportBatchResult finish(Shared& shared, std::int64_t projectId, std::vector<ExportedEpisode> items,
                         const json& lastAnswer) {
    cacheExportedEpisodes(shared, projectId, items);
    const bool partly = completionStatusOf(lastAnswer) == u"partial_success";
    return {.message = QString::fromUtf8(partly ? kExportPartlyDone : kExportDone), .detail = {}, .items = std::move(items)};
}

// Follows the batch until it reports success; the last answer read.
QCoro::Task<json> followBatch(std::shared_ptr<Shared> shared, ExportContext context, std::int64_t batchId,
                              WorkbenchCancellationToken cancel, std::optional<QDateTime> deadline) {
    const QString path = exportsPath(context) + u'/' + QString::number(batchId);
    // With a 30 s wait ahead of each read, 120 polls amount to at least an hour of following.
    for (int poll = 0; poll < WorkbenchV2ExportRepository::kMaxPolls; ++poll) {
        throwIfCancelled(cancel);
        // The scheduler cancels the task at its deadline; ending here first tells the user the
        // export goes on, where a cancellation would say nothing.
        if (!pollFitsBefore(*shared->deps.clock, deadline))
            throw WorkbenchOperationError(QString::fromUtf8(kExportStillProcessing));
        // The wait comes before the read, so the first status is asked for 30 s after creation,
        // whose own answer has already been examined by the caller.
        co_await waitBeforePoll(shared, cancel);
        // A named local, so the object that hands out the token lives until the answer has been
        // read.
        const auto request = cancelTokenForPreview(cancel);
        auto reading = shared->deps.api->get(path, {}, {}, request.token());
        json answer = co_await dataOf(QStringLiteral("V2 export batch"), std::move(reading));
        // An error from the read or a reported failure leaves the loop at once. An answer that is
        // neither failure nor success simply leads to the next poll.
        if (reportsFailure(answer)) throw WorkbenchValidationError(failureMessageOf(answer));
        if (reportsSuccess(answer)) co_return answer;
    }
    // All polls are used up. The text is the same as for a deadline that is too near, since in
    // both cases the batch has not reported an end.
    throw WorkbenchOperationError(QString::fromUtf8(kExportStillProcessing));
}

QCoro::Task<ExportBatchResult> exportVideoBody(std::shared_ptr<Shared> shared, WorkbenchCancellationToken cancel,
                                               std::vector<ExportEpisodeCandidate> episodes, QString clientMutationId,
                                               std::int64_t projectId, std::optional<QDateTime> deadline) {
    const auto ids = selectedEpisodeIds(episodes);
    // Checked before the context is resolved, so an empty selection costs no request.
    if (ids.empty()) throw WorkbenchValidationError(QString::fromUtf8(kExportNothingSelected));
    const ExportContext context = co_await resolveContext(shared, projectId);
    // Resolving the context may have taken a while; a cancel that arrived meanwhile stops the
    // export before the service is asked to create anything.
    throwIfCancelled(cancel);

    json body = creationBody(ids, clientMutationId);
    const auto request = cancelTokenForPreview(cancel);
    auto creating = shared->deps.api->post(exportsPath(context), std::move(body), {}, request.token());
    const json created = co_await dataOf(QStringLiteral("V2 export creation"), std::move(creating));

    // The creation answer keeps episodes with an existing export apart from those now being
    // produced. They stay separate here because the produced part may later be replaced by the
    // "episodes" list, while the reused part is kept.
    const auto reused = parseExportedEpisodes(jsonMember(created, "reusedItems"), true, false);
    const auto produced = parseExportedEpisodes(jsonMember(created, "subTasks"), false, false);
    const auto items = mergeExportedEpisodes(reused, produced);

    const auto batchId = readPositiveId(jsonMember(created, "exportBatchId"));
    if (!batchId) {
        // A missing batch id is acceptable when nothing had to be produced: "allReuse" must be the
        // JSON boolean true, not 1 or "true", and at least one item must have been read. There is
        // then nothing to poll.
        if (jsonMember(created, "allReuse") == json(true) && !items.empty()) {
            cacheExportedEpisodes(*shared, projectId, items);
            co_return ExportBatchResult{.message = QString::fromUtf8(kExportReused), .detail = {}, .items = items};
        }
        throw WorkbenchDataException(QString::fromUtf8(kExportNoBatchId));
    }

    // The creation answer may already report the end, in which case no poll is made.
    if (reportsSuccess(created)) {
        const json& listed = jsonMember(created, "episodes");
        std::vector<ExportedEpisode> producedPart;
        if (listed.is_array() && !listed.empty()) {
            // The "episodes" list takes precedence over the sub tasks. Without it the sub tasks
            // count as produced unless the batch ended as "partial_success"; then just the reused
            // items are returned, as nothing here tells which sub tasks succeeded.
            producedPart = parseExportedEpisodes(listed, false, true);
        } else if (completionStatusOf(created) != u"partial_success") {
            producedPart = produced;
        }
        co_return finish(*shared, projectId, mergeExportedEpisodes(reused, producedPart), created);
    }
    if (reportsFailure(created)) throw WorkbenchValidationError(failureMessageOf(created));

    const json last = co_await followBatch(shared, context, *batchId, cancel, deadline);
    // Reused items may be named in the creation answer, in the last poll's answer or in both, so
    // the two lists are merged.
    const auto base = mergeExportedEpisodes(reused, parseExportedEpisodes(jsonMember(last, "reusedItems"), true, false));
    const json& listed = jsonMember(last, "episodes");
    const auto producedPart =
        listed.is_array() && !listed.empty() ? parseExportedEpisodes(listed, false, true) : produced;
    co_return finish(*shared, projectId, mergeExportedEpisodes(base, producedPart), last);
}

// The active export's payload: none when the service has none.
QCoro::Task<std::optional<json>> readActiveExport(std::shared_ptr<Shared> shared, ExportContext context) {
    auto reading = shared->deps.api->get(exportsPath(context) + QStringLiteral("/active"));
    const auto response =
        co_await guardApiRequest(QStringLiteral("Failed to load V2 active export"), std::move(reading));
    const json answer = asJsonObject(response.body);
    const json& code = jsonMember(answer, "code");
    // Success is recognised here, ahead of the general envelope parser, because null data is a
    // valid answer at this point: it means that no export is active.
    if (code.is_number_integer() && jsonExactInt(code) == 0 && jsonMember(answer, "message").is_string()) {
        const json& data = jsonMember(answer, "data");
        if (data.is_null()) co_return std::nullopt;
        if (!data.is_object()) throw WorkbenchDataException(QString::fromLatin1(kActiveExportInvalidData));
        co_return data;
    }
    // Answers without code 0 or without a text message go through the common envelope handling.
    co_return parseApiEnvelope(answer, QStringLiteral("V2 active export"));
}

QCoro::Task<std::vector<ExportRecord>> fetchExportRecordsBody(std::shared_ptr<Shared> shared, std::int64_t projectId) {
    const ExportContext context = co_await resolveContext(shared, projectId);
    const std::optional<json> active = co_await readActiveExport(shared, context);
    const auto cached = shared->cache.find(projectId);
    // Works on a copy taken before the timeline reads suspend. An export finishing in the meantime
    // updates the cache but not this result.
    std::vector<ExportRecord> records = cached == shared->cache.end() ? std::vector<ExportRecord>{} : cached->second;
    if (active) putExportRecords(records, exportRecordsFromPayload(*active, projectId));
    if (shared->deps.readTimeline) {
        // Timelines are read one after another, in the context's episode order. An error in one of
        // them fails the whole fetch, including what was already merged.
        for (const std::int64_t episodeId : context.episodeIds) {
            auto reading = shared->deps.readTimeline(projectId, context.scriptCopyId, episodeId);
            const json timeline = co_await std::move(reading);
            // Wrapped under the same key as in the timeline, so the parser used for the active
            // export can read it too.
            const json payload = {{"lastExports", jsonMember(timeline, "lastExports")}};
            putExportRecords(records, exportRecordsFromPayload(payload, projectId));
        }
    }
    co_return records;
}

QCoro::Task<ExportContext> resolveOver(std::shared_ptr<WorkbenchV2ProjectRepository> projects,
                                       std::shared_ptr<ApiClient> api, std::int64_t projectId) {
    const WorkbenchProjectRecord project = co_await projects->fetchProjectRecord(projectId);
    if (!project.currentScriptCopyId) throw StateError(QString::fromUtf8(kExportNoCopy));
    const std::int64_t copyId = *project.currentScriptCopyId;
    const ScriptCopyDetail detail = co_await fetchScriptCopyDetail(api, projectId, copyId);
    // Takes the project id from the record that was loaded, not from the argument, which gives
    // resolveContext something real to compare with the requested id.
    ExportContext context{.projectId = project.projectId, .scriptCopyId = copyId, .episodeIds = {}};
    for (const auto& episode : detail.script.episodes) context.episodeIds.push_back(episode.episodeId);
    co_return context;
}

}  // namespace

ExportContextResolver exportContextResolverOver(std::shared_ptr<WorkbenchV2ProjectRepository> projects,
                                                std::shared_ptr<ApiClient> api) {
    // Both pointers are copied into the coroutine's parameters, so a running task stays valid even
    // if the resolver itself is destroyed.
    return [projects, api](std::int64_t projectId) { return resolveOver(projects, api, projectId); };
}

WorkbenchV2ExportRepository::WorkbenchV2ExportRepository(Dependencies dependencies)
    : m_shared(std::make_shared<Shared>(Shared{.deps = std::move(dependencies), .cache = {}})) {}

QCoro::Task<ExportBatchResult> WorkbenchV2ExportRepository::exportVideo(WorkbenchCancellationToken cancellation,
                                                                        std::vector<ExportEpisodeCandidate> episodes,
                                                                        QString clientMutationId, std::int64_t projectId,
                                                                        std::optional<QDateTime> deadline) {
    // Copied into the coroutine frame before the first suspension; from here on nothing reads a
    // member of the repository.
    const auto shared = m_shared;
    // A plain lambda that returns a task, not a coroutine itself. Its captures are copied into the
    // body's by-value parameters, so the task does not depend on the lambda's lifetime.
    auto action = [shared, cancellation, episodes, clientMutationId, projectId, deadline] {
        return exportVideoBody(shared, cancellation, episodes, clientMutationId, projectId, deadline);
    };
    ExportBatchResult result = co_await runGuardedRepositoryCall(std::move(action), tagOf("exportVideo"));
    co_return result;
}

QCoro::Task<std::vector<ExportRecord>> WorkbenchV2ExportRepository::fetchExportRecords(std::int64_t projectId) {
    const auto shared = m_shared;
    auto action = [shared, projectId] { return fetchExportRecordsBody(shared, projectId); };
    std::vector<ExportRecord> records = co_await runGuardedRepositoryCall(std::move(action), tagOf("fetchExportRecords"));
    co_return records;
}

// Returns a copy and looks up with find, so asking about an unknown project gives an empty list
// and adds no entry to the cache.
std::vector<ExportRecord> WorkbenchV2ExportRepository::cachedRecords(std::int64_t projectId) const {
    const auto found = m_shared->cache.find(projectId);
    return found == m_shared->cache.end() ? std::vector<ExportRecord>{} : found->second;
}

}  // namespace corvane
