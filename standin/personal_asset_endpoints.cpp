/*
 * Serves users' personal assets from memory and imitates the image generation that draws their
 * pictures. Typically a handler finds the asset by path id and owner, checks the request, then
 * changes the shared StandinPersonalAssets state and answers with its JSON. No timer or worker
 * advances a task: generate stores it as running, and later reads of the asset's state or of the
 * AI task pass through readTask, which may end it by finishImageTask. The source revision ties the
 * parts together, since updates and deletes must quote it and the main image's URL contains it.
 */
#include "standin/personal_asset_endpoints.h"

#include "standin/ai_task_route.h"
#include "standin/home_endpoints.h"
#include "standin/request_fields.h"
#include "standin/script_copy_endpoints.h"
#include "standin/standin_server.h"
#include "standin/workbench_project_endpoints.h"

#include <algorithm>
#include <vector>

namespace corvane::standin {

namespace {

using nlohmann::json;

constexpr int kBadRequest = 400;
constexpr int kNotFound = 404;
constexpr const char* kBase = "/api/mobile/v2/workbench/personal-assets";

json nullableText(bool present, const std::string& value) { return present ? json(value) : json(nullptr); }

bool validKind(const std::string& kind) { return kind == "person" || kind == "scene" || kind == "prop"; }

// A cursor is the id after which the next page starts; pages run by ascending id.
struct PageQuery {
    std::string kind;  // empty: all
    std::string keyword;
    std::size_t limit = 20;
    std::int64_t cursorId = 0;
};

// Returns nothing for an unknown kind, an unusable limit or a malformed cursor, which the callers
// answer with 400. An absent parameter is no error: it leaves the filter off, the cursor at 0 or
// the limit at defaultLimit. The cap of 200 applies only to a limit the client sends, so search
// can still default to 1000.
std::optional<PageQuery> readPageQuery(const StandinRequest& request, std::size_t defaultLimit) {
    PageQuery query;
    query.limit = defaultLimit;
    query.kind = request.queryValue("kind").value_or("");
    if (query.kind == "all") query.kind.clear();
    if (!query.kind.empty() && !validKind(query.kind)) return std::nullopt;
    query.keyword = request.queryValue("keyword").value_or("");
    if (const auto limit = request.queryValue("limit")) {
        const auto value = parseId(*limit);
        if (!value || *value > 200) return std::nullopt;
        query.limit = std::size_t(*value);
    }
    if (const auto cursor = request.queryValue("cursorId")) {
        if (*cursor != "0" && !parseId(*cursor)) return std::nullopt;
        query.cursorId = *cursor == "0" ? 0 : *parseId(*cursor);
    }
    return query;
}

// list, hasMore, nextCursorId and total of the entries matching, by ascending id.
template <typename Entry, typename ToJson>
json pageJson(const std::vector<const Entry*>& matching, const PageQuery& query, ToJson toJson,
              std::int64_t (*idOf)(const Entry&)) {
    // The entries must already be in ascending id order, since the cursor skip and nextCursorId
    // both rely on it. With ids 1, 2, 3, limit 2 and cursor 0, the page holds 1 and 2, hasMore is
    // true and nextCursorId is 2; cursor 2 then gives 3, hasMore false and nextCursorId 0.
    json list = json::array();
    std::int64_t last = 0;
    bool more = false;
    for (const Entry* entry : matching) {
        if (idOf(*entry) <= query.cursorId) continue;
        // Checked only when a further entry is at hand, so a list that ends exactly at the limit
        // does not report hasMore.
        if (list.size() == query.limit) {
            more = true;
            break;
        }
        list.push_back(toJson(*entry));
        last = idOf(*entry);
    }
    // total counts the matching entries before the cursor too, so paging on does not shrink it.
    return {{"list", list}, {"hasMore", more}, {"nextCursorId", more ? last : 0}, {"total", matching.size()}};
}

std::int64_t personalId(const StandinPersonalAsset& asset) { return asset.sourceAssetId; }
std::int64_t scriptAssetId(const StandinScriptAsset& asset) { return asset.assetId; }

bool matches(const std::string& kind, const std::string& name, const PageQuery& query) {
    if (!query.kind.empty() && kind != query.kind) return false;
    return query.keyword.empty() || name.find(query.keyword) != std::string::npos;
}

json optionsJson() {
    auto option = [](std::int64_t id, const char* name, bool enabled, std::int64_t priority) {
        return json{{"imageModelId", id},
                    {"name", name},
                    {"providerId", 3},
                    {"modelVersion", "v2"},
                    {"taskCode", "image_gen"},
                    {"capabilities", {{"textToImage", true}, {"referenceImage", id != 303}}},
                    {"enabled", enabled},
                    {"priority", priority}};
    };
    return json::array({option(301, "澜影 图像 2.0", true, 10), option(302, "澜影 图像 1.5", true, 5),
                        option(303, "澜影 草图（维护中）", false, -1)});
}

// Holds nothing but the server reference: the data lives in the server's state, and the server
// must outlive the routes that share this object.
struct Handlers {
    StandinServer& server;

