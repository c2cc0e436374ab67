/*
 * Serves the workbench project list page by page and lets a project be deleted. A first list
 * request filters and sorts the caller's projects and freezes their ids in a snapshot; later pages
 * name that snapshot and a cursor, so changes between pages do not shift positions. A preflight
 * reports the project version that the delete call must name. The projects live in
 * StandinWorkbenchProjects, whereas snapshots, seeded owners and drawn covers are kept in
 * StandinProjectListSnapshots.
 */
#include "standin/project_list_endpoints.h"

#include "standin/home_endpoints.h"
#include "standin/request_fields.h"
#include "standin/script_copy_endpoints.h"
#include "standin/standin_server.h"
#include "standin/workbench_project_endpoints.h"

#include <QString>

#include <algorithm>
#include <chrono>

namespace corvane::standin {

namespace {

using nlohmann::json;

constexpr const char* kProjectsPath = "/api/mobile/v2/workbench/projects";

std::int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Blank titles get a fixed name. The list and the keyword search both use this function, so a
// search for part of that fixed name finds untitled projects.
std::string nameOf(const StandinWorkbenchProject& project) {
    const QString title = QString::fromStdString(project.title).trimmed();
    return title.isEmpty() ? std::string("未命名短剧") : title.toStdString();
}

// A project without a resume step resumes at its progress step, and without either at step 1. The
// frame file id is derived from the project id: 12 gives 120.
json itemJson(const StandinWorkbenchProject& project) {
    const bool hasCover = project.coverUrl.has_value();
    return {
        {"projectId", project.projectId},
        {"name", nameOf(project)},
        {"status", project.status},
        {"updatedAt", project.updatedAt},
        {"progressStep", project.progressStep.value_or(1)},
        {"resumeStep", project.resumeStep.value_or(project.progressStep.value_or(1))},
        {"currentScriptCopyId", nullable(project.currentScriptCopyId)},
        {"cover",
         {{"coverSource", hasCover ? "export_first_frame" : "default"},
          {"coverFrameFileId", hasCover ? json(project.projectId * 10) : json(nullptr)},
          {"coverUrl", hasCover ? json(*project.coverUrl) : json(nullptr)},
          {"coverVersion", "v" + std::to_string(project.projectVersion)},
          {"fallback", !hasCover}}},
        {"publication", {{"status", project.pendingPublication ? "pending_publication" : "none"}}},
        {"unfinishedTasks", json::array()},
    };
}

// Both filters must hold. The keyword is matched byte for byte, so case counts; an empty status
// and "all" let any status through.
bool matches(const StandinWorkbenchProject& project, const std::string& keyword, const std::string& status) {
    if (!keyword.empty() && nameOf(project).find(keyword) == std::string::npos) return false;
    if (status.empty() || status == "all") return true;
    return project.status == status;
}

struct Handlers {
    StandinServer& server;

    StandinWorkbenchProjects& projects() { return server.state<StandinWorkbenchProjects>(); }
    StandinProjectListSnapshots& snapshots() { return server.state<StandinProjectListSnapshots>(); }

