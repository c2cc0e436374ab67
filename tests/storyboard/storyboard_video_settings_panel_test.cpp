/*
 * Checks what the shot's video settings panel shows, without building the panel.
 * chooseStoryboardVideoSettingsBody takes project settings, shot draft and model catalogue
 * together with their loading and failure flags, and gives the kind of body, the fitted settings,
 * the usable models and whether they can be edited. The tests start from a fully loaded set of
 * sources and change one aspect per case. The last test covers copyShotPromptDraft, which applies
 * changes to a draft and records which fields they touched.
 */
#include "app/workbench/core/shot_prompt_draft.h"
#include "app/workbench/storyboard/screens/storyboard_video_settings_panel.h"

#include "tests/support/video_settings_support.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Kind = StoryboardVideoSettingsBodyKind;

using testing::videoModel;
using testing::videoSelection;

// 20 has no resolutions; 21 offers both ratios; 22 portrait only, at 8 or 5 s, its default 12
// not among them.
const std::vector<WorkbenchModelOption> kModels{
    videoModel(20, {QStringLiteral("16:9")}, {}, {5}, 5),
    videoModel(21, {QStringLiteral("9:16"), QStringLiteral("16:9")}, {QStringLiteral("720p"), QStringLiteral("1080p")}, {5, 10}, 5),
    videoModel(22, {QStringLiteral("9:16")}, {QStringLiteral("1080p")}, {8, 5}, 12),
};

// Every value here is one that model 21 offers, so a case that keeps this model and sets nothing
// else gets these values back unchanged.
const WorkbenchProjectGenerationSettings kProject{.videoModelId = 21,
                                                  .videoRatio = QStringLiteral("16:9"),
                                                  .videoResolution = QStringLiteral("1080p"),
                                                  .videoDuration = 10};

ShotPromptDraft draftWith(ShotVideoConfig config) {
    ShotPromptDraft draft;
    draft.title = QStringLiteral("镜头");
    draft.videoConfig = std::move(config);
    return draft;
}

// Everything loaded; each case changes what it is about.
StoryboardVideoSettingsSources loaded(ShotVideoConfig config = {}) {
    // The default argument is a configuration without values, which leaves the project's settings
    // to show through.
    return {.projectSettings = kProject, .draft = draftWith(std::move(config)), .videoModels = kModels};
}


TEST(StoryboardVideoSettingsBodyTest, TheBodyFollowsTheSourcesInOrder) {
    struct Case {
        const char* name;
        StoryboardVideoSettingsSources sources;
        Kind kind;
    };
    std::vector<Case> cases;
    // Each call starts from a fresh loaded set, so a change made for one case cannot leak into the
    // next.
    const auto with = [](auto change) {
        StoryboardVideoSettingsSources sources = loaded();
        change(sources);
        return sources;
    };
    // All the sources are present here, so the switch alone is what makes the body unavailable.
    cases.push_back({"not enabled whatever the sources hold", with([](auto& s) { s.enabled = false; }), Kind::unavailable});
    cases.push_back({"the state failed", with([](auto& s) { s.stateFailed = true; }), Kind::failed});
    cases.push_back({"no project settings yet", with([](auto& s) { s.projectSettings.reset(); }), Kind::loading});
    // The draft is what the shot's choices are written into: without it nothing can be shown.
    cases.push_back({"no draft of the shot yet", with([](auto& s) { s.draft.reset(); }), Kind::loading});
    // The models are removed as well as the flag set, because loaded() fills them in and the case
    // is about a catalogue that never arrived.
    cases.push_back({"the catalogue failed", with([](auto& s) {
                         s.videoModels.reset();
                         s.optionsFailed = true;
                     }),
                     Kind::failed});
    cases.push_back({"the catalogue loads", with([](auto& s) {
                         s.videoModels.reset();
                         s.optionsLoading = true;
                     }),
                     Kind::loading});
    // The catalogue is not empty here, but model 20 has no resolutions and so does not count as
    // usable.
    cases.push_back({"no usable model", with([](auto& s) { s.videoModels = std::vector{kModels[0]}; }), Kind::unavailable});
    cases.push_back({"all there", loaded(), Kind::ready});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chooseStoryboardVideoSettingsBody(c.sources).kind, c.kind);
    }
}

