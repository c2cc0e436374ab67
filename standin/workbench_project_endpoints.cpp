/*
 * Serves workbench projects and the model catalogue out of the StandinWorkbenchProjects state kept
 * by the server. Requests on an existing project look it up by id and caller, check their input
 * and only then change it; the answer is rendered from the stored record. Title and context have
 * separate version counters: an edit must name the current number and raises it by one, so of two
 * edits prepared from the same state the second is refused. A new project starts from the
 * catalogue's defaults, with the creation body's context fields laid over them.
 */
#include "standin/workbench_project_endpoints.h"

#include "standin/request_fields.h"
#include "standin/standin_server.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>

namespace corvane::standin {

namespace {

using nlohmann::json;

constexpr int kNotFound = 404;
constexpr int kConflict = 409;
constexpr const char* kProjectsPath = "/api/mobile/v2/workbench/projects";

const std::set<std::string>& createSources() {
    static const std::set<std::string> sources{"home_start", "home_upload", "my_projects_empty"};
    return sources;
}

// videoDuration is no id, but it is listed here because it goes through the same positiveInt check
// as the ids.
bool isContextIdField(const std::string& key) {
    return key == "textModelId" || key == "imageModelId" || key == "videoModelId" || key == "styleId" ||
           key == "videoDuration";
}

// Applies the context fields found in body to context; the first invalid one is named.
std::optional<std::string> applyContextFields(const json& body, StandinProjectContext& context) {
    // nlohmann::json iterates object keys in sorted order, so the field named is the
    // alphabetically first invalid one, not the first one sent. Fields before it have already been
    // written to context by then, so callers pass a copy they can drop.
    for (const auto& [key, value] : body.items()) {
        // Request bookkeeping shares the body with the context fields; without this skip it would
        // be refused as unknown below.
        if (key == "expectedContextVersion" || key == "clientMutationId" || key == "createSource" ||
            key == "idempotencyKey")
            continue;
        if (isContextIdField(key)) {
            // An explicit null clears the style, while leaving styleId out keeps the present one.
            // No other field accepts null this way.
            if (key == "styleId" && value.is_null()) {
                context.styleId.reset();
                continue;
            }
            // The number is not looked up in the catalogue, so a context can hold a model id that
            // model-options does not list.
            const auto number = positiveInt(body, key.c_str());
            if (!number) return key;
            if (key == "textModelId") context.textModelId = *number;
            if (key == "imageModelId") context.imageModelId = *number;
            if (key == "videoModelId") context.videoModelId = *number;
            if (key == "styleId") context.styleId = *number;
            if (key == "videoDuration") context.videoDuration = *number;
        } else if (key == "videoRatio" || key == "videoResolution") {
            const auto text = nonBlankText(body, key.c_str());
            if (!text) return key;
            (key == "videoRatio" ? context.videoRatio : context.videoResolution) = *text;
        } else {
            // Unknown keys are refused rather than ignored. This also covers contextVersion, which
            // a client therefore cannot set directly.
            return key;
        }
    }
    return std::nullopt;
}

// The literals apply when the catalogue is no object or lacks a default; contextVersion keeps its
// initial 1.
StandinProjectContext defaultContext(const json& catalogue) {
    StandinProjectContext context;
    const json defaults = catalogue.is_object() ? catalogue.value("defaults", json::object()) : json::object();
    context.textModelId = defaults.value("textModelId", std::int64_t(1));
    context.imageModelId = defaults.value("imageModelId", std::int64_t(1));
    context.videoModelId = defaults.value("videoModelId", std::int64_t(1));
    // styleId is read with find because value() would throw on the null that the default catalogue
    // holds there. Null or a missing key leaves the project without a style.
    if (const auto style = defaults.find("styleId"); style != defaults.end() && style->is_number_integer())
        context.styleId = style->get<std::int64_t>();
    context.videoRatio = defaults.value("videoRatio", std::string("9:16"));
    context.videoResolution = defaults.value("videoResolution", std::string("720p"));
    context.videoDuration = defaults.value("videoDuration", std::int64_t(5));
    return context;
}

// Keeps nothing but the server reference; project data is fetched from the server's state on each
// call, so one instance can serve all the routes.
struct Handlers {
    StandinServer& server;

    StandinWorkbenchProjects& store() { return server.state<StandinWorkbenchProjects>(); }

    // An unusable id, an unknown project and another user's project all give nullptr, so the
    // callers answer the same 404 and do not reveal that a foreign project exists.
    StandinWorkbenchProject* project(const StandinRequest& request) {
        const auto id = parseId(request.pathParam("id"));
        return id ? store().find(*id, request.userId) : nullptr;
    }