    StandinPersonalAssets& store() { return server.state<StandinPersonalAssets>(); }

    // A malformed id, an unknown asset and another user's asset all give null, so callers answer
    // them alike and a client cannot tell that a foreign asset exists. The pointer leads into the
    // assets map and stays valid until that asset is erased.
    StandinPersonalAsset* assetOf(const StandinRequest& request) {
        const auto id = parseId(request.pathParam("assetId"));
        if (!id) return nullptr;
        const auto found = store().assets.find(*id);
        return found == store().assets.end() || found->second.ownerId != request.userId ? nullptr : &found->second;
    }

    static StandinResponse notFound() { return businessFailure("personal_asset_not_found", "资产不存在"); }
    static StandinResponse sourceChanged(const StandinPersonalAsset& asset) {
        return businessFailure("source_changed", "资产已被修改", {{"currentSourceRevision", asset.sourceRevision}});
    }

    // Walking the map yields ascending ids, the order pageJson needs, without a sort.
    std::vector<const StandinPersonalAsset*> ownAssets(const std::string& userId, const PageQuery& query) {
        std::vector<const StandinPersonalAsset*> found;
        for (const auto& [id, asset] : store().assets) {
            if (asset.ownerId == userId && matches(asset.kind, asset.name, query)) found.push_back(&asset);
        }
        return found;
    }

    StandinResponse search(const StandinRequest& request) {
        const auto query = readPageQuery(request, 1000);
        if (!query) return httpError(kBadRequest, "invalid query");
        const std::string base = server.baseUrl();
        return ok(pageJson<StandinPersonalAsset>(
            ownAssets(request.userId, *query), *query,
            [&](const StandinPersonalAsset& asset) { return StandinPersonalAssets::itemJson(asset, base); }, &personalId));
    }

    StandinResponse state(const StandinRequest& request) {
        auto* asset = assetOf(request);
        if (!asset) return notFound();
        const auto task = asset->currentTaskId ? store().tasks.find(*asset->currentTaskId) : store().tasks.end();
        // Done before rendering, because this very read can end the task. With one read left, the
        // first poll after a successful generation already answers "generated", a raised revision
        // and no current task.
        if (task != store().tasks.end()) store().readTask(task->second, server.state<StandinAiTasks>().nowMs());
        return ok(StandinPersonalAssets::stateJson(*asset, server.baseUrl()));
    }

    StandinResponse create(const StandinRequest& request) {
        if (!request.json || !request.json->is_object()) return httpError(kBadRequest, "JSON body required");
        const auto& body = *request.json;
        const std::string kind = body.value("kind", "");
        if (!validKind(kind)) return invalidField("kind");
        const auto name = nonBlankText(body, "name");
        if (!name) return invalidField("name");
        const std::string description = body.contains("description") && body["description"].is_string()
                                            ? body["description"].get<std::string>()
                                            : "";
        auto& asset = store().addAsset(request.userId, kind, *name, description);
        return ok(StandinPersonalAssets::itemJson(asset, server.baseUrl()));
    }