    StandinResponse list(const StandinRequest& request) {
        auto& frozen = snapshots();
        // The owner is marked once, so someone who deletes all the demo projects does not get them
        // again at the next list.
        if (frozen.seedNewOwners && !frozen.seededOwners.contains(request.userId)) {
            frozen.seededOwners.insert(request.userId);
            seedDemoProjects(server, request.userId);
        }
        const std::string keyword =
            QString::fromStdString(request.queryValue("keyword").value_or("")).trimmed().toStdString();
        const std::string status = request.queryValue("status").value_or("");
        if (!status.empty() && status != "all" && status != "active" && status != "completed") {
            return invalidField("status");
        }
        const auto limitText = request.queryValue("limit").value_or("20");
        const auto limit = parseId(limitText);
        if (!limit || *limit > 100) return invalidField("limit");
        const auto snapshotId = request.queryValue("querySnapshotId");
        const auto cursor = request.queryValue("cursor");
        if (snapshotId.has_value() != cursor.has_value()) return invalidField("cursor");

        std::string id;
        std::size_t offset = 0;
        if (snapshotId) {
            const auto found = frozen.snapshots.find(*snapshotId);
            // An unknown, an expired and another user's snapshot get the same answer, which sends
            // the client back to the first page.
            if (found == frozen.snapshots.end() || found->second.expired || found->second.ownerId != request.userId) {
                return businessFailure("query_snapshot_expired", "列表已更新，请刷新后重试");
            }
            const auto position = parseId(*cursor);
            if (!position) return invalidField("cursor");
            id = *snapshotId;
            // The cursor is a position in the frozen ids, not a project id. parseId refuses
            // position 0, and none is ever issued, since the first page is asked for without a
            // cursor.
            offset = std::size_t(*position);
        } else {
            std::vector<const StandinWorkbenchProject*> shown;
            for (const auto& [projectId, project] : projects().projects) {
                // Keyword and status choose projects only here. On later pages the frozen ids
                // decide, whatever filters come with the request.
                if (project.ownerId == request.userId && matches(project, keyword, status)) shown.push_back(&project);
            }
            // Newest first; projects with the same update time fall back to the higher id, which
            // gives one fixed order for paging.
            std::sort(shown.begin(), shown.end(), [](const auto* a, const auto* b) {
                return a->updatedAt != b->updatedAt ? a->updatedAt > b->updatedAt : a->projectId > b->projectId;
            });
            StandinProjectListSnapshots::Snapshot snapshot{.ownerId = request.userId, .projectIds = {}, .expired = false};
            for (const auto* project : shown) snapshot.projectIds.push_back(project->projectId);
            id = "qs_" + std::to_string(frozen.nextSnapshot++);
            frozen.snapshots[id] = std::move(snapshot);
        }
        const auto& ids = frozen.snapshots[id].projectIds;
        json items = json::array();
        std::size_t next = offset;
        // Each id is looked up again, so a page shows current data and skips projects deleted
        // since. A skipped id still moves next on: with ids 9, 8, 7, 6, limit 2 and 8 deleted, the
        // page holds 9 and 7 and the next cursor is 3.
        while (next < ids.size() && items.size() < std::size_t(*limit)) {
            if (const auto* project = projects().find(ids[next], request.userId)) items.push_back(itemJson(*project));
            ++next;
        }
        const bool more = next < ids.size();
        return ok({{"items", items},
                   {"querySnapshotId", id},
                   {"hasMore", more},
                   {"nextCursor", more ? json(std::to_string(next)) : json(nullptr)}});
    }

    StandinWorkbenchProject* project(const StandinRequest& request) {
        const auto id = parseId(request.pathParam("id"));
        return id ? projects().find(*id, request.userId) : nullptr;
    }

    StandinResponse preflight(const StandinRequest& request) {
        const auto* found = project(request);
        if (!found) return httpError(404, "项目不存在");
        return ok({{"deletable", found->deletable},
                   {"confirmationType", found->pendingPublication ? "pending_publication" : "normal"},
                   {"projectVersion", found->projectVersion}});
    }