    StandinResponse create(const StandinRequest& request) {
        if (!request.json || !request.json->is_object()) return httpError(400, "JSON body required");
        const json& body = *request.json;
        const auto source = body.find("createSource");
        if (source == body.end() || !source->is_string() || !createSources().contains(source->get<std::string>()))
            return invalidField("createSource");
        const auto key = mutationKey(body, "idempotencyKey");
        if (!key) return invalidField("idempotencyKey");

        auto& projects = store();
        // The user id is part of the key, so two users sending the same idempotencyKey each get
        // their own project.
        const std::string scopedKey = request.userId + "|" + *key;
        if (const auto found = projects.projectsByCreationKey.find(scopedKey);
            found != projects.projectsByCreationKey.end()) {
            // A replay is answered before the context fields are looked at, and with the project
            // as it is now, including later edits. If the project is gone from the store, the code
            // falls through, creates a new one and points the key at it.
            if (const auto* existing = projects.find(found->second, request.userId)) return ok(existing->toJson());
        }
        StandinProjectContext context = defaultContext(projects.modelOptions);
        // Checked before addProject, so a refused creation uses up no project id and leaves no
        // record or key behind.
        if (const auto field = applyContextFields(body, context)) return invalidField(*field);

        auto& created = projects.addProject(request.userId);
        created.createSource = source->get<std::string>();
        created.context = context;
        projects.projectsByCreationKey[scopedKey] = created.projectId;
        return ok(created.toJson());
    }

    StandinResponse get(const StandinRequest& request) {
        const auto* found = project(request);
        if (!found) return httpError(kNotFound, "项目不存在");
        return ok(found->toJson());
    }

    StandinResponse input(const StandinRequest& request) {
        const auto* found = project(request);
        if (!found) return httpError(kNotFound, "项目不存在");
        std::optional<std::int64_t> scriptCopyId;
        // Without the parameter the id stays empty and is rendered as absent; a given but
        // unparsable one is an error. The id is only echoed in the answer, not matched against the
        // project's script copies.
        if (const auto asked = request.queryValue("scriptCopyId")) {
            scriptCopyId = parseId(*asked);
            if (!scriptCopyId) return invalidField("scriptCopyId");
        }
        return ok(found->inputJson(scriptCopyId));
    }

    StandinResponse title(const StandinRequest& request) {
        auto* found = project(request);
        if (!found) return httpError(kNotFound, "项目不存在");
        if (!request.json || !request.json->is_object()) return httpError(400, "JSON body required");
        const json& body = *request.json;
        const auto title = nonBlankText(body, "title");
        if (!title) return invalidField("title");
        const auto expected = positiveInt(body, "expectedVersion");
        if (!expected) return invalidField("expectedVersion");
        if (!mutationKey(body, "clientMutationId")) return invalidField("clientMutationId");
        // The body is fully checked first, so a malformed request is reported as such even when
        // its version is stale too. Example: at projectVersion 1, a request expecting 1 stores the
        // title and moves to 2; sending it again gives the conflict.
        if (*expected != found->projectVersion) return httpError(kConflict, "项目已更新，请刷新后重试");
        found->title = *title;
        found->titleSource = "user";
        ++found->projectVersion;
        return ok(found->toJson());
    }

    StandinResponse context(const StandinRequest& request) {
        auto* found = project(request);
        if (!found) return httpError(kNotFound, "项目不存在");
        if (!request.json || !request.json->is_object()) return httpError(400, "JSON body required");
        const json& body = *request.json;
        const auto expected = positiveInt(body, "expectedContextVersion");
        if (!expected) return invalidField("expectedContextVersion");
        if (!mutationKey(body, "clientMutationId")) return invalidField("clientMutationId");
        // applyContextFields skips these two creation keys silently, so they have to be refused
        // here.
        if (body.contains("createSource")) return invalidField("createSource");
        if (body.contains("idempotencyKey")) return invalidField("idempotencyKey");
        if (*expected != found->context.contextVersion)
            return businessFailure("project_context_changed", "项目配置已被更新，请刷新后重试",
                                   {{"contextVersion", found->context.contextVersion}});
        // Works on a copy: if the body holds a valid imageModelId and a blank videoRatio, the id
        // is already written when the ratio fails, and the stored context must stay untouched.
        StandinProjectContext next = found->context;
        if (const auto field = applyContextFields(body, next)) return invalidField(*field);
        // The version rises on each accepted request, even when no value differs. projectVersion
        // is left alone, so a context edit does not make a pending title edit stale.
        next.contextVersion = found->context.contextVersion + 1;
        found->context = next;
        return ok(found->toJson());
    }

    StandinResponse currentStep(const StandinRequest& request) {
        auto* found = project(request);
        if (!found) return httpError(kNotFound, "项目不存在");
        if (!request.json || !request.json->is_object()) return httpError(400, "JSON body required");
        const auto step = positiveInt(*request.json, "step");
        if (!step || *step > 4) return invalidField("step");
        found->resumeStep = int(*step);
        // resumeStep follows the request in both directions, progressStep never goes back. With
        // progressStep 3, a request for step 2 gives resumeStep 2 and keeps 3; with none yet,
        // counting starts from 1.
        found->progressStep = std::max(found->progressStep.value_or(1), int(*step));
        return ok({{"projectId", found->projectId}, {"resumeStep", *found->resumeStep}});
    }