TEST(StoryboardVideoSettingsBodyTest, TheEffectiveSettingsAreTheDraftsOverTheProjectsFittedToTheModels) {
    struct Case {
        const char* name;
        ShotVideoConfig draft;
        WorkbenchVideoSelection expected;
    };
    // Expected values read model, seconds, ratio, resolution. Each one is fitted by itself: for
    // model 99 the choice falls to 21, whose first ratio and resolution replace 21:9 and 4k, while
    // the project's 10 s stays because 21 offers it. For model 22 neither 10 nor its default 12 is
    // in {8, 5}, so 8 is taken; the project's 16:9 becomes 9:16 and its 1080p fits.
    const Case cases[] = {
        {"a draft without its own values shows the project's", {}, videoSelection(21, 10, "16:9", "1080p")},
        {"the draft's choice is what shows", {.modelId = 21, .durationSeconds = 5}, videoSelection(21, 5, "16:9", "1080p")},
        {"a model no longer offered falls back to the first usable, with its first ratio and resolution",
         {.modelId = 99, .ratio = QStringLiteral("21:9"), .resolution = QStringLiteral("4k")},
         videoSelection(21, 10, "9:16", "720p")},
        {"a model without resolutions is never chosen", {.modelId = 20}, videoSelection(21, 10, "16:9", "1080p")},
        {"a duration the model lacks takes its default, else its first", {.modelId = 22, .durationSeconds = 10},
         videoSelection(22, 8, "9:16", "1080p")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto body = chooseStoryboardVideoSettingsBody(loaded(c.draft));
        ASSERT_EQ(body.kind, Kind::ready);
        EXPECT_EQ(body.settings, c.expected);
        // Model 20 is left out of the offered list as well, so 21 and 22 remain in catalogue
        // order.
        ASSERT_EQ(body.models.size(), 2u);
        EXPECT_EQ(body.models.front().modelId, 21);
    }
}

TEST(StoryboardVideoSettingsBodyTest, NothingIsEditableWhileSomethingLoadsOrAStoryboardOperationRuns) {
    struct Case {
        const char* name;
        bool stateLoading;
        bool storyboardBusy;
        bool editable;
    };
    // Loading or a running operation takes away editing but not the body: the kind stays ready, so
    // the values remain on show meanwhile.
    const Case cases[] = {{"idle", false, false, true},
                          {"the state reloads", true, false, false},
                          {"storyboards are generated", false, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto sources = loaded();
        sources.stateLoading = c.stateLoading;
        sources.storyboardBusy = c.storyboardBusy;
        const auto body = chooseStoryboardVideoSettingsBody(sources);
        EXPECT_EQ(body.kind, Kind::ready);
        EXPECT_EQ(body.editable, c.editable);
    }
}

TEST(ShotPromptDraftCopyTest, OnlyRealChangesMarkTheirFieldsAndRaiseTheRevisionOnce) {
    ShotPromptDraft base = draftWith({.modelId = 21, .durationSeconds = 5});
    base.characterAssetIds = {QStringLiteral("3"), QStringLiteral("4")};
    base.linkedAssetIds = {QStringLiteral("3"), QStringLiteral("4")};
    // A starting revision other than 0 shows whether it is kept (7) or raised by one (8).
    base.draftRevision = 7;

    EXPECT_EQ(copyShotPromptDraft(base, {}), base);
    // Linked assets are a set, so giving 4 and 3 equals the draft's 3 and 4. Whole drafts are
    // compared, which means the revision and the touched fields must stay as they were too.
    EXPECT_EQ(copyShotPromptDraft(base, {.title = base.title,
                                         .characterAssetIds = base.characterAssetIds,
                                         .videoConfig = base.videoConfig,
                                         .linkedAssetIds = std::set<QString>{QStringLiteral("4"), QStringLiteral("3")}}),
              base)
        << "values equal to the draft's change nothing";

    // Character ids are a list, so the same two ids in another order are a real change. Three
    // fields change in this one call, and the revision still goes up once, from 7 to 8.
    const ShotPromptDraft changed = copyShotPromptDraft(
        base, {.sceneAssetId = std::optional<QString>(QStringLiteral("9")),
               .characterAssetIds = std::vector<QString>{QStringLiteral("4"), QStringLiteral("3")},
               .videoConfig = ShotVideoConfig{.modelId = 21, .durationSeconds = 10}});
    EXPECT_EQ(changed.draftRevision, 8);
    EXPECT_EQ(changed.touchedFields, (std::set{StoryboardDraftField::scene, StoryboardDraftField::characters,
                                               StoryboardDraftField::videoConfig}));
    EXPECT_EQ(changed.videoConfig.durationSeconds, 10);
    EXPECT_EQ(changed.sceneAssetId, QStringLiteral("9"));
    // An empty optional that is given differs from a field left out: the first clears the scene,
    // the second keeps \"9\".
    EXPECT_EQ(copyShotPromptDraft(changed, {.sceneAssetId = std::optional<QString>()}).sceneAssetId, std::nullopt)
        << "a given none clears the scene";
}

}  // namespace
}  // namespace corvane
