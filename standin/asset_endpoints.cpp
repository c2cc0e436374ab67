/*
 * Answers the workbench's requests about the people, scenes and props of a script copy: adding and
 * deleting them, filling their picture slots by upload or simulated generation, restoring and
 * downloading pictures, and listing voices and emotions. Handlers works on state the server holds:
 * assets in StandinScriptCopies, and pictures, slots, history, tasks and tokens in
 * StandinAssetImages. A request with a clientMutationId resolves its target, has its fields
 * checked, looks for an earlier answer under that id, and only then changes state and stores its
 * answer. Generating merely files a task; finishAssetTask draws the picture, usually when a read
 * finds the task's time is up.
 */
#include "standin/asset_endpoints.h"

#include "standin/ai_task_route.h"
#include "standin/home_endpoints.h"
#include "standin/media_endpoints.h"
#include "standin/request_fields.h"
#include "standin/script_copy_endpoints.h"
#include "standin/standin_server.h"
#include "standin/workbench_project_endpoints.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <chrono>

namespace corvane::standin {

namespace {

using nlohmann::json;

constexpr int kBadRequest = 400;
constexpr int kNotFound = 404;
constexpr int kConflict = 409;
constexpr const char* kProjectsPath = "/api/mobile/v2/workbench/projects";
// Used twice: installAssetEndpoints registers the download route under it, and download cuts its
// length off the path to get the token, so the closing slash must stay.
constexpr const char* kDownloadPrefix = "/api/mobile/v2/workbench/images/download/";

// Wall-clock seconds, for createdAt, finishedAt and the expiry of download tickets. setAiTaskClock
// does not move this clock; a task's progress is timed by StandinAiTasks::nowMs instead.
std::int64_t nowSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// The lists are static, so the returned reference stays good after the call. Only "scene" has a
// list of its own; a person, a prop or any other kind gets the views. Both lists have four
// entries, the number slotsJson answers as totalImageSlots, so a longer list needs a change there
// too.
const std::vector<std::string>& slotTypesOf(const std::string& kind) {
    static const std::vector<std::string> scene{"main", "long_shot", "medium_shot", "close_shot"};
    static const std::vector<std::string> other{"main", "three_view", "six_view", "nine_view"};
    return kind == "scene" ? scene : other;
}

// Any kind other than scene or person ends as a prop, so the kind must be settled before the call;
// batch does that with listOf.
std::string taskTypeOf(const std::string& kind) {
    if (kind == "scene") return "scene_gen";
    if (kind == "person") return "role_gen";
    return "prop_gen";
}

// A picture of the asset: a colour of its id, its name and the slot written across it. Text needs
// the GUI application the tests have; the command-line stand-in draws the colour only.
std::string drawAssetPicture(const std::string& name, const std::string& slotType, std::int64_t seed,
                             const std::string& contentType) {
    QImage image(240, 320, QImage::Format_RGB32);
    // The factor spreads neighbouring ids round the colour circle and the remainder keeps the hue
    // below 360: seed 10 gives 470 % 360 = 110, seed 11 gives 517 % 360 = 157.
    image.fill(QColor::fromHsv(int((seed * 47) % 360), 120, 170));
    // With no application object at all, instance() is null and so is the cast, and the text is
    // skipped in that case too.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QPainter painter(&image);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPixelSize(22);
        painter.setFont(font);
        painter.drawText(image.rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                         QString::fromStdString(name + "\n" + slotType));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // PNG is lossless at any setting, so 0 costs no detail there. The type passed in must be the
    // one stored with the picture, or the served content type would not match the bytes.
    image.save(&buffer, contentType == "image/jpeg" ? "JPG" : "PNG", contentType == "image/jpeg" ? 80 : 0);
    return bytes.toStdString();
}

std::string imagePath(std::int64_t imageId) { return "/standin/assets/images/" + std::to_string(imageId); }

// One instance serves the routes and the task reader. It holds just a reference, so the server
// must outlive it, and each handler fetches the state it needs during the call.
struct Handlers {
    StandinServer& server;

    StandinScriptCopies& copies() { return server.state<StandinScriptCopies>(); }
    StandinAssetImages& images() { return server.state<StandinAssetImages>(); }

    // Null both for an id that does not parse and for a project that find does not give this user,
    // so target answers the two cases with the same 404.
    StandinWorkbenchProject* project(const StandinRequest& request) {
        const auto id = parseId(request.pathParam("id"));
        return id ? server.state<StandinWorkbenchProjects>().find(*id, request.userId) : nullptr;
    }

    StandinScriptCopy* copyOf(const StandinRequest& request, const StandinWorkbenchProject& found) {
        const auto id = parseId(request.pathParam("copyId"));
        return id ? copies().findCopy(found.projectId, *id) : nullptr;
    }

    // The pointer leads into the copy itself, so what create, remove and batch do through it
    // changes the stored assets. It is null for an unknown kind, which create and batch answer as
    // an invalid field.
    static std::vector<StandinScriptAsset>* listOf(StandinScriptCopy& copy, const std::string& kind) {
        if (kind == "person") return &copy.people;
        if (kind == "scene") return &copy.scenes;
        if (kind == "prop") return &copy.props;
        return nullptr;
    }

