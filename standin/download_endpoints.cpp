/*
 * Answers requests to download exported episode videos by handing out tokens, and serves a file to
 * whoever presents one. The single and the batch request both find the script copy through the
 * user's project, check the export, start or poll its transcode task, and issue a token once
 * nothing is left to wait for. The episode list reads the same exports but issues no token. The
 * file route goes from token to export id to file path. Exports, tokens and tasks live in the
 * server's shared state, so the handlers keep nothing between requests.
 */
#include "standin/download_endpoints.h"

#include "standin/ai_task_route.h"
#include "standin/export_endpoints.h"
#include "standin/media_endpoints.h"
#include "standin/request_fields.h"
#include "standin/script_copy_endpoints.h"
#include "standin/standin_server.h"
#include "standin/workbench_project_endpoints.h"

#include <chrono>
#include <memory>

namespace corvane::standin {

namespace {

using nlohmann::json;

constexpr const char* kCopyPath = "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}";
// Both the route pattern and file() build on this prefix, so the two have to agree.
constexpr const char* kTokenPrefix = "/api/mobile/v2/workbench/downloads/";
// Added to the current time to give the expiresAt of an answer, in Unix seconds.
constexpr std::int64_t kTokenLifetimeSeconds = 3600;

std::int64_t nowSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// Holds just a reference, so the server has to outlive the routes that use it.
struct Handlers {
    StandinServer& server;

    StandinDownloads& store() { return server.state<StandinDownloads>(); }
    StandinExports& exports() { return server.state<StandinExports>(); }

    // The project is looked up with the user of the request, and the copy only inside that
    // project. An unparsable id, an unknown project and an unknown copy all give nullptr, which
    // callers answer with the same 404.
    StandinScriptCopy* copyOf(const StandinRequest& request) {
        const auto projectId = parseId(request.pathParam("id"));
        auto* project = projectId ? server.state<StandinWorkbenchProjects>().find(*projectId, request.userId) : nullptr;
        if (!project) return nullptr;
        const auto copyId = parseId(request.pathParam("copyId"));
        return copyId ? server.state<StandinScriptCopies>().findCopy(project->projectId, *copyId) : nullptr;
    }

    // One map holds the exports of all projects, so an id alone proves nothing: an export
    // belonging to another project or copy counts as not found.
    StandinExport* exportOf(const StandinScriptCopy& copy, std::int64_t exportId) {
        const auto found = exports().exports.find(exportId);
        if (found == exports().exports.end()) return nullptr;
        auto& item = found->second;
        return item.projectId == copy.projectId && item.scriptCopyId == copy.scriptCopyId ? &item : nullptr;
    }

    std::string issueToken(std::int64_t exportId) {
        auto& downloads = store();
        // A preset text is used for one token and then cleared. The argument of value_or is
        // evaluated either way, so the counter moves on even then: with nextToken at 5 and a
        // preset "x", this token is "x" and the following one "dl-6".
        std::string token = downloads.nextTokenText.value_or("dl-" + std::to_string(downloads.nextToken++));
        downloads.nextTokenText.reset();
        downloads.tokens[token] = exportId;
        return token;
    }

    // Ready, or the task of its transcode while that runs: the first request starts it.
    std::optional<std::int64_t> transcodeRunning(const StandinExport& item) {
        auto& downloads = store();
        // Exports not in this set are ready at once and get no task.
        if (!downloads.needsTranscode.contains(item.exportId)) return std::nullopt;
        auto& tasks = server.state<StandinAiTasks>();
        const auto started = downloads.transcodeTaskOf.find(item.exportId);
        if (started == downloads.transcodeTaskOf.end()) {
            StandinMachineTask task;
            task.taskType = "download_transcode";
            task.projectId = item.projectId;
            task.scriptCopyId = item.scriptCopyId;
            task.queuedMs = downloads.transcodeQueuedMs;
            task.runningMs = downloads.transcodeRunningMs;
            task.endStatus = downloads.transcodeEndStatus;
            const std::int64_t id = addMachineTask(server, task);
            // Remembering the task makes later requests, single or batch, report the same id
            // instead of starting another transcode.
            downloads.transcodeTaskOf[item.exportId] = id;
            return id;
        }
        const auto& task = tasks.machineTasks.at(started->second);
        // Any status but success keeps returning the task id, so a task that ends otherwise does
        // not lead to a token.
        if (task.statusAt(tasks.nowMs()) != "success") return started->second;
        // From here on the first check above answers for this export, without looking at the task
        // again.
        downloads.needsTranscode.erase(item.exportId);
        return std::nullopt;
    }

