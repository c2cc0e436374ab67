#include "standin/style_endpoints.h"

#include "standin/ai_task_route.h"
#include "standin/home_endpoints.h"
#include "standin/standin_request.h"
#include "standin/standin_response.h"
#include "standin/standin_server.h"

#include <QBuffer>
#include <QImage>

#include <chrono>
#include <regex>

namespace corvane::standin {
namespace {

using nlohmann::json;

const std::string kStylesPath = "/api/mobile/v2/workbench/styles";
// The same prefix is written out again in the preset pattern of image() and in the image route, so
// the three have to change together.
const std::string kImagePrefix = "/standin/images/styles/";

std::int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Strips ASCII blanks at both ends and keeps inner ones: for "  a b " first is 2 and the last kept
// index 4, so 3 characters, "a b", remain. Text of blanks alone gives an empty string, which
// create() treats as missing.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The name must keep matching the pattern in image(), which reads the id back out of it: 101 gives
// "preset-101.png".
std::string presetImageName(std::int64_t styleId) { return "preset-" + std::to_string(styleId) + ".png"; }

// The image URL is made absolute with the base URL of the moment; a preset without an image has no
// such key at all, rather than an empty one.
json presetJson(const StandinPresetStyle& preset, const std::string& baseUrl) {
    json object{{"kind", "preset"},
                {"styleId", preset.styleId},
                {"name", preset.name},
                {"prompt", preset.prompt},
                {"categoryId", preset.categoryId}};
    if (preset.withImage) object["referenceImageUrl"] = baseUrl + StandinStyles::imagePath(presetImageName(preset.styleId));
    return object;
}

// Both URLs go out exactly as stored, without a base URL added, and an empty one is left out. The
// owner's id is not part of the answer.
json customJson(const StandinCustomStyle& style) {
    json object{{"kind", "custom"},
                {"styleId", style.styleId},
                {"name", style.name},
                {"prompt", style.prompt},
                {"taskStatus", style.taskStatus},
                {"createdAt", style.createdAt},
                {"updatedAt", style.updatedAt}};
    if (!style.referenceImageUrl.empty()) object["referenceImageUrl"] = style.referenceImageUrl;
    if (!style.generatedImageUrl.empty()) object["generatedImageUrl"] = style.generatedImageUrl;
    return object;
}

json categoryHead(const StandinStyleCategory& category) {
    return {{"categoryId", category.categoryId},
            {"categoryName", category.categoryName},
            {"isDefault", category.isDefault},
            {"sort", category.sort}};
}

// The buffer writes straight into bytes, and the string carries the binary data by length, so zero
// bytes inside the PNG survive.
std::string toPng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 90);
    return bytes.toStdString();
}

// "image/resize,m_lfit,w_400,q_80": the width asked for, when the value is such a resize.
std::optional<int> resizeWidth(const std::string& process) {
    // The whole value has to match, so another operation or a fifth width digit gives nothing. At
    // most four digits also keep stoi within range. "w_400,q_80" yields 400; the quality is
    // accepted but not used. "w_0" matches too, which is why the caller checks for a width below
    // 1.
    static const std::regex pattern(R"(image/resize,m_lfit,w_(\d{1,4})(,q_\d{1,3})?)");
    std::smatch match;
    if (!std::regex_match(process, match, pattern)) return std::nullopt;
    return std::stoi(match[1].str());
}

// Holds nothing but the reference to the server, which must outlive it; all data lives in the
// server's state.
struct Handlers {
    StandinServer& server;

    StandinStyles& styles() { return server.state<StandinStyles>(); }

    // The pointers lead into the store's own container, so use them before a style is added or
    // removed.
    std::vector<const StandinCustomStyle*> customOf(const std::string& userId) {
        std::vector<const StandinCustomStyle*> own;
        for (const auto& style : styles().customStyles)
            if (style.ownerId == userId) own.push_back(&style);
        return own;
    }

