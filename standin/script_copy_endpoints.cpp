/*
 * Keeps the script copies of workbench projects and imitates the task that writes new ones. Each
 * copy belongs to one project, and markCurrent flags one copy per project as current. Generation
 * is split in time: generate records a task and reserves a copy id, settleTasks moves the task
 * along by the clock when tasks are read, and finishTask builds the copy and makes it current.
 * Requests that carry a mutation id have their first successful answer stored and replayed, and
 * version numbers turn away requests made from outdated data.
 */
#include "standin/script_copy_endpoints.h"

#include "standin/ai_task_route.h"
#include "standin/home_endpoints.h"
#include "standin/request_fields.h"
#include "standin/standin_server.h"
#include "standin/workbench_project_endpoints.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <map>
#include <utility>

namespace corvane::standin {

namespace {

using nlohmann::json;

constexpr int kBadRequest = 400;
constexpr int kNotFound = 404;
constexpr const char* kProjectsPath = "/api/mobile/v2/workbench/projects";
constexpr std::int64_t kFileLifetimeSeconds = 7 * 24 * 3600;

std::int64_t nowSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

bool endsWith(const std::string& text, const std::string& tail) {
    // The length test comes first, since the unsigned subtraction would wrap for a text shorter
    // than the tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Draws ids from the store's counters. People, scenes and props share the one asset counter, so an
// id is unique across the three kinds; cloneScript relies on that when it maps old ids to new
// ones. Without an image the asset keeps its default generation status and uses up no image id.
StandinScriptAsset makeAsset(StandinScriptCopies& store, const std::string& kind, std::string name,
                             std::string description, bool withImage) {
    StandinScriptAsset asset;
    asset.assetId = store.nextAssetId++;
    asset.kind = kind;
    asset.name = std::move(name);
    asset.description = std::move(description);
    if (withImage) {
        asset.mainImageId = store.nextImageId++;
        asset.generationStatus = "generated";
    }
    return asset;
}

json shotJson(StandinScriptCopies& store, std::int64_t shotNo, std::int64_t sceneId, std::vector<std::int64_t> people,
              std::vector<std::int64_t> props, const std::string& visual, const std::string& dialogue) {
    return {{"shotId", store.nextShotId++},
            {"shotNo", shotNo},
            {"sceneId", sceneId},
            {"peopleIds", people},
            {"propIds", props},
            {"composition", shotNo == 1 ? "远景" : "中景"},
            {"camera", shotNo == 1 ? json("缓慢推进") : json(nullptr)},
            {"cameraId", nullptr},
            {"visual", visual},
            {"voiceLanguage", "zh"},
            {"voiceRole", dialogue.empty() ? "" : "角色"},
            {"voicePersonId", people.empty() ? json(nullptr) : json(people.front())},
            {"dialogue", dialogue},
            {"soundEffect", "雨声"},
            {"durationSeconds", shotNo == 2 ? json(4.5) : json(5)},
            {"contentVersion", 1}};
}

// A small script about a letter on a rainy night: two people, two scenes, a prop, two episodes.
// The first line of a text that holds more than blanks; empty when none does.
std::string firstTextLine(const std::string& text) {
    // Trimming also removes the carriage return that a Windows line keeps after the split, so a
    // line holding nothing else counts as blank.
    for (const QString& line : QString::fromStdString(text).split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty()) return trimmed.toStdString();
    }
    return {};
}

// sourceText: an uploaded script file's text, which becomes the outline (and the brief without an idea).
void fillDemoScript(StandinScriptCopies& store, StandinScriptCopy& copy, const std::string& idea,
                    const std::string& sourceText = {}) {
    const std::string fromFile = firstTextLine(sourceText);
    copy.brief = !idea.empty()       ? idea
                 : !fromFile.empty() ? fromFile
                                     : "雨夜里，一封迟到十年的信改变了两个人的命运。";
    // An uploaded text is cut after 400 UTF-16 units, counted after trimming, so a Chinese text
    // keeps about 400 characters.
    copy.outline = fromFile.empty() ? "第一集：旧信重现。第二集：真相与和解。"
                                    : QString::fromStdString(sourceText).trimmed().left(400).toStdString();
    copy.narratorVoiceDescription = "温和的女声旁白";
    // Ids are handed out in the order written here, as braced lists are evaluated left to right:
    // with the counter at 10 the people get 10 and 11, the scenes 12 and 13, the prop 14. One
    // person and one scene are left without an image, so both states occur in the demo.
    copy.people = {makeAsset(store, "person", "林夏", "二十八岁的邮局职员，沉静而执着。", true),
                   makeAsset(store, "person", "周远", "离乡十年的摄影师。", false)};
    copy.scenes = {makeAsset(store, "scene", "雨夜邮局", "昏黄灯光下堆满旧信的柜台。", true),
                   makeAsset(store, "scene", "江边码头", "细雨中空无一人的渡口。", false)};
    copy.props = {makeAsset(store, "prop", "旧信封", "泛黄的牛皮纸信封，邮戳模糊。", true)};
    const std::int64_t lin = copy.people[0].assetId;
    const std::int64_t zhou = copy.people[1].assetId;
    const std::int64_t office = copy.scenes[0].assetId;
    const std::int64_t pier = copy.scenes[1].assetId;
    const std::int64_t letter = copy.props[0].assetId;
    // Episodes take their ids from the shot counter, so no episode shares an id with a shot.
    // Starting at 1, the first episode gets 1 and its shots 2 to 4, the second 5 and its shots 6
    // to 8.
    copy.episodes = json::array(
        {{{"episodeId", store.nextShotId++},
          {"episodeNo", 1},
          {"title", "旧信重现"},
          {"summary", "林夏在整理旧邮件时发现一封写给自己的信。"},
          {"shots", json::array({shotJson(store, 1, office, {}, {}, "雨夜，邮局的灯还亮着。", ""),
                                 shotJson(store, 2, office, {lin}, {letter}, "林夏拾起一封旧信。", "这是……给我的？"),
                                 shotJson(store, 3, office, {lin}, {letter}, "信封上的字迹熟悉。", "")})}},
         {{"episodeId", store.nextShotId++},
          {"episodeNo", 2},
          {"title", "真相与和解"},
          {"summary", "林夏按信中所写来到码头，等到了周远。"},
          {"shots", json::array({shotJson(store, 1, pier, {}, {}, "细雨中的码头。", ""),
                                 shotJson(store, 2, pier, {lin, zhou}, {}, "两人隔着雨幕对望。", "你终于回来了。"),
                                 shotJson(store, 3, pier, {lin, zhou}, {letter}, "周远接过旧信。", "我一直在等你读到它。")})}}});
}

json assetJson(const StandinScriptAsset& asset, const std::string& baseUrl) {
    json image = nullptr;
    if (asset.mainImageId) {
        // The picture behind the path changes with the main image, so its address does too, as
        // the service's stored files do: a client's image cache keyed by address stays right.
        const std::string url = baseUrl + StandinScriptCopies::mainImagePath(asset.assetId) + "?v=" +
                                std::to_string(*asset.mainImageId);
        // The thumbnail parameter is joined with & because the address already has its query, as
        // in main.png?v=34.
        image = {{"url", url}, {"thumbnailUrl", url + "&x-oss-process=image/resize,w_240"}};
    }
    return {{"assetId", asset.assetId},
            {"kind", asset.kind},
            {"name", asset.name},
            {"description", asset.description},
            {"assetVersion", asset.assetVersion},
            {"sourceType", asset.sourceType},
            {"mainImageId", nullable(asset.mainImageId)},
            {"mainImage", image},
            {"selectedVideoReferenceImageId", nullable(asset.selectedVideoReferenceImageId)},
            {"generationStatus", asset.generationStatus},
            {"voiceId", nullable(asset.voiceId)}};
}

json assetListJson(const std::vector<StandinScriptAsset>& assets, const std::string& baseUrl) {
    json list = json::array();
    for (const auto& asset : assets) list.push_back(assetJson(asset, baseUrl));
    return list;
}

// The source's script under new ids for its assets, episodes and shots, references following.
void cloneScript(StandinScriptCopies& store, const StandinScriptCopy& source, StandinScriptCopy& target) {
    // Maps each old asset id to its clone's id. It has to be filled from all three asset lists
    // before the episodes are walked, or references in the shots would keep pointing at the
    // source's assets.
    std::map<std::int64_t, std::int64_t> renamed;
    auto cloneAssets = [&](const std::vector<StandinScriptAsset>& assets) {
        std::vector<StandinScriptAsset> cloned = assets;
        for (auto& asset : cloned) {
            const std::int64_t fresh = store.nextAssetId++;
            renamed[asset.assetId] = fresh;
            asset.assetId = fresh;
            // The clone starts again at version 1 but keeps its image and voice settings, main
            // image id included.
            asset.assetVersion = 1;
        }
        return cloned;
    };
    target.brief = source.brief;
    target.outline = source.outline;
    target.narratorVoiceDescription = source.narratorVoiceDescription;
    target.people = cloneAssets(source.people);
    target.scenes = cloneAssets(source.scenes);
    target.props = cloneAssets(source.props);
    // An id that belongs to no cloned asset is left as it is. If person 10 was cloned as 20, a 10
    // in a shot's peopleIds becomes 20, and only in the target, as its episodes are a copy by
    // value.
    auto rename = [&](const json& id) {
        const auto old = id.get<std::int64_t>();
        const auto found = renamed.find(old);
        return found == renamed.end() ? old : found->second;
    };
    target.episodes = source.episodes;
    for (auto& episode : target.episodes) {
        episode["episodeId"] = store.nextShotId++;
        for (auto& shot : episode["shots"]) {
            shot["shotId"] = store.nextShotId++;
            if (shot["sceneId"].is_number_integer()) shot["sceneId"] = rename(shot["sceneId"]);
            for (auto& id : shot["peopleIds"]) id = rename(id);
            for (auto& id : shot["propIds"]) id = rename(id);
            // A shot with nobody in it has null here, and converting that to an integer would
            // throw.
            if (shot["voicePersonId"].is_number_integer()) shot["voicePersonId"] = rename(shot["voicePersonId"]);
        }
    }
}

// Goes by the highest number in use, not the count, so numbers 1, 2 and 5 are followed by 6. A
// project without copies starts at 1.
std::int64_t nextCopyNo(const StandinScriptCopies& store, std::int64_t projectId) {
    std::int64_t highest = 0;
    for (const auto* copy : store.copiesOf(projectId)) highest = std::max(highest, copy->copyNo);
    return highest + 1;
}

// The project moves on to the assets step with the copy as its current one.
void advanceToCopy(StandinScriptCopies& store, StandinWorkbenchProject& project, std::int64_t scriptCopyId) {
    store.markCurrent(project, scriptCopyId);
    // Progress never goes back: a project at step 4 stays at 4, yet resumes at step 2 with the new
    // copy.
    project.progressStep = std::max(project.progressStep.value_or(1), 2);
    project.resumeStep = 2;
    ++project.projectVersion;
}

// Names a mutation by user, project, kind and key, for example "7|12|generate|k1", so equal keys
// of different users, projects or kinds are kept apart. Upload and removal of the script file
// share the kind "script-file"; a removal that reuses the upload's key would get the upload's
// answer, so each needs a key of its own.
std::string mutationSlot(const StandinRequest& request, std::int64_t projectId, const std::string& kind,
                         const std::string& key) {
    return request.userId + "|" + std::to_string(projectId) + "|" + kind + "|" + key;
}

const FormPart* formPart(const StandinRequest& request, const std::string& name) {
    for (const auto& part : request.formParts) {
        if (part.name == name) return &part;
    }
    return nullptr;
}

std::optional<std::int64_t> formInt(const StandinRequest& request, const std::string& name) {
    const auto* part = formPart(request, name);
    return part ? parseId(part->content) : std::nullopt;
}

// Holds no data beyond the server reference: state is fetched anew in each call, so one shared
// object serves all the routes.
struct Handlers {
    StandinServer& server;

