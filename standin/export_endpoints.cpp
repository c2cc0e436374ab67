/*
 * Creates, polls and lists export batches, and writes the merged mp4 files behind them. A creation
 * request sorts its episodes into earlier exports it can hand out again and new ones that start as
 * "processing". Nothing runs in the background: a later request calls settle(), which checks
 * whether the batch is due and, if so, has produce() join the clips before that same request is
 * answered. The handlers share StandinExports in the server's state, where batches refer to
 * exports by id, so an export has to be in the map before its batch is settled or printed.
 */
#include "standin/export_endpoints.h"

#include "standin/media_endpoints.h"
#include "standin/request_fields.h"
#include "standin/script_copy_endpoints.h"
#include "standin/standin_server.h"
#include "standin/storyboard_endpoints.h"
#include "standin/workbench_project_endpoints.h"

#include <QFileInfo>

#include <chrono>

namespace corvane::standin {

namespace {

using nlohmann::json;

constexpr int kNotFound = 404;
// Compared with the trimmed id's size in bytes, not characters.
constexpr std::size_t kMaxMutationIdLength = 4096;
constexpr const char* kCopyPath = "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}";
// Serves twice: on a single export without a usable clip, and on a batch in which no export
// succeeded.
constexpr const char* kNoClips = "分集没有可导出的镜头视频";

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Text of nothing but whitespace gives an empty string, which create() refuses as a missing id.
// After that check a last character is sure to exist: "  ab " has its first at 2 and its last at
// 3, so 2 characters are kept.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The one JSON shape of an export, shared by the batch answers and standinLastExports(). The
// export number is derived from the id: 9101 reads "EXP-9101".
json exportJson(const StandinExport& item) {
    return {{"exportId", item.exportId},
            {"episodeId", item.episodeId},
            {"exportNo", "EXP-" + std::to_string(item.exportId)},
            {"status", item.status},
            {"downloadable", item.downloadable},
            {"invalidated", item.invalidated},
            {"sizeMb", item.sizeMb},
            {"coverUrl", ""},
            {"createdAt", item.createdAt},
            {"completedAt", nullable(item.completedAt)},
            {"errorMessage", item.errorMessage}};
}

// Holds no state of its own, only the server reference, so the server has to outlive the routes
// bound to it.
struct Handlers {
    StandinServer& server;

    StandinExports& store() { return server.state<StandinExports>(); }

    // Either `copy` or `refused` is set. Callers return `refused` first; only then may they
    // dereference `copy`.
    struct Target {
        StandinScriptCopy* copy = nullptr;
        std::optional<StandinResponse> refused;
    };
    // Resolves the path in two steps, the project with the caller's user id and then the copy
    // within that project. An id that does not parse ends in the same 404 as an unknown one.
    Target target(const StandinRequest& request) {
        const auto projectId = parseId(request.pathParam("id"));
        auto* project = projectId ? server.state<StandinWorkbenchProjects>().find(*projectId, request.userId) : nullptr;
        if (!project) return {.refused = httpError(kNotFound, "项目不存在")};
        const auto copyId = parseId(request.pathParam("copyId"));
        auto* copy = copyId ? server.state<StandinScriptCopies>().findCopy(project->projectId, *copyId) : nullptr;
        if (!copy) return {.refused = httpError(kNotFound, "剧本副本不存在")};
        return {.copy = copy};
    }

    // The finished shot clips of the episode, in shot order.
    std::vector<std::string> clipsOf(const StandinScriptCopy& copy, std::int64_t episodeId) {
        std::vector<std::string> clips;
        // An empty list is no error here: the export is still created, and produce() fails it
        // later.
        if (!copy.storyboardGenerated) return clips;
        const auto& boards = server.state<StandinStoryboards>().byId;
        for (const auto& episode : copy.episodes) {
            // An entry without an id reads as 0, which matches no request because create() accepts
            // only ids from 1 up.
            if (episode.value("episodeId", std::int64_t(0)) != episodeId) continue;
            for (const auto& shot : episode.value("shots", json::array())) {
                const auto board = boards.find(shot.value("shotId", std::int64_t(0)));
                // Unfinished shots are left out and do not block the export. With shots A and C
                // done and B pending the list is A, C; once B is done it becomes A, B, C, and
                // reusable() no longer matches the earlier export.
                if (board != boards.end() && board->second.status == "done" && !board->second.videoPath.empty())
                    clips.push_back(board->second.videoPath);
            }
        }
        return clips;
    }

