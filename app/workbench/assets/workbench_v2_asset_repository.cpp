/*
 * Turns operations on a script copy's assets into HTTP requests and their answers into typed
 * results. A method checks its arguments first, then builds the path and any body, and hands a
 * lambda to guarded, which runs it under the shared error handling; the lambda sends the request,
 * unwraps the envelope and passes the data to a parser. Downloading an image takes two calls in
 * order: requestAssetImageDownload yields a ticket, and its downloadToken goes to
 * downloadAssetImage, which expects raw image bytes instead of an envelope. The methods share just
 * the ApiClient pointer and keep no results between calls.
 */
#include "app/workbench/assets/workbench_v2_asset_repository.h"

#include "app/core/api_client.h"
#include "app/core/api_envelope.h"
#include "app/core/api_request.h"
#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "app/core/app_result.h"
#include "app/core/json_validators.h"
#include "app/core/workbench_business_error.h"
#include "app/workbench/copy/asset_request_checks.h"
#include "app/workbench/copy/script_copy_detail.h"
#include "app/workbench/copy/script_copy_reads.h"
#include "app/workbench/core/workbench_v2_project_repository_checks.h"
#include "platform/json_nesting.h"

#include <string_view>

namespace corvane {

namespace {

using nlohmann::json;

// The labels open the texts of the failures raised here. A request passes the same label to the
// request guard and to the parser, so a transport failure and a malformed answer to one operation
// can be told apart from those of another.
const QString kCreateLabel = QStringLiteral("script copy asset creation");
const QString kSlotsLabel = QStringLiteral("asset image slots");
const QString kHistoryLabel = QStringLiteral("main image history");
const QString kUploadLabel = QStringLiteral("asset image upload");
const QString kGenerateLabel = QStringLiteral("asset image generation");
const QString kRestoreLabel = QStringLiteral("main image restore");
const QString kDeleteLabel = QStringLiteral("script copy asset deletion");
const QString kBatchLabel = QStringLiteral("batch main image generation");
const QString kTicketLabel = QStringLiteral("asset image download request");
const QString kDownloadLabel = QStringLiteral("asset image download");
const QString kDownloadTokenLabel = QStringLiteral("asset image download token");
// Ends in a slash because the encoded token is appended directly as the last segment.
const QString kDownloadPrefix = QStringLiteral("/api/mobile/v2/workbench/images/download/");

// The log tag: "createAsset" gives "WorkbenchV2AssetRepository.createAsset". The name is typed by
// hand at each call of guarded, so renaming a method means changing its string too.
QString tag(const char* method) { return QStringLiteral("WorkbenchV2AssetRepository.") + QLatin1String(method); }

// The predicate guarded hands on to mark the exceptions that are the caller's mistake. The
// dynamic_cast also accepts classes derived from ArgumentError.
bool isArgumentError(const std::exception& error) { return dynamic_cast<const ArgumentError*>(&error) != nullptr; }

// Runs make, a callable returning a task, with the repository's error handling around it:
// businessAsAppError wraps the task, and runGuardedRepositoryCall receives the action, the log tag
// and the ArgumentError predicate. The methods check their arguments before they come here, so a
// bad argument is raised before any request exists.
template <typename Make>
auto guarded(const char* method, Make make) {
    // make is kept inside action because a coroutine lambda reads its captures from the lambda
    // object, not from its own frame; that object has to live until the task has ended. action is
    // not mutable, so make is called as const, and a mutable lambda would not compile here.
    auto action = [make = std::move(make)] { return businessAsAppError(make()); };
    return runGuardedRepositoryCall(std::move(action), tag(method), &isArgumentError);
}

// Returns the trimmed text, not the original: " abc " becomes "abc", while "   " raises
// ArgumentError. It does no encoding; a caller whose text may hold reserved characters has to
// encode the result, as assetImageDownloadPath does.
QString requireNonBlankPathSegment(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) throw ArgumentError(QStringLiteral("segment"), QStringLiteral("must not be blank"));
    return trimmed;
}

// The base of the paths below. Creation posts to it directly, the batch generation appends a kind,
// and assetPath appends an asset id.
QString assetsPath(std::int64_t projectId, std::int64_t scriptCopyId) {
    return scriptCopyPath(projectId, scriptCopyId) + QStringLiteral("/assets");
}

// Checks the id itself, so no path can be built for asset 0 or a negative one, even by a caller
// that skipped the scope check. Asset 42 adds "/42" to assetsPath.
QString assetPath(std::int64_t projectId, std::int64_t scriptCopyId, std::int64_t assetId) {
    if (assetId < 1) throw ArgumentError(QStringLiteral("id"), QStringLiteral("must be positive"), qint64(assetId));
    return assetsPath(projectId, scriptCopyId) + QLatin1Char('/') + QString::number(assetId);
}

// dump writes compact UTF-8 and throws on strings that are not valid UTF-8; the texts put into the
// bodies come from QString::toStdString, which produces UTF-8. Keys come out sorted by name, not
// in the order the bodies list them.
QByteArray bodyOf(const json& body) { return QByteArray::fromStdString(body.dump()); }

// The parameters are taken by value because a coroutine copies them into its frame: they must
// still be valid after the co_await, when a reference to a caller's temporary could already
// dangle. The result is what parseApiEnvelope extracts from the body, not the raw response.
QCoro::Task<json> postJson(std::shared_ptr<ApiClient> api, QString path, json body, QString label) {
    const auto response = co_await guardApiRequest(label, api->post(path, bodyOf(body)));
    co_return parseApiEnvelope(response.body, label);
}

// The reading counterpart of postJson, with the same by-value parameters and the same label for
// request and envelope.
QCoro::Task<json> getJson(std::shared_ptr<ApiClient> api, QString path, QString label) {
    const auto response = co_await guardApiRequest(label, api->get(path));
    co_return parseApiEnvelope(response.body, label);
}

// The service answers a refused token with its envelope instead of the image, whatever content
// type it names; a body is taken for one when it is declared JSON or opens like an object.
QCoro::Task<DownloadedImage> fetchImageBytes(std::shared_ptr<ApiClient> api, QString token) {
    // Declared before the try so the catch covers the download alone and the checks on the body
    // stay outside it.
    platform::HttpResponse response;
    try {
        response = co_await api->download(assetImageDownloadPath(token));
    } catch (const platform::HttpClientError& error) {
        // The token is part of the request path, so an HTTP error could carry it into messages and
        // logs; what is thrown on is the form scrubbedOfToken makes of it. Other exception types
        // are not caught here.
        throw scrubbedOfToken(error, token);
    }
    // Comes before the content type is looked at: an empty body is refused even when it is
    // declared as image/png.
    if (response.bytes.isEmpty()) throw WorkbenchDataException(kDownloadLabel + QStringLiteral(" returned invalid bytes"));
    // The header is kept as sent for the result, and the lowercased copy serves the comparisons
    // only. "Image/PNG" therefore passes the image check and is still returned as "Image/PNG".
    const QString contentType = response.headers.value(QStringLiteral("Content-Type"));
    const QString lowered = contentType.toLower();
    // Both tests must fail for the body to count as an image. A body that opens like an object
    // goes on to the envelope branch even when declared image/png, and so does any body declared
    // application/json. HTML declared text/html stays in this branch and is refused for its type.
    if (!lowered.contains(QLatin1String("application/json")) && !platform::looksLikeJsonObject(std::string_view(response.bytes.constData(), std::size_t(response.bytes.size())))) {
        if (!lowered.trimmed().startsWith(QLatin1String("image/")))
            throw WorkbenchDataException(kDownloadLabel + QStringLiteral(" returned a non-image content type"));
        co_return DownloadedImage{.bytes = response.bytes, .contentType = contentType};
    }
    const std::string_view text(response.bytes.constData(), std::size_t(response.bytes.size()));
    // Unparsable text is reported through a discarded value here, so it needs this test before the
    // envelope is read.
    const json body = platform::parseBoundedJson(text);
    if (body.is_discarded()) throw WorkbenchDataException(kDownloadLabel + QStringLiteral(" returned invalid JSON failure"));
    // Called for its exceptions; the data it returns is not used.
    try {
        parseApiEnvelope(body, kDownloadTokenLabel);
    } catch (const WorkbenchBusinessFailure&) {
        // Must stay ahead of the catch-all: a business failure has to leave unchanged so that
        // businessAsAppError, applied in guarded, can still translate it. Any other exception
        // means the JSON was no readable envelope and is replaced by one data exception.
        throw;
    } catch (...) {
        throw WorkbenchDataException(kDownloadLabel + QStringLiteral(" returned invalid JSON failure"));
    }
    // Reached when the envelope parsed without a failure. There is then no error to pass on, but
    // no image either, so the call still fails.
    throw WorkbenchDataException(kDownloadLabel + QStringLiteral(" returned JSON instead of image bytes"));
}

// A name of spaces counts as blank. Only the check trims; the name itself is unchanged, so
// uploadAssetImage trims it again when filling the form.
void requireUploadFile(const QString& fileName, const QByteArray& bytes) {
    if (fileName.trimmed().isEmpty() || bytes.isEmpty())
        throw ArgumentError(QStringLiteral("filename"), QStringLiteral("must name a non-empty file"));
}

}  // namespace