    StandinResponse list(const StandinRequest& request) {
        auto& store = styles();
        const std::string base = server.baseUrl();
        const auto own = customOf(request.userId);
        json custom = json::array();
        for (const auto* style : own) custom.push_back(customJson(*style));
        json data;
        // The same presets and custom styles are answered in one of three layouts, chosen by the
        // store; the limit and the image models follow in each of them.
        switch (store.shape) {
        case StandinStyles::Shape::categories: {
            json categories = json::array();
            for (const auto& category : store.categories) {
                json entry = categoryHead(category);
                json list = json::array();
                for (const auto& preset : category.presets) list.push_back(presetJson(preset, base));
                // The category is recognised by its name, not its id, and its styles become the
                // caller's custom ones in place of any presets it has.
                if (category.categoryName == "自定义") list = custom;
                entry["styles"] = list;
                categories.push_back(entry);
            }
            // Without a category of its own, the custom styles ride in the first one.
            const bool customCategory = std::any_of(store.categories.begin(), store.categories.end(),
                                                    [](const auto& c) { return c.categoryName == "自定义"; });
            // The check for an empty list matters because indexing an empty JSON array would
            // create an element. With no categories at all, custom styles appear only in the
            // "used" count.
            if (!customCategory && !categories.empty())
                for (const auto& style : custom) categories[0]["styles"].push_back(style);
            data["categories"] = categories;
            break;
        }
        case StandinStyles::Shape::presetCategories: {
            json categories = json::array();
            for (const auto& category : store.categories) {
                json entry = categoryHead(category);
                entry["presets"] = json::array();
                for (const auto& preset : category.presets) entry["presets"].push_back(presetJson(preset, base));
                categories.push_back(entry);
            }
            data["presetCategories"] = categories;
            data["customStyles"] = custom;
            break;
        }
        case StandinStyles::Shape::flat: {
            json presets = json::array();
            for (const auto& category : store.categories)
                for (const auto& preset : category.presets) presets.push_back(presetJson(preset, base));
            data["presets"] = presets;
            data["customStyles"] = custom;
            break;
        }
        }
        data["limit"] = {{"max", store.customLimit}, {"used", static_cast<std::int64_t>(own.size())}};
        data["imageModelOptions"] = store.imageModelOptions;
        return ok(data);
    }

    StandinResponse create(const StandinRequest& request) {
        if (!request.json || !request.json->is_object()) return httpError(400, "Invalid JSON body");
        const json& body = *request.json;
        // A missing key, a value that isn't a string and a blank string all come out empty, so one
        // empty() check covers the three.
        auto text = [&body](const char* key) {
            const auto found = body.find(key);
            return found != body.end() && found->is_string() ? trimmed(found->get<std::string>()) : std::string();
        };
        const std::string name = text("name");
        const std::string prompt = text("prompt");
        if (name.empty() || prompt.empty()) return httpError(400, "name and prompt are required");
        const auto generate = body.find("generateReferenceImage");
        // The flag has no default: leaving it out, or sending it as text or a number, is refused.
        if (generate == body.end() || !generate->is_boolean()) return httpError(400, "generateReferenceImage is required");
        const bool generating = generate->get<bool>();
        if (generating && text("clientMutationId").empty()) return httpError(400, "clientMutationId is required");
        auto& store = styles();
        // The limit counts per user and is checked before the new style is added: with a limit of
        // 5, the fifth style passes and the sixth is refused. No id has been used up by then.
        if (static_cast<std::int64_t>(customOf(request.userId).size()) >= store.customLimit) {
            return businessFailure("style_limit_reached", "自定义风格数量已达上限",
                                   {{"max", store.customLimit}, {"used", store.customLimit}});
        }
        StandinCustomStyle style;
        style.styleId = store.nextStyleId++;
        style.ownerId = request.userId;
        style.name = name;
        style.prompt = prompt;
        style.referenceImageUrl = text("referenceImageUrl");
        style.taskStatus = generating ? "queued" : "none";
        style.createdAt = style.updatedAt = nowSeconds();
        store.customStyles.push_back(style);
        json data{{"style", customJson(style)}};
        if (generating) {
            // The outcome is copied into the task now, so changing nextTaskOutcome later affects
            // only tasks made after that.
            StandinStyleTask task{.taskId = nextAiTaskId(server),
                                  .styleId = style.styleId,
                                  .ownerId = request.userId,
                                  .outcome = store.nextTaskOutcome,
                                  .createdAt = nowSeconds()};
            store.tasks[task.taskId] = task;
            data["referenceTask"] = {{"taskType", "style_reference_generation"},
                                     {"taskId", task.taskId},
                                     {"taskStatus", "queued"},
                                     {"styleId", style.styleId}};
        }
        return ok(data);
    }