    bool hasEpisode(const StandinScriptCopy& copy, std::int64_t episodeId) {
        for (const auto& episode : copy.episodes)
            if (episode.value("episodeId", std::int64_t(0)) == episodeId) return true;
        return false;
    }

    // A finished export of the episode made of the same clips, which the service hands out again.
    std::optional<std::int64_t> reusable(const StandinScriptCopy& copy, std::int64_t episodeId,
                                         const std::vector<std::string>& clips) {
        // Ids grow with each creation, so walking the map backwards finds the newest match first.
        for (auto it = store().exports.rbegin(); it != store().exports.rend(); ++it) {
            const auto& item = it->second;
            // The clip lists must be equal in content and order. An export still in "processing"
            // does not match either, so a second creation under another mutation id gets an export
            // of its own.
            if (item.projectId == copy.projectId && item.scriptCopyId == copy.scriptCopyId &&
                item.episodeId == episodeId && item.status == "success" && item.downloadable && !item.invalidated &&
                item.clipPaths == clips) {
                return item.exportId;
            }
        }
        return std::nullopt;
    }

    // Moves one export from "processing" to "success" or "failed" in place. The join runs
    // synchronously, so the request that settles the batch waits for it. The completion time is
    // set before the outcome is known, so failed exports carry one too.
    void produce(StandinExport& item) {
        item.completedAt = nowMs() / 1000;
        std::vector<StandinClip> clips;
        for (const auto& path : item.clipPaths)
            if (const auto clip = standinClipOfPath(path)) clips.push_back(*clip);
        // Paths that yield no clip were skipped above, so this fails the export only when none is
        // left, or when its episode is listed to fail.
        if (clips.empty() || store().failingEpisodes.contains(item.episodeId)) {
            item.status = "failed";
            item.errorMessage = kNoClips;
            return;
        }
        // The export id in the name keeps files apart. They lie in a temporary directory owned by
        // StandinExports, which removes them when it is destroyed.
        const std::string path =
            QDir(store().folder.path()).filePath(QStringLiteral("export-%1.mp4").arg(item.exportId)).toStdString();
        // A failed join becomes the export's own status, so the remaining exports of the batch are
        // still produced.
        try {
            writeConcatenatedClips(clips, path);
        } catch (const std::exception&) {
            item.status = "failed";
            item.errorMessage = "成片合成失败";
            return;
        }
        item.status = "success";
        item.downloadable = true;
        item.filePath = path;
        // Measured from the written file, so it has to follow the join; 5242880 bytes give 5.0.
        item.sizeMb = double(QFileInfo(QString::fromStdString(path)).size()) / (1024.0 * 1024.0);
    }

    // Ends the batch once its reads or its time are up.
    void settle(StandinExportBatch& batch, bool read) {
        // Finishing is final. Without this return a later request would produce the same exports
        // again.
        if (batch.finished) return;
        if (read) ++batch.reads;
        const auto& limit = store().readsUntilDone;
        // With a limit of 2, the first two reads leave the count at 1 and 2 and stay "processing";
        // the third makes it 3 and ends the batch. Only state() passes `read`, so repeated
        // creations and the active listing do not use up reads. While a limit is set, the clock
        // plays no part.
        const bool due = limit ? batch.reads > *limit : nowMs() >= batch.doneAtMs;
        if (!due) return;
        batch.finished = true;
        for (const auto id : batch.producedExportIds) produce(store().exports.at(id));
    }

    // Keeps the order of the ids. at() throws on an unknown id instead of adding an empty export
    // to the map.
    json itemsOf(const std::vector<std::int64_t>& ids) {
        json list = json::array();
        for (const auto id : ids) list.push_back(exportJson(store().exports.at(id)));
        return list;
    }