// Braced initialisers are evaluated in the order written, so when several fields are bad, the
// first of taskId, assetId, slotType and taskStatus is the one reported. The slot type and status
// are kept as sent, without comparing them to known values.
AssetSlotGenerationStart parseAssetSlotGenerationStart(const json& data) {
    return {.taskId = requirePositiveIntField(data, "taskId", kGenerateLabel),
            .assetId = requirePositiveIntField(data, "assetId", kGenerateLabel),
            .slotType = requireStringField(data, "slotType", kGenerateLabel),
            .taskStatus = requireStringField(data, "taskStatus", kGenerateLabel)};
}

// Reads the children before the parent's fields, so a bad child is reported ahead of a missing
// parentTaskId. One bad child fails the whole answer; no partial list is returned.
BatchGenerationStart parseBatchGenerationStart(const json& data) {
    BatchGenerationStart start;
    const json children = requireListField(data, "childTasks", kBatchLabel);
    for (std::size_t i = 0; i < children.size(); ++i) {
        // The index counts from zero: a fault in the third entry is reported as "batch child[2]".
        const QString label = QStringLiteral("batch child[") + QString::number(i) + QLatin1Char(']');
        if (!children[i].is_object())
            throw WorkbenchDataException(label + QStringLiteral(" returned invalid object field child"));
        // A value that cannot be read as an exact integer and one below 1 end in the same message,
        // so 0 is refused and 1 is accepted.
        const auto id = jsonExactInt(jsonFieldOrNull(children[i], "taskId"));
        if (!id || *id < 1)
            throw WorkbenchDataException(label + QStringLiteral(" returned invalid positive integer field taskId"));
        start.childTaskIds.push_back(*id);
    }
    start.parentTaskId = requirePositiveIntField(data, "parentTaskId", kBatchLabel);
    start.parentTaskStatus = requireStringField(data, "parentTaskStatus", kBatchLabel);
    start.batchAssetCount = requirePositiveIntField(data, "batchAssetCount", kBatchLabel);
    return start;
}

