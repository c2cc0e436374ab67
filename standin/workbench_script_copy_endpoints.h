#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace corvane::standin {

class StandinServer;

// One script copy of a project as the copy list shows it.
struct StandinScriptCopy {
    std::int64_t scriptCopyId = 0;
    std::string scriptCopyName;
    std::int64_t copyNo = 1;
    std::int64_t scriptVersion = 1;
    bool scriptLocked = false;
    bool storyboardGenerated = false;
    bool current = false;
    std::int64_t createdAt = 0;

    // The list item of the API.
    nlohmann::json summaryJson() const;
};

// The script copies of every project. Lives in StandinServer::state<StandinScriptCopies>(): use it
// inside a handler or while holding lockState().
struct StandinScriptCopies {
    std::map<std::int64_t, std::vector<StandinScriptCopy>> byProject;
    std::int64_t nextCopyId = 501;

    // A new copy of the project, numbered after its others; returns it for seeding.
    StandinScriptCopy& addCopy(std::int64_t projectId);
};

// GET "/api/mobile/v2/workbench/projects/{id}/script-copies": the caller's own project's copies
// as {"list": [...]}, in the order they were added; 404 for a project that is not the caller's.
void installWorkbenchScriptCopyEndpoints(StandinServer& server);

}  // namespace corvane::standin
