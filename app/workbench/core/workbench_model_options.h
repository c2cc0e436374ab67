#pragma once

#include "app/core/value_hash.h"
#include "app/workbench/core/workbench_project_generation_settings.h"
#include "platform/cancel_token.h"

#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class ApiClient;

// One generation model the project may use, with what it offers.
struct WorkbenchModelOption final {
    std::int64_t modelId = 0;
    QString name;                        // trimmed, never blank
    std::vector<QString> aspectRatios;   // trimmed, unique, in first-seen order; empty for text models
    std::vector<QString> qualities;      // same form; empty for text models
    std::vector<std::int64_t> durations; // video models only: >= 1, unique, at least one
    std::optional<std::int64_t> defaultDuration;  // video models only: one of durations

    bool operator==(const WorkbenchModelOption&) const = default;
    std::size_t hash() const { return hashValues(modelId, name, aspectRatios, qualities, durations, defaultDuration); }
};

struct WorkbenchModelDefaults final {
    std::int64_t textModelId = 0;
    std::int64_t imageModelId = 0;
    std::int64_t videoModelId = 0;
    QString videoRatio;       // trimmed, never blank
    QString videoResolution;  // trimmed, never blank
    std::int64_t videoDuration = 0;
    std::optional<std::int64_t> styleId;

    bool operator==(const WorkbenchModelDefaults&) const = default;
    std::size_t hash() const {
        return hashValues(textModelId, imageModelId, videoModelId, videoRatio, videoResolution, videoDuration, styleId);
    }
};

// The service's model catalogue; each family is non-empty.
struct WorkbenchModelOptions final {
    WorkbenchModelDefaults defaults;
    std::vector<WorkbenchModelOption> textModels;
    std::vector<WorkbenchModelOption> imageModels;
    std::vector<WorkbenchModelOption> videoModels;

    bool operator==(const WorkbenchModelOptions&) const = default;
    std::size_t hash() const { return hashValues(defaults, textModels, imageModels, videoModels); }
};

// The data object of "/api/mobile/v2/workbench/model-options", label "workbench model options".
WorkbenchModelOptions parseWorkbenchModelOptions(const nlohmann::json& data);

// GET the catalogue and parse it strictly.
class WorkbenchModelOptionsApi {
public:
    static constexpr auto kPath = "/api/mobile/v2/workbench/model-options";

    explicit WorkbenchModelOptionsApi(std::shared_ptr<ApiClient> api) : m_api(std::move(api)) {}

    // Copies the client before its first wait, so it may be called on a temporary.
    QCoro::Task<WorkbenchModelOptions> load(platform::CancelToken cancel = {}) const;

private:
    std::shared_ptr<ApiClient> m_api;
};

// The preferred id when offered, else the fallback when offered, else the first option's id.
// An empty list raises StateError.
std::int64_t pickOptionId(const std::vector<WorkbenchModelOption>& options, std::optional<std::int64_t> preferredId,
                          std::int64_t fallbackId);

// The settings that follow the catalogue: each model id the current one when still offered, else
// the default, else the first; the style the current one, else the default; ratio, resolution and
// duration from the current settings while their video model is still offered, else from the
// defaults when the default video model is chosen, each kept only when the chosen video model
// offers it (else its first ratio, its first quality, its default duration). Raises StateError on
// an empty family.
WorkbenchProjectGenerationSettings resolveGenerationSettings(
    const WorkbenchModelOptions& options, const std::optional<WorkbenchProjectGenerationSettings>& current);

// True when the state has no settings yet, or when the catalogue is not the one seen before.
bool settingsNeedRefresh(const std::optional<WorkbenchProjectGenerationSettings>& current,
                         const WorkbenchModelOptions& nextOptions,
                         const std::optional<WorkbenchModelOptions>& previousOptions);

}  // namespace corvane