    StandinResponse remove(const StandinRequest& request) {
        const std::string idText = request.pathParam("styleId");
        std::int64_t id = 0;
        // stoll throws both for text that doesn't start with a number and for one too large for
        // the type; either ends as a 400.
        try {
            id = std::stoll(idText);
        } catch (...) {
            return httpError(400, "Invalid style id");
        }
        auto& custom = styles().customStyles;
        // The owner is part of the match, so another user's style gets the same answer as one that
        // doesn't exist.
        const auto found = std::find_if(custom.begin(), custom.end(), [&](const StandinCustomStyle& style) {
            return style.styleId == id && style.ownerId == request.userId;
        });
        if (found == custom.end()) return businessFailure("style_not_found", "风格不存在或已删除");
        // A task of this style stays in the store and can still be read to its end;
        // setStyleStatus() then finds no style to change.
        custom.erase(found);
        return ok({{"deleted", true}, {"styleId", id}});
    }

    std::optional<StandinResponse> task(const StandinRequest& request, std::int64_t id) {
        auto& store = styles();
        const auto found = store.tasks.find(id);
        // No value means the id is not a style task, which differs from the 404 below for a style
        // task of another user.
        if (found == store.tasks.end()) return std::nullopt;
        if (found->second.ownerId != request.userId) return httpError(404, "Task not found");
        auto& entry = found->second;
        // The answer is built before the step, so a new task reads as queued, then running, then
        // its outcome. The style is one step ahead: once the second read has answered "running",
        // it already has its final status. Advancing first would hide the queued state.
        const json answer = taskJson(entry);
        advance(entry);
        return ok(answer);
    }

    json taskJson(const StandinStyleTask& entry) {
        json record{{"taskId", entry.taskId},
                    {"taskType", "style_reference_generation"},
                    {"taskStatus", entry.status},
                    {"stage", entry.status == "success" ? "completed" : entry.status},
                    {"progress", entry.status == "queued" ? 0 : entry.status == "running" ? 50 : 100},
                    {"projectId", 0},
                    {"createdAt", entry.createdAt}};
        if (entry.status == "failed") {
            record["errorCode"] = "generation_failed";
            record["errorMessage"] = "参考图生成失败";
        }
        // The finish time is taken at each read rather than stored, so it moves on when an ended
        // task is read again.
        if (entry.status == "success" || entry.status == "failed") record["finishedAt"] = nowSeconds();
        return record;
    }

    // Each read moves the task one step; its end draws the picture or marks the style failed.
    void advance(StandinStyleTask& entry) {
        if (entry.status == "queued") {
            entry.status = "running";
            setStyleStatus(entry.styleId, "running", {});
        } else if (entry.status == "running") {
            // Any outcome other than "success" marks the style failed. Once ended, the task
            // matches neither branch and further reads change nothing.
            entry.status = entry.outcome;
            if (entry.outcome == "success") {
                const std::string name = "generated-" + std::to_string(entry.styleId) + ".png";
                // The picture is stored under the very path the style's URL is built from, because
                // image() searches by request path. The task's word is "success", the style's
                // "succeeded".
                styles().images[StandinStyles::imagePath(name)] = standinPicturePng(640, 480, entry.styleId);
                setStyleStatus(entry.styleId, "succeeded", server.baseUrl() + StandinStyles::imagePath(name));
            } else {
                setStyleStatus(entry.styleId, "failed", {});
            }
        }
    }

    void setStyleStatus(std::int64_t styleId, const std::string& status, const std::string& generated) {
        for (auto& style : styles().customStyles) {
            if (style.styleId != styleId) continue;
            style.taskStatus = status;
            // An empty URL means there is no new picture, so an earlier one is kept.
            if (!generated.empty()) style.generatedImageUrl = generated;
            style.updatedAt = nowSeconds();
        }
    }