    // Searches the three lists in turn, because a request path names an asset by id without its
    // kind. This needs ids that are unique across kinds, and create takes them from one counter
    // whatever the kind. The pointer is into a vector, so adding to or erasing from that list can
    // leave it stale.
    static StandinScriptAsset* assetIn(StandinScriptCopy& copy, std::int64_t assetId) {
        for (auto* list : {&copy.people, &copy.scenes, &copy.props}) {
            for (auto& asset : *list) {
                if (asset.assetId == assetId) return &asset;
            }
        }
        return nullptr;
    }

    // The project, copy and asset of a request, or the answer that refuses it.
    struct Target {
        StandinWorkbenchProject* project = nullptr;
        StandinScriptCopy* copy = nullptr;
        StandinScriptAsset* asset = nullptr;
        std::optional<StandinResponse> refused;
    };
    // The handlers under a project path start here. The checks go from the outside in, project,
    // copy, asset, and the first to fail sets refused and leaves the pointers null, so callers
    // must test refused before they use them. With withAsset false the asset pointer stays null:
    // create has no asset yet, and batch has a kind at that place in its path.
    Target target(const StandinRequest& request, bool withAsset) {
        Target t;
        t.project = project(request);
        if (!t.project) return {.refused = httpError(kNotFound, "项目不存在")};
        t.copy = copyOf(request, *t.project);
        if (!t.copy) return {.refused = httpError(kNotFound, "剧本副本不存在")};
        if (!withAsset) return t;
        const auto assetId = parseId(request.pathParam("assetId"));
        t.asset = assetId ? assetIn(*t.copy, *assetId) : nullptr;
        if (!t.asset) return {.refused = businessFailure("asset_not_found", "素材不存在")};
        // Done on each asset lookup, so the handlers can count on an asset's main image having its
        // record, slot and history entry.
        seedImages(*t.asset);
        return t;
    }

    // A seeded asset's main image becomes its first slot and history entry the first time it is read.
    void seedImages(const StandinScriptAsset& asset) {
        auto& store = images();
        // Nothing to do without a main image, or once its picture is stored. The second test keeps
        // repeated reads from adding the same id to the history again.
        if (!asset.mainImageId || store.images.count(*asset.mainImageId)) return;
        store.images[*asset.mainImageId] = {.imageId = *asset.mainImageId,
                                            .assetId = asset.assetId,
                                            .slotType = "main",
                                            .bytes = drawAssetPicture(asset.name, "main", asset.assetId, "image/png"),
                                            .createdAt = nowSeconds()};
        store.slotImages[asset.assetId]["main"] = *asset.mainImageId;
        store.history[asset.assetId].insert(store.history[asset.assetId].begin(), *asset.mainImageId);
    }

    // Makes the key an answer is remembered under, such as "u1|42|asset-create|k9". The operation
    // is part of it, so a create and a delete may carry the same clientMutationId without meeting.
    // The copy and the asset are not part of it, so a client needs a fresh id for each action of
    // one sort within a project.
    std::string slotKey(const StandinRequest& request, const StandinWorkbenchProject& found, const std::string& kind,
                        const std::string& key) {
        return request.userId + "|" + std::to_string(found.projectId) + "|asset-" + kind + "|" + key;
    }
    // Finds just what remember has stored. Refusals return without passing through remember, so a
    // request that was refused can be sent again with the same clientMutationId and is judged
    // afresh.
    std::optional<StandinResponse> answeredBefore(const std::string& slot) {
        const auto& answered = copies().answeredMutations;
        const auto found = answered.find(slot);
        if (found == answered.end()) return std::nullopt;
        return ok(found->second);
    }
    StandinResponse remember(const std::string& slot, json answer) {
        // Copied into the store before the next line moves it into the response, so a later replay
        // finds it whole.
        copies().answeredMutations[slot] = answer;
        return ok(std::move(answer));
    }

    static StandinResponse conflict(const std::string& message, json data) {
        return jsonResponse(kConflict, envelope(kConflict, message, std::move(data)));
    }
    // The client names the version it last saw, and any other number is refused, higher ones
    // included. With the copy at 6, an expected 5 gets a 409 that carries scriptVersion 6, which
    // tells the client where the copy now stands.
    static std::optional<StandinResponse> checkCopyVersion(const StandinScriptCopy& copy, std::int64_t expected) {
        if (expected == copy.scriptVersion) return std::nullopt;
        return conflict("剧本副本已更新，请刷新后重试",
                        {{"businessCode", "script_version_conflict"}, {"scriptVersion", copy.scriptVersion}});
    }
    // Guards the pictures of one asset: upload and generate ask for this besides the copy's
    // version, and upload and restore raise the number it compares.
    static std::optional<StandinResponse> checkAssetVersion(const StandinScriptAsset& asset, std::int64_t expected) {
        if (expected == asset.assetVersion) return std::nullopt;
        return conflict("素材已更新，请刷新后重试",
                        {{"businessCode", "asset_version_conflict"}, {"assetVersion", asset.assetVersion}});
    }
    // Must pass before a handler dereferences request.json. An array or a bare value is refused
    // just as a missing body is.
    static std::optional<StandinResponse> requireJson(const StandinRequest& request) {
        if (!request.json || !request.json->is_object()) return httpError(kBadRequest, "JSON body required");
        return std::nullopt;
    }

    json imageUrlOf(std::int64_t imageId) { return server.baseUrl() + imagePath(imageId); }

