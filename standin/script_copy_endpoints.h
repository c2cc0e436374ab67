#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane::standin {

class StandinServer;
struct StandinWorkbenchProject;
struct StandinWorkbenchProjects;

// A character ("person"), scene or prop of a script copy.
struct StandinScriptAsset {
    std::int64_t assetId = 0;
    std::string kind;  // "person", "scene" or "prop"
    std::string name;
    std::string description;
    std::int64_t assetVersion = 1;
    std::string sourceType = "ai";
    std::optional<std::int64_t> mainImageId;  // with an image, served as a PNG
    std::optional<std::int64_t> selectedVideoReferenceImageId;
    std::string generationStatus = "idle";
    std::optional<std::int64_t> voiceId;
};

// One script copy of a project, with its script, assets and episodes.
struct StandinScriptCopy {
    std::int64_t scriptCopyId = 0;
    std::int64_t projectId = 0;
    std::int64_t copyNo = 1;
    std::string name;
    std::int64_t scriptVersion = 1;
    bool scriptLocked = false;
    bool storyboardGenerated = false;
    bool current = false;        // the project's current copy (markCurrent keeps the project's record in step)
    std::int64_t createdAt = 0;  // seconds since the epoch

    std::string brief;
    std::string outline;
    std::optional<std::string> narratorVoiceDescription;
    std::vector<StandinScriptAsset> people;
    std::vector<StandinScriptAsset> scenes;
    std::vector<StandinScriptAsset> props;
    // Episodes as the API sends them: {episodeId, episodeNo, title, summary, shots: [...]}.
    nlohmann::json episodes = nlohmann::json::array();
};

// A script generation task of a project; it fills the pending copy when it finishes.
struct StandinScriptTask {
    std::int64_t taskId = 0;
    std::int64_t projectId = 0;
    std::string kind = "script_gen";
    std::string status = "queued";  // queued, running, success, failed, cancelled
    std::string taskMode;           // "create" or "regenerate"
    std::string ideaText;
    std::optional<std::int64_t> sourceScriptCopyId;
    std::int64_t pendingCopyId = 0;
    std::string sourceText;  // the uploaded script file's text, when the task was given one
    std::int64_t createdAtMs = 0;   // on the store's clock
    std::int64_t finishedAtMs = 0;  // 0 while open
    std::string failMessage;        // a task that is to fail ends with this text
    std::string errorCode;
    std::string errorMessage;
    std::optional<std::int64_t> resultScriptCopyId;

    bool isOpen() const { return status == "queued" || status == "running"; }
};

// The script copies, the script tasks and the answered mutations of every project. Lives in
// StandinServer::state<StandinScriptCopies>(): use it inside a handler or while holding
// lockState(). Tests seed copies with addCopy, as they seed projects.
struct StandinScriptCopies {
    std::map<std::int64_t, StandinScriptCopy> copies;
    std::map<std::int64_t, StandinScriptTask> tasks;
    // Answers of mutations so far, by user, project and client mutation id: a repeated id gets
    // the first answer again.
    std::map<std::string, nlohmann::json> answeredMutations;
    // The first answer of a mutation slot; none for a new one.
    std::optional<nlohmann::json> answerOf(const std::string& slot) const;
    std::int64_t nextCopyId = 501;
    std::int64_t nextAssetId = 9001;
    std::int64_t nextShotId = 30001;
    std::int64_t nextFileId = 801;
    std::int64_t nextImageId = 60001;
    // The text of each uploaded script file, by file id: a generation from it writes its script.
    std::map<std::int64_t, std::string> fileTexts;

    // The task machine's clock: real time, until a test takes it over with setClock and moves it
    // with advanceClock. A task is queued for taskQueuedMs, then runs for taskRunningMs.
    std::optional<std::int64_t> manualNowMs;
    std::int64_t taskQueuedMs = 1000;
    std::int64_t taskRunningMs = 20000;
    // The next task created ends failed with this text (empty: it succeeds).
    std::string failNextTaskWith;
    std::int64_t nowMs() const;
    void setClock(std::int64_t ms) { manualNowMs = ms; }
    void advanceClock(std::int64_t ms) { manualNowMs = nowMs() + ms; }
    // Moves every open task on to where the clock stands.
    void settleTasks(StandinWorkbenchProjects& projects);
    // Ends an open task as cancelled; its pending copy is never made.
    void cancelTask(std::int64_t taskId);
    // The task as the AI task resource answers it.
    static nlohmann::json taskJson(const StandinScriptTask& task);

    // A new copy of the project with a small script of two episodes (people, scenes and a prop,
    // some with a main image), numbered after the project's others. It is not current, and the
    // project's record is left alone. Returns it for seeding.
    StandinScriptCopy& addCopy(std::int64_t projectId, const std::string& name = {});
    // Makes the copy the project's current one, in the copies' flags and the project's record.
    void markCurrent(StandinWorkbenchProject& project, std::int64_t scriptCopyId);
    // The project's copies by copy number.
    std::vector<const StandinScriptCopy*> copiesOf(std::int64_t projectId) const;
    StandinScriptCopy* findCopy(std::int64_t projectId, std::int64_t scriptCopyId);
    StandinScriptTask* openTaskOf(std::int64_t projectId);
    // Ends an open task: success fills its pending copy from the idea (or the uploaded file's
    // text) and makes it current; a failure carries failMessage, or a default text.
    void finishTask(std::int64_t taskId, StandinWorkbenchProjects& projects, bool success = true);

    // The list item and the detail of a copy as the API sends them; image URLs under baseUrl.
    static nlohmann::json summaryJson(const StandinScriptCopy& copy);
    static nlohmann::json detailJson(const StandinScriptCopy& copy, const StandinWorkbenchProject& project,
                                     const std::string& baseUrl);

    // Where the main image of an asset is served.
    static std::string mainImagePath(std::int64_t assetId);
};

// The script-copy resources of a project under "/api/mobile/v2/workbench/projects/{id}": the copy
// list ({"list": [...]} by copy number) and detail, replication, the current-copy switch, script generation, and the input's
// script file (multipart upload and deletion against the input version), with the main images
// they point at; and the AI task resource "/api/mobile/v2/workbench/ai-tasks/{id}", whose script
// tasks move on the store's clock. Bearer token required; only the caller's own projects are seen.
void installScriptCopyEndpoints(StandinServer& server);

// A demo project of the owner with two copies, the second current; returns the project id.
std::int64_t seedDemoScriptProject(StandinServer& server, const std::string& ownerId);

}  // namespace corvane::standin