    StandinScriptCopies& copies() { return server.state<StandinScriptCopies>(); }
    StandinWorkbenchProjects& projects() { return server.state<StandinWorkbenchProjects>(); }

    // The caller's user id goes into the lookup, and a malformed id ends as null like an unknown
    // one, so the handlers answer both with the same 404.
    StandinWorkbenchProject* project(const StandinRequest& request) {
        const auto id = parseId(request.pathParam("id"));
        return id ? projects().find(*id, request.userId) : nullptr;
    }

    StandinScriptCopy* copyOf(const StandinRequest& request, const StandinWorkbenchProject& found) {
        const auto id = parseId(request.pathParam("copyId"));
        return id ? copies().findCopy(found.projectId, *id) : nullptr;
    }

    // A mutation id seen before gets its first answer again.
    std::optional<StandinResponse> answeredBefore(const std::string& slot) {
        const auto& answered = copies().answeredMutations;
        const auto found = answered.find(slot);
        if (found == answered.end()) return std::nullopt;
        return ok(found->second);
    }
    // Successful answers alone come through here. A request that was refused leaves nothing behind
    // and can be sent again with the same mutation id.
    StandinResponse remember(const std::string& slot, json answer) {
        copies().answeredMutations[slot] = answer;
        return ok(std::move(answer));
    }
    // After a change of the input's file: a new input version, answered as the copy asked for.
    StandinResponse answerInput(StandinWorkbenchProject& found, const std::string& slot,
                                std::optional<std::int64_t> scriptCopyId) {
        // Raised before the answer is built, so that inputJson works from the new version, which
        // the client's next change has to name.
        ++found.inputVersion;
        return remember(slot, found.inputJson(scriptCopyId));
    }

