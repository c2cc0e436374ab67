#pragma once

#include "app/workbench/core/workbench_model_options.h"
#include "app/workbench/core/workbench_state.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

// The short texts with which the assets panel sums up the project's generation settings.
struct WorkbenchSettingsSummary final {
    QString imageModelText;
    QString videoModelText;
    QString resolutionText;
    QString ratioText;
    QString styleText;
    std::int64_t videoDuration = 0;  // 0 without settings
    std::vector<WorkbenchModelOption> imageModels;  // empty until the options loaded
    std::vector<WorkbenchModelOption> videoModels;
    std::optional<std::int64_t> selectedVideoModelId;  // none without settings
    std::optional<std::int64_t> selectedImageModelId;

    bool operator==(const WorkbenchSettingsSummary&) const = default;
};

WorkbenchSettingsSummary buildWorkbenchSettingsSummary(const WorkbenchState& state,
                                                       const std::optional<WorkbenchModelOptions>& options);

// The script panel's style label: the selected style's name, else whether the settings hold one.
QString scriptPanelStyleLabel(const WorkbenchState& state);

// The storyboard panel's style number: the selected style's id when it is at least 1.
std::optional<std::int64_t> storyboardSelectedStyleNumber(const WorkbenchState& state);

// Characters, scenes and props each: the larger of the list's length and the service's total.
struct WorkbenchAssetCounts final {
    std::int64_t characters = 0;
    std::int64_t scenes = 0;
    std::int64_t props = 0;

    bool operator==(const WorkbenchAssetCounts&) const = default;
};
WorkbenchAssetCounts workbenchAssetCounts(const WorkbenchState& state);

}  // namespace corvane