    // Each call issues a new token, so call it once per answer, and only after transcodeRunning()
    // returned nothing.
    json readyAnswer(const StandinExport& item) {
        return {{"status", "ready"},
                {"token", issueToken(item.exportId)},
                {"expiresAt", nowSeconds() + kTokenLifetimeSeconds},
                {"exportNo", "EP-" + std::to_string(item.exportId)},
                {"durationMs", 0}};
    }

    StandinResponse requestDownload(const StandinRequest& request) {
        auto* copy = copyOf(request);
        if (!copy) return httpError(404, "剧本副本不存在");
        const auto exportId = parseId(request.pathParam("exportId"));
        auto* item = exportId ? exportOf(*copy, *exportId) : nullptr;
        if (!item) return httpError(404, "导出记录不存在");
        if (item->status == "failed") return ok({{"status", "failed"}, {"errorMessage", item->errorMessage}});
        // Covers every status other than failed and success, and also a success that has no file
        // yet.
        if (item->status != "success" || item->filePath.empty()) return ok({{"status", "queued"}});
        if (const auto task = transcodeRunning(*item)) return ok({{"status", "processing"}, {"taskId", *task}});
        return ok(readyAnswer(*item));
    }

    // Works on its own copy of fields and returns it with the episode's number and name added. An
    // id the copy doesn't have returns the fields unchanged.
    json episodeOf(const StandinScriptCopy& copy, std::int64_t episodeId, json fields) {
        for (std::size_t i = 0; i < copy.episodes.size(); ++i) {
            const auto& episode = copy.episodes[i];
            if (episode.value("episodeId", std::int64_t(0)) != episodeId) continue;
            // Without a stored number the position counts from 1: the third episode, at i = 2,
            // becomes 3.
            fields["episodeNo"] = episode.value("episodeNo", std::int64_t(i + 1));
            fields["displayName"] = episode.value("title", std::string());
        }
        return fields;
    }

    StandinResponse batch(const StandinRequest& request) {
        auto* copy = copyOf(request);
        if (!copy) return httpError(404, "剧本副本不存在");
        // A missing body is treated as an empty object, so it ends in the same 422 as items that
        // are absent, empty or not an array.
        const json& body = request.json ? *request.json : json::object();
        const auto items = body.contains("items") && body["items"].is_array() ? body["items"] : json::array();
        if (items.empty()) return httpError(422, "items must not be empty");
        json answered = json::array();
        for (const auto& wanted : items) {
            const auto episodeId = wanted.is_object() ? wanted.value("episodeId", std::int64_t(0)) : 0;
            const auto exportId = wanted.is_object() ? wanted.value("exportId", std::int64_t(0)) : 0;
            json item{{"episodeId", episodeId}, {"exportId", exportId}};
            auto* found = exportOf(*copy, exportId);
            // A bad item fails alone while the rest of the batch is still answered. The episode
            // must match too: export 7 of episode 2, asked for as episode 3, is refused.
            if (!found || found->episodeId != episodeId || found->status != "success" || found->filePath.empty()) {
                item["status"] = "failed";
                item["message"] = "该分集暂无可下载的成片";
            } else if (const auto task = transcodeRunning(*found)) {
                item["status"] = "pending";
                item["taskId"] = *task;
                item["progress"] = 0;
            } else {
                // Kept in a local because a second call would issue a second token.
                const json ready = readyAnswer(*found);
                item["status"] = "ready";
                item["downloadToken"] = ready["token"];
                item["expiresAt"] = ready["expiresAt"];
            }
            answered.push_back(episodeOf(*copy, episodeId, item));
        }
        return ok({{"downloadItems", answered}});
    }

    // The merged video is as long as its clips.
    static std::int64_t secondsOf(const StandinExport& item) {
        // Paths that match no clip add nothing: clips of 5 and 10 seconds plus an unknown path
        // give 15.
        std::int64_t seconds = 0;
        for (const auto& path : item.clipPaths)
            if (const auto clip = standinClipOfPath(path)) seconds += clip->seconds;
        return seconds;
    }

