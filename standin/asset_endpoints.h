#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane::standin {

class StandinServer;

// One stored picture of an asset: drawn by an image task, or uploaded.
struct StandinAssetImage {
    std::int64_t imageId = 0;
    std::int64_t assetId = 0;
    std::string slotType;
    std::string sourceType = "ai";  // "ai" or "upload"
    std::string bytes;
    std::string contentType = "image/png";
    std::int64_t createdAt = 0;
};

// An image task of the assets step: one slot of one asset ("scene_gen", "role_gen", "prop_gen"),
// or the batch parent of a kind's main images with a child per asset.
struct StandinAssetTask {
    std::int64_t taskId = 0;
    std::int64_t projectId = 0;
    std::int64_t scriptCopyId = 0;
    std::string taskType;
    std::string status = "queued";  // queued, running, success, failed, cancelled
    std::optional<std::int64_t> assetId;
    std::string slotType = "main";
    std::optional<std::int64_t> parentTaskId;
    std::vector<std::int64_t> childTaskIds;
    std::int64_t createdAt = 0;
    std::optional<std::int64_t> finishedAt;
    std::int64_t createdAtMs = 0;  // on the AI task clock

    bool isOpen() const { return status == "queued" || status == "running"; }
};

struct StandinDownloadTicket {
    std::int64_t imageId = 0;
    std::int64_t expiresAt = 0;  // seconds since the epoch
};

// The slots, history, image tasks and download tickets of the script copies' assets. Lives in
// StandinServer::state<StandinAssetImages>(); lock as for StandinScriptCopies.
struct StandinAssetImages {
    std::map<std::int64_t, StandinAssetImage> images;
    std::map<std::int64_t, std::map<std::string, std::int64_t>> slotImages;  // asset id -> slot type -> image id
    std::map<std::int64_t, std::vector<std::int64_t>> history;         // asset id -> main images, newest first
    std::map<std::int64_t, StandinAssetTask> tasks;
    std::map<std::string, StandinDownloadTicket> downloads;  // by token

    // Tasks end on their first status read unless held; held tasks end by finishTask.
    bool holdTasks = false;
    // With a running time, tasks move on the AI task clock instead: queued for taskQueuedMs,
    // then running for taskRunningMs, after which they have ended whether anyone read them or
    // not (a read settles them); held tasks still end only by finishTask.
    std::optional<std::int64_t> taskRunningMs;
    std::int64_t taskQueuedMs = 0;
    // The token of the next download ticket (tests put "/" and "?" into it); else a made-up one.
    std::optional<std::string> nextDownloadToken;
    std::int64_t ticketLifetimeSeconds = 300;
    // The content type of the next drawn image: "image/png" or "image/jpeg".
    std::string drawnContentType = "image/png";
    std::int64_t nextTokenNo = 1;

    // Avatar and sample paths under "/standin/" are answered as this stand-in's URLs.
    nlohmann::json voices = nlohmann::json::array();
    nlohmann::json emotions = nlohmann::json::array();
};

// Ends an open asset task: success draws its slot's image (a parent draws every child's), and
// a parent's end ends its children the same way. Take lockState() first.
void finishAssetTask(StandinServer& server, std::int64_t taskId, const std::string& status = "success");

// The asset resources of a script copy under ".../script-copies/{copyId}/assets": creation,
// deletion, image slots and main-image history, slot uploads, slot generation and the batch main
// images of a kind (image tasks read at "/api/mobile/v2/workbench/ai-tasks/{id}"), history restore,
// the video reference, download tickets and the ticket downloads, and the voice catalogue
// "/api/mobile/voices" (avatars at "/standin/voices/{id}/avatar.png", samples on the media route)
// with "/api/mobile/emotions". Mutations check the copy's (and asset's) version: a stale one answers 409;
// a repeated clientMutationId answers the first result again.
void installAssetEndpoints(StandinServer& server);

}  // namespace corvane::standin
