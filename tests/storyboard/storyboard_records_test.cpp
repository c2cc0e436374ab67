/*
 * Exercises the path from storyboard JSON to workbench state: JSON is parsed into items, prompt
 * segments and assets, an item gets its reference hash and its first draft, and a list is folded
 * into the state. Parsing is lenient for the plain fields of an item, where an unusable value
 * reads as empty or 0, but strict for prompt segments and assets, where a malformed entry throws a
 * text compared word for word. The draft and list functions hand back a new state, so the tests
 * compare the state passed in with the one returned. Most tests are tables whose rows each build
 * an input and name the rule it stands for.
 */
#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "app/workbench/storyboard/records/storyboard_drafts.h"
#include "app/workbench/storyboard/records/storyboard_records.h"
#include "app/workbench/storyboard/records/storyboard_state_folds.h"
#include "tests/storyboard/storyboard_support.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <functional>

namespace corvane {
namespace {

using nlohmann::json;

using testing::failureText;

// A null key counts as absent and the next key is tried, but a value of the wrong type still wins
// and then reads as the default. So storyboardId "12" beside id 5 gives "0", not "5". Reordering
// the keys or skipping unusable values would change which row wins. A durationMs of 0 is the
// exception: it lets the seconds keys decide.
TEST(StoryboardItemTest, EachFieldTakesTheFirstOfItsKeysThatIsPresentEvenWhenUnusable) {
    struct Case {
        const char* name;
        json object;
        // Each row carries its own check because the rows look at different fields.
        std::function<void(const StoryboardItem&)> check;
    };
    const std::vector<Case> cases{
        {"id from id when storyboardId is null", {{"storyboardId", nullptr}, {"id", 12}},
         [](const StoryboardItem& i) { EXPECT_EQ(i.id, QStringLiteral("12")); }},
        {"a text storyboardId wins and reads as 0", {{"storyboardId", "12"}, {"id", 5}},
         [](const StoryboardItem& i) { EXPECT_EQ(i.id, QStringLiteral("0")); }},
        {"no id at all", json::object(), [](const StoryboardItem& i) { EXPECT_EQ(i.id, QStringLiteral("0")); }},
        {"episode and shot numbers", {{"episode", 2}, {"episodeNo", 9}, {"index", 4}, {"shotNo", 7}},
         [](const StoryboardItem& i) {
             // episode beats episodeNo and index beats shotNo, so the 9 and the 7 are dropped.
             EXPECT_EQ(i.episodeNo, 2);
             EXPECT_EQ(i.shotNo, 4);
         }},
        {"durationMs 0 falls back to videoDuration", {{"durationMs", 0}, {"videoDuration", 5}},
         [](const StoryboardItem& i) { EXPECT_EQ(i.durationMs, 5000); }},
        {"durationMs wins over videoDuration", {{"durationMs", 2500}, {"videoDuration", 5}},
         [](const StoryboardItem& i) { EXPECT_EQ(i.durationMs, 2500); }},
        {"duration_ms, then the config's seconds", {{"duration_ms", 800}},
         [](const StoryboardItem& i) { EXPECT_EQ(i.durationMs, 800); }},
        {"seconds from the video config", {{"videoConfig", {{"videoDuration", 7}, {"videoModelId", 3}, {"version", 2}}}},
         [](const StoryboardItem& i) {
             // Whole seconds are multiplied by 1000, here 7 to 7000. The nested config also
             // supplies the model id and the config version when the item itself has none.
             EXPECT_EQ(i.durationMs, 7000);
             EXPECT_EQ(i.videoModelId, 3);
             EXPECT_EQ(i.storyboardVideoConfigVersion, 2);
         }},
        {"decimal seconds are no seconds", {{"videoDuration", 4.5}}, [](const StoryboardItem& i) { EXPECT_EQ(i.durationMs, 0); }},
        {"a video config that is no object", {{"videoConfig", "x"}, {"totalDurationSeconds", 3}},
         [](const StoryboardItem& i) { EXPECT_EQ(i.durationMs, 3000); }},
        {"versions: numeric text is 0, the snake key after a null",
         {{"contentVersion", "3"}, {"promptVersion", nullptr}, {"prompt_version", 4}, {"storyboard_video_config_version", 6}},
         [](const StoryboardItem& i) {
             // The text "3" is not converted and ends the search at 0, while the null
             // promptVersion is passed over and prompt_version gives 4.
             EXPECT_EQ(i.contentVersion, 0);
             EXPECT_EQ(i.promptVersion, 4);
             EXPECT_EQ(i.storyboardVideoConfigVersion, 6);
         }},
        {"negative and real versions are 0", {{"contentVersion", -2}, {"promptVersion", 2.0}},
         [](const StoryboardItem& i) {
             // 2.0 is a floating-point value in JSON terms, so it fails the integer test although
             // its value is whole. A version that reads as 0 is not an error.
             EXPECT_EQ(i.contentVersion, 0);
             EXPECT_EQ(i.promptVersion, 0);
         }},
        {"texts trimmed, from their second keys",
         {{"title", " 雨夜 "}, {"visual_description", " 灯下 "}, {"final_prompt", "p"}, {"cover_url", "c"},
          {"thumbnailUrl", "t"}, {"cameraMovement", "推"}, {"voiceRole", "旁白"}, {"resultUrl", "v"},
          {"resolved_reference_images_hash", " h "}},
         [](const StoryboardItem& i) {
             // Surrounding blanks go here and in the two other padded values, the visual
             // description and the hash. The hash "h" stays as sent at this stage; its length
             // matters only once withResolvedReferenceImagesHash is called.
             EXPECT_EQ(i.title, QStringLiteral("雨夜"));
             EXPECT_EQ(i.visualDescription, QStringLiteral("灯下"));
             EXPECT_EQ(i.finalPrompt, QStringLiteral("p"));
             EXPECT_EQ(i.coverUrl, QStringLiteral("c"));
             EXPECT_EQ(i.coverThumbnailUrl, QStringLiteral("t"));
             EXPECT_EQ(i.camera, QStringLiteral("推"));
             EXPECT_EQ(i.voiceName, QStringLiteral("旁白"));
             EXPECT_EQ(i.videoUrl, QStringLiteral("v"));
             EXPECT_EQ(i.resolvedReferenceImagesHash, QStringLiteral("h"));
         }},
        {"a non-text title wins over nothing and reads empty", {{"title", 5}, {"coverUrl", 9}, {"cover_url", "c"}},
         [](const StoryboardItem& i) {
             // The number under coverUrl stops the search, so the usable cover_url "c" is never
             // reached.
             EXPECT_TRUE(i.title.isEmpty());
             EXPECT_TRUE(i.coverUrl.isEmpty());
         }},
        {"the line trimmed, and as sent", {{"dialogue", "  你终于回来了。 "}},
         [](const StoryboardItem& i) {
             // Both forms are kept because they serve different readers: the draft made from an
             // item takes the raw one, blanks included.
             EXPECT_EQ(i.dialogue, QStringLiteral("你终于回来了。"));
             EXPECT_EQ(i.dialogueRaw, QStringLiteral("  你终于回来了。 "));
         }},
        {"a line that is no text", {{"dialogue", 3}},
         [](const StoryboardItem& i) {
             // A missing raw line is nullopt rather than an empty text, so it can be told apart
             // from a line that was sent empty.
             EXPECT_TRUE(i.dialogue.isEmpty());
             EXPECT_FALSE(i.dialogueRaw.has_value());
         }},
        {"no history covers from a read", {{"historyCoverUrls", {"x"}}},
         [](const StoryboardItem& i) { EXPECT_TRUE(i.historyCoverUrls.empty()); }},
    };
    for (const auto& c : cases) {
        // Puts the row's name into the failure output, since the checks share their line numbers
        // across rows.
        SCOPED_TRACE(c.name);
        c.check(parseStoryboardItem(c.object));
    }
}

// The rules run in a fixed order: status, then the task status, then the previewable flag, then
// the availability. The first match ends the search, which is why a queued item stays pending
// although its flag says previewable. When nothing matches the result is pending.
TEST(StoryboardItemTest, TheFirstStatusRuleThatMatchesDecides) {
    struct Case {
        const char* name;
        json object;
        StoryboardStatus expected;
    };
    // The status is compared exactly, so "DONE" matches nothing and the task status decides. The
    // task status and the availability are trimmed and compared without regard to case, as "
    // Processing " and "FAILED" show. A flag that is present but false still counts as an answer,
    // so the availability is not consulted.
    const std::vector<Case> cases{
        {"completed", {{"status", "completed"}}, StoryboardStatus::done},
        {"the number 1", {{"status", 1}}, StoryboardStatus::generating},
        {"the number 3", {{"status", 3}}, StoryboardStatus::paused},
        {"the number 4", {{"status", 4}}, StoryboardStatus::failed},
        {"queued", {{"status", "queued"}, {"isCurrentVideoPreviewable", true}}, StoryboardStatus::pending},
        {"2.0 is no status number", {{"status", 2.0}}, StoryboardStatus::pending},
        {"capitals fall through to the task status", {{"status", "DONE"}, {"taskStatus", " Processing "}},
         StoryboardStatus::generating},
        {"the snake task key", {{"task_status", "cancelled"}}, StoryboardStatus::paused},
        {"a failed task", {{"status", "unknown"}, {"taskStatus", "FAILED"}}, StoryboardStatus::failed},
        {"previewable flag", {{"is_current_video_previewable", true}}, StoryboardStatus::done},
        {"a false flag hides the availability", {{"isCurrentVideoPreviewable", false}, {"videoAvailability", "previewable"}},
         StoryboardStatus::pending},
        {"the availability without the flag", {{"video_availability", " Previewable "}}, StoryboardStatus::done},
        {"nothing", json::object(), StoryboardStatus::pending},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseStoryboardItem(c.object).status, c.expected);
    }
}

// Covers the spellings a mention may arrive in: type asset or mention, kind person or character,
// and ids as numbers or as text. Where the id ends up, as a script asset id or as a library source
// id, decides whether the mention counts among the referenced assets.
TEST(StoryboardItemTest, PromptSegmentsBecomeTextAndMentionsWithRemoteIds) {
    const json object{{"storyboardId", 9},
                      {"prompt_segments",
                       {{{"kind", "text"}, {"text", "在"}},
                        {{"type", "asset"}, {"kind", "scene"}, {"assetId", 12}, {"text", "@雨夜邮局"},
                         {"canonicalRefKey", "scene:12"}, {"useAsReferenceImage", false}},
                        {{"type", "mention"}, {"origin", "asset_library"}, {"assetId", 7}, {"kind", "person"},
                         {"text", "@林夏"}},
                        {{"type", "mention"}, {"kind", "prop"}, {"sourceAssetId", "8"}, {"text", "旧信封"}},
                        {{"type", "mention"}, {"kind", "character"}, {"assetId", " 3 "}, {"text", "@周远"}},
                        {{"type", "asset"}, {"kind", "scene"}, {"assetId", 12}, {"text", "@雨夜邮局"}}}}};
    const StoryboardItem item = parseStoryboardItem(object);
    // All six segments are kept, the repeated scene among them; repeats are dropped only from the
    // list of referenced ids.
    ASSERT_EQ(item.promptDocument.segments.size(), 6u);
    EXPECT_EQ(std::get<PromptTextSegment>(item.promptDocument.segments[0]).text, QStringLiteral("在"));

    const auto& scene = std::get<PromptMention>(item.promptDocument.segments[1]);
    // The id is built from the storyboard id and the segment's position in the whole list. The
    // text at position 0 is counted too, so the first mention of storyboard 9 gets the number 1.
    EXPECT_EQ(scene.mentionId, QStringLiteral("remote:9:1"));
    EXPECT_EQ(scene.scriptAssetId, QStringLiteral("12"));
    EXPECT_EQ(scene.kind, WorkbenchAssetKind::scene);
    // No origin was sent, and a segment without one counts as generated by the system.
    EXPECT_EQ(scene.origin, MentionOrigin::systemGenerated);
    // The leading @ belongs to the text in the prompt, not to the name, and is cut off. A text
    // without it, such as the envelope's below, is taken whole.
    EXPECT_EQ(scene.nameSnapshot, QStringLiteral("雨夜邮局"));
    EXPECT_EQ(scene.canonicalRefKey, QStringLiteral("scene:12"));
    // An explicit false is kept; the library mention below, which says nothing, gets true.
    EXPECT_FALSE(scene.useAsReferenceImage);

    const auto& library = std::get<PromptMention>(item.promptDocument.segments[2]);
    // The origin asset_library turns assetId into the library's source id. The script asset id
    // must stay unset, or 7 would be taken for an asset of the script and show up in
    // referencedAssetIds.
    EXPECT_EQ(library.sourceAssetId, 7);
    EXPECT_FALSE(library.scriptAssetId.has_value());
    // "person" and "character" name the same kind.
    EXPECT_EQ(library.kind, WorkbenchAssetKind::character);
    EXPECT_EQ(library.origin, MentionOrigin::userInserted);
    EXPECT_EQ(library.nameSnapshot, QStringLiteral("林夏"));
    EXPECT_TRUE(library.useAsReferenceImage);

    const auto& bySource = std::get<PromptMention>(item.promptDocument.segments[3]);
    EXPECT_EQ(bySource.sourceAssetId, 8);  // no assetId but a source: a library mention
    EXPECT_EQ(bySource.origin, MentionOrigin::systemGenerated);
    EXPECT_EQ(bySource.nameSnapshot, QStringLiteral("旧信封"));

    // A text id is accepted for a mention once trimmed, so " 3 " becomes "3".
    EXPECT_EQ(std::get<PromptMention>(item.promptDocument.segments[4]).scriptAssetId, QStringLiteral("3"));
    // Script asset ids of the mentions, first mention first, without repeats.
    EXPECT_EQ(item.referencedAssetIds, (std::vector<QString>{QStringLiteral("12"), QStringLiteral("3")}));

    // An empty list and a value that is no list both give an empty document without an error. Only
    // a bad entry inside a real list throws.
    EXPECT_TRUE(parseStoryboardItem({{"promptSegments", json::array()}}).promptDocument.isEmpty());
    EXPECT_TRUE(parseStoryboardItem({{"promptSegments", "在雨夜"}}).promptDocument.isEmpty());
}

// Every row must throw, and the text must match exactly. One bad entry fails the whole read
// instead of being skipped.
TEST(StoryboardItemTest, MalformedPromptSegmentsAndAssetsFailWithTheirTexts) {
    struct Case {
        const char* name;
        std::function<void()> read;
        QString message;
    };
    // The JSON is captured by value because the reader runs later, in the loop, when the parameter
    // no longer exists.
    const auto segments = [](json list) { return [list] { parseStoryboardPromptSegments(list, 4); }; };
    const auto assets = [](json value) { return [value] { parseStoryboardAssets(value, 501); }; };
    // An id counts only when it is usable: a sourceAssetId of 0 and an assetId of blanks are both
    // treated as no id. The unknown kind "vehicle" is refused in segments and in assets, but with
    // a different text in each.
    const std::vector<Case> cases{
        {"a segment that is no object", segments({"在"}), QStringLiteral("V2 storyboard prompt segment must be an object")},
        {"a text that is no text", segments({{{"type", "text"}, {"text", 1}}}),
         QStringLiteral("Prompt segment text must be a string")},
        {"a mention without a text", segments({{{"type", "mention"}, {"kind", "scene"}, {"assetId", 1}}}),
         QStringLiteral("Prompt segment text must be a string")},
        {"an image segment", segments({{{"type", "image"}}}), QStringLiteral("Unknown backend prompt segment type: image")},
        {"an unknown asset kind", segments({{{"type", "asset"}, {"kind", "vehicle"}, {"assetId", 1}, {"text", "@车"}}}),
         QStringLiteral("Unknown backend asset kind: vehicle")},
        {"a mention without ids",
         segments({{{"type", "asset"}, {"kind", "prop"}, {"origin", "user_inserted"}, {"sourceAssetId", 0}, {"text", "@信"}}}),
         QStringLiteral("Backend asset segment must contain an asset id")},
        {"a blank script asset id", segments({{{"type", "asset"}, {"kind", "prop"}, {"assetId", "  "}, {"text", "@信"}}}),
         QStringLiteral("Backend asset segment must contain an asset id")},
        {"assets that are a list", assets(json::array()), QStringLiteral("V2 storyboard assets must be an object")},
        {"an asset that is no object", assets({{"1", 5}}), QStringLiteral("V2 storyboard item must be an object")},
        {"an image that is no object", assets({{"1", {{"kind", "scene"}, {"image", "x"}}}}),
         QStringLiteral("V2 storyboard item must be an object")},
        {"an asset of another kind", assets({{"1", {{"kind", "vehicle"}}}}), QStringLiteral("V2 storyboard asset kind is invalid")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureText(c.read), c.message);
    }
}

// The keys "a" and "b" of the object do not become ids; the id comes from assetId inside each
// entry. Unlike a mention's id, it must be a number here: the text "3" reads as "0".
TEST(StoryboardItemTest, StoryboardAssetsAreAssetsOfTheCopy) {
    const json value{{"a", {{"assetId", 12}, {"kind", "character"}, {"name", " 林夏 "},
                            {"image", {{"imageId", 77}, {"imageUrl", " http://i/77.png "}}}}},
                     {"b", {{"assetId", "3"}, {"kind", "prop"}, {"image", nullptr}}}};
    const auto read = parseStoryboardAssets(value, 501);
    ASSERT_EQ(read.size(), 2u);
    // JSON objects are walked in key order, so "a" comes out first.
    EXPECT_EQ(read[0].id, QStringLiteral("12"));
    EXPECT_EQ(read[0].kind, WorkbenchAssetKind::character);
    EXPECT_EQ(read[0].name, QStringLiteral("林夏"));
    EXPECT_EQ(read[0].imageUrl, QStringLiteral("http://i/77.png"));
    // The nested image is flattened: its imageId becomes the main image id and its imageUrl,
    // trimmed, the asset's own address.
    EXPECT_EQ(read[0].mainImageId, 77);
    // The copy is not in the JSON; it is the second argument of the call.
    EXPECT_EQ(read[0].scriptCopyId, 501);
    EXPECT_EQ(read[1].id, QStringLiteral("0"));  // a text id is no id
    // A null image means the asset has none, whereas an image of another type, such as a text,
    // throws.
    EXPECT_FALSE(read[1].mainImageId.has_value());
    // Null assets are an empty result, not an error, although an empty list in their place is
    // refused.
    EXPECT_TRUE(parseStoryboardAssets(nullptr, 501).empty());
}

// Hashes the bytes of the text as they stand, so the expected JSON must match what the code
// serialises down to the last character. The result is 64 lowercase hex digits, the same length
// that decides whether a sent hash is kept.
QString sha256Hex(const std::string& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256).toHex());
}

