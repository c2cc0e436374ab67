/*
 * Answers storyboard and shot requests out of a script copy's episode JSON, where a storyboard is
 * a shot and both share one id. What the shot JSON lacks, such as status, clip, prompt version and
 * history, sits in StandinStoryboards under that id. Requests under a copy's path resolve project
 * and copy through target() first. Shot edits then run between begin(), which checks the mutation
 * id and the copy's version, and done(), which raises that version and keeps the answer. Task
 * starts run between taskRequest() and started(), and their change lands later in the task's
 * onSuccess. The code takes no lock itself and relies on the server running handlers one at a
 * time.
 */
#include "standin/storyboard_endpoints.h"

#include "standin/export_endpoints.h"
#include "standin/home_endpoints.h"
#include "standin/media_endpoints.h"
#include "standin/request_fields.h"
#include "standin/script_copy_endpoints.h"
#include "standin/ai_task_route.h"
#include "standin/standin_server.h"
#include "standin/workbench_project_endpoints.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include <algorithm>
#include <cmath>
#include <set>

namespace corvane::standin {

namespace {

using nlohmann::json;

constexpr int kBadRequest = 400;
constexpr int kNotFound = 404;
constexpr int kConflict = 409;
// The placeholder names are read back by target() through pathParam("id") and pathParam("copyId"),
// so they have to change together.
constexpr const char* kCopyPath = "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}";

const json& shotsOf(const json& episode) {
    // Static, because the function returns a reference: a missing or non-array "shots" then reads
    // as an empty list that outlives the call, and an existing one is returned without a copy.
    static const json kNone = json::array();
    const auto it = episode.find("shots");
    return it != episode.end() && it->is_array() ? *it : kNone;
}

// Searches people, then scenes, then props, and returns the first match or null. The pointer leads
// into the copy's own lists, so it must not be kept across a change to them.
const StandinScriptAsset* assetIn(const StandinScriptCopy& copy, std::int64_t assetId) {
    for (const auto* list : {&copy.people, &copy.scenes, &copy.props}) {
        for (const auto& asset : *list) {
            if (asset.assetId == assetId) return &asset;
        }
    }
    return nullptr;
}

// The assets a shot shows, scene first, then its people and props.
std::vector<std::int64_t> assetIdsOf(const json& shot) {
    std::vector<std::int64_t> ids;
    // A missing sceneId reads as null here, and create() stores null too; both fail the integer
    // test, so a shot without a scene adds no id.
    if (shot.value("sceneId", json()).is_number_integer()) ids.push_back(shot["sceneId"].get<std::int64_t>());
    for (const char* key : {"peopleIds", "propIds"}) {
        for (const auto& id : shot.value(key, json::array())) {
            if (id.is_number_integer()) ids.push_back(id.get<std::int64_t>());
        }
    }
    // Repeated ids stay in the result. referenceHash() drops them itself, and assetsJson() writes
    // them to the same key.
    return ids;
}

// The asset must have a main image, since mainImageId is dereferenced unchecked; assetsJson()
// tests it before calling. The image id in the query gives a replaced main image a new URL.
std::string mainImageUrl(const StandinScriptAsset& asset, const std::string& baseUrl) {
    return baseUrl + StandinScriptCopies::mainImagePath(asset.assetId) + "?v=" + std::to_string(*asset.mainImageId);
}

// Declared ahead of its definition because referenceHash() already needs it.
std::string sha256Hex(const std::string& text);

// The digest the service keeps of the reference images a shot resolves to: the SHA-256 of the
// compact list of {assetId, mainImageId} in the ids' text order.
std::string referenceHash(const StandinScriptCopy& copy, const std::vector<std::int64_t>& ids) {
    // The ids become text before sorting, so 10 comes before 9. Sorting them as numbers would
    // change the hashed bytes, and with them the hash, as soon as the ids differ in length.
    std::vector<std::string> texts;
    for (const auto id : ids) texts.push_back(std::to_string(id));
    std::sort(texts.begin(), texts.end());
    // std::unique drops only neighbouring duplicates, so it depends on the sort just above.
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    // For assets 9 (no main image) and 10 (main image 7) the hashed text is
    // [{"assetId":10,"mainImageId":7},{"assetId":9,"mainImageId":null}]. A shot without assets
    // hashes "[]". The ordered type writes the keys in the order they are set below.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& text : texts) {
        const auto* asset = assetIn(copy, std::stoll(text));
        nlohmann::ordered_json entry;
        entry["assetId"] = std::stoll(text);
        // An id the copy does not hold and an asset without a main image both give null, so the
        // hash does not tell them apart. Both branches are wrapped in the same type because the
        // conditional needs a common one.
        entry["mainImageId"] = asset && asset->mainImageId ? nlohmann::ordered_json(*asset->mainImageId)
                                                           : nlohmann::ordered_json(nullptr);
        list.push_back(entry);
    }
    return sha256Hex(list.dump());
}

// "在@场景，@人物和@人物：画面" with the props after it, as text and mention segments.
json promptSegments(const StandinScriptCopy& copy, const json& shot) {
    // The order of the calls below is the order of the words. Scene Park, people Ann and Bo,
    // visual "跑" and prop Ball give "在@Park，@Ann和@Bo：跑 道具@Ball".
    json segments = json::array();
    auto mention = [&](std::int64_t id) {
        const auto* asset = assetIn(copy, id);
        // An id with no asset in the copy adds no mention, so assetId and kind in a mention come
        // from an asset that was found.
        if (!asset) return;
        segments.push_back({{"type", "mention"},
                            {"kind", asset->kind},
                            {"assetId", asset->assetId},
                            {"text", "@" + asset->name},
                            {"origin", "script_copy"},
                            {"canonicalRefKey", "script_copy_asset:" + std::to_string(asset->assetId) + ":"},
                            {"useAsReferenceImage", true}});
    };
    auto text = [&](const std::string& words) { segments.push_back({{"type", "text"}, {"text", words}}); };
    if (shot.value("sceneId", json()).is_number_integer()) {
        text("在");
        mention(shot["sceneId"].get<std::int64_t>());
        text("，");
    }
    bool first = true;
    for (const auto& id : shot.value("peopleIds", json::array())) {
        if (!first) text("和");
        mention(id.get<std::int64_t>());
        first = false;
    }
    text("：" + shot.value("visual", std::string()));
    for (const auto& id : shot.value("propIds", json::array())) {
        text(" 道具");
        mention(id.get<std::int64_t>());
    }
    return segments;
}

// Mentions carry their "@name" in "text" just as plain segments carry their words, so joining that
// one field gives the whole prompt. itemJson() takes finalPrompt and promptSegments from the same
// list, which keeps them in agreement.
std::string renderedPrompt(const json& segments) {
    std::string text;
    for (const auto& segment : segments) text += segment.value("text", std::string());
    return text;
}

// The cover's path with the versions that tell a browser's cache it changed.
std::string coverOf(std::int64_t id, const StandinStoryboard& board) {
    std::string path = StandinStoryboards::coverPath(id) + "?v=" + std::to_string(board.promptVersion);
    // With prompt version 1, storyboard 12 has "/standin/storyboards/12/cover.png?v=1" at revision
    // 1 and "...?v=1-2" at revision 2. The path already has a query at this point, which lets
    // itemJson() append "&w=240".
    if (board.coverRevision > 1) path += "-" + std::to_string(board.coverRevision);
    return path;
}

// The draft as the service hashes it: its fields in their fixed order, compact. None when a field
// has the wrong type.
std::optional<nlohmann::ordered_json> canonicalDraft(const json& draft) {
    if (!draft.is_object()) return std::nullopt;
    // These three fields are required, and their types are checked before anything is copied. Keys
    // not read in this function are ignored and do not affect the hash.
    const auto prompt = draft.find("finalPrompt");
    const auto automatic = draft.find("useAutoPrompt");
    const auto refs = draft.find("promptAssetRefs");
    if (prompt == draft.end() || !prompt->is_string() || automatic == draft.end() || !automatic->is_boolean() ||
        refs == draft.end() || !refs->is_array())
        return std::nullopt;
    nlohmann::ordered_json ordered;
    ordered["finalPrompt"] = *prompt;
    ordered["useAutoPrompt"] = *automatic;
    // The optional numbers enter the hashed text only when the draft has them. An absent key is
    // left out, while a present null is refused as a wrong type, so the two are not treated alike.
    for (const char* key : {"videoModelId", "videoDuration"}) {
        const auto it = draft.find(key);
        if (it == draft.end()) continue;
        if (!it->is_number_integer()) return std::nullopt;
        ordered[key] = *it;
    }
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& ref : *refs) {
        // The object test comes first because value() throws on anything else. Requiring both keys
        // here also matters for the const operator[] below, which needs them to exist.
        if (!ref.is_object() || !ref.value("canonicalRefKey", json()).is_string() ||
            !ref.value("useAsReferenceImage", json()).is_boolean())
            return std::nullopt;
        // Only two keys of a reference are copied, so a client may send more without changing the
        // hash. The references keep the order they were sent in, and another order gives another
        // hash.
        nlohmann::ordered_json entry;
        entry["canonicalRefKey"] = ref["canonicalRefKey"];
        entry["useAsReferenceImage"] = ref["useAsReferenceImage"];
        list.push_back(std::move(entry));
    }
    ordered["promptAssetRefs"] = std::move(list);
    return ordered;
}

