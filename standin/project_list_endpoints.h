#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace corvane::standin {

class StandinServer;

// The query snapshots of the project list: a first page freezes the caller's list; later pages
// read from it by cursor. Lives in StandinServer::state<StandinProjectListSnapshots>().
struct StandinProjectListSnapshots {
    struct Snapshot {
        std::string ownerId;
        std::vector<std::int64_t> projectIds;
        bool expired = false;
    };
    std::map<std::string, Snapshot> snapshots;
    std::int64_t nextSnapshot = 1;
    // When set, an account's first list gets a few demo projects (the program sets it).
    bool seedNewOwners = false;
    std::set<std::string> seededOwners;

    // Every snapshot issued so far answers "query_snapshot_expired" from now on.
    void expireAll();
};

// GET "/api/mobile/v2/workbench/projects" (keyword, status, limit, querySnapshotId + cursor),
// POST ".../projects/{id}/delete-preflight" and ".../projects/{id}/delete".
void installProjectListEndpoints(StandinServer& server);

// A few projects of the owner at different steps, one completed.
void seedDemoProjects(StandinServer& server, const std::string& ownerId);

}  // namespace corvane::standin