    // Lists each slot type of the asset's kind, filled or not, in the order of slotTypesOf. A slot
    // holds one current image at most, so its generatedCount is 0 or 1. Uploads count like drawn
    // pictures: with main uploaded and one view generated, generatedImageCount is 2.
    json slotsJson(const StandinScriptAsset& asset) {
        auto& store = images();
        json list = json::array();
        std::int64_t generated = 0;
        for (const auto& type : slotTypesOf(asset.kind)) {
            json slot{{"slotType", type}, {"generatedCount", 0}};
            const auto& held = store.slotImages[asset.assetId];
            if (const auto it = held.find(type); it != held.end()) {
                // at throws for an id without a record, so code that writes slotImages or history
                // must store the picture in images as well. These handlers erase no record when a
                // slot is refilled, which keeps older history ids resolvable.
                const auto& image = store.images.at(it->second);
                slot["imageId"] = image.imageId;
                slot["url"] = imageUrlOf(image.imageId);
                slot["sourceType"] = image.sourceType;
                slot["generatedCount"] = 1;
                ++generated;
            }
            list.push_back(slot);
        }
        json data{{"slots", list},
                  {"assetId", asset.assetId},
                  {"generatedImageCount", generated},
                  {"totalImageSlots", 4}};
        // The field is left out when nothing is selected, rather than sent as null.
        if (asset.selectedVideoReferenceImageId) data["selectedVideoReferenceImageId"] = *asset.selectedVideoReferenceImageId;
        return data;
    }

    // Newest first, because new ids are inserted at the front. The current image need not be the
    // first: with a history of 9, 8, 7, restoring 7 leaves the list as it is and makes
    // currentImageId 7.
    json historyJson(const StandinScriptAsset& asset) {
        auto& store = images();
        json list = json::array();
        for (const auto id : store.history[asset.assetId]) {
            const auto& image = store.images.at(id);
            list.push_back({{"imageId", id},
                            {"url", imageUrlOf(id)},
                            {"sourceType", image.sourceType},
                            {"createdAt", image.createdAt}});
        }
        json data{{"list", list}, {"assetId", asset.assetId}};
        if (asset.mainImageId) data["currentImageId"] = *asset.mainImageId;
        return data;
    }

    static json referenceAnswer(const StandinScriptAsset& asset) {
        json data{{"assetId", asset.assetId}};
        if (asset.selectedVideoReferenceImageId) data["selectedVideoReferenceImageId"] = *asset.selectedVideoReferenceImageId;
        return data;
    }

    StandinResponse slotImages(const StandinRequest& request) {
        auto t = target(request, true);
        if (t.refused) return *t.refused;
        return ok(slotsJson(*t.asset));
    }

    StandinResponse history(const StandinRequest& request) {
        auto t = target(request, true);
        if (t.refused) return *t.refused;
        return ok(historyJson(*t.asset));
    }

    // The first bad field is the one named in the answer, and nothing changes until every check
    // has passed. The description must be present but may be empty, while the name must not be
    // blank.
    StandinResponse create(const StandinRequest& request) {
        auto t = target(request, false);
        if (t.refused) return *t.refused;
        if (auto refused = requireJson(request)) return *refused;
        const json& body = *request.json;
        const auto kind = body.find("kind");
        // A missing kind, one that is not a string and an unknown one all end as null here and
        // share one answer.
        auto* list = kind != body.end() && kind->is_string() ? listOf(*t.copy, kind->get<std::string>()) : nullptr;
        if (!list) return invalidField("kind");
        const auto name = nonBlankText(body, "name");
        if (!name) return invalidField("name");
        const auto description = body.find("description");
        if (description == body.end() || !description->is_string()) return invalidField("description");
        const auto expected = positiveInt(body, "expectedVersion");
        if (!expected) return invalidField("expectedVersion");
        const auto key = mutationKey(body, "clientMutationId");
        if (!key) return invalidField("clientMutationId");
        const std::string slot = slotKey(request, *t.project, "create", *key);
        // The replay must come before the version check. The first call raised the version, so its
        // repeat still carries the old one: with the copy at 5, a create makes it 6, and the
        // repeat with expectedVersion 5 gets the stored answer where the check alone would give a
        // 409.
        if (auto again = answeredBefore(slot)) return *again;
        if (auto stale = checkCopyVersion(*t.copy, *expected)) return *stale;

        StandinScriptAsset asset;
        asset.assetId = copies().nextAssetId++;
        asset.kind = kind->get<std::string>();
        asset.name = *name;
        asset.description = description->get<std::string>();
        asset.sourceType = "user";
        // The list takes a copy, so the local asset is still there to build the answer from.
        // Growing the vector may move its elements, and pointers into it must not be used after
        // this.
        list->push_back(asset);
        ++t.copy->scriptVersion;
        return remember(slot, {{"asset", {{"assetId", asset.assetId}, {"assetVersion", asset.assetVersion}}},
                               {"scriptVersion", t.copy->scriptVersion},
                               {"affectedShotCount", 0},
                               {"imageCleared", false}});
    }

