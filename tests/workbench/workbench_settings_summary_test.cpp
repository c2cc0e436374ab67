/*
 * Checks the texts, ids and counts shown for a workbench state and its loaded model options. The
 * functions under test are given plain values, so a test sets the fields its rule reads and
 * compares the result directly. Most texts follow a chain of fallbacks: the name of a matching
 * entry, else a text with the bare id, else a text saying that nothing is chosen.
 */
#include "app/workbench/page/workbench_settings_summary.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Offers one image model, id 3, and one video model, id 8. The tests use other ids to reach the
// fallback for a model that is not on offer.
WorkbenchModelOptions options() {
    return {.defaults = {},
            .textModels = {},
            .imageModels = {{.modelId = 3, .name = QStringLiteral("画境")}},
            .videoModels = {{.modelId = 8, .name = QStringLiteral("流光")}}};
}

// Ratio, resolution and duration are fixed, so the joined video text varies with the model alone.
WorkbenchProjectGenerationSettings settings(std::int64_t imageModel, std::int64_t videoModel,
                                            std::optional<std::int64_t> styleId) {
    return {.textModelId = 1, .imageModelId = imageModel, .videoModelId = videoModel, .styleId = styleId,
            .videoRatio = QStringLiteral("9:16"), .videoResolution = QStringLiteral("720p"), .videoDuration = 5};
}

TEST(WorkbenchSettingsSummaryTest, WithoutSettingsEveryTextSaysNothingIsChosen) {
    const auto summary = buildWorkbenchSettingsSummary(WorkbenchState{}, options());
    EXPECT_EQ(summary.imageModelText, QStringLiteral("未选择模型"));
    EXPECT_EQ(summary.videoModelText, QStringLiteral("未选择视频模型"));
    EXPECT_EQ(summary.resolutionText, QStringLiteral("未选择清晰度"));
    EXPECT_EQ(summary.ratioText, QStringLiteral("未选择比例"));
    EXPECT_EQ(summary.styleText, QStringLiteral("未选择风格"));
    // Without settings the duration is a plain 0, while the selected model id is empty.
    EXPECT_EQ(summary.videoDuration, 0);
    EXPECT_FALSE(summary.selectedImageModelId);
    EXPECT_EQ(summary.imageModels.size(), 1u) << "the loaded options are offered all the same";
}

TEST(WorkbenchSettingsSummaryTest, ModelsAreNamedByTheirOptionElseByTheirId) {
    struct Case {
        const char* name;
        std::int64_t imageModel;
        std::int64_t videoModel;
        QString image;
        QString video;
    };
    // The video text joins model, ratio and resolution. Id 8 is on offer and gives its name; id 9
    // is not, so the text starts with the id, and the other two parts stay as they are.
    const std::vector<Case> cases{
        {"both known", 3, 8, QStringLiteral("画境"), QStringLiteral("流光 · 9:16 · 720p")},
        {"neither known", 4, 9, QStringLiteral("模型 4"), QStringLiteral("模型 9 · 9:16 · 720p")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkbenchState state;
        state.generationSettings = settings(c.imageModel, c.videoModel, std::nullopt);
        const auto summary = buildWorkbenchSettingsSummary(state, options());
        EXPECT_EQ(summary.imageModelText, c.image);
        EXPECT_EQ(summary.videoModelText, c.video);
        EXPECT_EQ(summary.videoDuration, 5);
        // The id is passed on even when no option matches it, as with 9, so an unknown model still
        // counts as selected.
        EXPECT_EQ(summary.selectedVideoModelId, c.videoModel);
    }
}

TEST(WorkbenchSettingsSummaryTest, TheStyleIsTheSelectedOneOnlyWhenItIsTheSettingsStyle) {
    WorkbenchState state;
    state.styles = {{.styleId = 2, .name = QStringLiteral("水墨")}, {.styleId = 5, .name = QStringLiteral("赛博")}};
    state.selectedStyle = WorkbenchVisualStyle{.styleId = 2, .name = QStringLiteral("水墨")};
    // The settings say 5 while the selected style is 2, so the name has to come from the list of
    // styles. No model options are passed, as the style text does not need them.
    state.generationSettings = settings(3, 8, 5);
    EXPECT_EQ(buildWorkbenchSettingsSummary(state, std::nullopt).styleText, QStringLiteral("赛博"))
        << "a selected style of another id is not used";
    // Style 7 is neither selected nor in the list, which leaves just the id to show.
    state.generationSettings = settings(3, 8, 7);
    EXPECT_EQ(buildWorkbenchSettingsSummary(state, std::nullopt).styleText, QStringLiteral("风格 7"));
    state.generationSettings = settings(3, 8, 2);
    EXPECT_EQ(buildWorkbenchSettingsSummary(state, std::nullopt).styleText, QStringLiteral("水墨"));
    EXPECT_EQ(scriptPanelStyleLabel(state), QStringLiteral("水墨"));
    state.selectedStyle.reset();
    // The settings still hold style 2 and the list still names it, yet this label does not look it
    // up: without a selected style it says merely that one is chosen.
    EXPECT_EQ(scriptPanelStyleLabel(state), QStringLiteral("已选择"));
    state.generationSettings.reset();
    EXPECT_EQ(scriptPanelStyleLabel(state), QStringLiteral("未选择"));
}

TEST(WorkbenchSettingsSummaryTest, OnlyAPositiveSelectedStyleGivesTheStoryboardAStyleNumber) {
    // Zero and negative ids give the same empty result as having no selected style, which is
    // checked after the loop.
    for (const std::int64_t id : {0, -3}) {
        WorkbenchState state;
        state.selectedStyle = WorkbenchVisualStyle{.styleId = id};
        EXPECT_FALSE(storyboardSelectedStyleNumber(state)) << id;
    }
    WorkbenchState state;
    EXPECT_FALSE(storyboardSelectedStyleNumber(state));
    state.selectedStyle = WorkbenchVisualStyle{.styleId = 4};
    EXPECT_EQ(storyboardSelectedStyleNumber(state), 4);
}

TEST(WorkbenchSettingsSummaryTest, AssetCountsTakeTheLargerOfListAndTotal) {
    WorkbenchState state;
    // Three listed persons against a total of 1 give 3, an empty scene list against a total of 7
    // gives 7, and props, with neither set, give 0. A list that is ahead of its total, or not
    // loaded yet, thus does not lower the count.
    state.personAssets.resize(3);
    state.personTotal = 1;
    state.sceneTotal = 7;
    EXPECT_EQ(workbenchAssetCounts(state), (WorkbenchAssetCounts{.characters = 3, .scenes = 7, .props = 0}));
}

}  // namespace
}  // namespace corvane
