#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace corvane::standin {

class StandinServer;

// Lives in StandinServer::state<StandinDownloads>(); use it inside a handler or under lockState().
struct StandinDownloads {
    // Download tokens handed out, each naming its export.
    std::map<std::string, std::int64_t> tokens;
    std::int64_t nextToken = 1;
    // The next token handed out, instead of a made-up one (a token with "/" or "?" in it).
    std::optional<std::string> nextTokenText;
    // Exports whose download version is still to be transcoded: their next download request
    // starts a "download_transcode" task of the task machine, and they are ready once it succeeds.
    std::set<std::int64_t> needsTranscode;
    std::map<std::int64_t, std::int64_t> transcodeTaskOf;  // export id -> task id
    std::int64_t transcodeQueuedMs = 1000;
    std::int64_t transcodeRunningMs = 4000;
    std::string transcodeEndStatus = "success";
};

// Under the copy path "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}": POST
// "/exports/{exportId}/download" ({"status": "ready", "token", "expiresAt", "exportNo",
// "durationMs"}, or {"status": "processing", "taskId"} while its transcode runs, or the failed
// export's {"status": "failed", "errorMessage"}); POST "/downloads" ({items: [{episodeId,
// exportId}]} -> {"downloadItems"}: ready with a token, pending with a task id, or failed);
// GET "/downloads/episodes" ({"scriptCopyId", "episodeDownloadItems"}: each episode of the copy
// with its newest finished export). GET "/api/mobile/v2/workbench/downloads/{token}": the
// export's mp4 streamed from its file with Content-Length and byte ranges; an unknown token is
// the business failure "download_token_invalid". Bearer token required for all but the file.
void installDownloadEndpoints(StandinServer& server);

// A finished export of no project whose file is filePath, and a download token for it; the file
// is served as it is (benchmarks fetch large files this way). Takes the state lock.
std::string seedStandinDownload(StandinServer& server, const std::string& filePath);

}  // namespace corvane::standin