std::string sha256Hex(const std::string& text) {
    // The result is 64 lowercase hex digits over the string's bytes as they stand. Callers compare
    // it as text, so the same digest in capitals does not match.
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256).toHex().toStdString();
}

std::int64_t durationMsOf(const json& shot) {
    // Rounded to whole milliseconds: 2.5 seconds gives 2500. A missing, null or textual duration
    // gives 0 instead of throwing, and generateVideo() later lifts that 0 to one second.
    const auto& seconds = shot.value("durationSeconds", json(0));
    return seconds.is_number() ? std::llround(seconds.get<double>() * 1000.0) : 0;
}

// One instance serves all the storyboard routes. Apart from timelineVersions it holds no data of
// its own: copies, projects and boards live in the server's state. It keeps a plain reference to
// the server, which must outlive it.
struct Handlers {
    StandinServer& server;

    // The server keeps one object per type, so asking for it again on each call costs a lookup but
    // gives the same data as a task's onSuccess sees.
    StandinScriptCopies& copies() { return server.state<StandinScriptCopies>(); }
    StandinStoryboards& storyboards() { return server.state<StandinStoryboards>(); }

    // Either refused is set and both pointers are null, or refused is empty and both are set. The
    // pointers lead into the server's state and are meant for the current request; tasks keep ids
    // instead.
    struct Target {
        StandinWorkbenchProject* project = nullptr;
        StandinScriptCopy* copy = nullptr;
        std::optional<StandinResponse> refused;
    };
    Target target(const StandinRequest& request) {
        const auto projectId = parseId(request.pathParam("id"));
        // The user id takes part in the lookup, and a null result gets the same 404 whatever its
        // cause. The copy is then looked up under the project found here, not by its own id alone.
        auto* project = projectId ? server.state<StandinWorkbenchProjects>().find(*projectId, request.userId) : nullptr;
        if (!project) return {.refused = httpError(kNotFound, "项目不存在")};
        const auto copyId = parseId(request.pathParam("copyId"));
        auto* copy = copyId ? copies().findCopy(project->projectId, *copyId) : nullptr;
        if (!copy) return {.refused = httpError(kNotFound, "剧本副本不存在")};
        return {.project = project, .copy = copy};
    }