// The hash covers pairs of asset id and main image id, in the order the prompt first mentions
// them. Sorting the ids or keeping repeats would give another hash for the same prompt.
TEST(StoryboardItemTest, TheReferenceHashIsComputedInTextOrderUnlessTheServiceSentOneOf64Characters) {
    // Scene 12 appears twice and is hashed once, in its first place, which gives the order 12, 3,
    // x1.
    const json mentions{{{"type", "asset"}, {"kind", "scene"}, {"assetId", 12}, {"text", "@a"}},
                        {{"type", "asset"}, {"kind", "prop"}, {"assetId", 3}, {"text", "@b"}},
                        {{"type", "asset"}, {"kind", "scene"}, {"assetId", 12}, {"text", "@a"}},
                        {{"type", "asset"}, {"kind", "prop"}, {"assetId", "x1"}, {"text", "@c"}}};
    // Asset 3 has no main image and x1 is not in the list at all; both end up with a null image
    // id.
    const std::vector<WorkbenchAsset> assets{{.id = QStringLiteral("12"), .mainImageId = 77},
                                             {.id = QStringLiteral("3")}};
    // The JSON is compact. An id made of digits is written as a number and another one as a text,
    // so 12 stands bare while "x1" is quoted.
    const QString computed =
        sha256Hex(R"([{"assetId":12,"mainImageId":77},{"assetId":3,"mainImageId":null},{"assetId":"x1","mainImageId":null}])");
    struct Case {
        const char* name;
        json hash;
        QString expected;
    };
    const QString sent64(64, u'a');
    // Only the length of a sent hash decides. At 63 characters it is replaced by the computed one,
    // while the 64 letters a stay although they differ from it.
    const std::vector<Case> cases{
        {"none sent", nullptr, computed},
        {"63 characters are replaced", std::string(63, 'b'), computed},
        {"64 characters stay", sent64.toStdString(), sent64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StoryboardItem item =
            parseStoryboardItem({{"promptSegments", mentions}, {"resolvedReferenceImagesHash", c.hash}});
        EXPECT_EQ(item.referencedAssetIds,
                  (std::vector<QString>{QStringLiteral("12"), QStringLiteral("3"), QStringLiteral("x1")}));
        // Parsing alone does not compute the hash; this separate step needs the assets, which the
        // item does not hold.
        const QString hash = withResolvedReferenceImagesHash(item, assets).resolvedReferenceImagesHash;
        EXPECT_EQ(hash, c.expected);
        EXPECT_EQ(hash.size(), 64);
    }
    // The detail read has no assets: every image id is null there.
    EXPECT_EQ(withResolvedReferenceImagesHash(parseStoryboardItem({{"promptSegments", mentions}}), {})
                  .resolvedReferenceImagesHash,
              sha256Hex(R"([{"assetId":12,"mainImageId":null},{"assetId":3,"mainImageId":null},{"assetId":"x1","mainImageId":null}])"));
}

// A stored prompt comes before the final prompt, and the final prompt before one built from the
// shot's fields. The last row has both a stored and a final prompt to show which of them wins.
TEST(StoryboardDraftTest, TheFirstPromptComesFromTheStoredPromptTheFinalPromptOrTheShotsFields) {
    const PromptDocument stored = promptDocumentOfText(QStringLiteral("已存的提示词"));
    struct Case {
        const char* name;
        StoryboardItem item;
        QString expected;
    };
    // The built prompt leaves out the lines of empty fields, but the shot number and the duration
    // are there even for an otherwise empty item. A duration of 0 is written as 15s, and 4500 ms
    // as 5s. The visual description appears twice when set, once as the opening paragraph and once
    // on its own line.
    const std::vector<Case> cases{
        {"nothing but the shot number", {.shotNo = 3}, QStringLiteral("【镜头3】\n时长：15s")},
        {"every field",
         {.shotNo = 2, .visualDescription = QStringLiteral("雨夜"), .camera = QStringLiteral("推近"),
          .dialogue = QStringLiteral("你好"), .durationMs = 4500},
         QStringLiteral("雨夜\n\n【镜头2】\n画面：雨夜\n运镜：推近\n旁白用中文说：你好\n时长：5s")},
        {"the final prompt", {.shotNo = 1, .visualDescription = QStringLiteral("雨夜"), .finalPrompt = QStringLiteral("终稿")},
         QStringLiteral("终稿")},
        {"the stored prompt", {.shotNo = 1, .finalPrompt = QStringLiteral("终稿"), .promptDocument = stored},
         QStringLiteral("已存的提示词")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rendering the document back to text lets one comparison cover text and line breaks
        // together.
        EXPECT_EQ(renderPromptDocument(initialStoryboardPromptDocument(c.item)), c.expected);
    }
}

// The first call builds the draft and returns it with a state that stores it. Later calls must be
// given that returned state, because the draft is looked up there.
TEST(StoryboardDraftTest, ADraftIsMadeOnceFromTheItemAndTheStatesAssets) {
    WorkbenchState state;
    state.sceneAssets = {{.id = QStringLiteral("1"), .kind = WorkbenchAssetKind::scene},
                         {.id = QStringLiteral("2"), .kind = WorkbenchAssetKind::scene}};
    state.personAssets = {{.id = QStringLiteral("5"), .kind = WorkbenchAssetKind::character},
                          {.id = QStringLiteral("4"), .kind = WorkbenchAssetKind::character}};
    state.propAssets = {{.id = QStringLiteral("9"), .kind = WorkbenchAssetKind::prop}};
    // The item names its assets as 4, 2, 1, 5, 8, on purpose not in the state's order. Asset 8 is
    // in none of the state's lists, and the state's prop 9 is not referenced.
    const StoryboardItem item{.id = QStringLiteral(" 31 "),
                              .title = QStringLiteral("镜头1"),
                              .camera = QStringLiteral("推"),
                              .dialogue = QStringLiteral("你好"),
                              .dialogueRaw = QStringLiteral(" 你好 "),
                              .durationMs = 2400,
                              .videoModelId = 6,
                              .contentVersion = 3,
                              .referencedAssetIds = {QStringLiteral("4"), QStringLiteral("2"), QStringLiteral("1"),
                                                     QStringLiteral("5"), QStringLiteral("8")}};
    const EnsuredStoryboardDraft first = ensureStoryboardDraftIn(state, item);
    ASSERT_TRUE(first.changed);
    const ShotPromptDraft& draft = first.draft;
    EXPECT_EQ(draft.sceneAssetId, QStringLiteral("1"));  // the state's first referenced scene
    // The characters follow the state's order, 5 before 4, although the item names 4 first.
    EXPECT_EQ(draft.characterAssetIds, (std::vector<QString>{QStringLiteral("5"), QStringLiteral("4")}));
    // Prop 9 exists in the state, but the item does not reference it, so it is not picked.
    EXPECT_TRUE(draft.propAssetIds.empty());
    // The line as sent is preferred to the trimmed one.
    EXPECT_EQ(draft.dialogue, QStringLiteral(" 你好 "));
    EXPECT_EQ(draft.videoConfig.modelId, 6);
    // The 2400 ms become whole seconds, here 2.
    EXPECT_EQ(draft.videoConfig.durationSeconds, 2);
    EXPECT_FALSE(draft.videoConfig.ratio.has_value());
    // All five references stay linked, asset 8 included, even though no list of the state knows
    // it.
    EXPECT_EQ(draft.linkedAssetIds.size(), 5u);
    // Records the content version of the item the draft was made from.
    EXPECT_EQ(draft.baseStoryboardContentVersion, 3);
    EXPECT_EQ(draft.draftRevision, 0);
    EXPECT_TRUE(draft.touchedFields.empty());
    // The drafts are keyed by the trimmed id, so " 31 " is stored under "31".
    EXPECT_EQ(first.state.storyboardDrafts.count(QStringLiteral("31")), 1u);

    // Asked again (with the item changed meanwhile), the first draft stands and nothing changes.
    StoryboardItem later = item;
    later.title = QStringLiteral("新标题");
    const EnsuredStoryboardDraft second = ensureStoryboardDraftIn(first.state, later);
    EXPECT_FALSE(second.changed);
    // The new title does not reach the draft, so whatever was edited in it is not overwritten by a
    // later read of the item.
    EXPECT_EQ(second.draft, draft);
    EXPECT_EQ(second.state, first.state);

    // Blanks alone are no id: the check works on the trimmed text. The failure text begins with
    // shotId, the draft's name for the field.
    EXPECT_EQ(failureText([&] { ensureStoryboardDraftIn(state, StoryboardItem{.id = QStringLiteral("  ")}); }),
              QStringLiteral("shotId:must not be empty"));
    EXPECT_EQ(failureText([&] { ensureStoryboardDraftIn(state, StoryboardItem{.id = QStringLiteral("7"), .durationMs = -1}); }),
              QStringLiteral("durationMs:must not be negative"));
    // The draft has its own check, which refuses a negative revision whatever item it came from.
    EXPECT_EQ(failureText([&] { checkedShotPromptDraft({.draftRevision = -1}); }),
              QStringLiteral("draftRevision:must not be negative"));
}

// An empty list does not count as all done. Without that rule a project that has no storyboard yet
// would show the step as completed.
TEST(StoryboardListFoldTest, TheStepIsCompletedOnlyWithItemsThatAreAllDone) {
    const StoryboardItem done{.id = QStringLiteral("1"), .status = StoryboardStatus::done};
    const StoryboardItem pending{.id = QStringLiteral("2"), .status = StoryboardStatus::pending};
    struct Case {
        const char* name;
        std::vector<StoryboardItem> items;
        bool completed;
    };
    const std::vector<Case> cases{
        {"no storyboard yet", {}, false},
        {"one still pending", {done, pending}, false},
        {"every one done", {done, done}, true},
    };
    WorkbenchState state;
    // The step starts out completed, so the rows that expect false prove that the fold takes the
    // mark away rather than merely not setting it. The script step must survive either way.
    state.completedSteps = {WorkbenchStep::script, WorkbenchStep::storyboard};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row folds into the same starting state, so no row depends on the one before.
        const WorkbenchState next = applyStoryboardList(state, {.items = c.items, .assets = {}});
        EXPECT_EQ(next.completedSteps.contains(WorkbenchStep::storyboard), c.completed);
        EXPECT_TRUE(next.completedSteps.contains(WorkbenchStep::script));
        // The shots are replaced as a whole, even by an empty list, and not merged by id.
        EXPECT_EQ(next.storyboardShots, c.items);
    }
}

// An asset is matched by kind and id together. A match is updated in place, and an asset without
// one joins the list of its kind.
TEST(StoryboardListFoldTest, StoryboardAssetsUpdateTheStatesAssetsOfTheirKindOrJoinThem) {
    WorkbenchState state;
    state.personAssets = {{.id = QStringLiteral("5"), .kind = WorkbenchAssetKind::character, .name = QStringLiteral("旧名"),
                           .description = QStringLiteral("留着"), .imageUrl = QStringLiteral("old")}};
    state.personTotal = 1;
    // Shares the id 5 with the character, to show that an id alone does not identify an asset.
    state.sceneAssets = {{.id = QStringLiteral("5"), .kind = WorkbenchAssetKind::scene, .name = QStringLiteral("同号场景")}};
    const StoryboardList list{
        .items = {},
        .assets = {{.id = QStringLiteral("5"), .kind = WorkbenchAssetKind::character, .name = QStringLiteral("林夏"),
                    .imageUrl = QStringLiteral("new"), .mainImageId = 77},
                   {.id = QStringLiteral("6"), .kind = WorkbenchAssetKind::prop, .name = QStringLiteral("旧信封")}}};
    const WorkbenchState next = applyStoryboardList(state, list);
    // Still one entry: the character was updated, not added a second time.
    ASSERT_EQ(next.personAssets.size(), 1u);
    EXPECT_EQ(next.personAssets[0].name, QStringLiteral("林夏"));
    EXPECT_EQ(next.personAssets[0].imageUrl, QStringLiteral("new"));
    EXPECT_EQ(next.personAssets[0].mainImageId, 77);
    // The storyboard's asset carries no description, and the fold keeps the one already known
    // instead of clearing it.
    EXPECT_EQ(next.personAssets[0].description, QStringLiteral("留着"));
    EXPECT_EQ(next.sceneAssets[0].name, QStringLiteral("同号场景"));  // another kind, the same id: untouched
    ASSERT_EQ(next.propAssets.size(), 1u);
    EXPECT_EQ(next.propAssets[0].name, QStringLiteral("旧信封"));
    // The total grows with the asset that joined, so the count stays in step with the list.
    EXPECT_EQ(next.propTotal, 1);
}

}  // namespace
}  // namespace corvane