// Accepts a ticket only if it can be used at once, and checks more fields than it keeps: status,
// watermarkMode, expiresAt and watermarkVersion are validated but do not reach the result.
AssetImageDownloadTicket parseAssetImageDownloadTicket(const json& data) {
    const QString status = requireStringField(data, "status", kTicketLabel);
    const QString mode = requireStringField(data, "watermarkMode", kTicketLabel);
    // "ready" with "none" or "watermarked" passes; any other status, or any other mode under
    // "ready", is refused. The comparison is case sensitive, so "Ready" fails. This runs before
    // the image id and token are read, so an unready ticket is reported as such, not as one
    // lacking a token.
    if (status != QLatin1String("ready") || (mode != QLatin1String("none") && mode != QLatin1String("watermarked")))
        throw WorkbenchDataException(kTicketLabel + QStringLiteral(" returned unsupported state"));
    AssetImageDownloadTicket ticket{.imageId = requirePositiveIntField(data, "imageId", kTicketLabel),
                                    .fileName = requireStringField(data, "fileName", kTicketLabel),
                                    .downloadToken = requireStringField(data, "downloadToken", kTicketLabel)};
    // The return value is dropped on purpose of the check alone: a ticket without a positive
    // expiry is malformed, but the time is neither stored nor compared with the clock.
    requirePositiveIntField(data, "expiresAt", kTicketLabel);
    // Null and a wrong type get different messages. There is no coercion: 1 or "true" is refused,
    // and false is a valid answer, not a missing one.
    const auto& watermark = jsonFieldOrNull(data, "watermark");
    if (watermark.is_null())
        throw WorkbenchDataException(kTicketLabel + QStringLiteral(" returned missing boolean field watermark"));
    if (!watermark.is_boolean())
        throw WorkbenchDataException(kTicketLabel + QStringLiteral(" returned invalid boolean field watermark"));
    ticket.watermark = watermark.get<bool>();
    // Checked only, like expiresAt; the version is not part of the ticket.
    readNonNegativeIntField(data, "watermarkVersion", kTicketLabel);
    return ticket;
}