    // The shot of that id in the copy, with its episode.
    static std::pair<json*, json*> shotIn(StandinScriptCopy& copy, std::int64_t shotId) {
        // The non-const operator[] adds a null "shots" to an episode that has none; iterating null
        // yields nothing, so the search just moves on. The returned pointers lead into the copy
        // and stop being valid once that episode's shots are added to, removed or replaced.
        for (auto& episode : copy.episodes) {
            for (auto& shot : episode["shots"]) {
                if (shot.value("shotId", std::int64_t(0)) == shotId) return {&shot, &episode};
            }
        }
        return {nullptr, nullptr};
    }

    json itemJson(const StandinScriptCopy& copy, const json& episode, const json& shot) {
        const std::int64_t id = shot.value("shotId", std::int64_t(0));
        // of() creates the board on first sight, so even a plain read can add a record. Its
        // defaults then stand for a storyboard nothing has happened to yet.
        const StandinStoryboard& board = storyboards().of(id);
        const json segments = promptSegments(copy, shot);
        const std::string cover = server.baseUrl() + coverOf(id, board);
        const bool done = board.status == "done";
        // The client sends contentVersion, promptVersion and the hash back to generateVideo(),
        // which compares them with the held values, so both places must derive them alike. The
        // camera is tested for its type because create() stores null, and value() with a string
        // default would throw on that. The duration is the made video's when known, else the
        // shot's plan.
        return {{"storyboardId", id},
                {"episodeNo", episode.value("episodeNo", std::int64_t(0))},
                {"storyboardNo", shot.value("shotNo", std::int64_t(0))},
                {"title", "镜头" + std::to_string(shot.value("shotNo", std::int64_t(0)))},
                {"visualDescription", shot.value("visual", std::string())},
                {"finalPrompt", renderedPrompt(segments)},
                {"promptSegments", segments},
                {"coverUrl", cover},
                {"coverThumbnailUrl", cover + "&w=240"},
                {"status", board.status},
                {"isCurrentVideoPreviewable", done},
                {"camera", shot.value("camera", json()).is_string() ? shot["camera"] : json("")},
                {"dialogue", shot.value("dialogue", std::string())},
                {"voiceName", shot.value("voiceRole", std::string())},
                {"emotion", "平静"},
                {"videoUrl", done && !board.videoPath.empty() ? server.baseUrl() + board.videoPath : std::string()},
                {"durationMs", board.videoDurationMs.value_or(durationMsOf(shot))},
                {"videoModelId", board.videoModelId},
                {"storyboardVideoConfigVersion", board.videoConfigVersion},
                {"contentVersion", shot.value("contentVersion", std::int64_t(1))},
                {"promptVersion", board.promptVersion},
                {"resolvedReferenceImagesHash", referenceHash(copy, assetIdsOf(shot))}};
    }

    json assetsJson(const StandinScriptCopy& copy) {
        json assets = json::object();
        for (const auto& episode : copy.episodes) {
            for (const auto& shot : shotsOf(episode)) {
                for (const auto id : assetIdsOf(shot)) {
                    const auto* asset = assetIn(copy, id);
                    if (!asset) continue;
                    // Stays null for an asset without a main image, so the asset is still listed
                    // with its name and kind.
                    json image = nullptr;
                    if (asset->mainImageId)
                        image = {{"imageId", *asset->mainImageId}, {"imageUrl", mainImageUrl(*asset, server.baseUrl())}};
                    // JSON object keys are text, so the id is converted. An asset shown in several
                    // shots writes the same entry again, which leaves one entry per asset.
                    assets[std::to_string(id)] = {
                        {"assetId", id}, {"kind", asset->kind}, {"name", asset->name}, {"image", image}};
                }
            }
        }
        return assets;
    }

    StandinResponse list(const StandinRequest& request) {
        const auto t = target(request);
        if (t.refused) return *t.refused;
        json items = json::array();
        // Shots exist before the split into storyboards does. Until storyboardGenerated is set,
        // the answer is an empty list and an empty asset map, not an error.
        if (t.copy->storyboardGenerated) {
            for (const auto& episode : t.copy->episodes) {
                for (const auto& shot : shotsOf(episode)) items.push_back(itemJson(*t.copy, episode, shot));
            }
        }
        return ok({{"list", items}, {"assets", t.copy->storyboardGenerated ? assetsJson(*t.copy) : json::object()}});
    }

    // The storyboard of the path's id, or the answer that refuses it.
    std::pair<std::optional<json>, std::optional<StandinResponse>> storyboard(const StandinRequest& request) {
        const auto t = target(request);
        if (t.refused) return {std::nullopt, t.refused};
        const auto id = parseId(request.pathParam("storyboardId"));
        // A malformed id, an unknown id and a copy not yet split all end in a pair of null
        // pointers, and so in the same 404.
        const auto [shot, episode] = id && t.copy->storyboardGenerated ? shotIn(*t.copy, *id) : std::pair<json*, json*>{};
        if (!shot) return {std::nullopt, httpError(kNotFound, "分镜不存在")};
        return {itemJson(*t.copy, *episode, *shot), std::nullopt};
    }

    StandinResponse detail(const StandinRequest& request) {
        auto [item, refused] = storyboard(request);
        if (refused) return *refused;
        return ok({{"storyboard", *item}});
    }

    StandinResponse histories(const StandinRequest& request) {
        auto [item, refused] = storyboard(request);
        if (refused) return *refused;
        // The call above has already proved that the id belongs to this copy, so of() does not
        // create a board for an arbitrary id from the path.
        const auto& board = storyboards().of((*item)["storyboardId"].get<std::int64_t>());
        json list = json::array();
        // Taken by value on purpose: the address is added to this copy, and the stored entry keeps
        // its bare path.
        for (json entry : board.histories) {
            // Covers are kept as paths: the server's address is known only once it listens.
            auto cover = entry.find("coverUrl");
            // rfind with position 0 tests for the prefix. A cover that does not start with
            // "/standin/" goes out as it is stored.
            if (cover != entry.end() && cover->is_string() && cover->get<std::string>().rfind("/standin/", 0) == 0)
                *cover = server.baseUrl() + cover->get<std::string>();
            list.push_back(std::move(entry));
        }
        return ok({{"list", list}});
    }