    // Deletes one asset and tells how many shots name it. Only the copy's version is checked and
    // raised; the asset's own version plays no part.
    StandinResponse remove(const StandinRequest& request) {
        auto t = target(request, true);
        if (t.refused) return *t.refused;
        if (auto refused = requireJson(request)) return *refused;
        const auto expected = positiveInt(*request.json, "expectedVersion");
        if (!expected) return invalidField("expectedVersion");
        const auto key = mutationKey(*request.json, "clientMutationId");
        if (!key) return invalidField("clientMutationId");
        const std::string slot = slotKey(request, *t.project, "delete", *key);
        if (auto again = answeredBefore(slot)) return *again;
        if (auto stale = checkCopyVersion(*t.copy, *expected)) return *stale;

        // Kept by value, because t.asset points into the vector that the erase below shifts, and
        // afterwards it no longer stands for this asset.
        const std::int64_t assetId = t.asset->assetId;
        std::int64_t affected = 0;
        for (const auto& episode : t.copy->episodes) {
            // The episodes are read as const JSON, where looking up a missing key is not allowed
            // and adds nothing. Each episode must therefore have shots, and each shot sceneId,
            // peopleIds and propIds.
            for (const auto& shot : episode["shots"]) {
                // A shot counts once however often it names the asset, and the total is of shots,
                // not episodes: two shots in one episode and one in another give 3.
                const bool inShot = shot["sceneId"] == assetId ||
                                    std::count(shot["peopleIds"].begin(), shot["peopleIds"].end(), assetId) ||
                                    std::count(shot["propIds"].begin(), shot["propIds"].end(), assetId);
                affected += inShot ? 1 : 0;
            }
        }
        auto* list = listOf(*t.copy, t.asset->kind);
        list->erase(std::remove_if(list->begin(), list->end(), [&](const auto& a) { return a.assetId == assetId; }),
                    list->end());
        ++t.copy->scriptVersion;
        return remember(slot, {{"scriptVersion", t.copy->scriptVersion},
                               {"affectedShotCount", affected},
                               {"imageCleared", false}});
    }

    // The slot's new image: the main slot also becomes the asset's main image and joins the history.
    void storeSlotImage(StandinScriptAsset& asset, StandinAssetImage image) {
        auto& store = images();
        // The id and slot type are taken out first because the record is moved from below; reading
        // the slot type after the move could yield an empty one.
        const std::int64_t id = image.imageId;
        const std::string slotType = image.slotType;
        store.images[id] = std::move(image);
        // Only the slot's current id is replaced. The earlier picture keeps its record in images,
        // so a main image can still be restored from the history.
        store.slotImages[asset.assetId][slotType] = id;
        if (slotType == "main") {
            asset.mainImageId = id;
            store.history[asset.assetId].insert(store.history[asset.assetId].begin(), id);
        }
    }

    // Takes form parts instead of JSON, so the versions arrive as text and go through parseId. The
    // key is wrapped in a small object so that the mutationKey rules of the JSON handlers hold
    // here too. Both versions must match, as the upload changes the asset as well as the copy.
    StandinResponse upload(const StandinRequest& request) {
        auto t = target(request, true);
        if (t.refused) return *t.refused;
        const std::string slotType = request.pathParam("slotType");
        const auto& types = slotTypesOf(t.asset->kind);
        if (std::find(types.begin(), types.end(), slotType) == types.end()) return invalidField("slotType");
        // Gives the first part of that name, or null. The pointer is into the request, so it holds
        // as long as the request does.
        auto field = [&](const char* name) -> const FormPart* {
            for (const auto& part : request.formParts) {
                if (part.name == name) return &part;
            }
            return nullptr;
        };
        const auto* expectedPart = field("expectedVersion");
        const auto expected = expectedPart ? parseId(expectedPart->content) : std::nullopt;
        if (!expected) return invalidField("expectedVersion");
        const auto* assetPart = field("expectedAssetVersion");
        const auto expectedAsset = assetPart ? parseId(assetPart->content) : std::nullopt;
        if (!expectedAsset) return invalidField("expectedAssetVersion");
        const auto* keyPart = field("clientMutationId");
        const auto key = keyPart ? mutationKey(json{{"k", keyPart->content}}, "k") : std::nullopt;
        if (!key) return invalidField("clientMutationId");
        const auto* file = field("file");
        if (!file || file->content.empty() || file->filename.empty()) return invalidField("file");
        // Decoded just to find out whether the file is a picture; the bytes are stored as they
        // were sent, not encoded again.
        const QImage decoded = QImage::fromData(QByteArray::fromStdString(file->content));
        if (decoded.isNull()) return businessFailure("image_invalid", "图片无法识别");

        const std::string slot = slotKey(request, *t.project, "upload", *key);
        if (auto again = answeredBefore(slot)) return *again;
        if (auto stale = checkCopyVersion(*t.copy, *expected)) return *stale;
        if (auto stale = checkAssetVersion(*t.asset, *expectedAsset)) return *stale;

        // JPEG data starts with the bytes FF D8. The label is taken from the content, not from the
        // file name.
        const bool jpeg = file->content.rfind("\xFF\xD8", 0) == 0;
        storeSlotImage(*t.asset, {.imageId = copies().nextImageId++,
                                  .assetId = t.asset->assetId,
                                  .slotType = slotType,
                                  .sourceType = "upload",
                                  .bytes = file->content,
                                  .contentType = jpeg ? "image/jpeg" : "image/png",
                                  .createdAt = nowSeconds()});
        // Both numbers go up, so a request still holding either old one is refused: from asset 2
        // and copy 5 to asset 3 and copy 6.
        ++t.asset->assetVersion;
        ++t.copy->scriptVersion;
        return remember(slot, referenceAnswer(*t.asset));
    }

