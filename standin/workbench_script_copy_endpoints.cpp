/*
 * Lists the script copies of one project, after checking in the separate project store that the
 * project belongs to the caller. The copies come from StandinScriptCopies, which addCopy fills; no
 * route here changes them.
 */
#include "standin/workbench_script_copy_endpoints.h"

#include "standin/standin_server.h"
#include "standin/workbench_project_endpoints.h"

#include <algorithm>
#include <cstdlib>

namespace corvane::standin {

namespace {

using nlohmann::json;

std::optional<std::int64_t> projectIdOf(const StandinRequest& request) {
    const std::string text = request.pathParam("id");
    // At most 18 digits always fit in int64, so strtoll cannot overflow. Signs and spaces are
    // refused, as is zero below.
    if (text.empty() || text.size() > 18 || !std::all_of(text.begin(), text.end(), ::isdigit)) return std::nullopt;
    const auto id = std::strtoll(text.c_str(), nullptr, 10);
    if (id < 1) return std::nullopt;
    return id;
}

StandinResponse listCopies(StandinServer& server, const StandinRequest& request) {
    const auto projectId = projectIdOf(request);
    if (!projectId || !server.state<StandinWorkbenchProjects>().find(*projectId, request.userId))
        return httpError(404, "项目不存在");
    json list = json::array();
    const auto& copies = server.state<StandinScriptCopies>().byProject;
    // find, unlike operator[], adds no entry; a project without copies gets an empty list.
    if (const auto found = copies.find(*projectId); found != copies.end())
        for (const auto& copy : found->second) list.push_back(copy.summaryJson());
    return ok({{"list", list}});
}

}  // namespace

json StandinScriptCopy::summaryJson() const {
    return {{"scriptCopyId", scriptCopyId},   {"scriptCopyName", scriptCopyName},
            {"copyNo", copyNo},               {"scriptVersion", scriptVersion},
            {"isScriptLocked", scriptLocked}, {"isStoryboardGenerated", storyboardGenerated},
            {"isCurrent", current},           {"createdAt", createdAt}};
}

// The first copy of a project gets copyNo 1, while scriptCopyId counts across all projects. The
// reference may dangle after the next addCopy for the same project, as the vector can move.
StandinScriptCopy& StandinScriptCopies::addCopy(std::int64_t projectId) {
    auto& copies = byProject[projectId];
    StandinScriptCopy copy;
    copy.scriptCopyId = nextCopyId++;
    copy.copyNo = std::int64_t(copies.size()) + 1;
    copy.scriptCopyName = "副本 " + std::to_string(copy.copyNo);
    // Derived from the id instead of the clock, so it is repeatable and rises with each copy: id
    // 501 gives 1700000000501.
    copy.createdAt = 1'700'000'000'000 + copy.scriptCopyId;
    copies.push_back(copy);
    return copies.back();
}

void installWorkbenchScriptCopyEndpoints(StandinServer& server) {
    server.route(
        "GET", "/api/mobile/v2/workbench/projects/{id}/script-copies",
        [&server](const StandinRequest& request) { return listCopies(server, request); }, StandinServer::Access::Bearer);
}

}  // namespace corvane::standin