    // The episode as the preview plays it: its storyboards in order, each with its clip when it
    // has one, the shots' dialogue as lines, and a version that moves whenever any of it changes.
    StandinResponse timeline(const StandinRequest& request) {
        const auto t = target(request);
        if (t.refused) return *t.refused;
        const auto episodeId = parseId(request.pathParam("episodeId"));
        const json* episode = nullptr;
        for (const auto& candidate : t.copy->episodes) {
            if (episodeId && candidate.value("episodeId", std::int64_t(0)) == *episodeId) episode = &candidate;
        }
        // Past this point episodeId holds a value, because the loop sets episode only when it
        // does. The dereferences below depend on that.
        if (!episode) return httpError(kNotFound, "分集不存在");
        json clips = json::array();
        json lines = json::array();
        if (t.copy->storyboardGenerated) {
            for (const auto& shot : shotsOf(*episode)) {
                const std::int64_t id = shot.value("shotId", std::int64_t(0));
                const StandinStoryboard& board = storyboards().of(id);
                // Stricter than the status alone: without a path there would be nothing to put in
                // previewUrl, so such a clip counts as having no video.
                const bool hasVideo = board.status == "done" && !board.videoPath.empty();
                json clip = {{"storyboardId", id},
                             {"storyboardNo", shot.value("shotNo", std::int64_t(0))},
                             // A made clip lasts as long as its video, whatever the shot planned.
                             {"durationMs", hasVideo ? board.videoDurationMs.value_or(durationMsOf(shot)) : durationMsOf(shot)},
                             {"videoAvailability", hasVideo ? "ready" : "none"},
                             {"isCurrentVideoPreviewable", hasVideo}};
                if (hasVideo) clip["previewUrl"] = server.baseUrl() + board.videoPath;
                clips.push_back(std::move(clip));
                const std::string dialogue = shot.value("dialogue", std::string());
                // A silent shot keeps its clip but adds no line, so the two lists may differ in
                // length and are joined by storyboardId, not by position.
                if (!dialogue.empty())
                    lines.push_back({{"storyboardId", id}, {"text", dialogue}, {"subtitleText", dialogue}});
            }
        }
        // A new pair starts as version 0 with an empty signature. Even an episode without clips
        // signs as "[][]", which differs from empty, so the first answer has version 1. Asking
        // again unchanged stays at 1, a changed dialogue gives 2, and changing it back gives 3.
        auto& version = timelineVersions[{t.copy->scriptCopyId, *episodeId}];
        // The exports are not part of the signature, so a new export does not raise the version.
        // Several edits between two requests raise it once, because the comparison happens only
        // when the timeline is asked for.
        const std::string signature = clips.dump() + lines.dump();
        if (version.second != signature) {
            ++version.first;
            version.second = signature;
        }
        return ok({{"episodeId", *episodeId},
                   {"episodeNo", episode->value("episodeNo", std::int64_t(1))},
                   {"timelineVersion", version.first},
                   {"storyboardClips", clips},
                   {"dialogueLines", lines},
                   {"latestTask", nullptr},
                   {"lastExports", standinLastExports(server, t.copy->projectId, t.copy->scriptCopyId, *episodeId)}});
    }
    // By (copy, episode): the version last answered and what it was answered for.
    std::map<std::pair<std::int64_t, std::int64_t>, std::pair<std::int64_t, std::string>> timelineVersions;

    StandinResponse cover(const StandinRequest& request) {
        const auto id = parseId(request.pathParam("storyboardId"));
        if (!id) return httpError(kNotFound);
        // The picture depends on the id alone. The query that coverOf() and itemJson() add is not
        // read, and no check is made that the storyboard exists.
        return rawResponse(200, standinPicturePng(180, 320, *id), "image/png");
    }

    // --- the shot mutations ---

    static StandinResponse conflict(const std::string& message, json data) {
        // The status and the envelope's code are both 409, and the data carries the versions now
        // held, so a client can tell which of its values is out of date.
        return jsonResponse(kConflict, envelope(kConflict, message, std::move(data)));
    }

    // The checks every shot mutation shares: a JSON body, the mutation id (answered again when
    // seen before), then the copy's version. The slot is the mutation's, for its answer.
    struct Mutation {
        // Usable only while answer is empty; begin() returns an empty target in the other cases.
        // Handlers must therefore return the answer before touching it.
        Target target;
        std::string slot;
        std::optional<StandinResponse> answer;  // refused, or answered before
    };
    Mutation begin(const StandinRequest& request) {
        Mutation m{.target = target(request), .slot = {}, .answer = std::nullopt};
        if (m.target.refused) return {.target = {}, .slot = {}, .answer = m.target.refused};
        if (!request.json || !request.json->is_object()) return {.target = {}, .slot = {}, .answer = httpError(kBadRequest, "JSON body required")};
        const json& body = *request.json;
        const auto key = mutationKey(body, "clientMutationId");
        if (!key) return {.target = {}, .slot = {}, .answer = invalidField("clientMutationId")};
        const auto expected = positiveInt(body, "expectedVersion");
        if (!expected) return {.target = {}, .slot = {}, .answer = invalidField("expectedVersion")};
        // User, project, kind and mutation id together, for example "u1|7|shots|k". The shot edits
        // share the kind "shots", so a mutation id counts across them, while the task starts use
        // "storyboards" and "video".
        m.slot = request.userId + "|" + std::to_string(m.target.project->projectId) + "|shots|" + *key;
        // Has to come before the version check. If an edit sent with expectedVersion 3 succeeded,
        // the copy is at 4, and a resend of the same request would be refused as a conflict
        // instead of getting its first answer again.
        if (auto again = copies().answerOf(m.slot)) return {.target = {}, .slot = {}, .answer = ok(std::move(*again))};
        if (*expected != m.target.copy->scriptVersion)
            return {.target = {}, .slot = {}, .answer = conflict("剧本副本已更新，请刷新后重试",
                                                               {{"businessCode", "script_version_conflict"},
                                                                {"scriptVersion", m.target.copy->scriptVersion}})};
        return m;
    }