    // Files a task under an id from the sequence shared with the other AI task stores. createdAt
    // is wall-clock time for the answers, while createdAtMs is on the task clock and is what
    // settle measures from. The caller fills in the asset through the returned reference; a task
    // left without one, like a batch's parent, draws nothing itself.
    StandinAssetTask& addTask(const StandinWorkbenchProject& found, const StandinScriptCopy& copy,
                              const std::string& taskType) {
        StandinAssetTask task;
        task.taskId = nextAiTaskId(server);
        task.projectId = found.projectId;
        task.scriptCopyId = copy.scriptCopyId;
        task.taskType = taskType;
        task.createdAt = nowSeconds();
        task.createdAtMs = server.state<StandinAiTasks>().nowMs();
        return images().tasks.insert_or_assign(task.taskId, task).first->second;
    }

    // Files the task and marks the asset; the picture comes with finishAssetTask. No version is
    // raised here or at the finish, so starting a generation does not by itself make the client's
    // numbers stale.
    StandinResponse generate(const StandinRequest& request) {
        auto t = target(request, true);
        if (t.refused) return *t.refused;
        if (auto refused = requireJson(request)) return *refused;
        const json& body = *request.json;
        const auto slotType = nonBlankText(body, "slotType");
        const auto& types = slotTypesOf(t.asset->kind);
        if (!slotType || std::find(types.begin(), types.end(), *slotType) == types.end()) return invalidField("slotType");
        const auto expected = positiveInt(body, "expectedVersion");
        if (!expected) return invalidField("expectedVersion");
        const auto expectedAsset = positiveInt(body, "expectedAssetVersion");
        if (!expectedAsset) return invalidField("expectedAssetVersion");
        const auto key = mutationKey(body, "clientMutationId");
        if (!key) return invalidField("clientMutationId");
        const std::string slot = slotKey(request, *t.project, "generate", *key);
        if (auto again = answeredBefore(slot)) return *again;
        if (auto stale = checkCopyVersion(*t.copy, *expected)) return *stale;
        if (auto stale = checkAssetVersion(*t.asset, *expectedAsset)) return *stale;

        auto& task = addTask(*t.project, *t.copy, taskTypeOf(t.asset->kind));
        task.assetId = t.asset->assetId;
        task.slotType = *slotType;
        t.asset->generationStatus = "generating";
        return remember(slot, {{"taskId", task.taskId},
                               {"assetId", t.asset->assetId},
                               {"slotType", *slotType},
                               {"taskStatus", task.status}});
    }

    // Starts one task for each asset of a kind, under a parent that has no asset of its own. With
    // three people and 7001 as the next id, the parent gets 7001 and the children 7002 to 7004, in
    // list order. As with generate, no version is raised.
    StandinResponse batch(const StandinRequest& request) {
        auto t = target(request, false);
        if (t.refused) return *t.refused;
        const std::string kind = request.pathParam("kind");
        auto* list = listOf(*t.copy, kind);
        if (!list) return invalidField("kind");
        if (auto refused = requireJson(request)) return *refused;
        const auto expected = positiveInt(*request.json, "expectedVersion");
        if (!expected) return invalidField("expectedVersion");
        const auto key = mutationKey(*request.json, "clientMutationId");
        if (!key) return invalidField("clientMutationId");
        const std::string slot = slotKey(request, *t.project, "batch", *key);
        if (auto again = answeredBefore(slot)) return *again;
        if (auto stale = checkCopyVersion(*t.copy, *expected)) return *stale;
        // Refused before any task is filed, so a parent without children never arises here.
        if (list->empty()) return businessFailure("batch_empty", "没有可生成的素材");

        auto& parent = addTask(*t.project, *t.copy, taskTypeOf(kind));
        const std::int64_t parentId = parent.taskId;
        json children = json::array();
        std::vector<std::int64_t> childIds;
        for (auto& asset : *list) {
            auto& child = addTask(*t.project, *t.copy, taskTypeOf(kind));
            child.assetId = asset.assetId;
            child.parentTaskId = parentId;
            childIds.push_back(child.taskId);
            children.push_back({{"taskId", child.taskId}, {"assetId", asset.assetId}});
            asset.generationStatus = "generating";
        }
        // Set once all the children exist. finishAssetTask follows these ids to finish the
        // children along with the parent.
        images().tasks.at(parentId).childTaskIds = childIds;
        return remember(slot, {{"childTasks", children},
                               {"parentTaskId", parentId},
                               {"parentTaskStatus", "queued"},
                               {"batchAssetCount", std::int64_t(list->size())}});
    }