// Trims before encoding, so spaces around a token never become part of the segment. A blank token
// raises ArgumentError, which lets downloadAssetImage use this function as its check.
QString assetImageDownloadPath(const QString& downloadToken) {
    return kDownloadPrefix + tokenPathSegment(requireNonBlankPathSegment(downloadToken));
}

WorkbenchV2AssetRepository::WorkbenchV2AssetRepository(std::shared_ptr<ApiClient> api) : m_api(std::move(api)) {}

// Like the other methods here, this is a coroutine, so a failed argument check reaches the caller
// when the task is awaited, not as a throw from the call itself. The kind, name and description
// are normalised first and the normalised values are sent; unlike the name, the description may be
// empty.
QCoro::Task<AssetMutationResult> WorkbenchV2AssetRepository::createAsset(std::int64_t projectId,
                                                                         std::int64_t scriptCopyId, QString kind,
                                                                         QString name, QString description,
                                                                         std::int64_t expectedVersion,
                                                                         QString clientMutationId) {
    requireScriptCopyScope(projectId, scriptCopyId);
    const QString wire = requireAssetKindWire(kind);
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) throw ArgumentError(QStringLiteral("name"), QStringLiteral("must not be blank"));
    requirePositive(expectedVersion, QStringLiteral("expectedVersion"));
    const QString mutationId = requireMutationIdArgument(clientMutationId);
    // expectedVersion goes out as a JSON number, the texts as strings.
    const json body{{"kind", wire.toStdString()},
                    {"name", trimmed.toStdString()},
                    {"description", description.trimmed().toStdString()},
                    {"expectedVersion", expectedVersion},
                    {"clientMutationId", mutationId.toStdString()}};
    // A local copy of the shared pointer, which the lambda then captures instead of this. The
    // request keeps the client alive on its own and does not read the repository's members.
    auto api = m_api;
    const QString path = assetsPath(projectId, scriptCopyId);
    auto send = [api, path, body]() -> QCoro::Task<AssetMutationResult> {
        const json data = co_await postJson(api, path, body, kCreateLabel);
        co_return parseAssetMutationResult(data, kCreateLabel);
    };
    AssetMutationResult result = co_await guarded("createAsset", std::move(send));
    co_return result;
}

// A plain read: it takes neither an expected version nor a client mutation id, which the changing
// calls send.
QCoro::Task<AssetImageSlots> WorkbenchV2AssetRepository::fetchAssetImageSlots(std::int64_t projectId,
                                                                              std::int64_t scriptCopyId,
                                                                              std::int64_t assetId) {
    requireScriptCopyScope(projectId, scriptCopyId, assetId);
    auto api = m_api;
    const QString path = assetPath(projectId, scriptCopyId, assetId) + QStringLiteral("/image-slots");
    auto load = [api, path]() -> QCoro::Task<AssetImageSlots> {
        const json data = co_await getJson(api, path, kSlotsLabel);
        co_return parseAssetImageSlots(data);
    };
    AssetImageSlots answer = co_await guarded("fetchAssetImageSlots", std::move(load));
    co_return answer;
}