    static void renumber(json& episode) {
        // Numbers run from 1 without gaps in array order. create() relies on this when it takes
        // size plus one as the next number. Content versions are left alone, since only the
        // position changed.
        std::int64_t number = 1;
        for (auto& shot : episode["shots"]) shot["shotNo"] = number++;
    }

    StandinResponse done(Mutation& m, json answer) {
        // Call this last, once the edit has been applied. A refused edit does not get here, so it
        // neither raises the version nor fills the slot, and the same mutation id can be sent
        // again. The kept answer includes the new version.
        ++m.target.copy->scriptVersion;
        answer["scriptVersion"] = m.target.copy->scriptVersion;
        copies().answeredMutations[m.slot] = answer;
        return ok(std::move(answer));
    }

    StandinResponse update(const StandinRequest& request) {
        Mutation m = begin(request);
        if (m.answer) return *m.answer;
        const json& body = *request.json;
        const auto shotId = parseId(request.pathParam("shotId"));
        auto [shot, episode] = shotId ? shotIn(*m.target.copy, *shotId) : std::pair<json*, json*>{};
        if (!shot) return businessFailure("shot_not_found", "分镜不存在");
        const auto shotVersion = positiveInt(body, "expectedShotVersion");
        if (!shotVersion) return invalidField("expectedShotVersion");
        // The fields an edit may change. Others, such as sceneId, peopleIds or shotNo, refuse the
        // whole request by name instead of being skipped.
        static const std::set<std::string> supported{"composition", "visual",     "cameraId",       "voicePersonId",
                                                     "dialogue",    "soundEffect", "durationSeconds"};
        // Changes are gathered first and applied after the last check, so a refused key or a stale
        // version leaves the shot untouched.
        json changes = json::object();
        for (const auto& [key, value] : body.items()) {
            if (key == "expectedVersion" || key == "expectedShotVersion" || key == "clientMutationId") continue;
            if (!supported.count(key)) return invalidField(key);
            changes[key] = value;
        }
        if (changes.empty()) return invalidField("changedFields");
        const std::int64_t held = shot->value("contentVersion", std::int64_t(1));
        // Needed beside the copy's version: when a clip is finished, generateVideo()'s task raises
        // the shot's contentVersion but not scriptVersion. A client can thus hold the right copy
        // version and a stale shot.
        if (*shotVersion != held)
            return conflict("分镜已更新，请刷新后重试", {{"businessCode", "shot_version_conflict"}, {"contentVersion", held}});
        for (const auto& [key, value] : changes.items()) (*shot)[key] = value;
        (*shot)["contentVersion"] = held + 1;
        return done(m, {{"affectedEpisodeIds", {(*episode)["episodeId"]}},
                        {"shot", {{"shotId", *shotId}, {"shotNo", (*shot)["shotNo"]}}}});
    }

    json* episodeOf(StandinScriptCopy& copy, std::int64_t episodeId) {
        for (auto& episode : copy.episodes) {
            if (episode.value("episodeId", std::int64_t(0)) == episodeId) return &episode;
        }
        return nullptr;
    }

    // The episode the body's "episodeId" names in the mutation's copy.
    json* episodeOf(Mutation& m, const json& body) {
        // A missing field, an invalid number and an unknown episode all give null, which the
        // callers answer as an invalid "episodeId".
        const auto episodeId = positiveInt(body, "episodeId");
        return episodeId ? episodeOf(*m.target.copy, *episodeId) : nullptr;
    }

    StandinResponse create(const StandinRequest& request) {
        Mutation m = begin(request);
        if (m.answer) return *m.answer;
        const json& body = *request.json;
        json* episode = episodeOf(m, body);
        if (!episode) return invalidField("episodeId");
        const std::int64_t episodeId = (*episode)["episodeId"].get<std::int64_t>();
        const auto seconds = positiveInt(body, "durationSeconds");
        if (!seconds) return invalidField("durationSeconds");
        // Drawn from a counter shared by the copies, and only after the checks above, so a refused
        // request does not use up an id.
        const std::int64_t shotId = copies().nextShotId++;
        // The shot goes to the end, so the present size plus one continues the numbering: after
        // four shots it gets number 5.
        const std::int64_t shotNo = std::int64_t((*episode)["shots"].size()) + 1;
        (*episode)["shots"].push_back({{"shotId", shotId},
                                       {"shotNo", shotNo},
                                       {"sceneId", nullptr},
                                       {"peopleIds", json::array()},
                                       {"propIds", json::array()},
                                       {"composition", ""},
                                       {"camera", nullptr},
                                       {"cameraId", body.value("cameraId", json())},
                                       {"visual", ""},
                                       {"voiceLanguage", "zh"},
                                       {"voiceRole", ""},
                                       {"voicePersonId", body.value("voicePersonId", json())},
                                       {"dialogue", ""},
                                       {"soundEffect", ""},
                                       {"durationSeconds", *seconds},
                                       {"contentVersion", 1}});
        return done(m, {{"affectedEpisodeIds", {episodeId}}, {"shot", {{"shotId", shotId}, {"shotNo", shotNo}}}});
    }

    static std::optional<std::vector<std::int64_t>> idsOf(const json& body, const char* key) {
        const auto it = body.find(key);
        // An empty list is refused just like a missing one, so a caller that gets a value has at
        // least one id.
        if (it == body.end() || !it->is_array() || it->empty()) return std::nullopt;
        std::vector<std::int64_t> ids;
        for (const auto& id : *it) {
            if (!id.is_number_integer() || id.get<std::int64_t>() < 1) return std::nullopt;
            ids.push_back(id.get<std::int64_t>());
        }
        // A set drops repeats, so [4, 4] shrinks to one element and is refused. reorder() and
        // batchDelete() count on distinct ids.
        if (std::set<std::int64_t>(ids.begin(), ids.end()).size() != ids.size()) return std::nullopt;
        return ids;
    }

