/*
 * Sends the personal asset requests and keeps a cache of list items, full states and deleted ids,
 * from which the watches are fed. A request method checks that the repository is open, keeps it
 * alive, awaits a request coroutine through guarded and, where the answer carries assets, stores
 * them. Answers about a single asset go in through upsert or storeState, lists through merge; both
 * routes compare source revisions, so a late answer does not replace a newer list item. Changes
 * reach the watches through itemsChanged, and after dispose no more are announced.
 */
#include "app/workbench/assets/library/asset_library_repository.h"

#include "app/core/api_client.h"
#include "app/core/api_request.h"
#include "app/core/app_exceptions.h"
#include "app/core/app_result.h"

namespace corvane {

namespace {

using nlohmann::json;

QString basePath() { return QString::fromLatin1(kPersonalAssetsPath); }
// Id 42 gives the base path followed by "/42"; the requests append their own suffix, such as
// "/delete-impact".
QString assetPath(std::int64_t id) { return basePath() + u'/' + QString::number(id); }

// Throws on zero and negative values, naming the argument. The request coroutines call it first,
// so a bad id fails before anything is sent.
std::int64_t requirePositiveArgument(std::int64_t value, const QString& name) {
    if (value <= 0) throw ArgumentError(name, QStringLiteral("must be positive"), qlonglong(value));
    return value;
}

// The pointer form of dynamic_cast yields null on a mismatch instead of throwing, and it also
// matches classes derived from ArgumentError.
bool isArgumentError(const std::exception& error) { return dynamic_cast<const ArgumentError*>(&error) != nullptr; }

// The data object of the answer to one request, checked under its label.
QCoro::Task<json> requestData(QString label, QCoro::Task<platform::HttpResponse> request) {
    const auto response = co_await guardApiRequest(label, std::move(request));
    co_return parsePersonalAssetEnvelope(response.body, label);
}

// Takes a callable that starts the request, not a running task. The deduced return type lets one
// helper serve requests of different result types, including void.
template <typename Make>
auto guarded(const char* label, Make make) {
    return runGuardedRepositoryCall(std::move(make), QString::fromLatin1(label), &isArgumentError);
}

// Holds just the fields that creation and update share; postAsset adds the kind and putAsset the
// revision. toStdString gives UTF-8, which the json library expects of its strings.
json draftBody(const PersonalAssetDraft& draft) {
    return {{"name", draft.name.toStdString()}, {"description", draft.description.toStdString()}};
}

// The requests, each a coroutine of its own that keeps its arguments.

QCoro::Task<PersonalAssetState> getState(std::shared_ptr<ApiClient> api, std::int64_t sourceAssetId) {
    requirePositiveArgument(sourceAssetId, QStringLiteral("sourceAssetId"));
    const QString label = QStringLiteral("personal asset state");
    const json data = co_await requestData(label, api->get(assetPath(sourceAssetId)));
    PersonalAssetState parsed = parsePersonalAssetState(data, label);
    // The answer must be about the asset that was asked for, since storeState files it under the
    // id found in the answer.
    requireRequestedAsset(parsed.sourceAssetId, sourceAssetId, label);
    co_return parsed;
}

// Query and token are taken by value, so they live in the coroutine frame for as long as the
// request is under way.
QCoro::Task<PersonalAssetWirePage> getSearchPage(std::shared_ptr<ApiClient> api, QMap<QString, QString> query,
                                                 platform::CancelToken cancel) {
    const json data =
        co_await requestData(QStringLiteral("personal asset search"), api->get(basePath(), query, {}, cancel));
    co_return parsePersonalAssetSearchPage(data);
}

QCoro::Task<PersonalAssetState> postReferenceImage(std::shared_ptr<ApiClient> api, QByteArray bytes, QString fileName, std::int64_t sourceAssetId) {
    requirePositiveArgument(sourceAssetId, QStringLiteral("sourceAssetId"));
    const QString name = fileName.trimmed();
    // An empty file or a blank name is a matter of what the user picked, hence a ValidationError
    // with a message in the user's language rather than an ArgumentError.
    if (name.isEmpty() || bytes.isEmpty()) throw ValidationError(QStringLiteral("请选择有效的图片文件"));
    platform::HttpMultipartBody form;
    const QString lower = name.toLower();
    // The type comes from the name's ending alone, ignoring case; the bytes are not looked at.
    // "Photo.PNG" gives image/png, "a.webp" gives image/webp, and a name with neither ending is
    // sent as image/jpeg.
    const QString type = lower.endsWith(QLatin1String(".png"))    ? QStringLiteral("image/png")
                         : lower.endsWith(QLatin1String(".webp")) ? QStringLiteral("image/webp")
                                                                  : QStringLiteral("image/jpeg");
    platform::HttpMultipartFile file;
    file.field = QStringLiteral("file");
    file.fileName = name;
    file.contentType = type;
    file.bytes = bytes;
    form.files.append(file);
    const QString label = QStringLiteral("personal asset reference image upload");
    const json data = co_await requestData(
        label, api->upload(assetPath(sourceAssetId) + QStringLiteral("/reference-image"), form));
    PersonalAssetState parsed = parsePersonalAssetState(data, label);
    requireRequestedAsset(parsed.sourceAssetId, sourceAssetId, label);
    co_return parsed;
}

// The draft's kind is not sent, so an update carries only name, description and the revision the
// caller expects the asset to have.
QCoro::Task<PersonalAssetListItem> putAsset(std::shared_ptr<ApiClient> api, PersonalAssetDraft draft, std::int64_t expectedSourceRevision, std::int64_t sourceAssetId) {
    requirePositiveArgument(sourceAssetId, QStringLiteral("sourceAssetId"));
    requirePositiveArgument(expectedSourceRevision, QStringLiteral("expectedSourceRevision"));
    json body = draftBody(draft);
    body["expectedSourceRevision"] = expectedSourceRevision;
    const QString label = QStringLiteral("personal asset update");
    const json data = co_await requestData(label, api->put(assetPath(sourceAssetId), body));
    co_return parsePersonalAssetListItem(data, label);
}

QCoro::Task<PersonalAssetListItem> postAsset(std::shared_ptr<ApiClient> api, PersonalAssetDraft draft) {
    json body = draftBody(draft);
    // Creation is the one request that sends the kind; the id comes back in the answer.
    body["kind"] = wireText(draft.kind).toStdString();
    const QString label = QStringLiteral("personal asset creation");
    const json data = co_await requestData(label, api->post(basePath(), body));
    co_return parsePersonalAssetListItem(data, label);
}

// Removes only the reference image. The asset itself stays, which is why the answer is a full
// state that can be cached like that of getState.
QCoro::Task<PersonalAssetState> deleteReference(std::shared_ptr<ApiClient> api, std::int64_t sourceAssetId) {
    requirePositiveArgument(sourceAssetId, QStringLiteral("sourceAssetId"));
    const QString label = QStringLiteral("personal asset reference image deletion");
    const json data =
        co_await requestData(label, api->del(assetPath(sourceAssetId) + QStringLiteral("/reference-image")));
    PersonalAssetState parsed = parsePersonalAssetState(data, label);
    requireRequestedAsset(parsed.sourceAssetId, sourceAssetId, label);
    co_return parsed;
}

QCoro::Task<PersonalAssetDeleteImpact> getDeleteImpact(std::shared_ptr<ApiClient> api, std::int64_t sourceAssetId) {
    requirePositiveArgument(sourceAssetId, QStringLiteral("sourceAssetId"));
    const json data = co_await requestData(QStringLiteral("personal asset delete impact"),
                                           api->get(assetPath(sourceAssetId) + QStringLiteral("/delete-impact")));
    co_return parsePersonalAssetDeleteImpact(data, sourceAssetId);
}

// Does not check its arguments: deleteAsset has already done so before it builds the request.
QCoro::Task<void> postDeletion(std::shared_ptr<ApiClient> api, std::int64_t expectedSourceRevision, std::int64_t sourceAssetId) {
    json body = json::object();
    body["expectedSourceRevision"] = expectedSourceRevision;
    const json data = co_await requestData(QStringLiteral("personal asset deletion"),
                                           api->post(assetPath(sourceAssetId) + QStringLiteral("/delete"), body));
    checkPersonalAssetDeletion(data, sourceAssetId);
}

QCoro::Task<std::vector<PersonalAssetImageModelOption>> getModelOptions(std::shared_ptr<ApiClient> api, QString slotCode, std::int64_t sourceAssetId) {
    requirePositiveArgument(sourceAssetId, QStringLiteral("sourceAssetId"));
    // Blankness is judged after trimming and the trimmed code is sent, while the error carries the
    // text as the caller gave it.
    if (slotCode.trimmed().isEmpty())
        throw ArgumentError(QStringLiteral("slotCode"), QStringLiteral("must not be blank"), slotCode);
    QMap<QString, QString> query;
    query.insert(QStringLiteral("slotCode"), slotCode.trimmed());
    const json data = co_await requestData(
        QStringLiteral("personal asset image model options"),
        api->get(assetPath(sourceAssetId) + QStringLiteral("/image-model-options"), query));
    co_return parsePersonalAssetModelOptions(data);
}

QCoro::Task<PersonalAssetImageTask> postGeneration(std::shared_ptr<ApiClient> api, QString idempotencyKey, std::int64_t sourceAssetId) {
    requirePositiveArgument(sourceAssetId, QStringLiteral("sourceAssetId"));
    const QString key = idempotencyKey.trimmed();
    if (key.isEmpty())
        throw ArgumentError(QStringLiteral("idempotencyKey"), QStringLiteral("must not be blank"), idempotencyKey);
    // The limit applies to the trimmed key and counts UTF-16 units: 64 characters with spaces
    // around them pass, 65 do not.
    if (key.size() > 64)
        throw ArgumentError(QStringLiteral("idempotencyKey"), QStringLiteral("must not exceed 64 chars"), idempotencyKey);
    json body = json::object();
    body["idempotencyKey"] = key.toStdString();
    const json data = co_await requestData(
        QStringLiteral("personal asset image generation"),
        api->post(assetPath(sourceAssetId) + QStringLiteral("/image-generation"), body));
    co_return parsePersonalAssetImageTask(data, sourceAssetId);
}

// For asset 12 and task 34 the path ends in "/12/image-tasks/34/reload". The post has no body, as
// the path names both.
QCoro::Task<PersonalAssetTaskReload> postReload(std::shared_ptr<ApiClient> api, std::int64_t sourceAssetId, std::int64_t taskId) {
    requirePositiveArgument(sourceAssetId, QStringLiteral("sourceAssetId"));
    requirePositiveArgument(taskId, QStringLiteral("taskId"));
    const json data = co_await requestData(
        QStringLiteral("personal asset image task reload"),
        api->post(assetPath(sourceAssetId) + QStringLiteral("/image-tasks/") + QString::number(taskId) +
                          QStringLiteral("/reload")));
    co_return parsePersonalAssetTaskReload(data);
}

// Asks for the list without a query or a cursor. refreshWatch uses it whatever ids are watched and
// picks out its own from the cache afterwards.
QCoro::Task<std::vector<PersonalAssetListItem>> getFullList(std::shared_ptr<ApiClient> api) {
    const QString label = QStringLiteral("personal asset list");
    const json data = co_await requestData(label, api->get(basePath()));
    co_return parsePersonalAssetList(data, label);
}

}  // namespace

AssetLibraryRepository::AssetLibraryRepository(std::shared_ptr<ApiClient> api) : m_api(std::move(api)) {}

AssetLibraryRepository::~AssetLibraryRepository() = default;

// Guards the calls that start work. cachedItem and cachedState do not ask for it, so what was
// cached can still be read after dispose.
void AssetLibraryRepository::requireOpen() const {
    if (m_disposed) throw StateError(QStringLiteral("AssetLibraryRepository is disposed"));
}

void AssetLibraryRepository::dispose() {
    if (m_disposed) return;
    // Set before the signal, so that a slot of closed that calls back in already finds the
    // repository disposed, and a nested dispose returns at once. Further calls do nothing, so
    // closed is emitted once.
    m_disposed = true;
    emit closed();
}

// Gives a copy, or nullopt for an id that is not cached, so callers hold nothing that a later
// insert into the hash could invalidate.
std::optional<PersonalAssetListItem> AssetLibraryRepository::cachedItem(std::int64_t id) const {
    const auto found = m_items.constFind(id);
    return found == m_items.cend() ? std::nullopt : std::optional(*found);
}

std::optional<PersonalAssetState> AssetLibraryRepository::cachedState(std::int64_t id) const {
    const auto found = m_states.constFind(id);
    return found == m_states.cend() ? std::nullopt : std::optional(*found);
}

// Stores the answer to a call about one asset. Such an answer shows that the asset exists, so its
// deletion mark is lifted first. An equal revision replaces the cached item and is announced
// again: with revision 5 cached, 5 and 6 go in and 4 is dropped.
void AssetLibraryRepository::upsert(const PersonalAssetListItem& item) {
    m_deleted.remove(item.sourceAssetId);
    const auto found = m_items.constFind(item.sourceAssetId);
    if (found != m_items.cend() && item.sourceRevision < found->sourceRevision) return;
    m_items.insert(item.sourceAssetId, item);
    if (!m_disposed) emit itemsChanged({item});
}

void AssetLibraryRepository::storeState(const PersonalAssetState& state) {
    // The state goes in before upsert emits itemsChanged, so a directly connected slot that calls
    // cachedState already sees the new one.
    m_states.insert(state.sourceAssetId, state);
    upsert(state.listItem());
}

// Folds a list answer into the cache more strictly than upsert. A deleted id stays out, because
// the list may have been read before the deletion, and an equal revision counts as nothing new:
// with revision 5 cached, only 6 or higher goes in. The accepted items are announced together in
// one signal.
void AssetLibraryRepository::merge(const std::vector<PersonalAssetListItem>& items) {
    QList<PersonalAssetListItem> collected;
    for (const auto& item : items) {
        if (m_deleted.contains(item.sourceAssetId)) continue;
        const auto found = m_items.constFind(item.sourceAssetId);
        if (found != m_items.cend() && found->sourceRevision >= item.sourceRevision) continue;
        m_items.insert(item.sourceAssetId, item);
        collected.append(item);
    }
    if (!collected.isEmpty() && !m_disposed) emit itemsChanged(collected);
}

QCoro::Task<PersonalAssetState> AssetLibraryRepository::fetchState(std::int64_t sourceAssetId) {
    requireOpen();
    // The caller may drop its pointer while the request is pending; this copy in the coroutine
    // frame keeps the members valid for the code after co_await. The other request methods do the
    // same.
    auto self = shared_from_this();
    // The lambda itself is no coroutine. It passes its captures by value to one, whose frame then
    // holds them, so the request does not depend on the lambda's lifetime.
    auto request = [api = m_api, sourceAssetId] { return getState(api, sourceAssetId); };
    PersonalAssetState state = co_await guarded("fetch personal asset state", std::move(request));
    storeState(state);
    co_return state;
}

// Fetches one page and answers with the items as the cache knows them. The scope argument is
// unnamed and has no influence on the request. Since this is a coroutine, the argument errors
// below reach the caller when it awaits the task.
QCoro::Task<PersonalAssetSearchPage> AssetLibraryRepository::searchPersonalAssets(QSet<AssetLibraryAssetType> kinds,
                                                                                  QString keyword, AssetLibraryScope,
                                                                                  std::optional<QString> cursor,
                                                                                  platform::CancelToken cancel) {
    requireOpen();
    std::int64_t cursorId = 0;
    // No cursor means the first page, sent as id 0. "40" becomes 40; "abc" and "-1" are refused.
    if (cursor) {
        bool ok = false;
        cursorId = cursor->toLongLong(&ok);
        if (!ok || cursorId < 0) throw ArgumentError(QStringLiteral("cursor"), QStringLiteral("must be a non-negative id"), *cursor);
    }
    const QString trimmed = keyword.trimmed();
    if (trimmed.size() > 32)
        throw ArgumentError(QStringLiteral("keyword"), QStringLiteral("must not exceed 32 chars"), trimmed);
    QMap<QString, QString> query;
    // The query can name a single kind. With none or several no kind is sent, and the loop at the
    // end filters the items instead.
    if (kinds.size() == 1) query.insert(QStringLiteral("kind"), wireText(*kinds.cbegin()));
    if (!trimmed.isEmpty()) query.insert(QStringLiteral("keyword"), trimmed);
    query.insert(QStringLiteral("limit"), QString::number(kPageSize));
    query.insert(QStringLiteral("cursorId"), QString::number(cursorId));

    auto self = shared_from_this();
    auto request = [api = m_api, query, cancel] { return getSearchPage(api, query, cancel); };
    PersonalAssetWirePage page = co_await guarded("search personal assets", std::move(request));
    // Merging first lets the loop below read the newer of the page's item and the cached one for
    // each id.
    merge(page.items);

    // The next id travels as text and is parsed again at the top of the next call: with more to
    // come and next id 57, the cursor is "57". Without a cursor the caller knows that the list has
    // ended.
    PersonalAssetSearchPage result{.nextCursor = page.hasMore ? std::optional(QString::number(page.nextCursorId)) : std::nullopt,
                                   .total = page.total};
    QSet<std::int64_t> seen;
    for (const auto& item : page.items) {
        // Skips assets deleted while the search was under way, and repeats within the page: ids 7,
        // 9, 7 give 7, 9.
        if (m_deleted.contains(item.sourceAssetId) || seen.contains(item.sourceAssetId)) continue;
        seen.insert(item.sourceAssetId);
        // If the page brings revision 3 and the cache already holds 4, the result shows 4. The
        // kind is therefore tested on the shown item, not on the page's.
        const auto shown = cachedItem(item.sourceAssetId).value_or(item);
        if (kinds.isEmpty() || kinds.contains(shown.kind)) result.items.append(shown);
    }
    co_return result;
}

QCoro::Task<PersonalAssetState> AssetLibraryRepository::uploadReferenceImage(QByteArray bytes, QString fileName,
                                                                             std::int64_t sourceAssetId) {
    requireOpen();
    auto self = shared_from_this();
    auto request = [api = m_api, bytes, fileName, sourceAssetId] { return postReferenceImage(api, bytes, fileName, sourceAssetId); };
    PersonalAssetState state = co_await guarded("upload personal asset reference image", std::move(request));
    // The new image belongs to the asset's state, so the answer refreshes the cached state and,
    // through it, the list item that the watches see.
    storeState(state);
    co_return state;
}

QCoro::Task<PersonalAssetListItem> AssetLibraryRepository::updateAsset(PersonalAssetDraft draft,
                                                                       std::int64_t expectedSourceRevision,
                                                                       std::int64_t sourceAssetId) {
    requireOpen();
    auto self = shared_from_this();
    auto request = [api = m_api, draft, expectedSourceRevision, sourceAssetId] { return putAsset(api, draft, expectedSourceRevision, sourceAssetId); };
    PersonalAssetListItem item = co_await guarded("update personal asset", std::move(request));
    // Refreshes the cached list item and tells the watches; this call leaves the entry in m_states
    // as it is.
    upsert(item);
    co_return item;
}

QCoro::Task<PersonalAssetListItem> AssetLibraryRepository::createAsset(PersonalAssetDraft draft) {
    requireOpen();
    auto self = shared_from_this();
    auto request = [api = m_api, draft] { return postAsset(api, draft); };
    PersonalAssetListItem item = co_await guarded("create personal asset", std::move(request));
    // Watches are told of the new asset too, but they drop ids they were not asked to follow.
    upsert(item);
    co_return item;
}

QCoro::Task<PersonalAssetState> AssetLibraryRepository::deleteReferenceImage(std::int64_t sourceAssetId) {
    requireOpen();
    auto self = shared_from_this();
    auto request = [api = m_api, sourceAssetId] { return deleteReference(api, sourceAssetId); };
    PersonalAssetState state = co_await guarded("delete personal asset reference image", std::move(request));
    storeState(state);
    co_return state;
}

// Reads from the server at each call and leaves the cache alone, as the impact is not kept.
QCoro::Task<PersonalAssetDeleteImpact> AssetLibraryRepository::fetchDeleteImpact(std::int64_t sourceAssetId) {
    requireOpen();
    auto self = shared_from_this();
    auto request = [api = m_api, sourceAssetId] { return getDeleteImpact(api, sourceAssetId); };
    PersonalAssetDeleteImpact impact = co_await guarded("fetch personal asset delete impact", std::move(request));
    co_return impact;
}

QCoro::Task<void> AssetLibraryRepository::deleteAsset(std::int64_t expectedSourceRevision, std::int64_t sourceAssetId) {
    requireOpen();
    requirePositiveArgument(sourceAssetId, QStringLiteral("sourceAssetId"));
    requirePositiveArgument(expectedSourceRevision, QStringLiteral("expectedSourceRevision"));
    auto self = shared_from_this();
    auto request = [api = m_api, expectedSourceRevision, sourceAssetId] { return postDeletion(api, expectedSourceRevision, sourceAssetId); };
    co_await guarded("delete personal asset", std::move(request));
    // Reached only when the server call succeeded, since a failure throws out of the co_await and
    // leaves the cache untouched.
    m_items.remove(sourceAssetId);
    m_states.remove(sourceAssetId);
    // The mark keeps merge and search from bringing the asset back from an older list. Testing it
    // first means that two overlapping deletions of one asset emit assetDeleted once.
    if (!m_deleted.contains(sourceAssetId)) {
        m_deleted.insert(sourceAssetId);
        if (!m_disposed) emit assetDeleted(sourceAssetId);
    }
}

QCoro::Task<std::vector<PersonalAssetImageModelOption>> AssetLibraryRepository::fetchImageModelOptions(
    QString slotCode, std::int64_t sourceAssetId) {
    requireOpen();
    auto self = shared_from_this();
    auto request = [api = m_api, slotCode, sourceAssetId] { return getModelOptions(api, slotCode, sourceAssetId); };
    std::vector<PersonalAssetImageModelOption> options = co_await guarded("fetch personal asset image model options", std::move(request));
    co_return options;
}

QCoro::Task<PersonalAssetImageTask> AssetLibraryRepository::createImageGeneration(QString idempotencyKey,
                                                                                  std::int64_t sourceAssetId) {
    requireOpen();
    auto self = shared_from_this();
    auto request = [api = m_api, idempotencyKey, sourceAssetId] { return postGeneration(api, idempotencyKey, sourceAssetId); };
    PersonalAssetImageTask task = co_await guarded("create personal asset image generation", std::move(request));
    // Looked up only after the await, because the hash may have changed meanwhile and an earlier
    // iterator would not be reliable. A cached state is moved to queued with the new task id
    // without another fetch; if none is cached, none is made up.
    const auto found = m_states.find(sourceAssetId);
    if (found != m_states.end()) {
        found->generationStatus = PersonalAssetGenerationStatus::queued;
        found->currentTaskId = task.taskId;
    }
    co_return task;
}

// Hands the answer to the caller without touching the cache; a caller that wants the asset's new
// state fetches it with fetchState.
QCoro::Task<PersonalAssetTaskReload> AssetLibraryRepository::reloadImageTask(std::int64_t sourceAssetId,
                                                                             std::int64_t taskId) {
    requireOpen();
    auto self = shared_from_this();
    auto request = [api = m_api, sourceAssetId, taskId] { return postReload(api, sourceAssetId, taskId); };
    PersonalAssetTaskReload reload = co_await guarded("reload personal asset image task", std::move(request));
    co_return reload;
}

// Follows the order of the ids and leaves out those not cached: ids 3, 1, 2 with 1 unknown give
// the items of 3 and 2.
QList<PersonalAssetListItem> AssetLibraryRepository::cachedOf(const QList<std::int64_t>& ids) const {
    QList<PersonalAssetListItem> items;
    for (const auto id : ids) {
        if (const auto item = cachedItem(id)) items.append(*item);
    }
    return items;
}

// Calls onList once before returning, with what is cached, which may be an empty list. The caller
// owns the returned watch and must keep it: destroying it ends the later updates. Not being a
// coroutine, this throws directly when the repository is disposed.
std::unique_ptr<PersonalAssetWatch> AssetLibraryRepository::watchPersonalAssets(
    QList<std::int64_t> ids, std::function<void(const QList<PersonalAssetListItem>&)> onList) {
    requireOpen();
    auto watch = std::make_unique<PersonalAssetWatch>();
    // With nothing to follow, the empty list is the only call: no request is sent and no signal
    // connected.
    if (ids.isEmpty()) {
        onList({});
        return watch;
    }
    const auto first = cachedOf(ids);
    onList(first);
    // The task handle is dropped on return, but the coroutine runs on with its own copies of the
    // arguments. It gets the watch as a QPointer, so it can tell when the caller has let go of it.
    [[maybe_unused]] auto refresh = refreshWatch(QPointer(watch.get()), ids, first, onList);
    return watch;
}

// Second stage of a watch: refreshes the cache from the full list, reports the outcome if it
// differs from the first call, then passes on later changes.
QCoro::Task<void> AssetLibraryRepository::refreshWatch(QPointer<PersonalAssetWatch> watch, QList<std::int64_t> ids,
                                                       QList<PersonalAssetListItem> first,
                                                       std::function<void(const QList<PersonalAssetListItem>&)> onList) {
    auto self = shared_from_this();
    try {
        auto request = [api = m_api] { return getFullList(api); };
        std::vector<PersonalAssetListItem> items = co_await guarded("watch personal assets", std::move(request));
        if (m_disposed) co_return;
        // Merged before the watch listens: it sees only later changes.
        merge(items);
    } catch (...) {
        // The watch goes on with the cache as it is.
    }
    // Either may have happened during the request. The check stands outside the try block so that
    // it also covers a request that failed.
    if (!watch || m_disposed) co_return;
    const auto second = cachedOf(ids);
    // Compares with what the caller was first given, so an unchanged refresh causes no second
    // call. Changes that other calls made to the cache during the request are included.
    if (second != first) onList(second);
    const QSet<std::int64_t> wanted(ids.cbegin(), ids.cend());
    // From here on onList gets only the changed items, not the whole list: when 2 changes in a
    // watch of 1, 2 and 3, it gets just 2. The watch is the context object, so Qt drops the
    // connection when it is destroyed.
    connect(this, &AssetLibraryRepository::itemsChanged, watch.data(), [wanted, onList](const QList<PersonalAssetListItem>& changed) {
        QList<PersonalAssetListItem> mine;
        for (const auto& item : changed)
            if (wanted.contains(item.sourceAssetId)) mine.append(item);
        if (!mine.isEmpty()) onList(mine);
    });
}

// Turns the partial lists of watchPersonalAssets into a growing map, so onMap gets everything
// known so far at each call.
std::unique_ptr<PersonalAssetWatch> AssetLibraryRepository::watchPersonalAssetsById(
    QList<std::int64_t> ids, std::function<void(const QMap<std::int64_t, PersonalAssetListItem>&)> onMap) {
    // Shared pointers, because the callback is copied into refreshWatch and into the signal
    // connection; the copies have to work on the same map and flag.
    auto map = std::make_shared<QMap<std::int64_t, PersonalAssetListItem>>();
    auto firstSeen = std::make_shared<bool>(false);
    const QSet<std::int64_t> wanted(ids.cbegin(), ids.cend());
    return watchPersonalAssets(ids, [map, firstSeen, wanted, onMap](const QList<PersonalAssetListItem>& items) {
        bool changed = false;
        for (const auto& item : items) {
            if (!wanted.contains(item.sourceAssetId)) continue;
            const auto found = map->constFind(item.sourceAssetId);
            // Lets only a higher revision through. Once revision 5 of an asset is in the map, a
            // repeated 5 changes nothing and causes no call.
            if (found != map->cend() && item.sourceRevision <= found->sourceRevision) continue;
            map->insert(item.sourceAssetId, item);
            changed = true;
        }
        // The first call is passed on even if the map is empty, so the caller learns that the
        // watch has started; after that only real changes count.
        if (!*firstSeen || changed) onMap(*map);
        *firstSeen = true;
    });
}

}  // namespace corvane
