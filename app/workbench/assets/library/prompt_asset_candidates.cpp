/*
 * Loads the assets that can be offered as prompt candidates, from a project's script copy and from
 * the personal library, and brings both to PromptAssetCandidate. The project path goes from
 * loadProjectMentionCandidates through loadPromptAssetCandidates to fetchPromptAssetCandidates,
 * which checks the query, calls the API and parses two pages. The personal path asks
 * AssetLibraryRepository and converts its list items. The repository is passed as a weak pointer,
 * and functions answer with an empty result when it is gone or disposed.
 */
#include "app/workbench/assets/library/prompt_asset_candidates.h"

#include "app/core/api_client.h"
#include "app/core/api_envelope.h"
#include "app/core/api_request.h"
#include "app/core/app_exceptions.h"
#include "app/core/json_validators.h"
#include "app/workbench/copy/script_copy_reads.h"
#include "platform/clock.h"

namespace corvane {

namespace {

using nlohmann::json;

// Leaves assetId and referenceImageId unset, as parseItem does for the personal library, so both
// routes identify a personal asset by sourceAssetId and sourceRevision.
PromptAssetCandidate personalCandidateOf(const PersonalAssetListItem& item) {
    return {.source = PromptAssetCandidateSource::personalLibrary,
            .sourceAssetId = item.sourceAssetId,
            .sourceRevision = item.sourceRevision,
            .kind = item.kind,
            .name = item.name,
            .description = item.description,
            .imageUrl = item.imageUrl};
}

[[noreturn]] void fail(const QString& text) { throw WorkbenchDataException(text); }

// Trims the text, so a name made of spaces becomes empty and is still accepted. A null or a number
// raises.
QString itemText(const json& item, const char* key) {
    const auto& raw = jsonFieldOrNull(item, key);
    if (!raw.is_string()) fail(QStringLiteral("V2 storyboard prompt asset ") + QLatin1String(key) + QStringLiteral(" must be a string"));
    return QString::fromStdString(raw.get<std::string>()).trimmed();
}

std::int64_t itemId(const json& item, const char* key) {
    const auto value = jsonExactInt(jsonFieldOrNull(item, key));
    if (!value || *value <= 0)
        fail(QStringLiteral("V2 storyboard prompt asset ") + QLatin1String(key) + QStringLiteral(" must be a positive integer"));
    return *value;
}

// The caller's source, not the item, decides which identity is required: assetId for a script
// copy, sourceAssetId with sourceRevision for the personal library. The identity of the other kind
// is not read even if present.
PromptAssetCandidate parseItem(const json& item, PromptAssetCandidateSource source) {
    if (!item.is_object()) fail(QStringLiteral("V2 storyboard item must be an object"));
    PromptAssetCandidate candidate{.source = source};
    if (source == PromptAssetCandidateSource::scriptCopy) {
        candidate.assetId = itemId(item, "assetId");
    } else {
        candidate.sourceAssetId = itemId(item, "sourceAssetId");
        candidate.sourceRevision = itemId(item, "sourceRevision");
    }
    const auto& kind = jsonFieldOrNull(item, "kind");
    const QString kindText = kind.is_string() ? QString::fromStdString(kind.get<std::string>()) : QString();
    // The flag records whether a kind matched, because candidate.kind alone can't show that it was
    // never assigned.
    bool known = false;
    for (auto each : {AssetLibraryAssetType::character, AssetLibraryAssetType::scene, AssetLibraryAssetType::prop}) {
        if (wireText(each) == kindText) {
            candidate.kind = each;
            known = true;
        }
    }
    if (!known) fail(QStringLiteral("V2 storyboard prompt asset kind is invalid"));
    candidate.name = itemText(item, "name");
    candidate.description = itemText(item, "description");
    if (source == PromptAssetCandidateSource::scriptCopy) {
        const auto& reference = jsonFieldOrNull(item, "referenceImageId");
        // Null leaves the reference image unset, while 0 raises. The field is not looked at for
        // personal library items.
        if (!reference.is_null()) {
            const auto value = jsonExactInt(reference);
            if (!value || *value <= 0) fail(QStringLiteral("V2 storyboard prompt asset referenceImageId must be positive or null"));
            candidate.referenceImageId = value;
        }
    }
    // Null keeps the candidate's default image; any other value must be a string.
    if (!jsonFieldOrNull(item, "imageUrl").is_null()) candidate.imageUrl = itemText(item, "imageUrl");
    return candidate;
}

// Compares whole words with case, so "All" is refused. It raises ArgumentError, which marks a bad
// query, where fail() marks a bad answer.
void requireOneOf(const QString& value, std::initializer_list<const char*> allowed, const char* name) {
    for (const char* each : allowed)
        if (value == QLatin1String(each)) return;
    throw ArgumentError(QLatin1String(name), QStringLiteral("must be supported"), value);
}

}  // namespace

// Parses one source's page. hasMore and nextCursorId are checked separately and passed on as
// received. One invalid item fails the page.
PromptAssetCandidatePage parsePromptAssetCandidatePage(const json& page, PromptAssetCandidateSource source) {
    const auto& list = jsonFieldOrNull(page, "list");
    const auto& hasMore = jsonFieldOrNull(page, "hasMore");
    if (!list.is_array() || !hasMore.is_boolean()) fail(QStringLiteral("V2 prompt asset candidate page has invalid list or hasMore"));
    const auto next = jsonExactInt(jsonFieldOrNull(page, "nextCursorId"));
    if (!next || *next < 0) fail(QStringLiteral("V2 prompt asset candidate nextCursorId must not be negative"));
    PromptAssetCandidatePage parsed{.hasMore = hasMore.get<bool>(), .nextCursorId = *next};
    // The const operator[] of nlohmann::json needs the key to exist, so contains() must come
    // first. A page without total leaves it unset, but a total that is present must be a
    // non-negative integer.
    if (page.is_object() && page.contains("total")) {
        const auto total = jsonExactInt(page["total"]);
        if (!total || *total < 0) fail(QStringLiteral("V2 prompt asset candidate total must not be negative or null"));
        parsed.total = total;
    }
    for (const auto& item : list) parsed.items.append(parseItem(item, source));
    return parsed;
}

// Validates the whole query before anything is sent. Both parameters are taken by value, so they
// live in the coroutine frame while the request is pending. As this is a coroutine, an
// ArgumentError reaches the caller when the task is awaited.
QCoro::Task<PromptAssetCandidatePages> fetchPromptAssetCandidates(std::shared_ptr<ApiClient> api,
                                                                  PromptAssetCandidateQuery query) {
    // A missing id becomes 0 and so fails the same check as a non-positive one.
    const std::int64_t projectId = query.projectId.value_or(0);
    const std::int64_t copyId = query.scriptCopyId.value_or(0);
    if (projectId <= 0) throw ArgumentError(QStringLiteral("projectId"), QStringLiteral("must be positive"), qlonglong(projectId));
    if (copyId <= 0) throw ArgumentError(QStringLiteral("scriptCopyId"), QStringLiteral("must be positive"), qlonglong(copyId));
    const QString source = query.source.value_or(QStringLiteral("all"));
    requireOneOf(source, {"all", "script_copy", "personal_library"}, "source");
    const QString kind = query.kind.value_or(QStringLiteral("all"));
    requireOneOf(kind, {"all", "person", "scene", "prop"}, "kind");
    // Trimmed before measuring, so outer spaces don't count. The size is in UTF-16 units: 32
    // letters pass and 33 raise, while 31 letters plus one emoji outside the basic plane make 33
    // and raise.
    const QString keyword = query.keyword.trimmed();
    if (keyword.size() > 32) throw ArgumentError(QStringLiteral("keyword"), QStringLiteral("must not exceed 32 chars"), keyword);
    if (query.cursorId < 0)
        throw ArgumentError(QStringLiteral("cursorId"), QStringLiteral("must not be negative"), qlonglong(query.cursorId));

    QMap<QString, QString> parameters{{QStringLiteral("source"), source},
                                      {QStringLiteral("kind"), kind},
                                      {QStringLiteral("limit"), QStringLiteral("20")},
                                      {QStringLiteral("cursorId"), QString::number(query.cursorId)}};
    // An empty keyword is left out of the request, whereas cursorId is sent even when it is 0.
    if (!keyword.isEmpty()) parameters.insert(QStringLiteral("keyword"), keyword);
    const auto response = co_await guardApiRequest(
        QStringLiteral("Failed to load V2 storyboard prompt asset candidates"),
        api->get(scriptCopyPath(projectId, copyId) + QStringLiteral("/prompt-asset-candidates"), parameters));
    const json data = parseApiEnvelope(response.body, QStringLiteral("V2 storyboard prompt asset candidates"));
    // Both pages must parse, even when the query's source narrowed the search to one of them.
    co_return PromptAssetCandidatePages{
        .scriptCopy = parsePromptAssetCandidatePage(jsonFieldOrNull(data, "scriptCopy"), PromptAssetCandidateSource::scriptCopy),
        .personalLibrary =
            parsePromptAssetCandidatePage(jsonFieldOrNull(data, "personalLibrary"), PromptAssetCandidateSource::personalLibrary)};
}

// Answers empty pages without a request when either id is missing or not positive, where
// fetchPromptAssetCandidates would raise. Other invalid arguments still raise from there.
QCoro::Task<PromptAssetCandidatePages> loadPromptAssetCandidates(std::shared_ptr<ApiClient> api,
                                                                 PromptAssetCandidateQuery query) {
    if (query.projectId.value_or(0) <= 0 || query.scriptCopyId.value_or(0) <= 0) co_return PromptAssetCandidatePages::empty();
    PromptAssetCandidatePages pages = co_await fetchPromptAssetCandidates(std::move(api), std::move(query));
    co_return pages;
}

// Waits 250 ms before searching, so a caller can cancel a search that a newer keyword has
// replaced. Cancellation, a missing clock and a missing or disposed repository all give an empty
// page, which looks the same as a search without hits.
QCoro::Task<PersonalAssetSearchPage> searchPersonalAssetCandidates(std::weak_ptr<AssetLibraryRepository> repository,
                                                                   std::weak_ptr<platform::Clock> clock, QString keyword,
                                                                   QSet<AssetLibraryAssetType> kinds,
                                                                   std::optional<QString> cursor,
                                                                   platform::CancelToken cancel) {
    // The shared pointer lives just for this statement, so the repository is not kept alive during
    // the wait.
    if (const auto library = repository.lock(); !library || library->isDisposed()) co_return PersonalAssetSearchPage{};
    try {
        const auto alive = clock.lock();
        if (!alive) co_return PersonalAssetSearchPage{};
        co_await alive->sleep(std::chrono::milliseconds(250), cancel);
    } catch (const platform::OperationCancelled&) {
        co_return PersonalAssetSearchPage{};
    }
    // Locked again because the repository may have been destroyed or disposed while the coroutine
    // slept. This pointer then holds it until the search ends.
    const auto library = repository.lock();
    if (!library || library->isDisposed()) co_return PersonalAssetSearchPage{};
    PersonalAssetSearchPage page =
        co_await library->searchPersonalAssets(std::move(kinds), std::move(keyword), AssetLibraryScope::personal, std::move(cursor));
    co_return page;
}

// Rewrites a mention request as a query and goes through loadPromptAssetCandidates, so a request
// without usable ids gets empty pages.
QCoro::Task<PromptAssetCandidatePages> loadProjectMentionCandidates(std::shared_ptr<ApiClient> api,
                                                                    MentionCandidateRequest request) {
    PromptAssetCandidateQuery query{.projectId = request.projectId,
                                    .scriptCopyId = request.scriptCopyId,
                                    .source = wireSourceOf(request.source),
                                    .kind = wireKindOf(request.kind),
                                    .keyword = request.keyword,
                                    .cursorId = request.cursor};
    PromptAssetCandidatePages pages = co_await loadPromptAssetCandidates(std::move(api), std::move(query));
    co_return pages;
}

// Reports the watched assets keyed by id; an id absent from the repository's map is absent from
// the result. The caller owns the returned object, which may be null.
std::unique_ptr<QObject> watchPersonalMentionAssets(
    std::weak_ptr<AssetLibraryRepository> repository, QList<std::int64_t> ids,
    std::function<void(const std::map<std::int64_t, PromptAssetCandidate>&)> onAssets) {
    const auto library = repository.lock();
    if (ids.isEmpty() || !library || library->isDisposed()) {
        // With nothing to watch, the callback runs once with an empty map before this function
        // returns, so the caller must be ready for it by then.
        if (onAssets) onAssets({});
        return nullptr;
    }
    // onAssets is captured by copy because the callback can run after this call has returned.
    return library->watchPersonalAssetsById(
        std::move(ids), [onAssets](const QMap<std::int64_t, PersonalAssetListItem>& items) {
            std::map<std::int64_t, PromptAssetCandidate> assets;
            for (auto it = items.cbegin(); it != items.cend(); ++it) assets.emplace(it.key(), personalCandidateOf(*it));
            if (onAssets) onAssets(assets);
        });
}

QCoro::Task<PromptAssetCandidatePages> loadPersonalMentionCandidates(std::weak_ptr<AssetLibraryRepository> repository,
                                                                     MentionCandidateRequest request) {
    // A request limited to the script copy has no personal results, so the repository isn't asked.
    if (request.source == PromptAssetCandidateSource::scriptCopy) co_return PromptAssetCandidatePages::empty();
    const auto library = repository.lock();
    if (!library || library->isDisposed()) co_return PromptAssetCandidatePages::empty();
    std::optional<QString> cursor;
    // The request uses 0 for the first page where the repository expects no cursor: 0 leaves it
    // unset and 40 becomes "40".
    if (request.cursor != 0) cursor = QString::number(request.cursor);
    auto searching = library->searchPersonalAssets({}, request.keyword, AssetLibraryScope::personal, cursor);
    const PersonalAssetSearchPage found = co_await std::move(searching);
    PromptAssetCandidatePages pages;
    for (const auto& item : found.items) pages.personalLibrary.items.append(personalCandidateOf(item));
    // Translates the cursor back: "40" gives hasMore true and nextCursorId 40, which the next
    // request can carry; no cursor gives false and 0. The script copy page keeps its defaults.
    pages.personalLibrary.hasMore = found.nextCursor.has_value();
    pages.personalLibrary.nextCursorId = found.nextCursor ? found.nextCursor->toLongLong() : 0;
    pages.personalLibrary.total = found.total;
    co_return pages;
}

}  // namespace corvane