    StandinResponse reorder(const StandinRequest& request) {
        Mutation m = begin(request);
        if (m.answer) return *m.answer;
        const json& body = *request.json;
        json* episode = episodeOf(m, body);
        if (!episode) return invalidField("episodeId");
        const auto ids = idsOf(body, "shotIds");
        json& shots = (*episode)["shots"];
        // Equal length, distinct ids and each id found below together prove a full reordering.
        // With shots 4, 5 and 6, [6, 4, 5] passes, [6, 4] fails here, [6, 6, 4] fails in idsOf()
        // and [6, 4, 9] fails in the search.
        if (!ids || ids->size() != shots.size()) return invalidField("shotIds");
        json ordered = json::array();
        for (const auto id : *ids) {
            const auto found = std::find_if(shots.begin(), shots.end(),
                                            [id](const json& shot) { return shot.value("shotId", std::int64_t(0)) == id; });
            if (found == shots.end()) return invalidField("shotIds");
            // Copied, not moved, because a later id may still be refused and the episode must then
            // be unchanged.
            ordered.push_back(*found);
        }
        shots = std::move(ordered);
        renumber(*episode);
        return done(m, {{"affectedEpisodeIds", {(*episode)["episodeId"]}}, {"shotOrder", *ids}});
    }

    // Removes the shots; their episodes' ids, in the copy's order.
    static std::vector<std::int64_t> removeShots(StandinScriptCopy& copy, const std::vector<std::int64_t>& ids) {
        std::vector<std::int64_t> affected;
        for (auto& episode : copy.episodes) {
            json& shots = episode["shots"];
            const auto before = shots.size();
            json kept = json::array();
            for (const auto& shot : shots) {
                const auto id = shot.value("shotId", std::int64_t(0));
                // An id that matches no shot is ignored without notice, so callers check that the
                // shots exist first.
                if (std::find(ids.begin(), ids.end(), id) == ids.end()) kept.push_back(shot);
            }
            // An episode that lost nothing is neither renumbered nor reported as affected.
            if (kept.size() == before) continue;
            shots = std::move(kept);
            renumber(episode);
            affected.push_back(episode.value("episodeId", std::int64_t(0)));
        }
        return affected;
    }

    StandinResponse batchDelete(const StandinRequest& request) {
        Mutation m = begin(request);
        if (m.answer) return *m.answer;
        const auto ids = idsOf(*request.json, "shotIds");
        if (!ids) return invalidField("shotIds");
        // The ids are checked before the first removal, so one unknown id refuses the whole batch.
        // It also makes the size of the list the right deletedCount.
        for (const auto id : *ids) {
            if (!shotIn(*m.target.copy, id).first) return businessFailure("shot_not_found", "分镜不存在");
        }
        const auto affected = removeShots(*m.target.copy, *ids);
        return done(m, {{"affectedEpisodeIds", affected}, {"deletedCount", std::int64_t(ids->size())}});
    }

    StandinResponse remove(const StandinRequest& request) {
        Mutation m = begin(request);
        if (m.answer) return *m.answer;
        const auto shotId = parseId(request.pathParam("shotId"));
        if (!shotId || !shotIn(*m.target.copy, *shotId).first) return businessFailure("shot_not_found", "分镜不存在");
        const auto affected = removeShots(*m.target.copy, {*shotId});
        return done(m, {{"affectedEpisodeIds", affected}, {"deletedCount", 1}});
    }

    // What every task start reads first: the copy of the path, a JSON body and its mutation id.
    struct TaskRequest {
        // As with Mutation, target and key are meaningful only when refused is empty. No version
        // is checked and no earlier answer is looked up here: the task starts build different
        // slots and do both themselves.
        Target target;
        std::string key;
        std::optional<StandinResponse> refused;
    };
    TaskRequest taskRequest(const StandinRequest& request) {
        auto t = target(request);
        if (t.refused) return {.target = {}, .key = {}, .refused = t.refused};
        if (!request.json || !request.json->is_object())
            return {.target = {}, .key = {}, .refused = httpError(kBadRequest, "JSON body required")};
        const auto key = mutationKey(*request.json, "clientMutationId");
        if (!key) return {.target = {}, .key = {}, .refused = invalidField("clientMutationId")};
        return {.target = t, .key = *key, .refused = std::nullopt};
    }

    // The task is started and its answer kept for the mutation id's next request.
    StandinResponse started(const std::string& slot, StandinMachineTask task) {
        // Read before the task is moved from on the next line.
        const std::int64_t projectId = task.projectId;
        const std::int64_t taskId = addMachineTask(server, std::move(task));
        json answer = {{"projectId", projectId}, {"taskId", taskId}, {"taskStatus", "queued"}};
        // A repeated request gets this same task id and "queued", even if the task has ended
        // since. Its current state has to be read elsewhere.
        copies().answeredMutations[slot] = answer;
        return ok(std::move(answer));
    }

    // Splits the copy into storyboards as a task; its success seeds them and marks the copy.
    StandinResponse generate(const StandinRequest& request) {
        auto [t, key, refused] = taskRequest(request);
        if (refused) return *refused;
        const json& body = *request.json;
        const std::string mode = body.value("taskMode", std::string());
        // Both modes take the same path from here on; the value is only checked.
        if (mode != "create" && mode != "retry") return invalidField("taskMode");
        const auto version = positiveInt(body, "scriptVersion");
        if (!version) return invalidField("scriptVersion");
        const std::string slot = request.userId + "|" + std::to_string(t.project->projectId) + "|storyboards|" + key;
        // Looked up before the version check, so a resend still finds its task after the copy has
        // been edited in the meantime.
        if (auto again = copies().answerOf(slot)) return ok(std::move(*again));
        if (*version != t.copy->scriptVersion) {
            return conflict("剧本副本已更新，请刷新后重试", {{"businessCode", "script_version_conflict"},
                                                              {"scriptVersion", t.copy->scriptVersion}});
        }
        // The task ends after this request is over, so it captures ids by value and looks the copy
        // up again. Pointers from target() might no longer be valid by then.
        const std::int64_t copyId = t.copy->scriptCopyId;
        const std::int64_t projectId = t.project->projectId;
        StandinMachineTask task{.taskType = "storyboard_gen", .projectId = projectId, .scriptCopyId = copyId};
        task.onSuccess = [copyId, projectId](StandinServer& owner) {
            if (auto* copy = owner.state<StandinScriptCopies>().findCopy(projectId, copyId)) {
                // Two tasks may be started before either succeeds. The second then finds the flag
                // set and leaves the storyboards as they are.
                if (!copy->storyboardGenerated) seedGeneratedStoryboards(owner, *copy);
            }
        };
        return started(slot, std::move(task));
    }

