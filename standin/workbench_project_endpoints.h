#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace corvane::standin {

class StandinServer;

// A project's generation context with its own version.
struct StandinProjectContext {
    std::int64_t textModelId = 0;
    std::int64_t imageModelId = 0;
    std::int64_t videoModelId = 0;
    std::optional<std::int64_t> styleId;
    std::string videoRatio;
    std::string videoResolution;
    std::int64_t videoDuration = 0;
    std::int64_t contextVersion = 1;

    bool operator==(const StandinProjectContext&) const = default;
};

// One workbench project of one user, with its first-step input.
struct StandinWorkbenchProject {
    std::int64_t projectId = 0;
    std::string ownerId;
    std::string createSource;
    std::string title;
    std::string titleSource = "system";
    std::int64_t projectVersion = 1;
    std::optional<std::int64_t> currentScriptCopyId;
    StandinProjectContext context;
    std::optional<int> progressStep;
    std::optional<int> resumeStep;
    // What the project list shows of it.
    std::string status = "active";  // or "completed"
    std::int64_t updatedAt = 0;     // seconds; addProject sets the creation time
    std::optional<std::string> coverUrl;
    bool pendingPublication = false;
    bool deletable = true;

    std::int64_t inputVersion = 1;
    std::string ideaText;
    nlohmann::json referencedAssets = nlohmann::json::array();
    bool canUploadNewFile = true;
    nlohmann::json file = nullptr;  // {"id", "name", "size", "expiresAt"} or null

    // The project object of the API.
    nlohmann::json toJson() const;
    // The input object of the API; scriptCopyId as asked (none: the project's own input).
    nlohmann::json inputJson(std::optional<std::int64_t> scriptCopyId = std::nullopt) const;
};

// The workbench projects of every user, and the model catalogue. Lives in
// StandinServer::state<StandinWorkbenchProjects>(): use it inside a handler or while holding
// lockState(). Tests seed projects with addProject and may replace the catalogue.
struct StandinWorkbenchProjects {
    StandinWorkbenchProjects();

    std::map<std::int64_t, StandinWorkbenchProject> projects;
    // Creations answered so far, by user and idempotency key, so a repeated key gets the same project.
    std::map<std::string, std::int64_t> projectsByCreationKey;
    std::int64_t nextProjectId = 101;
    // Answered as it is by GET model-options, so a test may put a malformed catalogue in.
    nlohmann::json modelOptions;

    // A new project of the owner with the catalogue's default context; returns it for seeding.
    StandinWorkbenchProject& addProject(const std::string& ownerId);
    // The project when it exists and belongs to the user.
    StandinWorkbenchProject* find(std::int64_t projectId, const std::string& userId);

    static nlohmann::json defaultModelOptions();
};

// The project resource under "/api/mobile/v2/workbench/projects" (record, input, creation, title,
// context, current step) and "/api/mobile/v2/workbench/model-options"; all need a bearer token and
// see only the caller's own projects. A stale expectedVersion answers HTTP 409, a stale
// expectedContextVersion the business failure "project_context_changed".
void installWorkbenchProjectEndpoints(StandinServer& server);

}  // namespace corvane::standin