    // The image host: a stored or drawn PNG, or the object storage's resized copy of it.
    StandinResponse image(const StandinRequest& request) {
        auto& images = styles().images;
        auto found = images.find(request.path);
        if (found == images.end()) {
            // Only preset names are drawn on demand, and the picture is kept for later requests.
            // Any other name must already be stored, as advance() does for generated ones.
            static const std::regex preset(R"(/standin/images/styles/preset-(\d+)\.png)");
            std::smatch match;
            if (!std::regex_match(request.path, match, preset)) return httpError(404);
            found = images.emplace(request.path, standinPicturePng(1024, 768, std::stoll(match[1].str()))).first;
        }
        const auto process = request.queryValue("x-tos-process");
        if (!process) return rawResponse(200, found->second, "image/png");
        const auto width = resizeWidth(*process);
        if (!width || *width < 1) return httpError(400, "Unsupported image process");
        QImage picture = QImage::fromData(QByteArray::fromStdString(found->second));
        if (picture.isNull()) return httpError(500, "Stored image is unreadable");
        // The picture is only ever shrunk, with its proportions kept: 1024x768 at w_400 becomes
        // 400x300, while w_2000 leaves it at 1024x768.
        if (picture.width() > *width) picture = picture.scaledToWidth(*width, Qt::SmoothTransformation);
        return rawResponse(200, toPng(picture), "image/png");
    }
};

}  // namespace

// Each preset repeats the id of the category around it, since presetJson() reports the preset's
// own. The last category has no presets, and its name is what list() looks for: renamed, the
// custom styles would move to the first category in the categories layout.
std::vector<StandinStyleCategory> StandinStyles::defaultCategories() {
    return {
        {.categoryId = 11,
         .categoryName = "热门",
         .isDefault = true,
         .sort = 1,
         .presets = {{.styleId = 101, .name = "电影质感", .prompt = "电影级光影，浅景深，胶片颗粒", .categoryId = 11},
                     {.styleId = 102, .name = "国风水墨", .prompt = "水墨晕染，留白构图，淡雅设色", .categoryId = 11},
                     {.styleId = 103, .name = "赛博霓虹", .prompt = "霓虹灯光，雨夜街道，高对比", .categoryId = 11}}},
        {.categoryId = 12,
         .categoryName = "动漫",
         .isDefault = false,
         .sort = 2,
         .presets = {{.styleId = 201, .name = "日系清新", .prompt = "明亮色彩，柔和阴影，清新线条", .categoryId = 12},
                     {.styleId = 202, .name = "厚涂插画", .prompt = "厚涂笔触，浓郁色彩，体积光", .categoryId = 12}}},
        {.categoryId = 19, .categoryName = "自定义", .isDefault = false, .sort = 9, .presets = {}},
    };
}

// The outer json::array keeps the list an array, while the inner lists of key and value pairs turn
// into objects.
json StandinStyles::defaultImageModels() {
    return json::array({{{"imageModelId", 31}, {"name", "澜鸢绘图 2.0"}, {"isDefault", true}},
                        {{"imageModelId", 32}, {"name", "澜鸢绘图 Lite"}, {"isDefault", false}}});
}

std::string StandinStyles::imagePath(const std::string& name) { return kImagePrefix + name; }

void installStyleEndpoints(StandinServer& server) {
    // Each route's lambda and the task reader share ownership, so the handlers live as long as any
    // of them does, well past this function's return.
    auto handlers = std::make_shared<Handlers>(Handlers{server});
    const auto bearer = StandinServer::Access::Bearer;
    auto bind = [handlers](StandinResponse (Handlers::*method)(const StandinRequest&)) {
        return [handlers, method](const StandinRequest& request) { return ((*handlers).*method)(request); };
    };
    server.route("GET", kStylesPath, bind(&Handlers::list), bearer);
    server.route("POST", kStylesPath, bind(&Handlers::create), bearer);
    server.route("DELETE", kStylesPath + "/{styleId}", bind(&Handlers::remove), bearer);
    addAiTaskReader(server, [handlers](const StandinRequest& request, std::int64_t id) { return handlers->task(request, id); });
    // No bearer access is passed here, unlike for the three style routes, and image() never looks
    // at the user.
    server.route("GET", "/standin/images/styles/{name}", bind(&Handlers::image));
}

}  // namespace corvane::standin