    // The newest finished export of the episode.
    const StandinExport* latestOf(const StandinScriptCopy& copy, std::int64_t episodeId) {
        // Walks from the highest id down; ids are handed out in rising order, so the first match
        // is the newest.
        for (auto it = exports().exports.rbegin(); it != exports().exports.rend(); ++it) {
            const auto& item = it->second;
            if (item.projectId == copy.projectId && item.scriptCopyId == copy.scriptCopyId &&
                item.episodeId == episodeId && item.status == "success" && item.downloadable && !item.filePath.empty())
                return &item;
        }
        return nullptr;
    }

    StandinResponse list(const StandinRequest& request) {
        auto* copy = copyOf(request);
        if (!copy) return httpError(404, "剧本副本不存在");
        json entries = json::array();
        for (const auto& episode : copy->episodes) {
            const auto episodeId = episode.value("episodeId", std::int64_t(0));
            const auto* latest = latestOf(*copy, episodeId);
            json entry{{"episodeId", episodeId},
                       {"exportStatus", latest ? "success" : "none"},
                       {"downloadable", latest != nullptr},
                       {"durationSeconds", latest ? secondsOf(*latest) : 0}};
            if (latest) {
                entry["exportId"] = latest->exportId;
                entry["currentDownloadableQuality"] = "1080p";
                // Falls back to the creation time when no completion time was recorded.
                entry["generatedAt"] = latest->completedAt.value_or(latest->createdAt);
            } else {
                entry["disabledReason"] = "not_exported";  // the client words it
            }
            entries.push_back(episodeOf(*copy, episodeId, entry));
        }
        return ok({{"scriptCopyId", copy->scriptCopyId}, {"episodeDownloadItems", entries}});
    }

    StandinResponse file(const StandinRequest& request) {
        // The token is whatever follows the prefix, so a path ending in "downloads/dl-7" gives
        // "dl-7".
        const std::string token = request.path.substr(std::string(kTokenPrefix).size());
        const auto found = store().tokens.find(token);
        if (token.empty() || found == store().tokens.end())
            return businessFailure("download_token_invalid", "下载凭证已失效");
        // A token stores only the export id, so the path is read at download time. An export that
        // has since gone or lost its file gets a different error code from an unknown token. The
        // token stays in the table, so the link can be fetched again.
        const auto item = exports().exports.find(found->second);
        if (item == exports().exports.end() || item->second.filePath.empty())
            return businessFailure("download_media_missing", "文件已不存在");
        return fileResponse(item->second.filePath, "video/mp4");
    }
};

}  // namespace

void installDownloadEndpoints(StandinServer& server) {
    // Every route's function holds a share of this one object, which keeps it alive after this
    // function returns.
    auto handlers = std::make_shared<Handlers>(Handlers{server});
    const std::string copy = kCopyPath;
    const auto bearer = StandinServer::Access::Bearer;
    auto bind = [handlers](StandinResponse (Handlers::*method)(const StandinRequest&)) {
        return [handlers, method](const StandinRequest& request) { return ((*handlers).*method)(request); };
    };
    server.route("POST", copy + "/exports/{exportId}/download", bind(&Handlers::requestDownload), bearer);
    server.route("POST", copy + "/downloads", bind(&Handlers::batch), bearer);
    server.route("GET", copy + "/downloads/episodes", bind(&Handlers::list), bearer);
    // The token is the credential: a download link works without the bearer token.
    server.route("GET", std::string(kTokenPrefix) + "*", bind(&Handlers::file));
}

// Adds a finished export and its token directly, without a request. Both numbers come from the
// shared counters, so they don't clash with those given out by requests. A preset token text is
// left for the next issueToken().
std::string seedStandinDownload(StandinServer& server, const std::string& filePath) {
    const auto lock = server.lockState();
    auto& exports = server.state<StandinExports>();
    StandinExport item;
    item.exportId = exports.nextExportId++;
    item.status = "success";
    item.downloadable = true;
    item.filePath = filePath;
    exports.exports[item.exportId] = item;
    auto& downloads = server.state<StandinDownloads>();
    const std::string token = "dl-" + std::to_string(downloads.nextToken++);
    downloads.tokens[token] = item.exportId;
    return token;
}

}  // namespace corvane::standin
