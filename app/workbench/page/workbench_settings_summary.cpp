/*
 * Turns workbench state and the loaded model options into display texts, ids and counts for the
 * page's panels. The functions are pure: they read their arguments, keep nothing, and replace
 * missing data with a fallback text or an empty value.
 */
#include "app/workbench/page/workbench_settings_summary.h"

#include <algorithm>

namespace corvane {

namespace {

// An id missing from the list still gives a readable text: 7 becomes "模型 7". This is also the
// result while the options are not loaded, as the list is then empty.
QString modelText(const std::vector<WorkbenchModelOption>& options, std::int64_t modelId) {
    const auto it = std::find_if(options.begin(), options.end(),
                                 [modelId](const WorkbenchModelOption& option) { return option.modelId == modelId; });
    return it != options.end() ? it->name : QStringLiteral("模型 ") + QString::number(modelId);
}

// The selected style is used only if its id matches the requested one, then the style list is
// searched, and last the number is shown, such as "风格 5". Without an id the selected style is not
// consulted.
QString styleText(const WorkbenchState& state, const std::optional<std::int64_t>& styleId) {
    if (styleId) {
        if (state.selectedStyle && state.selectedStyle->styleId == *styleId) return state.selectedStyle->name;
        const auto it = std::find_if(state.styles.begin(), state.styles.end(),
                                     [&](const WorkbenchVisualStyle& style) { return style.styleId == *styleId; });
        if (it != state.styles.end()) return it->name;
        return QStringLiteral("风格 ") + QString::number(*styleId);
    }
    return QStringLiteral("未选择风格");
}

}  // namespace

WorkbenchSettingsSummary buildWorkbenchSettingsSummary(const WorkbenchState& state,
                                                       const std::optional<WorkbenchModelOptions>& options) {
    WorkbenchSettingsSummary summary;
    // Filled before the settings check, so the model lists are returned even without settings, and
    // the name lookups below can search them.
    if (options) {
        summary.imageModels = options->imageModels;
        summary.videoModels = options->videoModels;
    }
    const auto& settings = state.generationSettings;
    if (!settings) {
        summary.imageModelText = QStringLiteral("未选择模型");
        summary.videoModelText = QStringLiteral("未选择视频模型");
        summary.resolutionText = QStringLiteral("未选择清晰度");
        summary.ratioText = QStringLiteral("未选择比例");
        summary.styleText = styleText(state, std::nullopt);
        return summary;
    }
    summary.imageModelText = modelText(summary.imageModels, settings->imageModelId);
    // For model 3, missing from the list, with ratio 16:9 and resolution 720p, this reads "模型 3 ·
    // 16:9 · 720p".
    summary.videoModelText = modelText(summary.videoModels, settings->videoModelId) + QStringLiteral(" · ") +
                             settings->videoRatio + QStringLiteral(" · ") + settings->videoResolution;
    summary.resolutionText = settings->videoResolution;
    summary.ratioText = settings->videoRatio;
    summary.styleText = styleText(state, settings->styleId);
    summary.videoDuration = settings->videoDuration;
    summary.selectedVideoModelId = settings->videoModelId;
    summary.selectedImageModelId = settings->imageModelId;
    return summary;
}

QString scriptPanelStyleLabel(const WorkbenchState& state) {
    if (state.selectedStyle) return state.selectedStyle->name;
    // Reached without a selected style: a style id in the settings proves that one was chosen, but
    // its name is not looked up here.
    return state.generationSettings && state.generationSettings->styleId ? QStringLiteral("已选择")
                                                                         : QStringLiteral("未选择");
}

// The settings' style id plays no part; a selected style with id 0 or below counts as none.
std::optional<std::int64_t> storyboardSelectedStyleNumber(const WorkbenchState& state) {
    if (!state.selectedStyle || state.selectedStyle->styleId < 1) return std::nullopt;
    return state.selectedStyle->styleId;
}

// A partly loaded list does not lower the count: 3 loaded of a total of 12 gives 12, while 5
// loaded against a total of 4 gives 5.
WorkbenchAssetCounts workbenchAssetCounts(const WorkbenchState& state) {
    return {.characters = std::max<std::int64_t>(std::int64_t(state.personAssets.size()), state.personTotal),
            .scenes = std::max<std::int64_t>(std::int64_t(state.sceneAssets.size()), state.sceneTotal),
            .props = std::max<std::int64_t>(std::int64_t(state.propAssets.size()), state.propTotal)};
}

}  // namespace corvane