// Built like fetchAssetImageSlots, differing in the path's ending, the label and the parser.
QCoro::Task<MainImageHistory> WorkbenchV2AssetRepository::fetchMainImageHistory(std::int64_t projectId,
                                                                               std::int64_t scriptCopyId,
                                                                               std::int64_t assetId) {
    requireScriptCopyScope(projectId, scriptCopyId, assetId);
    auto api = m_api;
    const QString path = assetPath(projectId, scriptCopyId, assetId) + QStringLiteral("/main-images/history");
    auto load = [api, path]() -> QCoro::Task<MainImageHistory> {
        const json data = co_await getJson(api, path, kHistoryLabel);
        co_return parseMainImageHistory(data);
    };
    MainImageHistory history = co_await guarded("fetchMainImageHistory", std::move(load));
    co_return history;
}

QCoro::Task<AssetImageUploadResult> WorkbenchV2AssetRepository::uploadAssetImage(
    std::int64_t projectId, std::int64_t scriptCopyId, std::int64_t assetId, QString slotType, QByteArray bytes,
    QString fileName, std::int64_t expectedVersion, std::int64_t expectedAssetVersion, QString clientMutationId) {
    requireScriptCopyScope(projectId, scriptCopyId, assetId);
    // The slot becomes a path segment here, so it is trimmed and refused when blank before
    // requireSlotType sees it. The value used further on is the one that check returns.
    const QString slot = requireSlotType(requireNonBlankPathSegment(slotType));
    requireUploadFile(fileName, bytes);
    requirePositive(expectedVersion, QStringLiteral("expectedVersion"));
    requirePositive(expectedAssetVersion, QStringLiteral("expectedAssetVersion"));
    const QString mutationId = requireMutationIdArgument(clientMutationId);
    platform::HttpMultipartBody form;
    // Multipart fields are text, so the versions are written as decimal digits: 3 is sent as "3",
    // where the JSON bodies send a number.
    form.fields = {{QStringLiteral("expectedVersion"), QString::number(expectedVersion)},
                   {QStringLiteral("expectedAssetVersion"), QString::number(expectedAssetVersion)},
                   {QStringLiteral("clientMutationId"), mutationId}};
    form.files = {{.field = QStringLiteral("file"), .fileName = fileName.trimmed(), .bytes = bytes}};
    auto api = m_api;
    const QString path =
        assetPath(projectId, scriptCopyId, assetId) + QStringLiteral("/image-slots/") + slot + QStringLiteral("/upload");
    auto send = [api, path, form]() -> QCoro::Task<AssetImageUploadResult> {
        // The upload has its own client call, so postJson does not fit; the guard and envelope
        // steps are the same two it performs.
        const auto response = co_await guardApiRequest(kUploadLabel, api->upload(path, form));
        co_return parseAssetImageUploadResult(parseApiEnvelope(response.body, kUploadLabel), kUploadLabel);
    };
    AssetImageUploadResult result = co_await guarded("uploadAssetImage", std::move(send));
    co_return result;
}

// Answers once the generation task has been accepted, with the task's id and status and no image.
// The slot travels in the body here, not in the path as it does for an upload.
QCoro::Task<AssetSlotGenerationStart> WorkbenchV2AssetRepository::generateAssetSlotImage(
    std::int64_t projectId, std::int64_t scriptCopyId, std::int64_t assetId, QString slotType,
    std::int64_t expectedVersion, std::int64_t expectedAssetVersion, QString clientMutationId) {
    requireScriptCopyScope(projectId, scriptCopyId, assetId);
    const QString slot = requireSlotType(slotType.trimmed());
    requirePositive(expectedVersion, QStringLiteral("expectedVersion"));
    requirePositive(expectedAssetVersion, QStringLiteral("expectedAssetVersion"));
    const QString mutationId = requireMutationIdArgument(clientMutationId);
    const json body{{"slotType", slot.toStdString()},
                    {"expectedVersion", expectedVersion},
                    {"expectedAssetVersion", expectedAssetVersion},
                    {"clientMutationId", mutationId.toStdString()}};
    auto api = m_api;
    const QString path = assetPath(projectId, scriptCopyId, assetId) + QStringLiteral("/image-slots/generate");
    auto send = [api, path, body]() -> QCoro::Task<AssetSlotGenerationStart> {
        const json data = co_await postJson(api, path, body, kGenerateLabel);
        co_return parseAssetSlotGenerationStart(data);
    };
    AssetSlotGenerationStart start = co_await guarded("generateAssetSlotImage", std::move(send));
    co_return start;
}