    // Uses optimistic locking: the client quotes the revision it last saw. At revision 3, quoting
    // 3 saves and answers 4, while a second client still quoting 3 gets source_changed with 4 and
    // changes nothing.
    StandinResponse update(const StandinRequest& request) {
        auto* asset = assetOf(request);
        if (!asset) return notFound();
        if (!request.json || !request.json->is_object()) return httpError(kBadRequest, "JSON body required");
        const auto expected = positiveInt(*request.json, "expectedSourceRevision");
        if (!expected) return invalidField("expectedSourceRevision");
        if (*expected != asset->sourceRevision) return sourceChanged(*asset);
        const auto name = nonBlankText(*request.json, "name");
        if (!name) return invalidField("name");
        asset->name = *name;
        asset->description = request.json->value("description", asset->description);
        ++asset->sourceRevision;
        return ok(StandinPersonalAssets::itemJson(*asset, server.baseUrl()));
    }

    StandinResponse uploadReference(const StandinRequest& request) {
        auto* asset = assetOf(request);
        if (!asset) return notFound();
        const auto part = std::find_if(request.formParts.begin(), request.formParts.end(),
                                       [](const FormPart& p) { return p.name == "file"; });
        // Requiring a filename keeps out a plain form field that happens to be called "file"; an
        // empty upload is refused like a missing one.
        if (part == request.formParts.end() || part->content.empty() || part->filename.empty())
            return invalidField("file");
        // Each upload takes a fresh image id and raises both counters: the version gives the
        // reference image a new URL, and the source revision makes updates and deletes that quote
        // the old one fail.
        asset->referenceImageId = store().nextImageId++;
        asset->referenceImageBytes = part->content;
        asset->referenceImageType = part->contentType.empty() ? "application/octet-stream" : part->contentType;
        ++asset->referenceImageVersion;
        ++asset->sourceRevision;
        return ok(StandinPersonalAssets::stateJson(*asset, server.baseUrl()));
    }

    StandinResponse deleteReference(const StandinRequest& request) {
        auto* asset = assetOf(request);
        if (!asset) return notFound();
        // Deleting twice succeeds: without a reference image neither counter moves and the current
        // state is returned. The version is raised rather than reset, so a later upload does not
        // reuse an earlier URL.
        if (asset->referenceImageId) {
            asset->referenceImageId.reset();
            asset->referenceImageBytes.clear();
            ++asset->referenceImageVersion;
            ++asset->sourceRevision;
        }
        return ok(StandinPersonalAssets::stateJson(*asset, server.baseUrl()));
    }

    // The version in the path is not read; it only makes the URL differ after a change. Whatever
    // version is asked for, the bytes stored now are served, or 404 once the reference has been
    // removed.
    StandinResponse referenceImage(const StandinRequest& request) {
        const auto id = parseId(request.pathParam("assetId"));
        const auto found = id ? store().assets.find(*id) : store().assets.end();
        if (found == store().assets.end() || !found->second.referenceImageId) return httpError(kNotFound);
        return rawResponse(200, found->second.referenceImageBytes, found->second.referenceImageType);
    }

    // The picture is computed from the two path numbers without a look into the store, so the URL
    // of an earlier revision keeps working. Asset 12001 at revision 2 passes 12001 * 31 + 2 =
    // 372033 to the drawing call, and revision 3 passes 372034.
    StandinResponse mainImage(const StandinRequest& request) {
        const auto id = parseId(request.pathParam("assetId"));
        const auto revision = parseId(request.pathParam("revision"));
        if (!id || !revision) return httpError(kNotFound);
        return rawResponse(200, standinPicturePng(360, 460, *id * 31 + *revision), "image/png");
    }

    StandinResponse impact(const StandinRequest& request) {
        auto* asset = assetOf(request);
        if (!asset) return notFound();
        return ok({{"sourceAssetId", asset->sourceAssetId},
                   {"projectCount", asset->projectCount},
                   {"scriptCopyCount", asset->scriptCopyCount}});
    }

