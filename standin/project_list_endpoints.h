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
    // The PNG covers drawn so far, by project id.
    std::map<std::int64_t, std::string> covers;

    // Every snapshot issued so far answers "query_snapshot_expired" from now on.
    void expireAll();
};

// GET "/api/mobile/v2/workbench/projects" (keyword, status, limit, querySnapshotId + cursor),
// POST ".../projects/{id}/delete-preflight" and ".../projects/{id}/delete".
void installProjectListEndpoints(StandinServer& server);

// The path of a project's cover picture on the stand-in.
std::string projectCoverPath(std::int64_t projectId);

// The owner's demo list: projects at each step, completed ones, one awaiting publication, one
// the service refuses to delete, a few with covers, and enough for three pages.
void seedDemoProjects(StandinServer& server, const std::string& ownerId);

}  // namespace corvane::standin