// The image to bring back is named in the path, so the body holds just the expected version and
// the mutation id. The answer has the same form as an upload's and goes through the same parser.
QCoro::Task<AssetImageUploadResult> WorkbenchV2AssetRepository::restoreMainImage(std::int64_t projectId,
                                                                                 std::int64_t scriptCopyId,
                                                                                 std::int64_t assetId,
                                                                                 std::int64_t imageId,
                                                                                 std::int64_t expectedVersion,
                                                                                 QString clientMutationId) {
    requireScriptCopyScope(projectId, scriptCopyId, assetId);
    requirePositive(imageId, QStringLiteral("imageId"));
    requirePositive(expectedVersion, QStringLiteral("expectedVersion"));
    const QString mutationId = requireMutationIdArgument(clientMutationId);
    const json body{{"expectedVersion", expectedVersion}, {"clientMutationId", mutationId.toStdString()}};
    auto api = m_api;
    const QString path = assetPath(projectId, scriptCopyId, assetId) + QStringLiteral("/main-images/") +
                         QString::number(imageId) + QStringLiteral("/restore");
    auto send = [api, path, body]() -> QCoro::Task<AssetImageUploadResult> {
        const json data = co_await postJson(api, path, body, kRestoreLabel);
        co_return parseAssetImageUploadResult(data, kRestoreLabel);
    };
    AssetImageUploadResult result = co_await guarded("restoreMainImage", std::move(send));
    co_return result;
}

// The caller's label replaces a fixed one in both the request guard and the parser, so failure
// texts can name the action the user took; the log tag stays the same whatever the label. No
// expected version is sent with this change.
QCoro::Task<AssetImageUploadResult> WorkbenchV2AssetRepository::selectVideoReferenceImage(
    std::int64_t projectId, std::int64_t scriptCopyId, std::int64_t assetId, std::int64_t imageId,
    QString clientMutationId, QString label) {
    requireScriptCopyScope(projectId, scriptCopyId, assetId);
    requirePositive(imageId, QStringLiteral("imageId"));
    const QString mutationId = requireMutationIdArgument(clientMutationId);
    const json body{{"imageId", imageId}, {"clientMutationId", mutationId.toStdString()}};
    auto api = m_api;
    const QString path = assetPath(projectId, scriptCopyId, assetId) + QStringLiteral("/selected-video-reference");
    auto send = [api, path, body, label]() -> QCoro::Task<AssetImageUploadResult> {
        const json data = co_await postJson(api, path, body, label);
        co_return parseAssetImageUploadResult(data, label);
    };
    AssetImageUploadResult result = co_await guarded("selectVideoReferenceImage", std::move(send));
    co_return result;
}

// Deletion is a POST to a path ending in "/delete", which lets it carry the expected version and
// mutation id in a body as the other changes do.
QCoro::Task<AssetMutationResult> WorkbenchV2AssetRepository::deleteAsset(std::int64_t projectId,
                                                                         std::int64_t scriptCopyId,
                                                                         std::int64_t assetId,
                                                                         std::int64_t expectedVersion,
                                                                         QString clientMutationId) {
    requireScriptCopyScope(projectId, scriptCopyId, assetId);
    requirePositive(expectedVersion, QStringLiteral("expectedVersion"));
    const QString mutationId = requireMutationIdArgument(clientMutationId);
    const json body{{"expectedVersion", expectedVersion}, {"clientMutationId", mutationId.toStdString()}};
    auto api = m_api;
    const QString path = assetPath(projectId, scriptCopyId, assetId) + QStringLiteral("/delete");
    auto send = [api, path, body]() -> QCoro::Task<AssetMutationResult> {
        const json data = co_await postJson(api, path, body, kDeleteLabel);
        co_return parseAssetMutationResult(data, kDeleteLabel);
    };
    AssetMutationResult result = co_await guarded("deleteAsset", std::move(send));
    co_return result;
}