    // Gives the error to return, or nullopt when the body is an object and may be dereferenced.
    // Handlers that take a JSON body call it before they read request.json.
    static std::optional<StandinResponse> requireJson(const StandinRequest& request) {
        if (!request.json || !request.json->is_object()) return httpError(kBadRequest, "JSON body required");
        return std::nullopt;
    }

    StandinResponse list(const StandinRequest& request) {
        const auto* found = project(request);
        if (!found) return httpError(kNotFound, "项目不存在");
        json items = json::array();
        for (const auto* copy : copies().copiesOf(found->projectId)) items.push_back(StandinScriptCopies::summaryJson(*copy));
        return ok({{"list", items}});
    }

    StandinResponse detail(const StandinRequest& request) {
        const auto* found = project(request);
        if (!found) return httpError(kNotFound, "项目不存在");
        const auto* copy = copyOf(request, *found);
        if (!copy) return httpError(kNotFound, "剧本副本不存在");
        return ok(StandinScriptCopies::detailJson(*copy, *found, server.baseUrl()));
    }

    StandinResponse replicate(const StandinRequest& request) {
        auto* found = project(request);
        if (!found) return httpError(kNotFound, "项目不存在");
        const auto* source = copyOf(request, *found);
        if (!source) return httpError(kNotFound, "剧本副本不存在");
        if (auto refused = requireJson(request)) return *refused;
        const auto key = mutationKey(*request.json, "clientMutationId");
        if (!key) return invalidField("clientMutationId");
        const std::string slot = mutationSlot(request, found->projectId, "replicate", *key);
        auto& store = copies();
        if (auto again = answeredBefore(slot)) return *again;

        // Just the id is kept across addCopy and the source is looked up again, so the cloning
        // does not depend on the earlier pointer surviving the insertion.
        const std::int64_t sourceId = source->scriptCopyId;
        StandinScriptCopy& created = store.addCopy(found->projectId, source->name + " 副本");
        cloneScript(store, *store.findCopy(found->projectId, sourceId), created);
        advanceToCopy(store, *found, created.scriptCopyId);
        const json answer{{"projectId", found->projectId},
                          {"sourceScriptCopyId", sourceId},
                          {"scriptCopyId", created.scriptCopyId},
                          {"copyName", created.name},
                          {"scriptVersion", created.scriptVersion},
                          {"progressStep", 2},
                          {"resumeStep", 2}};
        return remember(slot, answer);
    }