    // A shot's clip as a task: the versions, the reference images and the draft it was asked with
    // must be what the service holds, else nothing starts.
    StandinResponse generateVideo(const StandinRequest& request) {
        auto [t, key, refused] = taskRequest(request);
        if (refused) return *refused;
        const json& body = *request.json;
        const auto storyboardId = parseId(request.pathParam("storyboardId"));
        auto [shot, episode] = storyboardId ? shotIn(*t.copy, *storyboardId) : std::pair<json*, json*>{};
        if (!shot || !t.copy->storyboardGenerated) return businessFailure("storyboard_not_found", "分镜不存在");
        const auto contentVersion = positiveInt(body, "contentVersion");
        if (!contentVersion) return invalidField("contentVersion");
        const auto promptVersion = positiveInt(body, "promptVersion");
        if (!promptVersion) return invalidField("promptVersion");
        const auto hash = body.find("resolvedReferenceImagesHash");
        if (hash == body.end() || !hash->is_string()) return invalidField("resolvedReferenceImagesHash");
        // Only the JSON value true counts; a missing key or the text "true" means untouched.
        const bool touched = body.value("videoConfigTouched", json(false)) == json(true);
        const std::string slot = request.userId + "|" + std::to_string(t.project->projectId) + "|video|" + key;
        // Comes before the version checks because the task's success raises contentVersion. A
        // resend with the old number would otherwise be answered as a conflict.
        if (auto again = copies().answerOf(slot)) return ok(std::move(*again));

        StandinStoryboard& board = storyboards().of(*storyboardId);
        const std::int64_t held = shot->value("contentVersion", std::int64_t(1));
        // The config version matters only when the client says it changed the config. It is then
        // required, because a missing or invalid number compares unequal to the held one and
        // counts as stale.
        const bool configStale = touched && positiveInt(body, "storyboardVideoConfigVersion") != board.videoConfigVersion;
        if (*contentVersion != held || *promptVersion != board.promptVersion || configStale) {
            return conflict("分镜已更新，请刷新后重试", {{"businessCode", "storyboard_version_conflict"},
                                                        {"contentVersion", held},
                                                        {"promptVersion", board.promptVersion},
                                                        {"storyboardVideoConfigVersion", board.videoConfigVersion}});
        }
        // Computed afresh from the copy as it is now, so a main image replaced since the client
        // read the storyboard stops the start even when the versions still match.
        if (hash->get<std::string>() != referenceHash(*t.copy, assetIdsOf(*shot))) {
            return businessFailure("reference_images_changed", "参考图已更新，请刷新后重试");
        }
        const auto draft = body.find("draft");
        const auto draftHash = body.find("draftHash");
        std::optional<std::int64_t> seconds;
        std::optional<std::int64_t> model;
        // Draft and hash belong together: a draft without its hash, or a hash without a draft, is
        // refused as a mismatch. With neither, the clip is made from the shot's own plan and the
        // board keeps its model.
        if (draft != body.end()) {
            const auto canonical = canonicalDraft(*draft);
            if (!canonical) return invalidField("draft");
            // Hashing the rebuilt form makes the client's spacing and key order irrelevant; the
            // values and the order of the references still count.
            if (draftHash == body.end() || !draftHash->is_string() || draftHash->get<std::string>() != sha256Hex(canonical->dump()))
                return businessFailure("draft_hash_mismatch", "分镜草稿已变化，请重新提交");
            if (canonical->contains("videoDuration")) seconds = (*canonical)["videoDuration"].get<std::int64_t>();
            if (canonical->contains("videoModelId")) model = (*canonical)["videoModelId"].get<std::int64_t>();
        } else if (draftHash != body.end()) {
            return businessFailure("draft_hash_mismatch", "分镜草稿已变化，请重新提交");
        }
        // Half seconds round up: a shot planned at 2.5 seconds has 2500 ms and asks for a 3 second
        // clip.
        if (!seconds) seconds = std::llround(static_cast<double>(durationMsOf(*shot)) / 1000.0);
        // Both ends are included: a shot without a duration comes out as 0 and becomes 1, and 45
        // becomes 30. Clamping first keeps a huge value from the draft within the range of int.
        const int clipSeconds = static_cast<int>(std::clamp<std::int64_t>(*seconds, 1, 30));

        const std::int64_t projectId = t.project->projectId;
        const std::int64_t copyId = t.copy->scriptCopyId;
        const std::int64_t id = *storyboardId;
        const auto& colours = standinClipColours();
        // The remainder picks the colour, so a storyboard gets the same one each time: with three
        // colours, id 7 takes index 1. The list must not be empty.
        const std::string colour = colours[static_cast<std::size_t>(id) % colours.size()].name;
        StandinMachineTask task{.taskType = "storyboard_video", .projectId = projectId, .scriptCopyId = copyId};
        task.onSuccess = [projectId, copyId, id, colour, clipSeconds, model](StandinServer& owner) {
            auto* copy = owner.state<StandinScriptCopies>().findCopy(projectId, copyId);
            json* made = copy ? shotIn(*copy, id).first : nullptr;
            if (!made) return;  // the shot was deleted while its clip was made
            StandinStoryboard& done = owner.state<StandinStoryboards>().of(id);
            // of() has already put in version 1, so the first made clip of storyboard 12 is
            // version 2 with historyId 122. Version and time derive from the list's size before
            // this entry is added.
            done.histories.push_back({{"historyId", id * 10 + std::int64_t(done.histories.size()) + 1},
                                      {"version", std::int64_t(done.histories.size()) + 1},
                                      {"coverUrl", coverOf(id, done)},
                                      {"createdAt", 1700000000 + std::int64_t(done.histories.size())}});
            // Raised so that the cover's URL changes and a cached picture is not shown for the new
            // clip.
            ++done.coverRevision;
            done.status = "done";
            done.videoPath = standinClipPath({.colour = colour, .seconds = clipSeconds});
            // Five seconds are stored as 5000. From now on itemJson() and timeline() report this
            // length instead of the shot's plan.
            done.videoDurationMs = std::int64_t(clipSeconds) * 1000;
            if (model) done.videoModelId = *model;
            (*made)["contentVersion"] = made->value("contentVersion", std::int64_t(1)) + 1;
        };
        return started(slot, std::move(task));
    }

