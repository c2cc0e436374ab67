/*
 * Checks how a stored shot and an optional draft become a video request, and which hashes go with
 * it. The draft's touched fields decide what is sent: nothing of the draft, the prompt part, or
 * the prompt part with model and duration. buildStoryboardVideoRequest gives the request or
 * throws, while prepareStoryboardVideoSubmission takes the same draft and shot and gives an empty
 * optional where it cannot submit. The hash tests pin exact digests, so a change in the order or
 * spelling of the hashed JSON fails here.
 */
#include "app/core/app_exceptions.h"
#include "app/workbench/media/video/storyboard_video_request.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Has the length of a sha256 in hex but is plainly no computed digest, so a test can tell a stored
// hash that was carried over from one that was worked out again.
const QString kStoredHash = QString(64, QLatin1Char('a'));

// The script asset id is 5 whatever the key, so mentions made here differ in id, key, name and
// reference flag.
PromptMention mention(const QString& id, const QString& key, const QString& name, bool reference) {
    return PromptMention{.mentionId = id, .scriptAssetId = QStringLiteral("5"), .nameSnapshot = name,
                         .canonicalRefKey = key, .useAsReferenceImage = reference};
}

// The version and model numbers all differ (4, 2, 7, 3), so a request field filled from the wrong
// one shows up in the compared body.
StoryboardItem storedShot() {
    StoryboardItem item;
    item.id = QStringLiteral("31");
    item.episodeNo = 1;
    item.contentVersion = 4;
    item.promptVersion = 2;
    item.videoModelId = 7;
    item.storyboardVideoConfigVersion = 3;
    item.resolvedReferenceImagesHash = kStoredHash;
    item.promptDocument = promptDocumentOf({PromptTextSegment{QStringLiteral("雨夜")},
                                            mention(QStringLiteral("m1"), QStringLiteral("script_copy_asset:5:"),
                                                    QStringLiteral("林夏"), true)});
    return item;
}

// The draft holds the stored prompt unchanged. Marking a field as touched is therefore enough to
// have it sent, even where its value equals the stored one.
ShotPromptDraft draftOf(std::set<StoryboardDraftField> touched) {
    ShotPromptDraft draft;
    draft.promptDocument = storedShot().promptDocument;
    draft.touchedFields = std::move(touched);
    return draft;
}

