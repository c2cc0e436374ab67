#pragma once

#include <QDir>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvane::standin {

class StandinServer;

// One merged video of one episode: the episode's finished shot clips joined, kept on disk.
struct StandinExport {
    std::int64_t exportId = 0;
    std::int64_t projectId = 0;
    std::int64_t scriptCopyId = 0;
    std::int64_t episodeId = 0;
    std::string status = "processing";  // processing, success, failed
    bool downloadable = false;
    bool invalidated = false;
    std::vector<std::string> clipPaths;  // the media-route clips it is made of, in shot order
    std::string filePath;                // the mp4 once produced
    double sizeMb = 0;
    std::int64_t createdAt = 0;  // seconds since the epoch
    std::optional<std::int64_t> completedAt;
    std::string errorMessage;
};

// One creation request: what it reused and what it produces.
struct StandinExportBatch {
    std::int64_t batchId = 0;
    std::int64_t projectId = 0;
    std::int64_t scriptCopyId = 0;
    std::string ownerId;
    std::vector<std::int64_t> reusedExportIds;
    std::vector<std::int64_t> producedExportIds;
    int reads = 0;             // batch reads answered so far
    std::int64_t doneAtMs = 0;  // when it ends by time
    bool finished = false;

    bool allReuse() const { return producedExportIds.empty(); }
};

// Lives in StandinServer::state<StandinExports>(); use it inside a handler or under lockState().
struct StandinExports {
    std::map<std::int64_t, StandinExport> exports;
    std::map<std::int64_t, StandinExportBatch> batches;
    // By owner, project, copy and client mutation id: a repeated creation gets its batch again.
    std::map<std::string, std::int64_t> batchOfMutation;
    std::int64_t nextExportId = 9101;
    std::int64_t nextBatchId = 4101;
    // A batch answers "processing" to this many reads and ends at the next; none: it ends
    // runningMs after its creation (the program's way).
    std::optional<int> readsUntilDone = 2;
    std::int64_t runningMs = 8000;
    // Episodes whose production fails.
    std::set<std::int64_t> failingEpisodes;
    QTemporaryDir folder{QDir::tempPath() + QStringLiteral("/corvane-standin-exports-XXXXXX")};
};

// Under the copy path "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}": POST
// "/exports" ({episodeIds, clientMutationId}: the copy's episodes, ascending and unique; 422 naming
// the field otherwise), which reuses each episode's earlier export while its clips are unchanged
// and produces the others; GET "/exports/{batchId}" (processing, then finished with
// all_success, partial_success or failed; an episode without a finished shot clip fails); GET
// "/exports/active" (the copy's newest unfinished batch, or null data). Bearer token required.
void installExportEndpoints(StandinServer& server);

// The episode's exports, newest first, as the episode timeline's `lastExports` lists them. In a
// handler, or under lockState().
nlohmann::json standinLastExports(StandinServer& server, std::int64_t projectId, std::int64_t scriptCopyId,
                                  std::int64_t episodeId);

// The produced file of an export; none while it has none. Takes the state lock.
std::optional<std::string> standinExportFile(StandinServer& server, std::int64_t exportId);

}  // namespace corvane::standin