    StandinResponse remove(const StandinRequest& request) {
        auto* asset = assetOf(request);
        if (!asset) return notFound();
        if (!request.json || !request.json->is_object()) return httpError(kBadRequest, "JSON body required");
        const auto expected = positiveInt(*request.json, "expectedSourceRevision");
        if (!expected) return invalidField("expectedSourceRevision");
        if (*expected != asset->sourceRevision) return sourceChanged(*asset);
        // Copied first because erase destroys the asset that the pointer refers to.
        const auto id = asset->sourceAssetId;
        // The asset's tasks stay in the store, so the AI task reader can still answer for them;
        // finishImageTask copes with the missing asset.
        store().assets.erase(id);
        return ok({{"sourceAssetId", id}, {"deleted", true}});
    }

    StandinResponse modelOptions(const StandinRequest& request) {
        if (!assetOf(request)) return notFound();
        if (request.queryValue("slotCode").value_or("").empty()) return invalidField("slotCode");
        return ok({{store().optionsUnderList ? "list" : "options", optionsJson()}});
    }

    static json taskJson(const StandinPersonalAssetTask& task) {
        return {{"taskId", task.taskId}, {"sourceAssetId", task.sourceAssetId}, {"taskStatus", task.status}};
    }

    // Starts at most one task per user and idempotency key. A repeated key answers with the task
    // made the first time, in its present status, and creates nothing.
    StandinResponse generate(const StandinRequest& request) {
        auto* asset = assetOf(request);
        if (!asset) return notFound();
        if (!request.json || !request.json->is_object()) return httpError(kBadRequest, "JSON body required");
        const auto key = mutationKey(*request.json, "idempotencyKey");
        if (!key) return invalidField("idempotencyKey");
        // Prefixed with the user, so that two users may choose the same key without receiving each
        // other's task.
        const std::string slot = request.userId + "/" + *key;
        // Has to come before the check for an open task: a retry while the first task still runs
        // would otherwise be answered task_in_progress instead of with its own task.
        if (const auto again = store().tasksByKey.find(slot); again != store().tasksByKey.end())
            return ok(taskJson(store().tasks[again->second]));
        // A current task id alone does not mean busy, since finishImageTask keeps it after a
        // failure; only a queued or running status blocks a new task.
        if (asset->currentTaskId) {
            const auto& open = store().tasks[*asset->currentTaskId];
            if (open.status == "queued" || open.status == "running")
                return businessFailure("task_in_progress", "已有出图任务进行中");
        }
        // The store's settings are copied into the task, so changing them later does not affect it
        // until a reload takes a new read count. The status comes from the struct's default,
        // "running".
        StandinPersonalAssetTask task{.taskId = nextAiTaskId(server),
                                      .sourceAssetId = asset->sourceAssetId,
                                      .readsUntilDone = store().taskReadsUntilDone,
                                      .runningMs = store().taskRunningMs,
                                      .createdAtMs = server.state<StandinAiTasks>().nowMs(),
                                      .ownerId = request.userId};
        store().tasks[task.taskId] = task;
        store().tasksByKey[slot] = task.taskId;
        asset->currentTaskId = task.taskId;
        asset->generationStatus = "running";
        return ok(taskJson(task));
    }

    // Restarts a failed task under its own id, if the store allows it, and gives the image and
    // revision for a successful one. The task must belong to the asset in the path. It does not
    // pass through readTask, so calling it uses up no read.
    StandinResponse reload(const StandinRequest& request) {
        auto* asset = assetOf(request);
        if (!asset) return notFound();
        const auto taskId = parseId(request.pathParam("taskId"));
        const auto found = taskId ? store().tasks.find(*taskId) : store().tasks.end();
        if (found == store().tasks.end() || found->second.sourceAssetId != asset->sourceAssetId)
            return businessFailure("task_not_found", "任务不存在");
        auto& task = found->second;
        json answer{{"taskId", task.taskId}, {"taskStatus", task.status}, {"stage", "done"}};
        if (task.status == "failed" && store().reloadSucceeds) {
            task.status = "running";
            task.readsUntilDone = store().taskReadsUntilDone;
            // The running time is measured from here, so with the old creation time it could be
            // over at the next read. The finish time is cleared below because aiTask would
            // otherwise report one for a running task.
            task.createdAtMs = server.state<StandinAiTasks>().nowMs();
            task.finishedAtMs.reset();
            asset->currentTaskId = task.taskId;
            asset->generationStatus = "running";
            answer["taskStatus"] = "running";
            answer["stage"] = "rendering";
        } else if (task.status == "success") {
            answer["newImageUrl"] = server.baseUrl() + StandinPersonalAssets::mainImagePath(*asset);
            answer["newSourceRevision"] = asset->sourceRevision;
        }
        return ok(answer);
    }