    // Makes an earlier main image current again. The history holds main images only, so the id of
    // a picture made for another slot is refused. The history itself is not touched, as the id is
    // in it already.
    StandinResponse restore(const StandinRequest& request) {
        auto t = target(request, true);
        if (t.refused) return *t.refused;
        if (auto refused = requireJson(request)) return *refused;
        const auto imageId = parseId(request.pathParam("imageId"));
        const auto expected = positiveInt(*request.json, "expectedVersion");
        if (!expected) return invalidField("expectedVersion");
        const auto key = mutationKey(*request.json, "clientMutationId");
        if (!key) return invalidField("clientMutationId");
        const std::string slot = slotKey(request, *t.project, "restore", *key);
        if (auto again = answeredBefore(slot)) return *again;
        const auto& held = images().history[t.asset->assetId];
        if (!imageId || std::find(held.begin(), held.end(), *imageId) == held.end())
            return businessFailure("image_invalid", "历史图片不存在");
        if (auto stale = checkCopyVersion(*t.copy, *expected)) return *stale;
        t.asset->mainImageId = *imageId;
        // The slot and the asset's mainImageId must change together: slotsJson reads the first and
        // historyJson the second.
        images().slotImages[t.asset->assetId]["main"] = *imageId;
        ++t.asset->assetVersion;
        ++t.copy->scriptVersion;
        return remember(slot, referenceAnswer(*t.asset));
    }

    // Picks the picture that serves as the video reference. It must sit in one of the asset's
    // slots now, so a main image that lives on only in the history is refused. No version is
    // checked or raised.
    StandinResponse videoReference(const StandinRequest& request) {
        auto t = target(request, true);
        if (t.refused) return *t.refused;
        if (auto refused = requireJson(request)) return *refused;
        const auto imageId = positiveInt(*request.json, "imageId");
        if (!imageId) return invalidField("imageId");
        const auto key = mutationKey(*request.json, "clientMutationId");
        if (!key) return invalidField("clientMutationId");
        const std::string slot = slotKey(request, *t.project, "reference", *key);
        if (auto again = answeredBefore(slot)) return *again;
        const auto& held = images().slotImages[t.asset->assetId];
        // For an asset with no filled slot the map is empty and none_of is true, so that case is
        // refused as well.
        if (std::none_of(held.begin(), held.end(), [&](const auto& entry) { return entry.second == *imageId; }))
            return businessFailure("image_invalid", "图片不属于该素材");
        t.asset->selectedVideoReferenceImageId = *imageId;
        return remember(slot, referenceAnswer(*t.asset));
    }

    // Issues a token for one picture of this asset. Any stored picture of the asset will do,
    // including one since replaced in its slot, but not a picture of another asset. There is no
    // clientMutationId, so a repeated call makes a new ticket.
    StandinResponse ticket(const StandinRequest& request) {
        auto t = target(request, true);
        if (t.refused) return *t.refused;
        const auto imageId = parseId(request.pathParam("imageId"));
        auto& store = images();
        const auto image = imageId ? store.images.find(*imageId) : store.images.end();
        if (image == store.images.end() || image->second.assetId != t.asset->assetId)
            return businessFailure("image_invalid", "图片不存在或暂不可下载");
        // A token set beforehand is used for one ticket and then cleared. The argument of value_or
        // is evaluated either way, so the counter moves on even then: at 4, a preset token uses up
        // 4 and the next ordinary one is "dl-5".
        std::string token = store.nextDownloadToken.value_or("dl-" + std::to_string(store.nextTokenNo++));
        store.nextDownloadToken.reset();
        const std::int64_t expiresAt = nowSeconds() + store.ticketLifetimeSeconds;
        store.downloads[token] = {.imageId = *imageId, .expiresAt = expiresAt};
        const bool jpeg = image->second.contentType == "image/jpeg";
        return ok({{"status", "ready"},
                   {"watermarkMode", "none"},
                   {"imageId", *imageId},
                   {"fileName", t.asset->name + (jpeg ? ".jpg" : ".png")},
                   {"downloadToken", token},
                   {"expiresAt", expiresAt},
                   {"watermark", false},
                   {"watermarkVersion", 0}});
    }

    // The token is the rest of the path, decoded, so a token with "/" in it arrives whole.
    StandinResponse download(const StandinRequest& request) {
        const std::string token = request.path.substr(std::string(kDownloadPrefix).size());
        auto& store = images();
        const auto found = store.downloads.find(token);
        // The end test must come before expiresAt is read. A ticket still works in the second it
        // expires: issued at 100 with a lifetime of 60, it is good at 160 and refused at 161.
        // Downloading does not use it up, so it can serve again until then.
        if (token.empty() || found == store.downloads.end() || found->second.expiresAt < nowSeconds())
            return businessFailure("download_token_invalid", "下载凭证已失效");
        const auto image = store.images.find(found->second.imageId);
        if (image == store.images.end()) return businessFailure("image_download_media_missing", "图片已不存在");
        return rawResponse(200, image->second.bytes, image->second.contentType);
    }

    StandinResponse image(const StandinRequest& request) {
        const auto id = parseId(request.pathParam("imageId"));
        auto& store = images();
        const auto image = id ? store.images.find(*id) : store.images.end();
        if (image == store.images.end()) return httpError(kNotFound);
        return rawResponse(200, image->second.bytes, image->second.contentType);
    }

    // A seeded asset's picture until it has a stored main image, then that one.
    StandinResponse mainImage(const StandinRequest& request) {
        const auto assetId = parseId(request.pathParam("assetId"));
        if (!assetId) return httpError(kNotFound);
        auto& store = images();
        // Looked up with find, since the index operator would add an empty entry for each asset id
        // asked about.
        const auto held = store.slotImages.find(*assetId);
        if (held != store.slotImages.end() && held->second.count("main"))
            return rawResponse(200, store.images.at(held->second.at("main")).bytes, "image/png");
        return rawResponse(200, standinPicturePng(320, 480, *assetId), "image/png");
    }