// Starts one task for a whole kind, so the scope check takes no asset id and the path hangs off
// assetsPath.
QCoro::Task<BatchGenerationStart> WorkbenchV2AssetRepository::generateMainImagesOfKind(std::int64_t projectId,
                                                                                       std::int64_t scriptCopyId,
                                                                                       QString kind,
                                                                                       std::int64_t expectedVersion,
                                                                                       QString clientMutationId) {
    requireScriptCopyScope(projectId, scriptCopyId);
    const QString wire = requireAssetKindWire(requireNonBlankPathSegment(kind));
    requirePositive(expectedVersion, QStringLiteral("expectedVersion"));
    const QString mutationId = requireMutationIdArgument(clientMutationId);
    const json body{{"expectedVersion", expectedVersion}, {"clientMutationId", mutationId.toStdString()}};
    auto api = m_api;
    // With kind " scene " the trimmed wire value gives the ending
    // "/assets/scene/main-images/generate".
    const QString path =
        assetsPath(projectId, scriptCopyId) + QLatin1Char('/') + wire + QStringLiteral("/main-images/generate");
    auto send = [api, path, body]() -> QCoro::Task<BatchGenerationStart> {
        const json data = co_await postJson(api, path, body, kBatchLabel);
        co_return parseBatchGenerationStart(data);
    };
    BatchGenerationStart start = co_await guarded("generateMainImagesOfKind", std::move(send));
    co_return start;
}

// The first of the two download steps. It names the image and gets a ticket back; the bytes are
// fetched separately with the ticket's downloadToken.
QCoro::Task<AssetImageDownloadTicket> WorkbenchV2AssetRepository::requestAssetImageDownload(std::int64_t projectId,
                                                                                           std::int64_t scriptCopyId,
                                                                                           std::int64_t assetId,
                                                                                           std::int64_t imageId) {
    requireScriptCopyScope(projectId, scriptCopyId, assetId);
    requirePositive(imageId, QStringLiteral("imageId"));
    auto api = m_api;
    const QString path = assetPath(projectId, scriptCopyId, assetId) + QStringLiteral("/images/") +
                         QString::number(imageId) + QStringLiteral("/download");
    auto send = [api, path]() -> QCoro::Task<AssetImageDownloadTicket> {
        // Posts without a body, so it calls the client directly instead of going through postJson.
        const auto response = co_await guardApiRequest(kTicketLabel, api->post(path));
        co_return parseAssetImageDownloadTicket(parseApiEnvelope(response.body, kTicketLabel));
    };
    AssetImageDownloadTicket ticket = co_await guarded("requestAssetImageDownload", std::move(send));
    co_return ticket;
}

QCoro::Task<DownloadedImage> WorkbenchV2AssetRepository::downloadAssetImage(QString downloadToken) {
    // The path is discarded and built again in fetchImageBytes. Calling it here raises the
    // ArgumentError for a blank token ahead of guarded.
    assetImageDownloadPath(downloadToken);  // checks the token before anything is sent
    auto api = m_api;
    // Not a coroutine itself: it returns the task of fetchImageBytes, whose by-value parameters
    // hold their own copies of the client and token.
    auto load = [api, downloadToken] { return fetchImageBytes(api, downloadToken); };
    DownloadedImage image = co_await guarded("downloadAssetImage", std::move(load));
    co_return image;
}

// Has no endpoint of its own in this class: it loads the copy's whole detail and derives the
// groups from it, so each call costs a full detail request.
QCoro::Task<WorkbenchAssetGroups> WorkbenchV2AssetRepository::fetchAssetsForCopy(std::int64_t projectId,
                                                                                 std::int64_t scriptCopyId) {
    requireScriptCopyScope(projectId, scriptCopyId);
    auto api = m_api;
    auto load = [api, projectId, scriptCopyId] { return fetchScriptCopyDetail(api, projectId, scriptCopyId); };
    const ScriptCopyDetail detail = co_await guarded("fetchAssetsForCopy", std::move(load));
    // An answer about another copy is refused before grouping, so its assets cannot appear under
    // the requested one: asking for copy 12 and receiving 15 throws.
    if (detail.copy.scriptCopyId != scriptCopyId)
        throw WorkbenchDataException(QStringLiteral("V2 素材列表返回了其他剧本副本"));
    co_return assetGroupsFromDetail(detail);
}

}  // namespace corvane