    StandinResponse select(const StandinRequest& request) {
        auto* found = project(request);
        if (!found) return httpError(kNotFound, "项目不存在");
        if (auto refused = requireJson(request)) return *refused;
        const auto copyId = positiveInt(*request.json, "scriptCopyId");
        if (!copyId) return invalidField("scriptCopyId");
        // markCurrent does not check that the copy exists; without this test an unknown id would
        // leave the project with no copy flagged current.
        if (!copies().findCopy(found->projectId, *copyId)) return httpError(kNotFound, "剧本副本不存在");
        copies().markCurrent(*found, *copyId);
        // Unlike advanceToCopy this leaves the project's steps alone. The version rises on each
        // successful call, even if the copy was current already.
        ++found->projectVersion;
        return ok({{"projectId", found->projectId}, {"currentScriptCopyId", *copyId}});
    }

    // Checks run in three stages: the fields of the body, then a replay of an earlier answer, then
    // the state of the project. Only after that is a task recorded. No script is written here; the
    // answer names the task to follow and the id its copy will have.
    StandinResponse generate(const StandinRequest& request) {
        auto* found = project(request);
        if (!found) return httpError(kNotFound, "项目不存在");
        if (auto refused = requireJson(request)) return *refused;
        const json& body = *request.json;

        const auto mode = body.find("taskMode");
        if (mode == body.end() || !mode->is_string() || (*mode != "create" && *mode != "regenerate"))
            return invalidField("taskMode");
        const auto idea = body.find("ideaText");
        if (idea == body.end() || !idea->is_string()) return invalidField("ideaText");
        const auto assets = body.find("referencedAssets");
        if (assets == body.end() || !assets->is_array() ||
            !std::all_of(assets->begin(), assets->end(), [](const json& a) { return a.is_object(); }))
            return invalidField("referencedAssets");
        std::optional<std::int64_t> uploadFileId;
        // The named file must be the one the project holds now. A file object without an id reads
        // as 0, which never equals a positive id.
        if (body.contains("uploadFileId")) {
            uploadFileId = positiveInt(body, "uploadFileId");
            if (!uploadFileId || !found->file.is_object() || found->file.value("id", std::int64_t(0)) != *uploadFileId)
                return invalidField("uploadFileId");
        }
        const bool regenerate = *mode == "regenerate";
        const auto sourceId = positiveInt(body, "scriptCopyId");
        const auto sourceVersion = positiveInt(body, "sourceScriptVersion");
        // Regenerating needs the source copy and its version; creating must send neither. In that
        // case contains asks for the key alone, so even a null under scriptCopyId is refused.
        if (regenerate ? !sourceId : body.contains("scriptCopyId")) return invalidField("scriptCopyId");
        if (regenerate ? !sourceVersion : body.contains("sourceScriptVersion")) return invalidField("sourceScriptVersion");
        const auto contextVersion = positiveInt(body, "projectContextVersion");
        if (!contextVersion) return invalidField("projectContextVersion");
        const auto key = mutationKey(body, "clientMutationId");
        if (!key) return invalidField("clientMutationId");

        auto& store = copies();
        const std::string slot = mutationSlot(request, found->projectId, "generate", *key);
        // Must come before the checks below. The first call left an open task, so its repeat would
        // otherwise be turned away with task_running by the very task it started.
        if (auto again = answeredBefore(slot)) return *again;
        if (const auto* open = store.openTaskOf(found->projectId)) {
            return businessFailure("task_running", "当前项目已有剧本任务进行中",
                                   {{"taskId", open->taskId}, {"pendingCopyId", open->pendingCopyId}});
        }
        // The version check catches a source changed since the client loaded it: a request naming
        // version 1 of a copy now at 2 is refused, and the answer carries the 2.
        if (regenerate) {
            const auto* source = store.findCopy(found->projectId, *sourceId);
            if (!source) return httpError(kNotFound, "剧本副本不存在");
            if (source->scriptVersion != *sourceVersion)
                return businessFailure("source_changed", "剧本副本已更新，请刷新后重试",
                                       {{"scriptVersion", source->scriptVersion}});
        }
        if (*contextVersion != found->context.contextVersion)
            return businessFailure("project_context_changed", "项目配置已被更新，请刷新后重试",
                                   {{"contextVersion", found->context.contextVersion}});

        StandinScriptTask task;
        task.taskId = nextAiTaskId(server);
        task.projectId = found->projectId;
        task.taskMode = mode->get<std::string>();
        task.ideaText = idea->get<std::string>();
        task.sourceScriptCopyId = sourceId;
        // Reserved now and put into the answer, while the copy itself appears only in finishTask.
        // Copies added in the meantime take later ids.
        task.pendingCopyId = store.nextCopyId++;
        if (uploadFileId) {
            // The text is copied into the task, so removing the file from the project does not
            // affect a task already started.
            const auto text = store.fileTexts.find(*uploadFileId);
            if (text != store.fileTexts.end()) task.sourceText = text->second;
        }
        task.createdAtMs = store.nowMs();
        // The scripted failure is taken out of the store, so it hits this task and not the next.
        // settleTasks reads a non-empty failMessage as the order to fail.
        task.failMessage = std::exchange(store.failNextTaskWith, {});
        store.tasks[task.taskId] = task;
        return remember(slot, {{"projectId", found->projectId},
                               {"taskId", task.taskId},
                               {"taskStatus", task.status},
                               {"pendingCopyId", task.pendingCopyId}});
    }