    // The answer grows with the batch: reused items alone when nothing is produced, then the batch
    // id and sub-tasks, and the produced exports and completion status once finished.
    json batchJson(const StandinExportBatch& batch) {
        json answer = {{"allReuse", batch.allReuse()}, {"reusedItems", itemsOf(batch.reusedExportIds)}};
        if (batch.allReuse()) return answer;
        answer["exportBatchId"] = batch.batchId;
        answer["subTasks"] = json::array();
        for (const auto id : batch.producedExportIds) {
            const auto& item = store().exports.at(id);
            answer["subTasks"].push_back({{"episodeId", item.episodeId}, {"exportId", item.exportId}});
        }
        answer["status"] = batch.finished ? "finished" : "processing";
        if (!batch.finished) return answer;
        answer["episodes"] = itemsOf(batch.producedExportIds);
        int succeeded = 0;
        for (const auto id : batch.producedExportIds) succeeded += store().exports.at(id).status == "success";
        const int produced = int(batch.producedExportIds.size());
        // Judges produced exports only, of which there is at least one here. With three produced,
        // 3 successes give "all_success", 2 give "partial_success" and 0 give "failed"; reused
        // ones do not count.
        answer["completionStatus"] =
            succeeded == produced ? "all_success" : (succeeded == 0 ? "failed" : "partial_success");
        if (succeeded == 0) answer["errorMessage"] = kNoClips;
        return answer;
    }

    // Checks the whole request before changing the store, so a refused creation leaves no batch or
    // export behind.
    StandinResponse create(const StandinRequest& request) {
        const auto t = target(request);
        if (t.refused) return *t.refused;
        if (!request.json || !request.json->is_object()) return invalidField("body");
        const json& body = *request.json;
        const auto ids = body.find("episodeIds");
        if (ids == body.end() || !ids->is_array() || ids->empty()) return invalidField("episodeIds");
        std::vector<std::int64_t> episodeIds;
        for (const auto& id : *ids) {
            // The type test comes first because get() needs a number. Each id must exceed the one
            // before, which rules out duplicates as well: [3, 5] passes, [5, 3] and [3, 3] do not.
            if (!id.is_number_integer() || id.get<std::int64_t>() < 1 || !hasEpisode(*t.copy, id.get<std::int64_t>()) ||
                (!episodeIds.empty() && id.get<std::int64_t>() <= episodeIds.back())) {
                return invalidField("episodeIds");
            }
            episodeIds.push_back(id.get<std::int64_t>());
        }
        const auto key = body.find("clientMutationId");
        // A missing key and one that is not a string both become empty text and are refused below.
        const std::string mutationId = key != body.end() && key->is_string() ? trimmed(key->get<std::string>()) : "";
        if (mutationId.empty() || mutationId.size() > kMaxMutationIdLength) return invalidField("clientMutationId");

        // Scopes the client's id, so the same one used by another user or for another copy starts
        // a batch of its own.
        const std::string slot = request.userId + ":" + std::to_string(t.copy->projectId) + ":" +
                                 std::to_string(t.copy->scriptCopyId) + ":" + mutationId;
        // A repeated creation answers with the stored batch in its present state and makes no new
        // exports. Settling first lets a batch whose time is up show as finished.
        if (const auto known = store().batchOfMutation.find(slot); known != store().batchOfMutation.end()) {
            auto& batch = store().batches.at(known->second);
            settle(batch, false);
            return ok(batchJson(batch));
        }
        StandinExportBatch batch{.batchId = store().nextBatchId++,
                                 .projectId = t.copy->projectId,
                                 .scriptCopyId = t.copy->scriptCopyId,
                                 .ownerId = request.userId,
                                 .doneAtMs = nowMs() + store().runningMs};
        for (const auto episodeId : episodeIds) {
            // The clip list is fixed at creation; storyboard changes made while the batch is
            // processing do not reach its exports.
            const auto clips = clipsOf(*t.copy, episodeId);
            if (const auto reused = reusable(*t.copy, episodeId, clips)) {
                batch.reusedExportIds.push_back(*reused);
                continue;
            }
            const std::int64_t exportId = store().nextExportId++;
            store().exports[exportId] = StandinExport{.exportId = exportId,
                                                      .projectId = t.copy->projectId,
                                                      .scriptCopyId = t.copy->scriptCopyId,
                                                      .episodeId = episodeId,
                                                      .clipPaths = clips,
                                                      .createdAt = nowMs() / 1000};
            batch.producedExportIds.push_back(exportId);
        }
        // With nothing to produce the batch is finished at once and settle() leaves it alone. It
        // is stored all the same, so that a repeated creation finds it.
        batch.finished = batch.allReuse();
        store().batchOfMutation[slot] = batch.batchId;
        const auto& stored = store().batches[batch.batchId] = batch;
        return ok(batchJson(stored));
    }