    // A storyboard is its shot: deleting it removes the shot and raises the copy's version.
    StandinResponse removeStoryboard(const StandinRequest& request) {
        auto t = target(request);
        if (t.refused) return *t.refused;
        // This route takes neither a mutation id nor an expected version, so begin() and done()
        // are not used. Asking again after a success answers that the storyboard is not found.
        const auto storyboardId = parseId(request.pathParam("storyboardId"));
        if (!storyboardId || !shotIn(*t.copy, *storyboardId).first) {
            return businessFailure("storyboard_not_found", "分镜不存在");
        }
        removeShots(*t.copy, {*storyboardId});
        // The board is kept apart from the shot, so removing the shot does not remove it.
        storyboards().byId.erase(*storyboardId);
        ++t.copy->scriptVersion;
        return ok({{"storyboardId", *storyboardId}, {"deleted", true}});
    }
};

}  // namespace

StandinStoryboard& StandinStoryboards::of(std::int64_t storyboardId) {
    // try_emplace leaves an existing board untouched and tells whether a new one was made, so the
    // first history entry is added once.
    auto [it, made] = byId.try_emplace(storyboardId);
    if (made) {
        // Storyboard 12 starts with historyId 121 and version 1. The fixed time, which later
        // entries raise by one, keeps the history in order without reading a clock.
        it->second.histories.push_back({{"historyId", storyboardId * 10 + 1},
                                        {"version", 1},
                                        {"coverUrl", coverPath(storyboardId) + "?v=1"},
                                        {"createdAt", 1700000000}});
    }
    return it->second;
}

std::string StandinStoryboards::coverPath(std::int64_t storyboardId) {
    // Must fit the cover route below, and histories() recognises its own covers by the leading
    // "/standin/".
    return "/standin/storyboards/" + std::to_string(storyboardId) + "/cover.png";
}

void installStoryboardEndpoints(StandinServer& server) {
    // Shared, because each route's function holds a reference to it: the object lives as long as
    // one of these routes does, and they all see the same timelineVersions.
    auto handlers = std::make_shared<Handlers>(Handlers{server});
    const std::string copy = kCopyPath;
    const auto bearer = StandinServer::Access::Bearer;
    // Turns a member function into the plain callable route() expects. The pointer is captured by
    // value, so nothing refers to this function's locals after it returns.
    auto bind = [handlers](StandinResponse (Handlers::*method)(const StandinRequest&)) {
        return [handlers, method](const StandinRequest& request) { return ((*handlers).*method)(request); };
    };
    server.route("GET", copy + "/storyboards", bind(&Handlers::list), bearer);
    server.route("GET", copy + "/storyboards/{storyboardId}", bind(&Handlers::detail), bearer);
    server.route("POST", copy + "/storyboards/generate", bind(&Handlers::generate), bearer);
    server.route("DELETE", copy + "/storyboards/{storyboardId}", bind(&Handlers::removeStoryboard), bearer);
    server.route("POST", copy + "/storyboards/{storyboardId}/video/generate", bind(&Handlers::generateVideo), bearer);
    server.route("GET", copy + "/storyboards/{storyboardId}/histories", bind(&Handlers::histories), bearer);
    server.route("PUT", copy + "/shots/{shotId}", bind(&Handlers::update), bearer);
    server.route("POST", copy + "/shots", bind(&Handlers::create), bearer);
    // "/shots/{shotId}" matches this path too. The route with more literal segments wins, so
    // "order" is not taken for a shot id.
    server.route("PUT", copy + "/shots/order", bind(&Handlers::reorder), bearer);
    server.route("POST", copy + "/shots/batch-delete", bind(&Handlers::batchDelete), bearer);
    server.route("POST", copy + "/shots/{shotId}/delete", bind(&Handlers::remove), bearer);
    server.route("GET", copy + "/episodes/{episodeId}/timeline", bind(&Handlers::timeline), bearer);
    // No access is given, so the default Public applies and a picture can be loaded from its URL
    // without a token.
    server.route("GET", "/standin/storyboards/{storyboardId}/cover.png", bind(&Handlers::cover));
}

void seedGeneratedStoryboards(StandinServer& server, StandinScriptCopy& copy) {
    // Opens the storyboard answers: list(), storyboard() and generateVideo() treat the copy as
    // having none until this is set.
    copy.storyboardGenerated = true;
    auto& boards = server.state<StandinStoryboards>();
    bool first = true;
    for (const auto& episode : copy.episodes) {
        for (const auto& shot : shotsOf(episode)) {
            auto& board = boards.of(shot.value("shotId", std::int64_t(0)));
            // The loop goes on after the first shot because of() above still has to create the
            // other boards. The first shot of the whole copy, not of each episode, gets a finished
            // clip.
            if (!first) continue;
            first = false;
            board.status = "done";
            board.videoPath = standinClipPath({.colour = "blue", .seconds = 5});
        }
    }
}

}  // namespace corvane::standin
