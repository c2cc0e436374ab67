/*
 * Reads storyboards, one storyboard's detail and its histories from the service. Each fetch checks
 * its ids, builds the path, awaits the guarded request, unwraps the envelope and hands the JSON to
 * the record parsers. The free function at the end joins a detail with its history covers, using
 * an item the caller already has when there is one.
 */
#include "app/workbench/storyboard/records/workbench_v2_storyboard_repository.h"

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

QString storyboardPath(std::int64_t projectId, std::int64_t scriptCopyId, std::int64_t storyboardId) {
    return storyboardsPath(projectId, scriptCopyId) + u'/' + QString::number(requirePositiveId(storyboardId));
}

// Called inside coroutines, so its exception reaches the caller when the task is awaited. It comes
// before the path is built, which keeps a bad id from causing a request.
void requireIds(std::int64_t projectId, std::int64_t scriptCopyId, std::optional<std::int64_t> storyboardId = {}) {
    requirePositive(projectId, QStringLiteral("projectId"));
    requirePositive(scriptCopyId, QStringLiteral("scriptCopyId"));
    if (storyboardId) requirePositive(*storyboardId, QStringLiteral("storyboardId"));
}

// data[first], else data[second]; it must be a list.
const json& listOf(const json& data, const char* first, const char* second, const QString& message) {
    // The second key is tried only when the first is absent or null; a first value of the wrong
    // type fails at once. The result refers into the data, so callers keep that in a named local.
    const json& primary = jsonFieldOrNull(data, first);
    const json& list = primary.is_null() ? jsonFieldOrNull(data, second) : primary;
    if (!list.is_array()) throw WorkbenchDataException(message);
    return list;
}

}  // namespace

WorkbenchV2StoryboardRepository::WorkbenchV2StoryboardRepository(std::shared_ptr<ApiClient> api) : m_api(std::move(api)) {}

QCoro::Task<StoryboardList> WorkbenchV2StoryboardRepository::fetchV2Storyboards(std::int64_t projectId,
                                                                                std::int64_t scriptCopyId) const {
    requireIds(projectId, scriptCopyId);
    // A local copy of the pointer keeps the client alive while the request is awaited, even if the
    // repository goes away; nothing after the await uses a member.
    const auto api = m_api;
    const QString path = storyboardsPath(projectId, scriptCopyId);
    const auto response = co_await guardApiRequest(QStringLiteral("Failed to load V2 storyboards"), api->get(path));
    const json data = parseApiEnvelope(response.body, QStringLiteral("V2 storyboard list"));
    const json& list = listOf(data, "list", "storyboards", QStringLiteral("V2 storyboard list must be a list"));
    StoryboardList read;
    // The assets come first because the hash of every item below is resolved against them.
    read.assets = parseStoryboardAssets(jsonFieldOrNull(data, "assets"), scriptCopyId);
    for (const json& element : list) {
        // One element that is no object fails the whole list, so no partial list is returned.
        if (!element.is_object()) throw WorkbenchDataException(QStringLiteral("V2 storyboard item must be an object"));
        read.items.push_back(withResolvedReferenceImagesHash(parseStoryboardItem(element), read.assets));
    }
    co_return read;
}

QCoro::Task<StoryboardItem> WorkbenchV2StoryboardRepository::fetchStoryboardDetail(std::int64_t projectId,
                                                                                   std::int64_t scriptCopyId,
                                                                                   std::int64_t storyboardId) const {
    requireIds(projectId, scriptCopyId, storyboardId);
    const auto api = m_api;
    const QString path = storyboardPath(projectId, scriptCopyId, storyboardId);
    const auto response = co_await guardApiRequest(QStringLiteral("Failed to load V2 storyboard detail"), api->get(path));
    const json data = parseApiEnvelope(response.body, QStringLiteral("V2 storyboard detail"));
    const json& wrapped = jsonFieldOrNull(data, "storyboard");
    // No assets are passed, so a hash that has to be computed here holds null for each
    // mainImageId.
    co_return withResolvedReferenceImagesHash(parseStoryboardItem(wrapped.is_object() ? wrapped : data), {});
}

QCoro::Task<std::vector<json>> WorkbenchV2StoryboardRepository::fetchStoryboardHistories(
    std::int64_t projectId, std::int64_t scriptCopyId, std::int64_t storyboardId) const {
    requireIds(projectId, scriptCopyId, storyboardId);
    const auto api = m_api;
    const QString path = storyboardPath(projectId, scriptCopyId, storyboardId) + QStringLiteral("/histories");
    const auto response =
        co_await guardApiRequest(QStringLiteral("Failed to load V2 storyboard histories"), api->get(path));
    const json data = parseApiEnvelope(response.body, QStringLiteral("V2 storyboard histories"));
    const json& list = listOf(data, "list", "histories", QStringLiteral("V2 storyboard histories must be a list"));
    std::vector<json> histories;
    for (const json& element : list) {
        if (!element.is_object()) throw WorkbenchDataException(QStringLiteral("V2 storyboard item must be an object"));
        // Copied out, because the parsed answer is destroyed with the coroutine.
        histories.push_back(element);
    }
    co_return histories;
}

// Repository and item are taken by value, so the coroutine frame owns them across both awaits and
// the caller may let go of its own.
QCoro::Task<StoryboardDetail> fetchStoryboardDetailWithHistories(std::shared_ptr<WorkbenchV2StoryboardRepository> repository,
                                                                 std::int64_t projectId, std::int64_t scriptCopyId,
                                                                 std::int64_t storyboardId,
                                                                 std::optional<StoryboardItem> item) {
    StoryboardDetail detail;
    // A given item saves the detail request; the histories are still fetched.
    if (item) {
        detail.item = std::move(*item);
    } else {
        StoryboardItem read = co_await repository->fetchStoryboardDetail(projectId, scriptCopyId, storyboardId);
        detail.item = std::move(read);
    }
    // A failure here fails the whole task, even when the item was given or has been read already.
    const std::vector<json> histories = co_await repository->fetchStoryboardHistories(projectId, scriptCopyId, storyboardId);
    for (const json& history : histories) {
        const json& cover = jsonFieldOrNull(history, "coverUrl");
        // Histories without a text cover are skipped, so a position in historyCoverUrls counts
        // covers and can differ from the position in the histories. An empty text is kept.
        if (cover.is_string()) detail.historyCoverUrls.push_back(QString::fromStdString(cover.get<std::string>()));
    }
    co_return detail;
}

}  // namespace corvane
