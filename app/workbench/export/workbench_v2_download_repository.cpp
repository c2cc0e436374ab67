/*
 * Turns export ids, episode batches and download tokens into video files and download records. An
 * export download asks the API for a token, follows a transcode task if the answer says one is
 * processing, asks once more, and then streams the token's path into a temporary file. Pending
 * items of a batch take the same wait-and-ask-again route, but end with a token, not a file. The
 * public methods only wrap their arguments into an action for runGuardedRepositoryCall; the work
 * sits in the free coroutines, which reach the dependencies through Shared.
 */
#include "app/workbench/export/workbench_v2_download_repository.h"

#include "app/core/api_client.h"
#include "app/core/api_envelope.h"
#include "app/core/api_request.h"
#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "app/core/app_result.h"
#include "app/workbench/copy/export_readers.h"
#include "app/workbench/copy/lenient_json_readers.h"
#include "app/workbench/copy/script_copy_reads.h"
#include "app/workbench/core/workbench_task_observer.h"
#include "app/workbench/core/workbench_task_target.h"
#include "platform/http_client.h"
#include "platform/json_nesting.h"

#include <string_view>

namespace corvane {

// The coroutines hold this by shared_ptr, so a call in progress keeps its dependencies even if the
// repository object is destroyed meanwhile.
struct WorkbenchV2DownloadRepository::Shared {
    Dependencies deps;
};

namespace {

using nlohmann::json;
using Shared = WorkbenchV2DownloadRepository::Shared;

constexpr int kMaxTokenLength = 4096;
// Enough of the file's start to tell an error answer from a video.
constexpr qint64 kSniffBytes = 64 * 1024;
const QString kTokenPrefix = QStringLiteral("/api/mobile/v2/workbench/downloads/");
const QString kDownloadRequestLabel = QStringLiteral("V2 export download request");
const QString kBatchLabel = QStringLiteral("V2 batch episode download");
const QString kListLabel = QStringLiteral("V2 episode download list");
const QString kTokenEnvelopeLabel = QStringLiteral("V2 download token");

// The tag carries the export repository's name, not this class's own, so that prefix is the one to
// look for when tracing these calls.
QString tagOf(const char* method) { return QStringLiteral("WorkbenchV2ExportRepository.") + QLatin1String(method); }

void requirePositive(std::int64_t id, const char* name) {
    if (id < 1) throw ArgumentError(QString::fromLatin1(name), QStringLiteral("must be positive"));
}

void throwIfCancelled(const WorkbenchCancellationToken& cancel) {
    if (cancel.isCancelled()) throw WorkbenchCancelledError(QString::fromUtf8(kExportCancelled));
}

// Treats blank text as absent and hands back the trimmed form: " 720p " gives "720p", while "   "
// gives none. Callers can then leave the JSON member out altogether.
std::optional<QString> nonBlank(const std::optional<QString>& text) {
    if (!text || text->trimmed().isEmpty()) return std::nullopt;
    return text->trimmed();
}

// The JSON request routine: the request under its failure text, then its envelope's data.
QCoro::Task<json> dataOf(QString label, QCoro::Task<platform::HttpResponse> request) {
    // The label serves both failure stages: it completes the request's failure text, as in "Failed
    // to V2 export download request", and it names the envelope when parsing that fails.
    const auto response = co_await guardApiRequest(QStringLiteral("Failed to ") + label, std::move(request));
    co_return parseApiEnvelope(response.body, label);
}

// One POST for one export. The answer may carry a token or only a status, so callers must check
// which they got. Without a usable quality the body is an empty object.
QCoro::Task<json> requestDownloadAnswer(std::shared_ptr<Shared> shared, std::int64_t projectId,
                                        std::int64_t scriptCopyId, std::int64_t exportId,
                                        std::optional<QString> quality,
                                        std::optional<WorkbenchCancellationToken> cancel) {
    requirePositive(exportId, "exportId");
    json body = json::object();
    if (const auto chosen = nonBlank(quality)) body["quality"] = chosen->toStdString();
    const QString path = scriptCopyPath(projectId, scriptCopyId) + QStringLiteral("/exports/") +
                         QString::number(exportId) + QStringLiteral("/download");
    // Carries the caller's cancellation into the HTTP call. It is a named local so that it stays
    // in the coroutine frame until the answer has been awaited.
    const PreviewCancelToken forwarded = cancelTokenForPreview(cancel);
    auto request = shared->deps.api->post(path, body, {}, forwarded.token());
    json data = co_await dataOf(kDownloadRequestLabel, std::move(request));
    co_return data;
}

// Returns normally only when the task was seen to succeed for this project and copy. Cancellation,
// a stopped observation and a failed task each leave as an exception of their own type, so the
// caller may ask for the token right after the await.
QCoro::Task<void> awaitDownloadTranscode(std::shared_ptr<Shared> shared, WorkbenchCancellationToken cancel,
                                         std::int64_t projectId, std::int64_t scriptCopyId, std::int64_t taskId) {
    const auto target = WorkbenchTaskTarget::copy(projectId, scriptCopyId);
    const QString cancelled = QString::fromLatin1(kTaskPollingCancelled);
    if (cancel.isCancelled()) throw WorkbenchCancelledError(cancelled);
    const auto observer = shared->deps.observer ? shared->deps.observer() : nullptr;
    const QString unavailable = toString(WorkbenchTaskObservationStopReason::supervisorUnavailable);
    if (!observer || !observer->supervisor()) throw WorkbenchTaskObservationStoppedError(unavailable);
    std::optional<TaskObservationResult> result;
    try {
        auto watching = observer->observe(target, taskId, WorkbenchRecoverableTaskType::export_, cancel);
        result.emplace(co_await std::move(watching));
    } catch (const AppCancelledError&) {
        // Cancellation noticed by the observer gets the same type and text as cancellation noticed
        // by the checks before and after it.
        throw WorkbenchCancelledError(cancelled);
    } catch (const StateError&) {
        throw WorkbenchTaskObservationStoppedError(unavailable);
    }
    // The observation may also end normally although the caller cancelled in the meantime;
    // cancellation then wins, even over a success.
    if (cancel.isCancelled()) throw WorkbenchCancelledError(cancelled);
    if (const auto* snapshot = result->snapshot()) {
        // An id the snapshot lacks counts as a match, but one that is present must agree. For
        // project 7 and copy 3, a success snapshot with no project id and copy 3 is accepted; one
        // with project 7 and copy 4 goes on to the error below despite its status.
        const bool sameProject = !snapshot->projectId || *snapshot->projectId == projectId;
        const bool sameCopy = !snapshot->scriptCopyId || *snapshot->scriptCopyId == scriptCopyId;
        if (sameProject && sameCopy && snapshot->status == SupervisedTaskStatus::success) co_return;
        const auto message = nonBlank(snapshot->errorMessage);
        throw WorkbenchValidationError(message.value_or(QStringLiteral("下载转码未成功完成")));
    }
    // Reached when the result holds no snapshot; the code relies on a stop reason being there in
    // that case.
    throw WorkbenchValidationError(QStringLiteral("下载转码任务观察停止: ") + toString(*result->stopReason()));
}

// An answer that carries a token, after following the transcode the service started for it.
QCoro::Task<json> requestExportDownload(std::shared_ptr<Shared> shared, WorkbenchCancellationToken cancel,
                                        std::int64_t exportId, std::int64_t projectId, std::int64_t scriptCopyId,
                                        std::optional<json> start, std::optional<QString> quality) {
    json answer;
    // A pending batch item already knows its task, so start takes the place of the first answer
    // and saves a request. For example, {"status":"processing","taskId":42} holds no token, passes
    // both status checks and leads straight to the wait for task 42.
    if (start) {
        answer = *start;
    } else {
        auto asking = requestDownloadAnswer(shared, projectId, scriptCopyId, exportId, quality, cancel);
        answer = co_await std::move(asking);
    }
    throwIfCancelled(cancel);
    // A token settles the matter whatever status accompanies it; the status is read only for an
    // answer without one.
    if (downloadTokenFrom(answer)) co_return answer;
    const QString status = downloadStatusOf(answer);
    if (isFailureStatus(status)) throw WorkbenchValidationError(failureMessageOf(answer));
    if (status != u"processing") throw WorkbenchDataException(QStringLiteral("下载申请返回了未知的版本状态"));
    const auto taskId = readPositiveId(jsonMember(answer, "taskId"));
    if (!taskId) throw WorkbenchDataException(QStringLiteral("下载申请处于处理中但未返回任务标识"));
    auto waiting = awaitDownloadTranscode(shared, cancel, projectId, scriptCopyId, *taskId);
    co_await std::move(waiting);
    // The finished task does not deliver the token itself, so the same export and quality are
    // asked for again. This happens once: a second answer without a token ends in an error, not in
    // another wait.
    auto askingAgain = requestDownloadAnswer(shared, projectId, scriptCopyId, exportId, quality, cancel);
    json again = co_await std::move(askingAgain);
    if (!downloadTokenFrom(again)) throw WorkbenchOperationError(QStringLiteral("下载文件仍在准备中，请稍后重试"));
    co_return again;
}

// A body that opens like JSON is the service's error answer, whatever its content type says.
void refuseJsonAnswer(const platform::DownloadedFile& file) {
    // No path through this function returns normally, which is why its caller can hand out the
    // file right after the check. The read is bounded by kMaxDownloadErrorBody, and when it yields
    // nothing the answer is reported as invalid JSON.
    const auto bytes = file.readAllUpTo(kMaxDownloadErrorBody);
    if (!bytes) throw WorkbenchDataException(QString::fromLatin1(kDownloadTokenInvalidJson));
    const json body = platform::parseBoundedJson(std::string_view(bytes->constData(), std::size_t(bytes->size())));
    if (body.is_discarded()) throw WorkbenchDataException(QString::fromLatin1(kDownloadTokenInvalidJson));
    try {
        // Called only for what it throws. A business failure passes on with its own message, and
        // other failures become the invalid-JSON error. If the envelope parses, the answer is well
        // formed but still not a video, hence the last throw.
        parseApiEnvelope(body, kTokenEnvelopeLabel);
    } catch (const WorkbenchBusinessFailure&) {
        throw;
    } catch (...) {
        throw WorkbenchDataException(QString::fromLatin1(kDownloadTokenInvalidJson));
    }
    throw WorkbenchDataException(QString::fromLatin1(kDownloadTokenJsonNotVideo));
}

QCoro::Task<platform::DownloadedFile> fetchTokenFile(std::shared_ptr<Shared> shared, WorkbenchCancellationToken cancel,
                                                     QString token) {
    // Validates the token first, so a blank or overlong one costs neither a temporary file nor a
    // request.
    const QString path = downloadTokenPath(token);
    const QString trimmed = token.trimmed();
    platform::DownloadedFile file = platform::DownloadedFile::createTemporary(shared->deps.temporaryFolder);
    if (file.isNull()) throw StateError(QStringLiteral("No temporary file for the download"));
    const PreviewCancelToken forwarded = cancelTokenForPreview(cancel);
    platform::HttpRequestOptions options;
    options.cancel = forwarded.token();
    options.sinkFilePath = file.path();
    platform::HttpResponse response;
    try {
        auto fetching = shared->deps.downloads->download(path, options);
        response = co_await std::move(fetching);
    } catch (const platform::HttpClientError& error) {
        // The request path contains the token, so the error goes through scrubbedOfToken before it
        // is passed on. The trimmed form is used because that is what the path was built from.
        throw scrubbedOfToken(error, trimmed);
    }
    // Lowercased because the search below is case-sensitive: "Application/JSON; charset=utf-8" has
    // to match as well.
    const QString contentType = response.headers.value(QStringLiteral("content-type")).toLower();
    const QByteArray head = file.readHead(kSniffBytes);
    if (contentType.contains(QLatin1String("application/json")) ||
        platform::looksLikeJsonObject(std::string_view(head.constData(), std::size_t(head.size())))) {
        refuseJsonAnswer(file);
    }
    co_return file;
}

QCoro::Task<platform::DownloadedFile> resolveBody(std::shared_ptr<Shared> shared, WorkbenchCancellationToken cancel,
                                                  QString token) {
    throwIfCancelled(cancel);
    auto fetching = fetchTokenFile(shared, cancel, token);
    platform::DownloadedFile file = co_await std::move(fetching);
    // A cancellation that comes while the file is arriving still counts: the finished file is
    // dropped instead of returned.
    throwIfCancelled(cancel);
    co_return file;
}

QCoro::Task<platform::DownloadedFile> exportBytesBody(std::shared_ptr<Shared> shared,
                                                      WorkbenchCancellationToken cancel, std::int64_t exportId,
                                                      std::int64_t projectId) {
    // Download requests are addressed by script copy, which the caller does not supply, so the
    // project's context has to be resolved before the token can be asked for.
    auto resolving = shared->deps.resolveContext(projectId);
    const ExportContext context = co_await std::move(resolving);
    auto preparing = requestExportDownload(shared, cancel, exportId, projectId, context.scriptCopyId, std::nullopt,
                                           std::nullopt);
    const json answer = co_await std::move(preparing);
    const auto token = downloadTokenFrom(answer);
    if (!token) throw WorkbenchDataException(QStringLiteral("下载申请完成后未返回下载令牌"));
    auto fetching = fetchTokenFile(shared, cancel, *token);
    platform::DownloadedFile file = co_await std::move(fetching);
    co_return file;
}

// Asks once and does not follow a transcode, unlike exportBytesBody, so the record reflects
// whatever state the answer reports.
QCoro::Task<std::optional<ExportFileRecord>> exportFileBody(std::shared_ptr<Shared> shared, std::int64_t exportId,
                                                            std::int64_t projectId) {
    auto resolving = shared->deps.resolveContext(projectId);
    const ExportContext context = co_await std::move(resolving);
    auto asking = requestDownloadAnswer(shared, projectId, context.scriptCopyId, exportId, std::nullopt, std::nullopt);
    const json answer = co_await std::move(asking);
    co_return exportFileRecordFrom(answer, exportId);
}

// A pending item once its transcode ended, as ready with its token.
QCoro::Task<EpisodeDownloadItem> preparedItem(std::shared_ptr<Shared> shared, WorkbenchCancellationToken cancel,
                                              EpisodeDownloadItem item, std::int64_t projectId,
                                              std::int64_t scriptCopyId, std::optional<QString> quality) {
    if (!item.taskId) throw WorkbenchDataException(QStringLiteral("按集下载处理中但未返回任务标识"));
    const json start{{"status", "processing"}, {"taskId", *item.taskId}};
    auto preparing = requestExportDownload(shared, cancel, item.exportId, projectId, scriptCopyId, start, quality);
    const json answer = co_await std::move(preparing);
    const auto token = downloadTokenFrom(answer);
    if (!token) throw WorkbenchDataException(QStringLiteral("下载任务完成后未返回下载令牌"));
    // Built afresh instead of changing the pending item, so the old task id is not carried along.
    // The token and its expiry come from the same answer and belong together.
    EpisodeDownloadItem ready;
    ready.episodeId = item.episodeId;
    ready.exportId = item.exportId;
    ready.episodeNo = item.episodeNo;
    ready.displayName = item.displayName;
    ready.status = QString::fromLatin1(kDownloadStatusReady);
    ready.downloadToken = token;
    ready.expiresAt = readTimestamp(jsonMember(answer, "expiresAt"));
    co_return ready;
}

QCoro::Task<EpisodeDownloadBatch> batchBody(std::shared_ptr<Shared> shared, WorkbenchCancellationToken cancel,
                                            std::optional<QString> clientMutationId,
                                            std::vector<EpisodeDownloadRequestItem> items, std::int64_t projectId,
                                            std::optional<QString> quality, std::int64_t scriptCopyId) {
    // All checks precede the POST, and arguments come before cancellation: a cancelled call
    // without items still reports the empty selection.
    if (items.empty()) throw WorkbenchValidationError(QStringLiteral("请至少选择一个可下载的分集"));
    requirePositive(projectId, "projectId");
    requirePositive(scriptCopyId, "scriptCopyId");
    throwIfCancelled(cancel);
    json list = json::array();
    for (const auto& item : items) list.push_back(toJson(item));
    json body{{"items", list}};
    if (const auto chosen = nonBlank(quality)) body["quality"] = chosen->toStdString();
    // The mutation id goes with this one request; the later requests for pending items do not
    // carry it.
    if (const auto key = nonBlank(clientMutationId)) body["clientMutationId"] = key->toStdString();
    const PreviewCancelToken forwarded = cancelTokenForPreview(cancel);
    auto request = shared->deps.api->post(scriptCopyPath(projectId, scriptCopyId) + QStringLiteral("/downloads"), body,
                                          {}, forwarded.token());
    const json data = co_await dataOf(kBatchLabel, std::move(request));
    EpisodeDownloadBatch batch;
    for (const auto& element : asJsonList(jsonMember(data, "downloadItems"))) {
        EpisodeDownloadItem item = parseEpisodeDownloadItem(element);
        // One pending item at a time: each waits for its transcode before the next starts.
        if (item.status.trimmed().toLower() == QLatin1String(kDownloadStatusPending)) {
            // A failure here leaves the loop and fails the whole batch; no partial batch is
            // returned, even if earlier items are ready. On success the items keep the order of
            // the service's answer.
            auto preparing = preparedItem(shared, cancel, item, projectId, scriptCopyId, quality);
            item = co_await std::move(preparing);
        }
        batch.items.push_back(std::move(item));
    }
    co_return batch;
}

QCoro::Task<EpisodeDownloadList> listBody(std::shared_ptr<Shared> shared, std::int64_t projectId,
                                          std::int64_t scriptCopyId) {
    requirePositive(projectId, "projectId");
    requirePositive(scriptCopyId, "scriptCopyId");
    auto request = shared->deps.api->get(scriptCopyPath(projectId, scriptCopyId) + QStringLiteral("/downloads/episodes"));
    const json data = co_await dataOf(kListLabel, std::move(request));
    // A missing or unreadable id is refused too, since an empty optional never equals a number. If
    // copy 7 was asked for, both an answer for copy 8 and one without an id throw.
    if (readPositiveId(jsonMember(data, "scriptCopyId")) != scriptCopyId)
        throw WorkbenchDataException(QStringLiteral("Episode download list belongs to another script copy"));
    EpisodeDownloadList list{.scriptCopyId = scriptCopyId, .entries = {}};
    for (const auto& element : asJsonList(jsonMember(data, "episodeDownloadItems")))
        list.entries.push_back(parseEpisodeDownloadEntry(element));
    co_return list;
}

}  // namespace

QString downloadTokenPath(const QString& downloadToken) {
    const QString trimmed = downloadToken.trimmed();
    // The length is measured after trimming, so 1 to 4096 UTF-16 units pass. A longer token raises
    // the same error as a blank one.
    if (trimmed.isEmpty() || trimmed.size() > kMaxTokenLength)
        throw ArgumentError(QStringLiteral("downloadToken"), QStringLiteral("must not be blank"));
    return kTokenPrefix + tokenPathSegment(trimmed);
}

WorkbenchV2DownloadRepository::WorkbenchV2DownloadRepository(Dependencies dependencies)
    : m_shared(std::make_shared<Shared>(Shared{std::move(dependencies)})) {}

QCoro::Task<platform::DownloadedFile> WorkbenchV2DownloadRepository::resolveDownloadToken(
    WorkbenchCancellationToken cancel, QString downloadToken) {
    const auto shared = m_shared;
    // The lambda is no coroutine itself: it calls one whose by-value parameters are copied into
    // that coroutine's own frame. Awaiting inside the lambda instead would tie the captures to the
    // closure's lifetime. The other public methods follow the same pattern.
    auto action = [shared, cancel, downloadToken] { return resolveBody(shared, cancel, downloadToken); };
    platform::DownloadedFile file = co_await runGuardedRepositoryCall(std::move(action), tagOf("resolveDownloadToken"));
    co_return file;
}

QCoro::Task<platform::DownloadedFile> WorkbenchV2DownloadRepository::downloadExportBytes(
    WorkbenchCancellationToken cancel, std::int64_t exportId, std::int64_t projectId) {
    const auto shared = m_shared;
    auto action = [shared, cancel, exportId, projectId] { return exportBytesBody(shared, cancel, exportId, projectId); };
    platform::DownloadedFile file = co_await runGuardedRepositoryCall(std::move(action), tagOf("downloadExportBytes"));
    co_return file;
}

QCoro::Task<std::optional<ExportFileRecord>> WorkbenchV2DownloadRepository::fetchExportFile(std::int64_t exportId,
                                                                                          std::int64_t projectId) {
    const auto shared = m_shared;
    auto action = [shared, exportId, projectId] { return exportFileBody(shared, exportId, projectId); };
    std::optional<ExportFileRecord> record =
        co_await runGuardedRepositoryCall(std::move(action), tagOf("fetchExportFile"));
    co_return record;
}

// The order differs from the port's method of the same name. projectId and scriptCopyId share one
// type, so swapping them would compile and address the wrong copy.
QCoro::Task<EpisodeDownloadBatch> WorkbenchV2DownloadRepository::batchDownloadEpisodes(
    WorkbenchCancellationToken cancel, std::optional<QString> clientMutationId,
    std::vector<EpisodeDownloadRequestItem> items, std::int64_t projectId, std::optional<QString> quality,
    std::int64_t scriptCopyId) {
    const auto shared = m_shared;
    auto action = [shared, cancel, clientMutationId, items, projectId, quality, scriptCopyId] {
        return batchBody(shared, cancel, clientMutationId, items, projectId, quality, scriptCopyId);
    };
    EpisodeDownloadBatch batch = co_await runGuardedRepositoryCall(std::move(action), tagOf("batchDownloadEpisodes"));
    co_return batch;
}

// Like fetchExportFile, this takes no cancellation token, so the request cannot be stopped through
// one.
QCoro::Task<EpisodeDownloadList> WorkbenchV2DownloadRepository::fetchEpisodeDownloadList(std::int64_t projectId,
                                                                                        std::int64_t scriptCopyId) {
    const auto shared = m_shared;
    auto action = [shared, projectId, scriptCopyId] { return listBody(shared, projectId, scriptCopyId); };
    EpisodeDownloadList list = co_await runGuardedRepositoryCall(std::move(action), tagOf("fetchEpisodeDownloadList"));
    co_return list;
}

}  // namespace corvane
