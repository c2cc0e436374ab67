/*
 * Checks the plain-data side of workbench assets: JSON answers are parsed into records, records
 * are folded into an asset, and assets are written into the workbench state. Inputs are built in
 * place, so a test needs nothing but the functions it calls. Two helpers carry most of the work:
 * failureText turns a thrown error into comparable text, and storedScene supplies a valid asset
 * that a case then damages in one spot. Most tests are tables whose rows run under a SCOPED_TRACE,
 * so a failing row is named in the output. Refusals are compared by their full text, which makes
 * the wording part of what is tested.
 */
#include "app/workbench/assets/asset_image_slots.h"
#include "app/workbench/assets/asset_state_writes.h"
#include "app/workbench/copy/asset_mutation_results.h"
#include "app/workbench/copy/asset_request_checks.h"
#include "app/workbench/copy/workbench_asset_records.h"

#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"

#include <gtest/gtest.h>

#include <functional>

namespace corvane {
namespace {

using nlohmann::json;

// Runs the call and flattens its outcome into one string: empty when nothing was thrown, "name:
// message" for an ArgumentError, the bare message for another AppError. An exception of any other
// type is not caught here and fails the running test. Since empty means success, an expected
// refusal has to be compared with its text and not just with "something came back".
QString failureText(const std::function<void()>& call) {
    try {
        call();
    } catch (const ArgumentError& error) {
        return error.name() + QStringLiteral(": ") + error.message();
    } catch (const AppError& error) {
        return error.message();
    }
    return {};
}

// A scene that passes every check of assetMutationScope: a numeric id held as text, a script copy
// and both versions. The numbers 41, 3, 8, 2 and 70 all differ, so a function that mixes up two
// fields gives a visibly wrong result. Each call returns a fresh value, which leaves tests free to
// change theirs.
WorkbenchAsset storedScene() {
    WorkbenchAsset asset;
    asset.id = QStringLiteral("41");
    asset.kind = WorkbenchAssetKind::scene;
    asset.name = QStringLiteral("雨夜邮局");
    asset.imageUrl = QStringLiteral("https://cdn/old.png");
    asset.scriptCopyId = 3;
    asset.scriptVersion = 8;
    asset.assetVersion = 2;
    asset.mainImageId = 70;
    return asset;
}

// Grid positions count from 1 to 4 and their meaning depends on the kind: position 2 is long_shot
// for a scene but three_view for a prop. The rows with 0 and 5 sit just outside both ends of the
// range.
TEST(AssetSlotsTest, GridPositionsNameTheSlotsOfTheirKind) {
    struct Case {
        WorkbenchAssetKind kind;
        int position;
        QString expected;  // "grid: ..." for a refusal
    };
    const QString outside = QStringLiteral("grid: is outside the V2 slot range");
    const Case cases[] = {
        {WorkbenchAssetKind::scene, 1, "main"},        {WorkbenchAssetKind::scene, 2, "long_shot"},
        {WorkbenchAssetKind::scene, 4, "close_shot"},  {WorkbenchAssetKind::prop, 2, "three_view"},
        {WorkbenchAssetKind::character, 3, "six_view"}, {WorkbenchAssetKind::character, 4, "nine_view"},
        {WorkbenchAssetKind::scene, 0, outside},       {WorkbenchAssetKind::prop, 5, outside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toString(c.kind).toStdString() + " " + std::to_string(c.position));
        QString answer;
        // The answer is assigned inside the lambda, so a refusal leaves it empty and the failure
        // text is compared instead. One expected column can therefore hold either a slot name or a
        // refusal.
        const QString failure = failureText([&] { answer = assetImageSlotType(c.kind, c.position); });
        EXPECT_EQ(failure.isEmpty() ? answer : failure, c.expected);
    }
    EXPECT_EQ(requireSlotType(QStringLiteral("medium_shot")), QStringLiteral("medium_shot"));
    EXPECT_EQ(failureText([] { requireSlotType(QStringLiteral("top_view")); }), QStringLiteral("slotType: is unsupported"));
    // The wire word for the character kind is "person". The enum's own word "character" is refused
    // as a kind, so the two vocabularies must not be swapped when a request is built.
    EXPECT_EQ(requireAssetKindWire(QStringLiteral("person")), QStringLiteral("person"));
    EXPECT_EQ(failureText([] { requireAssetKindWire(QStringLiteral("character")); }), QStringLiteral("kind: is unsupported"));
}

// Each row breaks a sample answer and expects the message for the broken field. An entry that is
// no object is reported with its index, as in "asset image slots[0]", while a bad field inside an
// entry is reported under the singular "asset image slot" without one.
TEST(AssetSlotsTest, SlotAndHistoryAnswersNameTheirFirstBadField) {
    // The sample slots answer is parsed unchanged at the end of the test, which proves that the
    // failures in the table come from the row's change and not from the sample.
    const json imageSlots{{"slots", json::array({{{"slotType", "main"}, {"imageId", 5}, {"url", "https://cdn/m.png"},
                                             {"sourceType", "ai"}, {"generatedCount", 1}}})},
                     {"assetId", 41},
                     {"selectedVideoReferenceImageId", nullptr},
                     {"generatedImageCount", 1},
                     {"totalImageSlots", 4}};
    const json history{{"list", json::array({{{"imageId", 5}, {"url", "u"}, {"sourceType", "ai"}, {"createdAt", 0}}})},
                       {"assetId", 41},
                       {"currentImageId", 5}};
    struct Case {
        const char* name;
        bool slotsAnswer;
        std::function<void(json&)> change;
        const char* message;
    };
    // The second row breaks two things at once, the first slot and assetId, and expects the slot
    // to be named. That pins the reading order: the list is gone through before assetId is looked
    // at. Zero is refused for ids and for the slot total, and a negative number is refused for
    // counts and times.
    const Case cases[] = {
        {"slots no list", true, [](json& d) { d["slots"] = 1; }, "asset image slots returned invalid list field slots"},
        {"slot no object before a bad asset id", true, [](json& d) { d["slots"][0] = 1; d["assetId"] = 0; },
         "asset image slots[0] returned invalid object field slot"},
        {"slotType missing", true, [](json& d) { d["slots"][0].erase("slotType"); },
         "asset image slot returned invalid string field slotType"},
        {"imageId zero", true, [](json& d) { d["slots"][0]["imageId"] = 0; },
         "asset image slot returned invalid optional positive integer field imageId"},
        {"url a number", true, [](json& d) { d["slots"][0]["url"] = 3; }, "asset image slot returned invalid string field url"},
        {"sourceType a list", true, [](json& d) { d["slots"][0]["sourceType"] = json::array(); },
         "asset image slot returned invalid string field sourceType"},
        {"generatedCount negative", true, [](json& d) { d["slots"][0]["generatedCount"] = -1; },
         "asset image slot returned invalid non-negative integer field generatedCount"},
        {"assetId missing", true, [](json& d) { d.erase("assetId"); },
         "asset image slots returned invalid positive integer field assetId"},
        {"reference zero", true, [](json& d) { d["selectedVideoReferenceImageId"] = 0; },
         "asset image slots returned invalid optional positive integer field selectedVideoReferenceImageId"},
        {"no slot total", true, [](json& d) { d["totalImageSlots"] = 0; },
         "asset image slots returned invalid positive integer field totalImageSlots"},
        {"history no list", false, [](json& d) { d.erase("list"); }, "main image history returned invalid list field list"},
        {"history item no object", false, [](json& d) { d["list"][0] = "u"; },
         "main image history[0] returned invalid object field item"},
        {"history item without url", false, [](json& d) { d["list"][0].erase("url"); },
         "main image history item returned invalid string field url"},
        {"history item createdAt -1", false, [](json& d) { d["list"][0]["createdAt"] = -1; },
         "main image history item returned invalid non-negative integer field createdAt"},
        {"history current zero", false, [](json& d) { d["currentImageId"] = 0; },
         "main image history returned invalid optional positive integer field currentImageId"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy for each row, because the change edits it in place. Working on the sample itself
        // would carry one row's damage into the next.
        json data = c.slotsAnswer ? imageSlots : history;
        c.change(data);
        const QString failure = failureText([&] {
            if (c.slotsAnswer) {
                parseAssetImageSlots(data);
            } else {
                parseMainImageHistory(data);
            }
        });
        // Converting to std::string makes this a comparison of text. The row holds a plain char
        // pointer, and std::string compares with that by content.
        EXPECT_EQ(failure.toStdString(), c.message);
    }
    const AssetImageSlots parsed = parseAssetImageSlots(imageSlots);
    EXPECT_EQ(parsed.imageSlots[0].url, QStringLiteral("https://cdn/m.png"));
    // A null reference id is accepted and read as "none selected", unlike the 0 in the table,
    // which is an error.
    EXPECT_FALSE(parsed.selectedVideoReferenceImageId);
}

// Covers how the preview picture is chosen, how slots are ordered and how history gets its version
// numbers when both answers are merged into one asset.
TEST(AssetSlotsTest, SlotsAndHistoryFoldIntoTheAsset) {
    // Image id and URL are optional so that a case can describe a slot that exists but holds no
    // picture.
    const auto slot = [](const char* type, std::optional<std::int64_t> imageId, std::optional<QString> url) {
        return AssetImageSlot{.slotType = QLatin1String(type), .imageId = imageId, .url = std::move(url)};
    };
    // The list and its current id are both part of the merge: the list gives the history pictures
    // and version numbers, and currentImageId gives the asset its main image id.
    const MainImageHistory history{.list = {{.imageId = 9, .url = QStringLiteral("h1")},
                                            {.imageId = 8, .url = QStringLiteral("h2")},
                                            {.imageId = 7, .url = QStringLiteral("h3"), .createdAt = 5}},
                                   .assetId = 41,
                                   .currentImageId = 9};
    struct Case {
        const char* name;
        AssetImageSlots imageSlots;
        QString preview;
        std::optional<int> referencePosition;
    };
    const std::vector<Case> cases = {
        {"the selected reference's image",
         {.imageSlots = {slot("close_shot", 4, QStringLiteral("c")), slot("main", 1, QStringLiteral("m")),
                    slot("long_shot", 2, QStringLiteral("l"))},
          .selectedVideoReferenceImageId = 4},
         QStringLiteral("c"), 4},
        {"a reference in no slot: the main image",
         {.imageSlots = {slot("long_shot", 2, QStringLiteral("l")), slot("main", 1, QStringLiteral("m"))},
          .selectedVideoReferenceImageId = 99},
         QStringLiteral("m"), std::nullopt},
        {"no main image: the old preview",
         {.imageSlots = {slot("main", std::nullopt, std::nullopt), slot("medium_shot", 3, QStringLiteral("d"))}},
         QStringLiteral("https://cdn/old.png"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AppliedImageSlots applied = applyImageSlots(storedScene(), c.imageSlots, history);
        EXPECT_EQ(applied.asset.imageUrl, c.preview);
        EXPECT_EQ(applied.referencePosition, c.referencePosition);
        // Positions must rise strictly, so the views are sorted by grid position whatever order
        // the answer had, and no position occurs twice. Starting at 1 keeps i - 1 valid and skips
        // the loop for an empty list.
        for (std::size_t i = 1; i < applied.slotViews.size(); ++i)
            EXPECT_LT(applied.slotViews[i - 1].position, applied.slotViews[i].position);
        // The last row's main slot has no URL and still counts here: two slots give two entries.
        // Dropping empty slots would shift the URLs that follow them.
        EXPECT_EQ(applied.asset.slotImageUrls.size(), c.imageSlots.imageSlots.size());
    }

    // The first row's slots arrive as close_shot, main, long_shot and come out in grid order 1, 2,
    // 4, which gives m, l, c. The main URL stays "m" even though the preview of this asset is "c".
    const AppliedImageSlots applied = applyImageSlots(storedScene(), cases[0].imageSlots, history);
    EXPECT_EQ(applied.asset.slotImageUrls, (std::vector<QString>{"m", "l", "c"}));
    EXPECT_EQ(applied.mainUrl, QStringLiteral("m"));
    ASSERT_EQ(applied.historyEntries.size(), 3u);
    // History is listed with the highest version first, and the version is counted down from the
    // list's length: with three entries, index 0 is version 3 and index 2 is version 1.
    EXPECT_EQ(applied.historyEntries[0].version, 3);
    EXPECT_EQ(applied.historyEntries[2].version, 1);
    EXPECT_EQ(applied.historyEntries[2].urls, std::vector<QString>{"h3"});
    EXPECT_EQ(applied.asset.historyImageUrls, (std::vector<QString>{"h1", "h2", "h3"}));
    EXPECT_EQ(applied.asset.historyCurrentImageId, 9);
    // The id comes from the history's current image, 9, and not from the main slot, whose image id
    // is 1, nor from the stored 70.
    EXPECT_EQ(applied.asset.mainImageId, 9);
    EXPECT_EQ(applied.asset.selectedVideoReferenceImageId, 4);
    // With no current image in the history, the asset keeps the main image id it had.
    EXPECT_EQ(applyImageSlots(storedScene(), cases[0].imageSlots, {.assetId = 41}).asset.mainImageId, 70);

    // three_view is a slot name of props, so the name itself is known but does not fit a scene.
    // The whole merge is refused, and the message names the slot.
    AssetImageSlots foreign{.imageSlots = {slot("main", 1, QStringLiteral("m")), slot("three_view", 2, QStringLiteral("t"))}};
    EXPECT_EQ(failureText([&] { applyImageSlots(storedScene(), foreign, history); }),
              QStringLiteral("V2 素材返回了不支持的图位 three_view"));
}

// Only scriptVersion is needed in a mutation answer. An absent part keeps the record's default,
// but a part that is there with the wrong type or range is an error, not a reason to fall back to
// the default.
TEST(AssetMutationAnswersTest, OptionalPartsOfAMutationAnswerHaveTheirDefaults) {
    // The caller's label opens each message, so the same parser can report for different
    // operations.
    const QString label = QStringLiteral("asset deletion");
    const AssetMutationResult bare = parseAssetMutationResult({{"scriptVersion", 12}}, label);
    EXPECT_EQ(bare, (AssetMutationResult{.scriptVersion = 12}));

    const AssetMutationResult full = parseAssetMutationResult(
        {{"asset", {{"assetId", 41}, {"assetVersion", 3}, {"voiceId", nullptr}}},
         {"scriptVersion", 12},
         {"affectedShotCount", 4},
         {"imageCleared", true}},
        label);
    // An ASSERT, because the lines below dereference the optional asset.
    ASSERT_TRUE(full.asset);
    EXPECT_TRUE(full.asset->voiceIdPresent);  // removed, not left out
    EXPECT_FALSE(full.asset->voiceId);
    EXPECT_EQ(full.affectedShotCount, 4);
    EXPECT_TRUE(full.imageCleared);
    // With voiceId left out the flag stays false. Without that flag, "the voice was taken away"
    // and "the answer says nothing about the voice" would both look like an empty voiceId.
    EXPECT_FALSE(parseAssetMutationResult({{"asset", {{"assetId", 41}, {"assetVersion", 3}}}, {"scriptVersion", 1}}, label)
                     .asset->voiceIdPresent);

    struct Case {
        json data;
        const char* message;
    };
    const Case cases[] = {
        {{{"asset", 3}, {"scriptVersion", 1}}, "asset deletion returned invalid object field asset"},
        {{{"asset", {{"assetVersion", 3}}}, {"scriptVersion", 1}}, "asset deletion returned invalid positive integer field assetId"},
        {{{"scriptVersion", 0}}, "asset deletion returned invalid positive integer field scriptVersion"},
        {{{"scriptVersion", 1}, {"affectedShotCount", -1}}, "asset deletion returned invalid non-negative integer field affectedShotCount"},
        {{{"scriptVersion", 1}, {"imageCleared", "yes"}}, "asset deletion returned invalid boolean field imageCleared"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data.dump());
        EXPECT_EQ(failureText([&] { parseAssetMutationResult(c.data, label); }).toStdString(), c.message);
    }
    // The upload answer has its own parser but builds its messages from the label in the same way,
    // so the deletion label turns up in the refusal below. An id sent as the text "41" is not
    // converted to a number.
    EXPECT_EQ(parseAssetImageUploadResult({{"assetId", 41}, {"selectedVideoReferenceImageId", 6}}, label),
              (AssetImageUploadResult{.assetId = 41, .selectedVideoReferenceImageId = 6}));
    EXPECT_EQ(failureText([&] { parseAssetImageUploadResult({{"assetId", "41"}}, label); }),
              QStringLiteral("asset deletion returned invalid positive integer field assetId"));
}

// Covers the argument checks and the scope that a mutation carries: the asset id with its version,
// and the script copy id with its version.
TEST(AssetRequestChecksTest, ArgumentsAndMutationScopesAreCheckedBeforeAnyRequest) {
    // The argument is 66 characters long with its blanks. It passes because trimming comes before
    // the length check, and the returned value is the trimmed one, so callers have to use the
    // result and not their own input.
    EXPECT_EQ(requireMutationIdArgument(u' ' + QString(64, u'x') + u' '), QString(64, u'x'));
    EXPECT_EQ(failureText([] { requireMutationIdArgument(QString(65, u'x')); }),
              QStringLiteral("clientMutationId: must not exceed 64 characters"));
    EXPECT_EQ(failureText([] { requireMutationIdArgument(QStringLiteral("   ")); }),
              QStringLiteral("clientMutationId: must not be blank"));
    // One zero per call, with the other arguments valid, shows that each refusal names its own
    // argument. The asset id is an optional third argument.
    EXPECT_EQ(failureText([] { requireScriptCopyScope(0, 1); }), QStringLiteral("projectId: must be positive"));
    EXPECT_EQ(failureText([] { requireScriptCopyScope(1, 0); }), QStringLiteral("scriptCopyId: must be positive"));
    EXPECT_EQ(failureText([] { requireScriptCopyScope(1, 1, 0); }), QStringLiteral("assetId: must be positive"));

    // The text id "41" becomes the number 41 in the scope. Both versions come from the asset as
    // stored, so a stale asset yields a scope with stale versions.
    EXPECT_EQ(assetMutationScope(12, storedScene()),
              (AssetMutationScope{.assetId = 41, .assetVersion = 2, .scriptCopyId = 3, .scriptVersion = 8}));
    const QString missing = QStringLiteral("V2 素材缺少有效的副本或并发版本");
    struct Case {
        const char* name;
        std::int64_t projectId;
        std::function<void(WorkbenchAsset&)> change;
    };
    // All rows share one message, so a caller cannot tell from the text which part was lacking.
    // Pending and library ids are refused because they are not plain numbers. "+41" is refused
    // too, although it spells a positive number. A copy version of 0 counts the same as a missing
    // one.
    const Case cases[] = {
        {"no project", 0, [](WorkbenchAsset&) {}},
        {"a pending asset", 12, [](WorkbenchAsset& a) { a.id = pendingAssetId(a.kind, QStringLiteral("x")); }},
        {"a library asset", 12, [](WorkbenchAsset& a) { a.id = personalAssetId(41); }},
        {"a signed id", 12, [](WorkbenchAsset& a) { a.id = QStringLiteral("+41"); }},
        {"no copy", 12, [](WorkbenchAsset& a) { a.scriptCopyId.reset(); }},
        {"copy version 0", 12, [](WorkbenchAsset& a) { a.scriptVersion = 0; }},
        {"no asset version", 12, [](WorkbenchAsset& a) { a.assetVersion.reset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkbenchAsset asset = storedScene();
        c.change(asset);
        EXPECT_EQ(failureText([&] { assetMutationScope(c.projectId, asset); }), missing);
    }
}

// Covers copying with changes, the ids of pending and library assets, and the counts of an asset
// group.
TEST(WorkbenchAssetRecordsTest, CopiesChangeWhatTheyAreGivenAndAlwaysForgetTheLastError) {
    WorkbenchAsset asset = storedScene();
    asset.lastErrorText = QStringLiteral("生图失败");
    asset.voiceId = 5;
    const WorkbenchAsset same = copyWith(asset, {});
    EXPECT_TRUE(same.lastErrorText.isEmpty());
    // The expected asset differs from the source in the error text alone, so comparing whole
    // records shows that an empty change keeps every other compared field.
    WorkbenchAsset expected = asset;
    expected.lastErrorText.clear();
    EXPECT_EQ(same, expected);

    // A field left out of the change means "keep", so removing a value needs a clear flag of its
    // own. Where both are given, the flag wins: 71 together with clearMainImageId leaves no main
    // image.
    EXPECT_EQ(copyWith(asset, {.mainImageId = 71}).mainImageId, 71);
    EXPECT_FALSE(copyWith(asset, {.mainImageId = 71, .clearMainImageId = true}).mainImageId);
    EXPECT_FALSE(copyWith(asset, {.clearVoiceId = true}).voiceId);
    EXPECT_EQ(copyWith(asset, {.clearMainImageId = true}).voiceId, 5);

    // The id source is passed in, which makes the id predictable: "pending-", the kind, then the
    // generated part.
    const WorkbenchAsset pending = pendingWorkbenchAsset(WorkbenchAssetKind::prop, QStringLiteral("旧信封"),
                                                         QStringLiteral("泛黄"), QStringLiteral("https://ref"),
                                                         [] { return QStringLiteral("u-1"); });
    EXPECT_EQ(pending.id, QStringLiteral("pending-prop-u-1"));
    EXPECT_TRUE(isPendingAssetId(pending.id));
    EXPECT_TRUE(pending.isPending);
    EXPECT_EQ(pending.prompt, QStringLiteral("泛黄"));
    EXPECT_EQ(pending.referenceImageUrl, QStringLiteral("https://ref"));
    // Without an id source, two pending assets of the same kind with equal contents must still get
    // different ids, or one could not be told from the other.
    EXPECT_NE(pendingWorkbenchAsset(WorkbenchAssetKind::scene, {}, {}).id,
              pendingWorkbenchAsset(WorkbenchAssetKind::scene, {}, {}).id);
    const WorkbenchAsset personal = personalWorkbenchAsset(88, WorkbenchAssetKind::character, QStringLiteral("林夏"), {},
                                                           QStringLiteral("i"), QStringLiteral("t"));
    EXPECT_EQ(personal.id, QStringLiteral("personal:88"));
    EXPECT_TRUE(isPersonalAssetId(personal.id));

    // The total may exceed the loaded list: 7 is reported with three scenes at hand. Once the
    // total is gone, the count falls back to the list's size, 3.
    WorkbenchAssetGroups groups{.scenes = {asset, asset, asset}, .sceneTotal = 7};
    EXPECT_EQ(groups.sceneCount(), 7);
    EXPECT_EQ(groups.personCount(), 0);
    groups.sceneTotal.reset();
    EXPECT_EQ(groups.sceneCount(), 3);
}

// Follows the two state updates after a mutation: every loaded asset gets the copy's new version,
// and the changed asset replaces its old entry or is appended.
TEST(WorkbenchAssetRecordsTest, AMutationStampsTheNewCopyVersionAndWritesItsAssetIntoTheState) {
    WorkbenchAsset scene = storedScene();
    WorkbenchAsset current = scene;
    current.id = QStringLiteral("42");
    // This scene already has version 9, so stamping with 9 must leave it exactly as it is, while
    // the other scene and the person go from 8 to 9.
    current.scriptVersion = 9;
    WorkbenchAsset person = storedScene();
    person.kind = WorkbenchAssetKind::character;
    person.id = QStringLiteral("51");
    // The scene total of 9 is set well above the two loaded scenes, so an update that recomputed
    // it from the list would show up as 2.
    WorkbenchState state = WorkbenchState{}.copyWith(
        {.personAssets = std::vector{person}, .sceneAssets = std::vector{scene, current}, .personTotal = 1, .sceneTotal = 9});

    const WorkbenchState stamped = stampScriptVersion(state, 9);
    EXPECT_EQ(stamped.sceneAssets[0].scriptVersion, 9);
    EXPECT_EQ(stamped.sceneAssets[1], current);
    EXPECT_EQ(stamped.personAssets[0].scriptVersion, 9);
    // No new version means no stamping, and the state comes back equal to the one passed in.
    EXPECT_EQ(stampScriptVersion(state, std::nullopt), state);

    // The copy keeps id 41, and the id is what finds the entry to replace. The list keeps its size
    // and order, and the total stays at 9 because nothing was added.
    WorkbenchAsset renamed = copyWith(scene, {.name = QStringLiteral("雨夜邮局（夜）")});
    const WorkbenchState replaced = writeAssetIntoState(state, renamed);
    EXPECT_EQ(replaced.sceneAssets.size(), 2u);
    EXPECT_EQ(replaced.sceneAssets[0].name, QStringLiteral("雨夜邮局（夜）"));
    EXPECT_EQ(replaced.sceneTotal, 9);

    // Id 52 is not in the list, so the person goes to its end and the total rises from 1 to 2. The
    // scene list is left alone, since the asset's kind decides which list is written.
    WorkbenchAsset added = person;
    added.id = QStringLiteral("52");
    const WorkbenchState appended = writeAssetIntoState(state, added);
    EXPECT_EQ(appended.personAssets.size(), 2u);
    EXPECT_EQ(appended.personAssets[1].id, QStringLiteral("52"));
    EXPECT_EQ(appended.personTotal, 2);
    EXPECT_EQ(appended.sceneAssets, state.sceneAssets);

    WorkbenchAsset prop = storedScene();
    prop.kind = WorkbenchAssetKind::prop;
    EXPECT_EQ(writeAssetIntoState(WorkbenchState{}, prop).propTotal, 1);  // the total keeps up with the list
}

}  // namespace
}  // namespace corvane