    StandinResponse modelOptions(const StandinRequest&) { return ok(store().modelOptions); }
};

}  // namespace

// Keys of empty optionals stay in the object. ownerId, createSource and the project list's fields
// are left out.
json StandinWorkbenchProject::toJson() const {
    return {
        {"projectId", projectId},
        {"title", title},
        {"titleSource", titleSource},
        {"projectVersion", projectVersion},
        {"currentScriptCopyId", nullable(currentScriptCopyId)},
        {"context",
         {{"textModelId", context.textModelId},
          {"imageModelId", context.imageModelId},
          {"videoModelId", context.videoModelId},
          {"styleId", nullable(context.styleId)},
          {"videoRatio", context.videoRatio},
          {"videoResolution", context.videoResolution},
          {"videoDuration", context.videoDuration},
          {"contextVersion", context.contextVersion}}},
        {"progressStep", nullable(progressStep)},
        {"resumeStep", nullable(resumeStep)},
    };
}

// The context is taken from toJson so that both answers keep the same shape.
json StandinWorkbenchProject::inputJson(std::optional<std::int64_t> scriptCopyId) const {
    return {
        {"projectId", projectId},
        {"scriptCopyId", nullable(scriptCopyId)},
        {"inputVersion", inputVersion},
        {"ideaText", ideaText},
        {"referencedAssets", referencedAssets},
        {"canUploadNewFile", canUploadNewFile},
        {"file", file},
        {"context", toJson()["context"]},
    };
}

StandinWorkbenchProjects::StandinWorkbenchProjects() : modelOptions(defaultModelOptions()) {}

// Ids count up from nextProjectId, so the first project gets 101 by default. The returned
// reference survives later additions, since std::map does not move its elements; it ends when the
// project is erased.
StandinWorkbenchProject& StandinWorkbenchProjects::addProject(const std::string& ownerId) {
    const std::int64_t id = nextProjectId++;
    StandinWorkbenchProject project;
    project.projectId = id;
    project.ownerId = ownerId;
    project.context = defaultContext(modelOptions);
    project.updatedAt =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return projects.insert_or_assign(id, std::move(project)).first->second;
}

StandinWorkbenchProject* StandinWorkbenchProjects::find(std::int64_t projectId, const std::string& userId) {
    const auto it = projects.find(projectId);
    if (it == projects.end() || it->second.ownerId != userId) return nullptr;
    return &it->second;
}

// The defaults agree with the lists: 1, 11 and 21 are the first model of each kind, and 9:16, 720p
// and 5 are all offered by video model 21. Keep them in step when editing either.
json StandinWorkbenchProjects::defaultModelOptions() {
    return {
        {"defaults",
         {{"textModelId", 1},
          {"imageModelId", 11},
          {"videoModelId", 21},
          {"videoRatio", "9:16"},
          {"videoResolution", "720p"},
          {"videoDuration", 5},
          {"styleId", nullptr}}},
        {"textModels", json::array({{{"modelId", 1}, {"name", "剧本模型 标准版"}},
                                    {{"modelId", 2}, {"name", "剧本模型 长篇版"}}})},
        {"imageModels",
         json::array({{{"modelId", 11},
                       {"name", "画面模型 标准版"},
                       {"aspectRatios", {"9:16", "16:9", "1:1"}},
                       {"qualities", {"1k", "2k"}}},
                      {{"modelId", 12},
                       {"name", "画面模型 精绘版"},
                       {"aspectRatios", {"9:16", "16:9"}},
                       {"qualities", {"2k"}}}})},
        {"videoModels",
         json::array({{{"modelId", 21},
                       {"name", "视频模型 标准版"},
                       {"aspectRatios", {"9:16", "16:9"}},
                       {"qualities", {"720p", "1080p"}},
                       {"durations", {5, 10}},
                       {"defaultDuration", 5}},
                      {{"modelId", 22},
                       {"name", "视频模型 高清版"},
                       {"aspectRatios", {"9:16"}},
                       {"qualities", {"1080p"}},
                       {"durations", {5}},
                       {"defaultDuration", 5}}})},
    };
}

void installWorkbenchProjectEndpoints(StandinServer& server) {
    // Every route's lambda shares ownership of this one object, which lives as long as any of
    // them. It refers to the server, so the server must outlive the routes.
    auto handlers = std::make_shared<Handlers>(Handlers{server});
    const std::string project = std::string(kProjectsPath) + "/{id}";
    const auto bearer = StandinServer::Access::Bearer;
    server.route("POST", kProjectsPath, [handlers](const StandinRequest& r) { return handlers->create(r); }, bearer);
    server.route("GET", project, [handlers](const StandinRequest& r) { return handlers->get(r); }, bearer);
    server.route("GET", project + "/input", [handlers](const StandinRequest& r) { return handlers->input(r); }, bearer);
    server.route("PUT", project + "/title", [handlers](const StandinRequest& r) { return handlers->title(r); }, bearer);
    server.route("PUT", project + "/context", [handlers](const StandinRequest& r) { return handlers->context(r); },
                 bearer);
    server.route("PUT", project + "/current-step",
                 [handlers](const StandinRequest& r) { return handlers->currentStep(r); }, bearer);
    server.route("GET", "/api/mobile/v2/workbench/model-options",
                 [handlers](const StandinRequest& r) { return handlers->modelOptions(r); }, bearer);
}

}  // namespace corvane::standin