    // The checks both file mutations share: the input version, then the repeated mutation id.
    std::optional<StandinResponse> checkInputVersion(const StandinWorkbenchProject& found, std::int64_t expected) {
        if (expected == found.inputVersion) return std::nullopt;
        return businessFailure("input_version_changed", "输入已更新，请刷新后重试",
                               {{"inputVersion", found.inputVersion}});
    }

    StandinResponse upload(const StandinRequest& request) {
        auto* found = project(request);
        if (!found) return httpError(kNotFound, "项目不存在");
        const auto expected = formInt(request, "expectedVersion");
        if (!expected) return invalidField("expectedVersion");
        const auto* keyPart = formPart(request, "clientMutationId");
        // Wraps the form text in a one-key object so that mutationKey applies the same trimming
        // and length limit as for JSON bodies.
        const auto key = keyPart ? mutationKey(json{{"k", keyPart->content}}, "k") : std::nullopt;
        if (!key) return invalidField("clientMutationId");
        std::optional<std::int64_t> scriptCopyId;
        if (formPart(request, "scriptCopyId")) {
            scriptCopyId = formInt(request, "scriptCopyId");
            if (!scriptCopyId || !copies().findCopy(found->projectId, *scriptCopyId)) return invalidField("scriptCopyId");
        }
        const auto* file = formPart(request, "file");
        // Lower case serves only the extension test, so "Draft.TXT" is accepted; the name stored
        // below keeps its own case.
        const std::string name = file ? QString::fromStdString(file->filename).trimmed().toLower().toStdString() : "";
        if (!file || file->content.empty() || !(endsWith(name, ".md") || endsWith(name, ".txt")))
            return invalidField("file");

        auto& store = copies();
        const std::string slot = mutationSlot(request, found->projectId, "script-file", *key);
        // The replay precedes the version test because the first upload raised inputVersion: a
        // repeat still naming the old one would be called stale instead of getting its answer.
        if (auto again = answeredBefore(slot)) return *again;
        if (auto stale = checkInputVersion(*found, *expected)) return *stale;
        if (!found->file.is_null() || !found->canUploadNewFile)
            return businessFailure("script_file_exists", "请先删除已上传的剧本文件");

        // The text is stored under the counter's present value and the next statement raises it,
        // so this order makes both use the same id.
        store.fileTexts[store.nextFileId] = file->content;
        found->file = {{"id", store.nextFileId++},
                       {"name", QString::fromStdString(file->filename).trimmed().toStdString()},
                       {"size", std::int64_t(file->content.size())},
                       {"expiresAt", nowSeconds() + kFileLifetimeSeconds}};
        found->canUploadNewFile = false;
        return answerInput(*found, slot, scriptCopyId);
    }

