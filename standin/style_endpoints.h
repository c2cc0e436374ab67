#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane::standin {

class StandinServer;

struct StandinPresetStyle {
    std::int64_t styleId = 0;
    std::string name;
    std::string prompt;
    std::int64_t categoryId = 0;
    bool withImage = true;  // drawn as a PNG on the image host
};

struct StandinStyleCategory {
    std::int64_t categoryId = 0;
    std::string categoryName;
    bool isDefault = false;
    std::int64_t sort = 0;
    std::vector<StandinPresetStyle> presets;
};

struct StandinCustomStyle {
    std::int64_t styleId = 0;
    std::string ownerId;
    std::string name;
    std::string prompt;
    std::string referenceImageUrl;
    std::string generatedImageUrl;
    std::string taskStatus = "none";
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
};

// A style reference generation: one step on each read of the task (queued, running, then its end).
struct StandinStyleTask {
    std::int64_t taskId = 0;
    std::int64_t styleId = 0;
    std::string ownerId;
    std::string status = "queued";
    std::string outcome = "success";  // "success" or "failed"
    std::int64_t createdAt = 0;
};

// The visual styles. Lives in StandinServer::state<StandinStyles>(); tests change it directly.
struct StandinStyles {
    enum class Shape { categories, presetCategories, flat };

    Shape shape = Shape::categories;
    std::vector<StandinStyleCategory> categories = defaultCategories();
    std::vector<StandinCustomStyle> customStyles;
    std::int64_t customLimit = 10;
    nlohmann::json imageModelOptions = defaultImageModels();
    std::map<std::int64_t, StandinStyleTask> tasks;
    std::map<std::string, std::string> images;  // drawn or stored PNGs, by path on the image host
    std::string nextTaskOutcome = "success";
    std::int64_t nextStyleId = 9001;

    static std::vector<StandinStyleCategory> defaultCategories();
    static nlohmann::json defaultImageModels();
    static std::string imagePath(const std::string& name);  // "/standin/images/styles/" + name
};

// GET, POST "/api/mobile/v2/workbench/styles", DELETE ".../styles/{id}", the style reference
// tasks under "/api/mobile/v2/workbench/ai-tasks/{id}", and the image host "/standin/images/..."
// with the object storage's resize ("x-tos-process=image/resize,m_lfit,w_400,q_80").
void installStyleEndpoints(StandinServer& server);

}  // namespace corvane::standin