    // The task as the AI task resource answers it: a task of the user, of no project.
    std::optional<StandinResponse> aiTask(const StandinRequest& request, std::int64_t id) {
        const auto found = store().tasks.find(id);
        // Nothing means that the id is not in this store, as distinct from the 404 for a task
        // owned by someone else.
        if (found == store().tasks.end()) return std::nullopt;
        auto& task = found->second;
        if (task.ownerId != request.userId) return httpError(kNotFound, "任务不存在");
        const std::int64_t now = server.state<StandinAiTasks>().nowMs();
        // Counts as a read just as in state, so polling this resource alone also brings the task
        // to its end.
        store().readTask(task, now);
        const bool open = task.status == "queued" || task.status == "running";
        json data{{"taskId", task.taskId},
                  {"taskType", "asset_main_image_generation"},
                  {"taskStatus", task.status},
                  {"stage", open ? "rendering" : "done"},
                  {"progress", task.status == "success" ? 100 : 0},
                  {"projectId", 0},
                  {"createdAt", std::max<std::int64_t>(task.createdAtMs / 1000, 1)}};
        // As for createdAt, milliseconds become whole seconds with 1 as the floor: 500 ms would
        // divide to 0 and is sent as 1. The field is left out while the task has no finish time.
        if (task.finishedAtMs) data["finishedAt"] = std::max<std::int64_t>(*task.finishedAtMs / 1000, 1);
        if (task.status == "failed") {
            data["errorCode"] = "image_generate_failed";
            data["errorMessage"] = "图片生成失败";
        }
        return ok(data);
    }