    StandinResponse removeFile(const StandinRequest& request) {
        auto* found = project(request);
        if (!found) return httpError(kNotFound, "项目不存在");
        const auto fileId = parseId(request.pathParam("fileId"));
        if (auto refused = requireJson(request)) return *refused;
        const json& body = *request.json;
        const auto expected = positiveInt(body, "expectedVersion");
        if (!expected) return invalidField("expectedVersion");
        const auto key = mutationKey(body, "clientMutationId");
        if (!key) return invalidField("clientMutationId");
        std::optional<std::int64_t> scriptCopyId;
        if (body.contains("scriptCopyId")) {
            scriptCopyId = positiveInt(body, "scriptCopyId");
            if (!scriptCopyId || !copies().findCopy(found->projectId, *scriptCopyId)) return invalidField("scriptCopyId");
        }

        const std::string slot = mutationSlot(request, found->projectId, "script-file", *key);
        // After a removal that worked, its repeat finds no file any more; the replay answers it
        // before the 404 below.
        if (auto again = answeredBefore(slot)) return *again;
        if (!fileId || !found->file.is_object() || found->file.value("id", std::int64_t(0)) != *fileId)
            return httpError(kNotFound, "剧本文件不存在");
        if (auto stale = checkInputVersion(*found, *expected)) return *stale;

        // Detaches the file from the project and allows a new upload. The text stays in fileTexts
        // under its old id.
        found->file = nullptr;
        found->canUploadNewFile = true;
        return answerInput(*found, slot, scriptCopyId);
    }

    std::optional<StandinResponse> aiTask(const StandinRequest& request, std::int64_t id) {
        auto& store = copies();
        store.settleTasks(projects());
        const auto it = store.tasks.find(id);
        // nullopt means the id is not one of this store's tasks, while a task of another user, or
        // of a deleted project, is answered here with 404.
        if (it == store.tasks.end()) return std::nullopt;
        const auto owner = projects().projects.find(it->second.projectId);
        if (owner == projects().projects.end() || owner->second.ownerId != request.userId)
            return httpError(kNotFound, "任务不存在");
        return ok(StandinScriptCopies::taskJson(it->second));
    }