    // Refusals come in a fixed order: a missing project, malformed fields, a project that may not
    // be deleted, and last a version that has moved on since the client read it. Nothing is
    // changed until all of these checks pass.
    StandinResponse remove(const StandinRequest& request) {
        auto* found = project(request);
        if (!found) return httpError(404, "项目不存在");
        if (!request.json || !request.json->is_object()) return httpError(400, "JSON body required");
        const auto expected = positiveInt(*request.json, "expectedProjectVersion");
        if (!expected) return invalidField("expectedProjectVersion");
        if (!mutationKey(*request.json, "clientMutationId")) return invalidField("clientMutationId");
        if (!found->deletable) return businessFailure("project_not_deletable", "该项目暂不可删除");
        if (*expected != found->projectVersion) return httpError(409, "项目已被更新，请刷新后重试");
        // The id is copied first because found points at the project that erase destroys.
        const std::int64_t id = found->projectId;
        projects().projects.erase(id);
        return ok({{"projectId", id}, {"deleted", true}});
    }
};

}  // namespace

void StandinProjectListSnapshots::expireAll() {
    for (auto& [id, snapshot] : snapshots) snapshot.expired = true;
}

void installProjectListEndpoints(StandinServer& server) {
    // The three handlers share one object, kept alive by the lambdas' shared pointers. It holds
    // the server by reference, so the server must outlive the routes.
    auto handlers = std::make_shared<Handlers>(Handlers{server});
    const std::string project = std::string(kProjectsPath) + "/{id}";
    const auto bearer = StandinServer::Access::Bearer;
    server.route("GET", kProjectsPath, [handlers](const StandinRequest& r) { return handlers->list(r); }, bearer);
    server.route("POST", project + "/delete-preflight",
                 [handlers](const StandinRequest& r) { return handlers->preflight(r); }, bearer);
    server.route("POST", project + "/delete", [handlers](const StandinRequest& r) { return handlers->remove(r); },
                 bearer);
    // The covers are drawn once per project and kept, like the home page's pictures.
    server.route("GET", "/standin/assets/projects/{id}/cover.png", [&server](const StandinRequest& request) {
        const auto id = parseId(request.pathParam("id"));
        if (!id) return httpError(404, "not found");
        auto& covers = server.state<StandinProjectListSnapshots>().covers;
        auto found = covers.find(*id);
        // The picture depends on the id alone and no project is looked up, so a kept cover never
        // needs to be redrawn.
        if (found == covers.end()) found = covers.emplace(*id, standinPicturePng(480, 400, *id + 11)).first;
        return rawResponse(200, found->second, "image/png");
    });
}

std::string projectCoverPath(std::int64_t projectId) {
    // Must keep matching the cover route in installProjectListEndpoints, as seeded projects store
    // this address.
    return "/standin/assets/projects/" + std::to_string(projectId) + "/cover.png";
}

void seedDemoProjects(StandinServer& server, const std::string& ownerId) {
    struct Seed {
        const char* title;
        int step;
        const char* status;
        bool pending;
        bool deletable;
        bool cover;
    };
    static const Seed seeds[] = {
        {"雾港夜行", 1, "active", false, true, false},  {"长街尽头的灯", 2, "active", false, true, true},
        {"星河信使", 3, "active", true, true, true},    {"潮汐之约", 4, "completed", false, true, true},
        {"第七个夏天", 2, "active", false, false, false},
    };
    // Enough further projects for three pages of 20, every third with a cover.
    static const char* const kMoreTitles[] = {"山城旧事", "午夜电台", "归途", "白鹭洲", "风起时"};
    // With the five seeds above this makes 45 projects, so pages of 20, 20 and 5.
    constexpr int kMoreProjects = 40;
    const std::string base = server.baseUrl();
    const auto lock = server.lockState();
    auto& store = server.state<StandinWorkbenchProjects>();
    // Each project is dated three hours before the one added just before it, so the newest-first
    // list shows them in the order of the calls below. The last of the 45 lies 132 hours back.
    std::int64_t at = nowSeconds();
    const auto add = [&](const std::string& title, int step, const std::string& status, bool pending, bool deletable,
                         bool cover) {
        auto& project = store.addProject(ownerId);
        project.title = title;
        project.titleSource = "user";
        project.progressStep = step;
        project.resumeStep = step;
        project.status = status;
        project.pendingPublication = pending;
        project.deletable = deletable;
        if (cover) project.coverUrl = base + projectCoverPath(project.projectId);
        // A project past the script step has its script: a current copy, as the service keeps it.
        if (step >= 2) {
            auto& copies = server.state<StandinScriptCopies>();
            copies.markCurrent(project, copies.addCopy(project.projectId).scriptCopyId);
        }
        project.updatedAt = at;
        at -= 3 * 3600;
    };
    for (const auto& seed : seeds) add(seed.title, seed.step, seed.status, seed.pending, seed.deletable, seed.cover);
    for (int i = 0; i < kMoreProjects; ++i) {
        // Titles repeat every five with a rising number: i = 0 gives "山城旧事 1" and i = 39 gives
        // "风起时 8".
        const std::string title = std::string(kMoreTitles[i % 5]) + " " + std::to_string(i / 5 + 1);
        // True for i = 6, 13, 20, 27 and 34, so five of the forty are completed; the others get a
        // step from 1 to 4 by i.
        const bool completed = i % 7 == 6;  // a completed project has reached the preview
        add(title, completed ? 4 : i % 4 + 1, completed ? "completed" : "active", false, true, i % 3 == 0);
    }
}

}  // namespace corvane::standin