    StandinResponse candidates(const StandinRequest& request) {
        const auto projectId = parseId(request.pathParam("id"));
        const auto copyId = parseId(request.pathParam("copyId"));
        auto* project = projectId ? server.state<StandinWorkbenchProjects>().find(*projectId, request.userId) : nullptr;
        auto* copy = project && copyId ? server.state<StandinScriptCopies>().findCopy(*projectId, *copyId) : nullptr;
        if (!copy) return httpError(kNotFound, "剧本副本不存在");
        // The one cursor is applied to both lists while each reports its own nextCursorId, so a
        // client continues a single list with source narrowed to it.
        const auto query = readPageQuery(request, 20);
        const std::string source = request.queryValue("source").value_or("all");
        if (!query || (source != "all" && source != "script_copy" && source != "personal_library"))
            return httpError(kBadRequest, "invalid query");
        const std::string base = server.baseUrl();
        // Stands in for the list that source leaves out, so both keys keep the same shape in the
        // answer.
        const json empty{{"list", json::array()}, {"hasMore", false}, {"nextCursorId", 0}, {"total", 0}};

        json copyPage = empty;
        if (source != "personal_library") {
            std::vector<const StandinScriptAsset*> assets;
            for (const auto* group : {&copy->people, &copy->scenes, &copy->props})
                for (const auto& asset : *group)
                    if (matches(asset.kind, asset.name, *query)) assets.push_back(&asset);
            // The three groups were appended one after another, so their ids need not ascend as
            // pageJson requires.
            std::sort(assets.begin(), assets.end(), [](auto* a, auto* b) { return a->assetId < b->assetId; });
            copyPage = pageJson<StandinScriptAsset>(
                assets, *query,
                [&](const StandinScriptAsset& asset) {
                    return json{{"assetId", asset.assetId},
                                {"kind", asset.kind},
                                {"name", asset.name},
                                {"description", asset.description},
                                {"referenceImageId", nullable(asset.mainImageId)},
                                {"imageUrl", asset.mainImageId ? json(base + StandinScriptCopies::mainImagePath(asset.assetId))
                                                               : json(nullptr)}};
                },
                &scriptAssetId);
        }
        json libraryPage = empty;
        if (source != "script_copy") {
            libraryPage = pageJson<StandinPersonalAsset>(
                ownAssets(request.userId, *query), *query,
                [&](const StandinPersonalAsset& asset) {
                    json item = StandinPersonalAssets::itemJson(asset, base);
                    item.erase("previewUrl");
                    return item;
                },
                &personalId);
        }
        return ok({{"scriptCopy", copyPage}, {"personalLibrary", libraryPage}});
    }
};

}  // namespace

// Ids are handed out in ascending order. The returned reference is to the map's own element and
// survives later insertions, so the caller can go on to adjust the stored asset.
StandinPersonalAsset& StandinPersonalAssets::addAsset(const std::string& ownerId, const std::string& kind,
                                                      const std::string& name, const std::string& description) {
    StandinPersonalAsset asset{.sourceAssetId = nextAssetId++, .ownerId = ownerId, .kind = kind, .name = name,
                               .description = description};
    return assets[asset.sourceAssetId] = asset;
}

void StandinPersonalAssets::readTask(StandinPersonalAssetTask& task, std::int64_t nowMs) {
    if (task.status != "queued" && task.status != "running") return;
    // Each read of an open task uses up one, even if the time limit ends it. Starting from 2, the
    // first read leaves 1 and the second reaches 0 and ends the task.
    const bool readsUsedUp = task.readsUntilDone && --*task.readsUntilDone <= 0;
    const bool timeUsedUp = task.runningMs && nowMs >= task.createdAtMs + *task.runningMs;
    if (!readsUsedUp && !timeUsedUp) return;
    // The flag is evaluated before the call that clears it, so it fails one task and the next can
    // succeed again.
    finishImageTask(task.taskId, !failNextGeneration);
    // A task ended by time gets the moment its time ran out, not the moment this was noticed:
    // created at 5000 with 3000 to run and read at 9000, it finishes at 8000. This replaces the
    // creation time that finishImageTask fills in.
    task.finishedAtMs = timeUsedUp ? task.createdAtMs + *task.runningMs : nowMs;
}

// A non-empty status takes precedence over success. Only "success" and "failed" carry over to the
// asset; another status is recorded on the task alone.
void StandinPersonalAssets::finishImageTask(std::int64_t taskId, bool success, const std::string& status) {
    const auto found = tasks.find(taskId);
    if (found == tasks.end()) return;
    auto& task = found->second;
    task.status = status.empty() ? (success ? "success" : "failed") : status;
    if (!task.finishedAtMs) task.finishedAtMs = task.createdAtMs;
    failNextGeneration = false;
    const auto asset = assets.find(task.sourceAssetId);
    // The asset may have been deleted while the task ran; the task has its outcome by now.
    if (asset == assets.end()) return;
    if (task.status == "success") {
        asset->second.hasMainImage = true;
        asset->second.generationStatus = "generated";
        // Cleared on success only. After a failure the id stays, so the asset's state still names
        // the task that can be reloaded.
        asset->second.currentTaskId.reset();
        ++asset->second.sourceRevision;
    } else if (task.status == "failed") {
        asset->second.generationStatus = "failed";
    }
}

// With the revision in the path, any change that raises it, even a rename, gives the main image a
// new URL.
std::string StandinPersonalAssets::mainImagePath(const StandinPersonalAsset& asset) {
    return "/standin/assets/personal-assets/" + std::to_string(asset.sourceAssetId) + "/main/" +
           std::to_string(asset.sourceRevision) + "/image.png";
}

json StandinPersonalAssets::itemJson(const StandinPersonalAsset& asset, const std::string& baseUrl) {
    return {{"sourceAssetId", asset.sourceAssetId},
            {"sourceRevision", asset.sourceRevision},
            {"kind", asset.kind},
            {"name", asset.name},
            {"description", asset.description},
            {"imageUrl", nullableText(asset.hasMainImage, baseUrl + mainImagePath(asset))}};
}

json StandinPersonalAssets::stateJson(const StandinPersonalAsset& asset, const std::string& baseUrl) {
    json state = itemJson(asset, baseUrl);
    state["referenceImageId"] = nullable(asset.referenceImageId);
    state["referenceImageUrl"] = nullableText(
        asset.referenceImageId.has_value(), baseUrl + "/standin/assets/personal-assets/" +
                                                std::to_string(asset.sourceAssetId) + "/reference/" +
                                                std::to_string(asset.referenceImageVersion));
    state["referenceImageVersion"] = asset.referenceImageVersion;
    state["generationStatus"] = asset.generationStatus;
    state["currentTaskId"] = nullable(asset.currentTaskId);
    return state;
}

void installPersonalAssetEndpoints(StandinServer& server) {
    auto handlers = std::make_shared<Handlers>(Handlers{server});
    const auto bearer = StandinServer::Access::Bearer;
    // Each bound route holds a share of the handlers object, which keeps it alive after this
    // function returns.
    auto bind = [handlers](StandinResponse (Handlers::*method)(const StandinRequest&)) {
        return [handlers, method](const StandinRequest& request) { return ((*handlers).*method)(request); };
    };
    const std::string base = kBase;
    const std::string asset = base + "/{assetId}";
    server.route("GET", base, bind(&Handlers::search), bearer);
    server.route("POST", base, bind(&Handlers::create), bearer);
    server.route("GET", asset, bind(&Handlers::state), bearer);
    server.route("PUT", asset, bind(&Handlers::update), bearer);
    server.route("POST", asset + "/reference-image", bind(&Handlers::uploadReference), bearer);
    server.route("DELETE", asset + "/reference-image", bind(&Handlers::deleteReference), bearer);
    server.route("GET", asset + "/delete-impact", bind(&Handlers::impact), bearer);
    server.route("POST", asset + "/delete", bind(&Handlers::remove), bearer);
    server.route("GET", asset + "/image-model-options", bind(&Handlers::modelOptions), bearer);
    server.route("POST", asset + "/image-generation", bind(&Handlers::generate), bearer);
    server.route("POST", asset + "/image-tasks/{taskId}/reload", bind(&Handlers::reload), bearer);
    server.route("GET", "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}/prompt-asset-candidates",
                 bind(&Handlers::candidates), bearer);
    server.route("GET", "/standin/assets/personal-assets/{assetId}/reference/{version}", bind(&Handlers::referenceImage));
    server.route("GET", "/standin/assets/personal-assets/{assetId}/main/{revision}/image.png", bind(&Handlers::mainImage));
    addAiTaskReader(server, [handlers](const StandinRequest& request, std::int64_t id) { return handlers->aiTask(request, id); });
}

void seedDemoPersonalAssets(StandinServer& server, const std::string& ownerId) {
    // Seeding is not a request handler, so it takes the state lock itself and holds it while it
    // works on the references from addAsset.
    const auto lock = server.lockState();
    auto& store = server.state<StandinPersonalAssets>();
    auto withImage = [](StandinPersonalAsset& asset) {
        asset.hasMainImage = true;
        asset.generationStatus = "generated";
        // Matches what a successful first generation leaves behind: the revision goes from 1 to 2.
        asset.sourceRevision = 2;
    };
    withImage(store.addAsset(ownerId, "person", "林夏", "二十八岁的邮局职员，短发，常穿深蓝色风衣。"));
    store.addAsset(ownerId, "person", "周远", "离乡十年的摄影师，背着旧相机。");
    withImage(store.addAsset(ownerId, "scene", "雨夜邮局", "昏黄灯光下堆满旧信的柜台，窗外大雨。"));
    withImage(store.addAsset(ownerId, "prop", "旧信封", "泛黄的牛皮纸信封，邮戳模糊。"));
}

}  // namespace corvane::standin