    // A read moves the task on: at once to its end, or as far as its times on the clock say.
    void settle(StandinAssetTask& task) {
        auto& store = images();
        // Without a running time there is nothing to wait for, and the first read finishes the
        // task.
        if (!store.taskRunningMs) {
            finishAssetTask(server, task.taskId);
            return;
        }
        const std::int64_t elapsed = server.state<StandinAiTasks>().nowMs() - task.createdAtMs;
        // Both times count from the task's creation. With 1000 ms queued and 5000 ms running, a
        // read at 999 leaves the status alone, one from 1000 on sets "running", and one from 6000
        // on finishes the task. A first read at 7000 goes straight to the end without passing
        // through "running".
        if (elapsed >= store.taskQueuedMs + *store.taskRunningMs) {
            finishAssetTask(server, task.taskId);
        } else if (elapsed >= store.taskQueuedMs) {
            task.status = "running";
        }
    }

    // One task resource serves both kinds: the script copies' tasks and the image tasks share ids.
    std::optional<StandinResponse> task(const StandinRequest& request, std::int64_t id) {
        auto& store = images();
        auto it = store.tasks.find(id);
        // Nothing, rather than a 404, for an id this store does not hold, which leaves the id to
        // the other stores' readers.
        if (it == store.tasks.end()) return std::nullopt;
        if (!server.state<StandinWorkbenchProjects>().find(it->second.projectId, request.userId))
            return httpError(kNotFound, "任务不存在");
        // Done before the answer is built, so the read that finishes a task already reports its
        // end. holdTasks leaves an open task where it stands, however much time has passed.
        if (it->second.isOpen() && !store.holdTasks) settle(it->second);
        const StandinAssetTask& found = store.tasks.at(id);
        json data{{"taskId", found.taskId},
                  {"taskType", found.taskType},
                  {"taskStatus", found.status},
                  {"stage", found.isOpen() ? "drawing" : "done"},
                  {"progress", found.isOpen() ? 0 : 100},
                  {"projectId", found.projectId},
                  {"scriptCopyId", found.scriptCopyId},
                  {"createdAt", found.createdAt}};
        if (found.finishedAt) data["finishedAt"] = *found.finishedAt;
        if (found.status == "failed") {
            data["errorCode"] = "image_generate_failed";
            data["errorMessage"] = "图片生成失败";
        }
        return ok(data);
    }