    StandinResponse mainImage(const StandinRequest& request) {
        const auto id = parseId(request.pathParam("assetId"));
        if (!id) return httpError(kNotFound);
        return rawResponse(200, standinPicturePng(320, 480, *id), "image/png");
    }
};

}  // namespace

// Makes a copy with the demo script and stores it, but does not mark it current; callers use
// markCurrent or advanceToCopy for that. An empty name is replaced by one with the number, as in
// "副本 2".
StandinScriptCopy& StandinScriptCopies::addCopy(std::int64_t projectId, const std::string& name) {
    StandinScriptCopy copy;
    copy.scriptCopyId = nextCopyId++;
    copy.projectId = projectId;
    copy.copyNo = nextCopyNo(*this, projectId);
    copy.name = name.empty() ? "副本 " + std::to_string(copy.copyNo) : name;
    // Adding the copy number separates copies made within one second: at second 1000, copies 1 and
    // 2 get 1001 and 1002.
    copy.createdAt = nowSeconds() + copy.copyNo;
    fillDemoScript(*this, copy, {});
    return copies.insert_or_assign(copy.scriptCopyId, std::move(copy)).first->second;
}

std::optional<nlohmann::json> StandinScriptCopies::answerOf(const std::string& slot) const {
    const auto found = answeredMutations.find(slot);
    if (found == answeredMutations.end()) return std::nullopt;
    return found->second;
}

void StandinScriptCopies::markCurrent(StandinWorkbenchProject& project, std::int64_t scriptCopyId) {
    // Walks all the copies so that the flag of the former current copy is cleared in the same pass
    // that sets the new one.
    for (auto& [id, copy] : copies) {
        if (copy.projectId == project.projectId) copy.current = id == scriptCopyId;
    }
    project.currentScriptCopyId = scriptCopyId;
}

std::vector<const StandinScriptCopy*> StandinScriptCopies::copiesOf(std::int64_t projectId) const {
    std::vector<const StandinScriptCopy*> found;
    for (const auto& [id, copy] : copies) {
        if (copy.projectId == projectId) found.push_back(&copy);
    }
    // Ids do not always follow copy numbers: a task may reserve id 5, a copy with id 6 is added as
    // number 2, and the finished task's copy then becomes number 3.
    std::sort(found.begin(), found.end(), [](const auto* a, const auto* b) { return a->copyNo < b->copyNo; });
    return found;
}

StandinScriptCopy* StandinScriptCopies::findCopy(std::int64_t projectId, std::int64_t scriptCopyId) {
    const auto it = copies.find(scriptCopyId);
    if (it == copies.end() || it->second.projectId != projectId) return nullptr;
    return &it->second;
}

StandinScriptTask* StandinScriptCopies::openTaskOf(std::int64_t projectId) {
    for (auto& [id, task] : tasks) {
        if (task.projectId == projectId && task.isOpen()) return &task;
    }
    return nullptr;
}

void StandinScriptCopies::finishTask(std::int64_t taskId, StandinWorkbenchProjects& projects, bool success) {
    const auto it = tasks.find(taskId);
    // A task that has ended is left alone, so finishing twice makes no second copy.
    if (it == tasks.end() || !it->second.isOpen()) return;
    StandinScriptTask& task = it->second;
    task.status = success ? "success" : "failed";
    // A hand-set clock may have gone back; this keeps a task from ending before it was created.
    task.finishedAtMs = std::max(nowMs(), task.createdAtMs);
    if (!success) {
        task.errorCode = "script_generation_failed";
        task.errorMessage = task.failMessage.empty() ? "剧本生成失败" : task.failMessage;
    }
    auto projectIt = projects.projects.find(task.projectId);
    // If the project was deleted meanwhile, the task still ends as a success, but with no copy and
    // no result id.
    if (!success || projectIt == projects.projects.end()) return;
    task.resultScriptCopyId = task.pendingCopyId;
    StandinWorkbenchProject& project = projectIt->second;

    StandinScriptCopy copy;
    copy.scriptCopyId = task.pendingCopyId;
    copy.projectId = project.projectId;
    copy.copyNo = nextCopyNo(*this, project.projectId);
    copy.name = "剧本 " + std::to_string(copy.copyNo);
    copy.createdAt = nowSeconds() + copy.copyNo;
    const StandinScriptCopy* source = task.sourceScriptCopyId ? findCopy(project.projectId, *task.sourceScriptCopyId) : nullptr;
    if (source) {
        cloneScript(*this, *source, copy);
        if (!task.ideaText.empty()) copy.brief = task.ideaText;
    } else {
        fillDemoScript(*this, copy, task.ideaText, task.sourceText);
    }
    // Stored before advanceToCopy, because markCurrent sets the flag only on copies already in the
    // store.
    copies.insert_or_assign(copy.scriptCopyId, std::move(copy));
    advanceToCopy(*this, project, task.pendingCopyId);
}

std::int64_t StandinScriptCopies::nowMs() const {
    if (manualNowMs) return *manualNowMs;
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Nothing here runs on a timer: a task's state follows from its age at each call. With 1000 ms
// queued and 2000 ms running, a task created at 5000 counts as running from 6000 and is finished
// from 8000 on. A late call can take it from queued to finished without running ever being seen.
void StandinScriptCopies::settleTasks(StandinWorkbenchProjects& projects) {
    const std::int64_t now = nowMs();
    std::vector<std::int64_t> due;
    for (auto& [id, task] : tasks) {
        if (!task.isOpen()) continue;
        if (now >= task.createdAtMs + taskQueuedMs + taskRunningMs) {
            due.push_back(id);
        } else if (now >= task.createdAtMs + taskQueuedMs) {
            task.status = "running";
        }
    }
    for (const std::int64_t id : due) finishTask(id, projects, tasks[id].failMessage.empty());
}

void StandinScriptCopies::cancelTask(std::int64_t taskId) {
    const auto it = tasks.find(taskId);
    if (it == tasks.end() || !it->second.isOpen()) return;
    it->second.status = "cancelled";
    it->second.finishedAtMs = std::max(nowMs(), it->second.createdAtMs);
    it->second.errorCode = "cancelled";
    it->second.errorMessage = "任务已取消";
}

json StandinScriptCopies::taskJson(const StandinScriptTask& task) {
    // Rounds down but never below 1, so a hand-set clock near zero still gives a positive time:
    // 2500 ms becomes 2 and 300 ms becomes 1.
    const auto seconds = [](std::int64_t ms) { return std::max<std::int64_t>(1, ms / 1000); };
    // An open task that is not queued reports the stage "writing". Progress is 50 while running
    // and 100 on success; failed and cancelled tasks fall back to 0.
    const bool ended = !task.isOpen();
    return {{"taskId", task.taskId},
            {"taskType", task.kind},
            {"taskStatus", task.status},
            {"stage", task.status == "queued" ? "queued" : ended ? "finished" : "writing"},
            {"progress", task.status == "success" ? 100 : task.status == "running" ? 50 : 0},
            {"projectId", task.projectId},
            {"scriptCopyId", nullable(task.sourceScriptCopyId)},
            {"pendingCopyId", task.pendingCopyId},
            {"resultScriptCopyId", nullable(task.resultScriptCopyId)},
            {"errorCode", task.errorCode.empty() ? json(nullptr) : json(task.errorCode)},
            {"errorMessage", task.errorMessage.empty() ? json(nullptr) : json(task.errorMessage)},
            {"createdAt", seconds(task.createdAtMs)},
            {"finishedAt", ended ? json(seconds(task.finishedAtMs)) : json(nullptr)}};
}

json StandinScriptCopies::summaryJson(const StandinScriptCopy& copy) {
    return {{"scriptCopyId", copy.scriptCopyId},
            {"scriptCopyName", copy.name},
            {"copyNo", copy.copyNo},
            {"scriptVersion", copy.scriptVersion},
            {"isScriptLocked", copy.scriptLocked},
            {"isStoryboardGenerated", copy.storyboardGenerated},
            {"isCurrent", copy.current},
            {"createdAt", copy.createdAt}};
}

json StandinScriptCopies::detailJson(const StandinScriptCopy& copy, const StandinWorkbenchProject& project,
                                     const std::string& baseUrl) {
    return {{"projectId", project.projectId},
            {"title", project.title},
            {"projectVersion", project.projectVersion},
            {"scriptCopy",
             {{"scriptCopyId", copy.scriptCopyId},
              {"scriptCopyName", copy.name},
              {"scriptVersion", copy.scriptVersion},
              {"isScriptLocked", copy.scriptLocked},
              {"isStoryboardGenerated", copy.storyboardGenerated},
              {"isCurrent", copy.current}}},
            {"scriptData",
             {{"brief", copy.brief},
              {"outline", copy.outline},
              {"sceneCount", std::int64_t(copy.scenes.size())},
              {"narratorVoiceDescription",
               copy.narratorVoiceDescription ? json(*copy.narratorVoiceDescription) : json(nullptr)},
              {"people", assetListJson(copy.people, baseUrl)},
              {"scenes", assetListJson(copy.scenes, baseUrl)},
              {"props", assetListJson(copy.props, baseUrl)},
              {"episodes", copy.episodes}}}};
}

// assetJson builds image addresses from this, so it must match the main.png route in
// installScriptCopyEndpoints.
std::string StandinScriptCopies::mainImagePath(std::int64_t assetId) {
    return "/standin/assets/script-assets/" + std::to_string(assetId) + "/main.png";
}

void installScriptCopyEndpoints(StandinServer& server) {
    auto handlers = std::make_shared<Handlers>(Handlers{server});
    const std::string project = std::string(kProjectsPath) + "/{id}";
    const std::string copiesPath = project + "/script-copies";
    const auto bearer = StandinServer::Access::Bearer;
    // Turns a member function into a route callback. Each callback holds the shared pointer, so
    // the Handlers object lives as long as any of them does; the server it refers to must live as
    // long too.
    auto bind = [handlers](StandinResponse (Handlers::*method)(const StandinRequest&)) {
        return [handlers, method](const StandinRequest& request) { return ((*handlers).*method)(request); };
    };
    server.route("GET", copiesPath, bind(&Handlers::list), bearer);
    server.route("GET", copiesPath + "/{copyId}", bind(&Handlers::detail), bearer);
    server.route("POST", copiesPath + "/{copyId}/replicate", bind(&Handlers::replicate), bearer);
    server.route("POST", copiesPath + "/generate", bind(&Handlers::generate), bearer);
    server.route("PUT", project + "/current-script-copy", bind(&Handlers::select), bearer);
    server.route("POST", project + "/script-files", bind(&Handlers::upload), bearer);
    server.route("DELETE", project + "/script-files/{fileId}", bind(&Handlers::removeFile), bearer);
    server.route("GET", "/standin/assets/script-assets/{assetId}/main.png", bind(&Handlers::mainImage));
    addAiTaskReader(server, [handlers](const StandinRequest& request, std::int64_t id) {
        return handlers->aiTask(request, id);
    });
    addAiTaskLister(server, [&server](std::int64_t projectId) {
        auto& store = server.state<StandinScriptCopies>();
        store.settleTasks(server.state<StandinWorkbenchProjects>());
        std::vector<nlohmann::json> listed;
        for (const auto& [id, task] : store.tasks) {
            if (task.projectId == projectId) listed.push_back(StandinScriptCopies::taskJson(task));
        }
        return listed;
    });
}

// Leaves a project at the assets step with two copies, the second one current. The references to
// both copies are used after both insertions, so the copies container must keep its entries in
// place when another is added.
std::int64_t seedDemoScriptProject(StandinServer& server, const std::string& ownerId) {
    const auto lock = server.lockState();
    auto& project = server.state<StandinWorkbenchProjects>().addProject(ownerId);
    project.title = "雨夜来信";
    project.titleSource = "user";
    auto& store = server.state<StandinScriptCopies>();
    auto& first = store.addCopy(project.projectId, "初稿");
    auto& second = store.addCopy(project.projectId, "改写版");
    // Every asset of the demo has its picture, so the board's cards show pictures at once.
    for (StandinScriptCopy* copy : {&first, &second}) {
        for (auto* assets : {&copy->people, &copy->scenes, &copy->props}) {
            for (auto& asset : *assets) {
                if (asset.mainImageId) continue;
                asset.mainImageId = store.nextImageId++;
                asset.generationStatus = "generated";
            }
        }
    }
    advanceToCopy(store, project, second.scriptCopyId);
    return project.projectId;
}

}  // namespace corvane::standin