TEST(StoryboardVideoRequestTest, BuildsTheDraftOnlyFromWhatWasTouched) {
    using F = StoryboardDraftField;
    auto shortClip = draftOf({F::duration});
    shortClip.durationMs = 1400;
    // 2.5 s lies exactly between two whole seconds. Rounding half to even would give 2, and the
    // case expects 3.
    auto halfSecond = draftOf({F::duration});
    halfSecond.durationMs = 2500;
    // Both mentions have the key k, the first without the reference flag and the second with it.
    // They merge into one ref flagged true, while the prompt text keeps both names.
    auto twice = draftOf({F::promptDocument});
    twice.promptDocument = promptDocumentOf(
        {mention(QStringLiteral("m1"), QStringLiteral("k"), QStringLiteral("林夏"), false), PromptTextSegment{QStringLiteral("与")},
         mention(QStringLiteral("m2"), QStringLiteral("k"), QStringLiteral("林夏"), true)});
    // The shot has model 7 and this draft has 11, so 11 is sent. The seconds come straight from
    // the configuration: 6 stays 6, with no milliseconds to round.
    auto ownModel = draftOf({F::videoConfig});
    ownModel.videoConfig.modelId = 11;
    ownModel.videoConfig.durationSeconds = 6;

    struct Case {
        const char* name;
        std::optional<ShotPromptDraft> draft;
        // The order of members counts, because ordered_json keeps insertion order and the bodies
        // are compared as dumped text.
        nlohmann::ordered_json body;  // toJson without the draft hash, which has its own test
    };
    // A touched title is not part of the request, so the second case expects the same body as no
    // draft at all. Touching duration or videoConfig turns videoConfigTouched on and brings in the
    // configuration version, the model and the seconds; touching the prompt alone leaves those
    // three out.
    const std::vector<Case> cases = {
        {"no draft", std::nullopt,
         {{"contentVersion", 4}, {"promptVersion", 2}, {"resolvedReferenceImagesHash", kStoredHash.toStdString()}}},
        {"title only sends no draft", draftOf({F::title}),
         {{"contentVersion", 4}, {"promptVersion", 2}, {"resolvedReferenceImagesHash", kStoredHash.toStdString()}}},
        {"prompt only: no model, no duration", draftOf({F::title, F::promptDocument}),
         {{"contentVersion", 4}, {"promptVersion", 2}, {"resolvedReferenceImagesHash", kStoredHash.toStdString()},
          {"videoConfigTouched", false},
          {"draft", {{"finalPrompt", "雨夜@林夏"}, {"useAutoPrompt", false},
                     {"promptAssetRefs", {{{"canonicalRefKey", "script_copy_asset:5:"}, {"useAsReferenceImage", true}}}}}}}},
        {"1400 ms rounds to 1 s", shortClip,
         {{"contentVersion", 4}, {"promptVersion", 2}, {"resolvedReferenceImagesHash", kStoredHash.toStdString()},
          {"videoConfigTouched", true}, {"storyboardVideoConfigVersion", 3},
          {"draft", {{"finalPrompt", "雨夜@林夏"}, {"useAutoPrompt", false}, {"videoModelId", 7}, {"videoDuration", 1},
                     {"promptAssetRefs", {{{"canonicalRefKey", "script_copy_asset:5:"}, {"useAsReferenceImage", true}}}}}}}},
        {"2500 ms rounds half away from zero to 3 s", halfSecond,
         {{"contentVersion", 4}, {"promptVersion", 2}, {"resolvedReferenceImagesHash", kStoredHash.toStdString()},
          {"videoConfigTouched", true}, {"storyboardVideoConfigVersion", 3},
          {"draft", {{"finalPrompt", "雨夜@林夏"}, {"useAutoPrompt", false}, {"videoModelId", 7}, {"videoDuration", 3},
                     {"promptAssetRefs", {{{"canonicalRefKey", "script_copy_asset:5:"}, {"useAsReferenceImage", true}}}}}}}},
        {"the draft's own model and seconds win", ownModel,
         {{"contentVersion", 4}, {"promptVersion", 2}, {"resolvedReferenceImagesHash", kStoredHash.toStdString()},
          {"videoConfigTouched", true}, {"storyboardVideoConfigVersion", 3},
          {"draft", {{"finalPrompt", "雨夜@林夏"}, {"useAutoPrompt", false}, {"videoModelId", 11}, {"videoDuration", 6},
                     {"promptAssetRefs", {{{"canonicalRefKey", "script_copy_asset:5:"}, {"useAsReferenceImage", true}}}}}}}},
        // The new reference set is hashed: sha256 of [{"canonicalRefKey":"k","useAsReferenceImage":true}].
        {"a key mentioned twice gives one ref, a reference when any mention is", twice,
         {{"contentVersion", 4}, {"promptVersion", 2},
          {"resolvedReferenceImagesHash", "45a91d938aff892ae2a5b7431b369f2660e24d914b6f92d1440825562b21d89c"},
          {"videoConfigTouched", false},
          {"draft", {{"finalPrompt", "@林夏与@林夏"}, {"useAutoPrompt", false},
                     {"promptAssetRefs", {{{"canonicalRefKey", "k"}, {"useAsReferenceImage", true}}}}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto request = buildStoryboardVideoRequest(c.draft, storedShot(), 8);
        auto json = request.toJson();
        // Taken out of the copy so that the bodies above need no digest. The check after the
        // comparison still demands a draft hash exactly when a draft is sent.
        json.erase("draftHash");
        EXPECT_EQ(json.dump(), c.body.dump());
        EXPECT_EQ(request.toJson().contains("draftHash"), request.draft.has_value());
        // Built from the same draft and shot, the submission must agree with the request on the
        // reference hash and on whether there is a draft hash. Its storyboard id is the shot's
        // text id \"31\" as a number.
        const auto submission = prepareStoryboardVideoSubmission(c.draft, storedShot(), 2, 8);
        ASSERT_TRUE(submission.has_value());
        EXPECT_EQ(submission->storyboardId, 31);
        EXPECT_EQ(submission->draftHash.has_value(), request.draft.has_value());
        EXPECT_EQ(submission->resolvedReferenceImagesHash, request.resolvedReferenceImagesHash);
    }
}

TEST(StoryboardVideoRequestTest, RefusesATouchedConfigurationWithoutItsVersion) {
    auto stored = storedShot();
    // Version 0 counts as missing. With a touched configuration the builder then throws, and the
    // submission, given the same input, comes back empty and does not let the error through.
    stored.storyboardVideoConfigVersion = 0;
    for (const auto field : {StoryboardDraftField::duration, StoryboardDraftField::videoConfig}) {
        const auto draft = draftOf({field});
        try {
            buildStoryboardVideoRequest(draft, stored, 8);
            // Reached when nothing was thrown. The failure is not fatal, so the other field is
            // still tried.
            ADD_FAILURE() << "no state error";
        } catch (const StateError& error) {
            EXPECT_EQ(error.message(), QString::fromLatin1(kStoryboardVideoConfigIncomplete));
        }
        EXPECT_FALSE(prepareStoryboardVideoSubmission(draft, stored, 2, 8).has_value());
    }
    // Untouched, the missing version does not matter.
    EXPECT_NO_THROW(buildStoryboardVideoRequest(draftOf({StoryboardDraftField::promptDocument}), stored, 8));
    // Missing ids give nothing to submit.
    auto unsaved = storedShot();
    // This id is no number, so no storyboard id can be had from it.
    unsaved.id = QStringLiteral("storyboard-pending-1");
    EXPECT_FALSE(prepareStoryboardVideoSubmission(std::nullopt, unsaved, 2, 8).has_value());
    // Here the shot is good and one of the two numbers passed after it is 0; either one alone is
    // enough to give nothing.
    EXPECT_FALSE(prepareStoryboardVideoSubmission(std::nullopt, storedShot(), 0, 8).has_value());
    EXPECT_FALSE(prepareStoryboardVideoSubmission(std::nullopt, storedShot(), 2, 0).has_value());
}

TEST(StoryboardVideoRequestTest, HashesAreFixedOverCompactJsonInKeyOrder) {
    // useAutoPrompt is not set here and is hashed as false, so the default value is part of the
    // digest too.
    const StoryboardVideoDraft draft{.finalPrompt = QStringLiteral("雨夜@林夏"),
                                     .videoModelId = 7,
                                     .videoDuration = 3,
                                     .promptAssetRefs = {{.canonicalRefKey = QStringLiteral("script_copy_asset:5:"),
                                                          .useAsReferenceImage = true}}};
    // sha256 of {"finalPrompt":"雨夜@林夏","useAutoPrompt":false,"videoModelId":7,"videoDuration":3,
    // "promptAssetRefs":[{"canonicalRefKey":"script_copy_asset:5:","useAsReferenceImage":true}]}
    EXPECT_EQ(storyboardVideoDraftHash(draft),
              QStringLiteral("17ec2543a196800f452580e6411447fa76cf8c2dbc89237a46d777d11c21062b"));

    // The saved prompt's references keep the stored hash; one more mention is hashed afresh.
    auto same = draftOf({StoryboardDraftField::promptDocument});
    // The text is new but the key and the reference flag are the stored ones. The reference hash
    // covers those two, so it does not change with the wording.
    same.promptDocument = promptDocumentOf({PromptTextSegment{QStringLiteral("换了文字")},
                                            mention(QStringLiteral("m1"), QStringLiteral("script_copy_asset:5:"),
                                                    QStringLiteral("林夏"), true)});
    EXPECT_EQ(resolvedReferenceImagesHashFor(same, storedShot()), kStoredHash);
    auto added = same;
    PromptMention library{.mentionId = QStringLiteral("m2"), .sourceAssetId = 9, .nameSnapshot = QStringLiteral("旧伞"),
                          .canonicalRefKey = QStringLiteral("personal::9"), .useAsReferenceImage = false};
    // Appended last, yet first in the hashed list: refs are sorted by key, and \"personal::9\"
    // comes before \"script_copy_asset:5:\". A mention that is no reference image still counts
    // towards the hash.
    added.promptDocument.segments.push_back(library);
    // sha256 of [{"canonicalRefKey":"personal::9","useAsReferenceImage":false},
    // {"canonicalRefKey":"script_copy_asset:5:","useAsReferenceImage":true}]
    EXPECT_EQ(resolvedReferenceImagesHashFor(added, storedShot()),
              QStringLiteral("69e8cd6f89fba6302f61d82ac5dcf1ec018cc288f25a36e2cf1146e05d2bedac"));
}

}  // namespace
}  // namespace corvane