    StandinResponse state(const StandinRequest& request) {
        const auto t = target(request);
        if (t.refused) return *t.refused;
        const auto batchId = parseId(request.pathParam("batchId"));
        const auto found = batchId ? store().batches.find(*batchId) : store().batches.end();
        // A batch of another copy or owner gets the same 404 as an unknown id. So does an
        // all-reuse batch, whose creation answer carried no batch id.
        if (found == store().batches.end() || found->second.scriptCopyId != t.copy->scriptCopyId ||
            found->second.ownerId != request.userId || found->second.allReuse()) {
            return httpError(kNotFound, "导出批次不存在");
        }
        // Settles before answering, so the read that exceeds the limit already reports the
        // finished batch.
        settle(found->second, true);
        return ok(batchJson(found->second));
    }

    StandinResponse active(const StandinRequest& request) {
        const auto t = target(request);
        if (t.refused) return *t.refused;
        for (auto it = store().batches.rbegin(); it != store().batches.rend(); ++it) {
            auto& batch = it->second;
            if (batch.scriptCopyId != t.copy->scriptCopyId || batch.ownerId != request.userId) continue;
            // Has to come before the test below: a batch whose time has passed is finished here
            // and skipped, and the search goes on to older ones.
            settle(batch, false);
            if (batch.finished) continue;
            return ok({{"batch", {{"exportBatchId", batch.batchId}, {"status", "processing"}}},
                       {"items", itemsOf(batch.producedExportIds)}});
        }
        // Having no active batch is a normal success with null data, not a 404.
        return jsonResponse(200, envelope(0, "ok", nullptr));
    }
};

}  // namespace

void installExportEndpoints(StandinServer& server) {
    // Each route's closure shares ownership, so the handlers live as long as any route that calls
    // them.
    auto handlers = std::make_shared<Handlers>(Handlers{server});
    const std::string copy = kCopyPath;
    const auto bearer = StandinServer::Access::Bearer;
    auto bind = [handlers](StandinResponse (Handlers::*method)(const StandinRequest&)) {
        return [handlers, method](const StandinRequest& request) { return ((*handlers).*method)(request); };
    };
    server.route("POST", copy + "/exports", bind(&Handlers::create), bearer);
    server.route("GET", copy + "/exports/active", bind(&Handlers::active), bearer);
    server.route("GET", copy + "/exports/{batchId}", bind(&Handlers::state), bearer);
}

// Lists exports of every status and settles nothing, so an overdue one still reads "processing"
// until a batch request finishes it.
json standinLastExports(StandinServer& server, std::int64_t projectId, std::int64_t scriptCopyId,
                        std::int64_t episodeId) {
    json list = json::array();
    const auto& exports = server.state<StandinExports>().exports;
    for (auto it = exports.rbegin(); it != exports.rend(); ++it) {
        const auto& item = it->second;
        if (item.projectId == projectId && item.scriptCopyId == scriptCopyId && item.episodeId == episodeId)
            list.push_back(exportJson(item));
    }
    return list;
}

// Only a successful join sets the path, so processing and failed exports give none. The path is
// returned as a copy and stays valid after the lock is released.
std::optional<std::string> standinExportFile(StandinServer& server, std::int64_t exportId) {
    const auto lock = server.lockState();
    const auto& exports = server.state<StandinExports>().exports;
    const auto found = exports.find(exportId);
    if (found == exports.end() || found->second.filePath.empty()) return std::nullopt;
    return found->second.filePath;
}

}  // namespace corvane::standin
