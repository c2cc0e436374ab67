#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace corvane::standin {

class StandinServer;

// One personal asset of a user. Every change raises its revision.
struct StandinPersonalAsset {
    std::int64_t sourceAssetId = 0;
    std::string ownerId;
    std::int64_t sourceRevision = 1;
    std::string kind;  // "person", "scene" or "prop"
    std::string name;
    std::string description;
    bool hasMainImage = false;  // drawn, served under mainImagePath
    std::optional<std::int64_t> referenceImageId;
    std::string referenceImageBytes;
    std::string referenceImageType;
    std::int64_t referenceImageVersion = 0;
    std::string generationStatus = "empty";  // empty, queued, running, generated, failed
    std::optional<std::int64_t> currentTaskId;
    std::int64_t projectCount = 0;  // what the delete impact reports
    std::int64_t scriptCopyCount = 0;
};

// An image task of a personal asset. It ends by finishImageTask; on its own when the asset's
// state or the task itself has been read `readsUntilDone` times while it ran; or, given a
// running time, once that time has passed on the AI task clock, whether anyone reads it or not.
struct StandinPersonalAssetTask {
    std::int64_t taskId = 0;
    std::int64_t sourceAssetId = 0;
    std::string status = "running";  // queued, running, success, failed, cancelled, unknown
    std::optional<int> readsUntilDone;
    std::optional<std::int64_t> runningMs;
    std::int64_t createdAtMs = 0;  // on the AI task clock
    std::optional<std::int64_t> finishedAtMs;
    std::string ownerId;
};

// Lives in StandinServer::state<StandinPersonalAssets>().
struct StandinPersonalAssets {
    std::map<std::int64_t, StandinPersonalAsset> assets;
    std::map<std::int64_t, StandinPersonalAssetTask> tasks;
    std::map<std::string, std::int64_t> tasksByKey;  // user + idempotency key
    std::int64_t nextAssetId = 12001;
    std::int64_t nextImageId = 19001;
    // Reads of a running task (its asset's state, or the task) before it finishes on its own;
    // none: only finishImageTask, or its running time, ends it.
    std::optional<int> taskReadsUntilDone = 1;
    // A new task's running time on the AI task clock; none: it runs until read or finished.
    std::optional<std::int64_t> taskRunningMs;
    bool optionsUnderList = false;      // the model options under "list" instead of "options"
    bool failNextGeneration = false;    // the next task ends failed instead
    bool reloadSucceeds = true;         // a reload of a failed task runs it again

    StandinPersonalAsset& addAsset(const std::string& ownerId, const std::string& kind, const std::string& name,
                                   const std::string& description = {});
    // success: a new main image and revision; else failed.
    void finishImageTask(std::int64_t taskId, bool success = true, const std::string& status = {});
    // One more read of a running task: it ends when its reads or its running time are used up.
    void readTask(StandinPersonalAssetTask& task, std::int64_t nowMs);

    static std::string mainImagePath(const StandinPersonalAsset& asset);
    static nlohmann::json itemJson(const StandinPersonalAsset& asset, const std::string& baseUrl);
    static nlohmann::json stateJson(const StandinPersonalAsset& asset, const std::string& baseUrl);
};

// "/api/mobile/v2/workbench/personal-assets" with its sub-resources, and the prompt asset
// candidates of a script copy. Bearer token required; a user sees only their own assets.
void installPersonalAssetEndpoints(StandinServer& server);

// A few assets of every kind for the demo user.
void seedDemoPersonalAssets(StandinServer& server, const std::string& ownerId);

}  // namespace corvane::standin