    // Stored media paths are served from this stand-in; tests may store any value instead.
    StandinResponse voices(const StandinRequest&) {
        // A copy, so the base URL goes into the answer only and the stored list keeps its short
        // paths.
        json list = images().voices;
        for (auto& voice : list) {
            if (!voice.is_object()) continue;
            for (const char* key : {"avatar_url", "audio_url"}) {
                const auto found = voice.find(key);
                // "/standin/voices/11/avatar.png" gets the base URL put in front; a full URL, a
                // null or a number goes out as stored.
                if (found != voice.end() && found->is_string() && found->get<std::string>().rfind("/standin/", 0) == 0)
                    *found = server.baseUrl() + found->get<std::string>();
            }
        }
        return ok(list);
    }
    StandinResponse emotions(const StandinRequest&) { return ok(images().emotions); }
    StandinResponse voiceAvatar(const StandinRequest& request) {
        std::int64_t id = 0;
        // stoll throws when the text does not start with a number or the number is too large, and
        // both become a 404.
        try {
            id = std::stoll(request.pathParam("voiceId"));
        } catch (...) {
            return httpError(404);
        }
        return rawResponse(200, standinPicturePng(96, 96, 500 + id), "image/png");
    }
};

// gender and age are passed as JSON so that an entry can hold either a string or a number; the
// list below has "2" beside 1, and a client has to read both.
json demoVoice(std::int64_t id, const char* name, json gender, json age, std::int64_t sort) {
    return {{"id", id},
            {"name", name},
            {"avatar_url", "/standin/voices/" + std::to_string(id) + "/avatar.png"},
            {"gender", std::move(gender)},
            {"age", std::move(age)},
            {"audio_url", standinSamplePath("voice-" + std::to_string(id), 3)},
            {"sort", sort}};
}

json demoVoices() {
    return json::array({demoVoice(11, "温柔女声", "2", "2", 0), demoVoice(12, "沉稳男声", 1, "4", 1),
                        demoVoice(13, "少年清音", 1, 1, 2)});
}

json demoEmotions() {
    return json::array({{{"id", 1}, {"name", "平静"}, {"prompt", "语气平稳，节奏舒缓"}, {"sort", 0}},
                        {{"id", 2}, {"name", "激动"}, {"prompt", "情绪高昂，语速加快"}, {"sort", 1}},
                        {{"id", 3}, {"name", "悲伤"}, {"prompt", "声音低沉，略带哽咽"}, {"sort", 2}}});
}

}  // namespace

// Ends an open task with the given status and, for a task with an asset, carries the result over
// to it. Besides settle, code holding the server may call it to end a task early or as failed. A
// parent ends its children with the same status and draws nothing itself, but a child that ends on
// its own leaves its parent open.
void finishAssetTask(StandinServer& server, std::int64_t taskId, const std::string& status) {
    auto& store = server.state<StandinAssetImages>();
    auto& copies = server.state<StandinScriptCopies>();
    const auto it = store.tasks.find(taskId);
    // An unknown or ended task is left alone, so finishing twice draws no second picture, and a
    // child that ended earlier keeps its own status when the parent ends.
    if (it == store.tasks.end() || !it->second.isOpen()) return;
    it->second.status = status;
    it->second.finishedAt = nowSeconds();
    // The work goes on from a copy, taken after the status is set, so it does not depend on the
    // stored record while the children are finished.
    const StandinAssetTask task = it->second;
    for (const auto child : task.childTaskIds) finishAssetTask(server, child, status);
    if (!task.assetId) return;
    auto* copy = copies.findCopy(task.projectId, task.scriptCopyId);
    StandinScriptAsset* asset = nullptr;
    if (copy) {
        for (auto* list : {&copy->people, &copy->scenes, &copy->props}) {
            for (auto& a : *list) {
                if (a.assetId == *task.assetId) asset = &a;
            }
        }
    }
    // The copy or the asset may have been deleted while the task was open. The task then keeps its
    // end status and no picture is made.
    if (!asset) return;
    // Any status but "success" marks the asset as failed and leaves its current pictures in place.
    if (status != "success") {
        asset->generationStatus = "failed";
        return;
    }
    // From the same counter as uploads, so image ids do not clash. It also seeds the colour, which
    // makes two pictures drawn in a row for one slot look different.
    const std::int64_t imageId = copies.nextImageId++;
    StandinAssetImage image{.imageId = imageId,
                            .assetId = asset->assetId,
                            .slotType = task.slotType,
                            .bytes = drawAssetPicture(asset->name, task.slotType, imageId, store.drawnContentType),
                            .contentType = store.drawnContentType,
                            .createdAt = nowSeconds()};
    // Stored before the slot and history name it, which keeps the rule that their ids have a
    // record. The steps match storeSlotImage, so a change to how a slot is filled belongs in both
    // places.
    store.images[imageId] = std::move(image);
    store.slotImages[asset->assetId][task.slotType] = imageId;
    if (task.slotType == "main") {
        asset->mainImageId = imageId;
        store.history[asset->assetId].insert(store.history[asset->assetId].begin(), imageId);
    }
    asset->generationStatus = "generated";
}

// Sets the demo lists and connects the routes. It overwrites voices and emotions, so a test that
// wants its own must set them after this call.
void installAssetEndpoints(StandinServer& server) {
    server.state<StandinAssetImages>().voices = demoVoices();
    server.state<StandinAssetImages>().emotions = demoEmotions();
    // Shared by the route functions and the task reader, each of which holds its own pointer, so
    // the instance lives as long as any of them.
    auto handlers = std::make_shared<Handlers>(Handlers{server});
    const std::string assets = std::string(kProjectsPath) + "/{id}/script-copies/{copyId}/assets";
    const std::string asset = assets + "/{assetId}";
    const auto bearer = StandinServer::Access::Bearer;
    // Turns a member function into a route function. It captures the shared pointer by value, as
    // the local one is gone when a request arrives.
    auto bind = [handlers](StandinResponse (Handlers::*method)(const StandinRequest&)) {
        return [handlers, method](const StandinRequest& request) { return ((*handlers).*method)(request); };
    };
    server.route("POST", assets, bind(&Handlers::create), bearer);
    server.route("POST", assets + "/{kind}/main-images/generate", bind(&Handlers::batch), bearer);
    server.route("GET", asset + "/image-slots", bind(&Handlers::slotImages), bearer);
    server.route("GET", asset + "/main-images/history", bind(&Handlers::history), bearer);
    server.route("POST", asset + "/image-slots/generate", bind(&Handlers::generate), bearer);
    server.route("POST", asset + "/image-slots/{slotType}/upload", bind(&Handlers::upload), bearer);
    server.route("POST", asset + "/main-images/{imageId}/restore", bind(&Handlers::restore), bearer);
    server.route("POST", asset + "/selected-video-reference", bind(&Handlers::videoReference), bearer);
    server.route("POST", asset + "/delete", bind(&Handlers::remove), bearer);
    server.route("POST", asset + "/images/{imageId}/download", bind(&Handlers::ticket), bearer);
    // The wildcard lets a token contain slashes. This route is registered without bearer access;
    // the token in the path picks the picture.
    server.route("GET", std::string(kDownloadPrefix) + "*", bind(&Handlers::download));
    server.route("GET", "/api/mobile/voices", bind(&Handlers::voices), bearer);
    server.route("GET", "/api/mobile/emotions", bind(&Handlers::emotions), bearer);
    server.route("GET", "/standin/voices/{voiceId}/avatar.png", bind(&Handlers::voiceAvatar));
    server.route("GET", "/standin/assets/images/{imageId}", bind(&Handlers::image));
    server.route("GET", "/standin/assets/script-assets/{assetId}/main.png", bind(&Handlers::mainImage));
    // Joins the image tasks to the common task route, where reading a task is also what moves it
    // on.
    addAiTaskReader(server, [handlers](const StandinRequest& request, std::int64_t id) { return handlers->task(request, id); });
}

}  // namespace corvane::standin
