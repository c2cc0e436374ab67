/*
 * Checks how an asset's separate fields are joined into one editable text and split back into
 * fields, and which images and slots the detail view works with. Joining writes labelled lines
 * such as 提示词：, and splitting reads those labels again, so both sides have to agree on the label
 * texts and the full-width colon. The image tests cover the image list, the chosen index, the
 * reference image and the slots that running tasks keep busy. All of it is done on plain values,
 * without a window.
 */
#include "app/workbench/assets/screens/asset_detail_form.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// The attribute goes to the field that fits the kind; for a character it is dropped, as neither
// branch applies.
WorkbenchAsset assetOf(WorkbenchAssetKind kind, QString id, QString description, QString prompt, QString attribute = {}) {
    WorkbenchAsset asset;
    asset.id = std::move(id);
    asset.kind = kind;
    asset.name = QStringLiteral("旧名");
    asset.description = std::move(description);
    asset.prompt = std::move(prompt);
    if (kind == WorkbenchAssetKind::scene) asset.sceneAtmosphere = attribute;
    if (kind == WorkbenchAssetKind::prop) asset.propCategory = attribute;
    return asset;
}

// Empty fields leave out their whole line, so an asset with nothing in it gives an empty text and
// not a row of bare labels.
TEST(AssetDetailFormTest, JoiningGivesLabelledLinesOrTheBarePrompt) {
    struct Case {
        const char* name;
        WorkbenchAsset asset;
        QString text;
    };
    // The id decides the form. A character with id 41 gives 提示词：雨衣少女, while the same one with id
    // pending-character-1 gives the bare 雨衣少女. The local scene likewise drops its description 邮局
    // and keeps the prompt alone. Labels already inside a scene's prompt are removed first, so
    // that 提示词 does not appear twice.
    const std::vector<Case> cases{
        {"a prop with all three", assetOf(WorkbenchAssetKind::prop, QStringLiteral("9"), QStringLiteral(" 帆布邮包 "),
                                          QStringLiteral(" 旧邮包 "), QStringLiteral("随身物")),
         QStringLiteral("道具描述：帆布邮包\n道具分类：随身物\n提示词：旧邮包")},
        {"a character with an integer id and no description",
         assetOf(WorkbenchAssetKind::character, QStringLiteral("41"), {}, QStringLiteral("雨衣少女")),
         QStringLiteral("提示词：雨衣少女")},
        {"the same character existing only locally",
         assetOf(WorkbenchAssetKind::character, QStringLiteral("pending-character-1"), {}, QStringLiteral("雨衣少女")),
         QStringLiteral("雨衣少女")},
        {"a local scene without atmosphere ignores its description",
         assetOf(WorkbenchAssetKind::scene, QStringLiteral("pending-scene-1"), QStringLiteral("邮局"),
                 QStringLiteral("提示词：雨夜邮局")),
         QStringLiteral("雨夜邮局")},
        {"a scene's prompt is cleaned of its labels",
         assetOf(WorkbenchAssetKind::scene, QStringLiteral("51"), QStringLiteral("邮局"),
                 QStringLiteral("提示词：提示词:雨夜邮局"), QStringLiteral("潮湿")),
         QStringLiteral("场景描述：邮局\n场景氛围：潮湿\n提示词：雨夜邮局")},
        {"nothing at all", assetOf(WorkbenchAssetKind::prop, QStringLiteral("9"), {}, {}), QString()},
    };
    for (const auto& c : cases) EXPECT_EQ(assetDetailDescription(c.asset), c.text) << c.name;
}

// The two functions differ in strictness: the lookup accepts just the full-width colon, while the
// cleaning accepts both widths.
TEST(AssetDetailFormTest, TheLookupTakesOnlyFullWidthLabelsAndTheCleaningStopsAfterFivePasses) {
    struct Case {
        const char* name;
        QString label;
        QString text;
        std::optional<QString> value;
    };
    // In the first row the line 甲 is passed over, the indented second line matches and gives 雨夜,
    // and the third is not reached. A label with nothing but blanks after it counts as missing, so
    // a caller can keep the old value.
    const std::vector<Case> lookups{
        {"the first matching line", QStringLiteral("提示词"), QStringLiteral("甲\n  提示词： 雨夜 \n提示词：二"),
         QStringLiteral("雨夜")},
        {"a half-width colon is no label", QStringLiteral("提示词"), QStringLiteral("提示词:雨夜"), std::nullopt},
        {"an empty value", QStringLiteral("道具分类"), QStringLiteral("道具分类：  "), std::nullopt},
        {"not at a line's start", QStringLiteral("提示词"), QStringLiteral("备注 提示词：雨"), std::nullopt},
    };
    for (const auto& c : lookups) EXPECT_EQ(labelledValue(c.label, c.text), c.value) << c.name;

    // Text before a label that starts a line is dropped and the lines after it are kept. A label
    // with nothing behind it stays, as does one in the middle of a line. Each pass removes one
    // label and there are at most five, so seven labels in front of 雨夜 leave two.
    const std::vector<std::pair<QString, QString>> cleanings{
        {QStringLiteral("提示词：提示词：雨夜"), QStringLiteral("雨夜")},
        {QStringLiteral("提示词:雨夜"), QStringLiteral("雨夜")},
        {QStringLiteral("场景\n提示词：雨夜\n第二行"), QStringLiteral("雨夜\n第二行")},
        {QStringLiteral("提示词："), QStringLiteral("提示词：")},
        {QStringLiteral("雨夜 提示词：雾"), QStringLiteral("雨夜 提示词：雾")},
        {QStringLiteral("提示词：").repeated(7) + QStringLiteral("雨夜"), QStringLiteral("提示词：").repeated(2) + QStringLiteral("雨夜")},
    };
    for (const auto& [text, cleaned] : cleanings) EXPECT_EQ(cleanNestedPrompt(text), cleaned) << text.toStdString();
}

// A field the text does not name keeps the asset's old value, so editing one line cannot wipe the
// others.
TEST(AssetDetailFormTest, SplittingKeepsWhatTheTextDoesNotName) {
    struct Case {
        const char* name;
        WorkbenchAsset asset;
        AssetDetailForm form;
        QString nameAfter;
        QString description;
        QString prompt;
        QString attribute;
    };
    // The old values differ from one another, so a mismatch shows which field was kept or mixed
    // up.
    const WorkbenchAsset prop = assetOf(WorkbenchAssetKind::prop, QStringLiteral("9"), QStringLiteral("旧描述"),
                                        QStringLiteral("旧提示"), QStringLiteral("旧分类"));
    const WorkbenchAsset character = assetOf(WorkbenchAssetKind::character, QStringLiteral("41"), QStringLiteral("旧描述"),
                                             QStringLiteral("旧提示"));
    const WorkbenchAsset scene = assetOf(WorkbenchAssetKind::scene, QStringLiteral("51"), QStringLiteral("旧描述"),
                                         QStringLiteral("旧提示"), QStringLiteral("旧氛围"));
    // A text without labels is taken as the prompt, trimmed. A blank name keeps 旧名, while " 新名 "
    // becomes 新名. The half-width 提示词:雨夜邮局 is no label for the split, so it becomes the prompt as a
    // whole; for a scene it is then cleaned to 雨夜邮局, for a character it stays as typed.
    const std::vector<Case> cases{
        {"one prompt line keeps the old description", prop,
         {.name = QStringLiteral(" 新名 "), .description = QStringLiteral("提示词：新提示")}, QStringLiteral("新名"),
         QStringLiteral("旧描述"), QStringLiteral("新提示"), QStringLiteral("旧分类")},
        {"a bare text of a character is its prompt, an empty name keeps the old one", character,
         {.name = QStringLiteral("  "), .description = QStringLiteral(" 披雨衣的少女 ")}, QStringLiteral("旧名"),
         QStringLiteral("旧描述"), QStringLiteral("披雨衣的少女"), {}},
        {"all three lines of a prop", prop,
         {.description = QStringLiteral("道具描述：新描述\n道具分类：新分类\n提示词：新提示")}, QStringLiteral("旧名"),
         QStringLiteral("新描述"), QStringLiteral("新提示"), QStringLiteral("新分类")},
        {"a half-width prompt label is cleaned for a scene", scene,
         {.description = QStringLiteral("提示词:雨夜邮局")}, QStringLiteral("旧名"), QStringLiteral("旧描述"),
         QStringLiteral("雨夜邮局"), QStringLiteral("旧氛围")},
        {"a half-width prompt label stays for a character", character,
         {.description = QStringLiteral("提示词:雨衣")}, QStringLiteral("旧名"), QStringLiteral("旧描述"),
         QStringLiteral("提示词:雨衣"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument is the chosen image, which plays no part here. The result is a new
        // asset; the one passed in is const and shared by several rows.
        const WorkbenchAsset split = c.form.toAsset(c.asset, {});
        EXPECT_EQ(split.name, c.nameAfter);
        EXPECT_EQ(split.description, c.description);
        EXPECT_EQ(split.prompt, c.prompt);
        // A character has neither attribute, so its row compares an empty propCategory with an
        // empty text.
        EXPECT_EQ(c.asset.kind == WorkbenchAssetKind::scene ? split.sceneAtmosphere : split.propCategory, c.attribute);
    }

    // Slot images and slot thumbnails belong together by index, so both lists need the same order.
    WorkbenchAsset withSlots = character;
    withSlots.slotImageUrls = {QStringLiteral("a.png"), QStringLiteral("b.png")};
    withSlots.slotThumbnailUrls = {QStringLiteral("a-small.png"), QStringLiteral("b-small.png")};
    withSlots.thumbnailUrl = QStringLiteral("old-small.png");
    const AssetDetailForm form{.voiceName = QStringLiteral("晴川"), .voiceAvatarUrl = QStringLiteral("v.png"),
                               .voiceId = QStringLiteral("12"), .referenceImageUrl = QStringLiteral("ref.png")};
    // The blank in front is ignored when the slot is looked up: " b.png" matches index 1 and
    // brings b-small.png. The image url itself is stored as given, blank included.
    const WorkbenchAsset chosen = form.toAsset(withSlots, QStringLiteral(" b.png"));
    EXPECT_EQ(chosen.imageUrl, QStringLiteral(" b.png"));
    EXPECT_EQ(chosen.thumbnailUrl, QStringLiteral("b-small.png"));
    EXPECT_EQ(chosen.detailText1, QStringLiteral("晴川"));
    EXPECT_EQ(chosen.voiceId, 12);
    EXPECT_EQ(chosen.referenceImageUrl, QStringLiteral("ref.png"));
    // c.png is in no slot, so there is no thumbnail to take and the old one stays.
    EXPECT_EQ(form.toAsset(withSlots, QStringLiteral("c.png")).thumbnailUrl, QStringLiteral("old-small.png"));
    // The form holds the voice id as text. "12" becomes the number 12, while "v-12" is no number
    // and leaves the id unset.
    EXPECT_EQ(AssetDetailForm{.voiceId = QStringLiteral("v-12")}.toAsset(withSlots, {}).voiceId, std::nullopt);
}

// The steps build on one asset that is changed as the test goes on, so their order matters.
TEST(AssetDetailImagesTest, TheListTheChosenIndexAndTheReferenceFollowTheAsset) {
    WorkbenchAsset asset;
    asset.id = QStringLiteral("41");
    EXPECT_EQ(assetDetailImageList(asset), std::vector<QString>(9)) << "nine empty entries without any image";
    EXPECT_EQ(mainImageIndex(asset), -1);
    asset.imageUrl = QStringLiteral("main.png");
    // With a main image but no slots, the list is that one image and not nine entries.
    EXPECT_EQ(assetDetailImageList(asset), std::vector<QString>{QStringLiteral("main.png")});
    EXPECT_EQ(mainImageIndex(asset), 0);
    // Once there are slots, the index is looked up among them. The blanks around " main.png " are
    // ignored, so it is found at 1.
    asset.slotImageUrls = {QStringLiteral("x.png"), QStringLiteral(" main.png ")};
    EXPECT_EQ(mainImageIndex(asset), 1);
    // An image that is in none of the slots gives -1, the same answer as having no image at all.
    asset.imageUrl = QStringLiteral("gone.png");
    EXPECT_EQ(mainImageIndex(asset), -1);

    asset.historyImageUrls = {QStringLiteral("old.png"), QStringLiteral("  ")};
    asset.historyEntries = {WorkbenchAssetHistoryEntry{.imageId = 5, .urls = {QStringLiteral("v5.png")}}};
    // The blank url is dropped, and v5.png is not listed because it belongs to a history entry and
    // not to historyImageUrls.
    EXPECT_EQ(assetHistoryImages(asset), std::vector<QString>{QStringLiteral("old.png")});
    // The four urls stand for the history, a slot, a history entry and the main image. A reference
    // equal to one of them, outer blanks aside, counts as generated and is not shown as the user's
    // reference.
    for (const QString& generated : {QStringLiteral("old.png"), QStringLiteral("x.png"), QStringLiteral("v5.png"),
                                     QStringLiteral(" gone.png")}) {
        asset.referenceImageUrl = generated;
        EXPECT_EQ(resolveAssetPreviewImage(asset), QString()) << generated.toStdString();
    }
    asset.referenceImageUrl = QStringLiteral(" mine.png ");
    EXPECT_EQ(resolveAssetPreviewImage(asset), QStringLiteral("mine.png"));

    EXPECT_EQ(assetSlotLabel(WorkbenchAssetKind::scene, 1), QStringLiteral("主视图"));
    EXPECT_EQ(assetSlotLabel(WorkbenchAssetKind::scene, 3), QStringLiteral("中景"));
    EXPECT_EQ(assetSlotLabel(WorkbenchAssetKind::prop, 4), QStringLiteral("九视图"));
}

// A task counts when its type, asset and copy fit, it names a slot and it is still queued or
// running.
TEST(AssetDetailImagesTest, BusyAndQueuedSlotsComeFromThisAssetsGridTasksOfTheCurrentCopy) {
    WorkbenchAsset asset;
    asset.id = QStringLiteral("41");
    // The type defaults to grid regeneration, so just the row that tests another type has to name
    // one.
    auto task = [](QString target, std::optional<std::int64_t> copy, std::optional<int> grid, WorkbenchAiTaskStatus status,
                   WorkbenchAiTaskType type = WorkbenchAiTaskType::assetGridRegeneration) {
        WorkbenchAiTaskSnapshot snapshot;
        snapshot.taskType = type;
        snapshot.targetId = std::move(target);
        snapshot.scriptCopyId = copy;
        snapshot.gridIndex = grid;
        snapshot.status = status;
        return snapshot;
    };
    // The four rows that name slot 4 each miss on one point: copy, asset, status or type. If one
    // of them were let through, a 4 would appear in the result. The running task without a copy id
    // is accepted, so slot 3 is busy.
    const std::vector<WorkbenchAiTaskSnapshot> tasks{
        task(QStringLiteral("41"), 31, 2, WorkbenchAiTaskStatus::queued),
        task(QStringLiteral("41"), std::nullopt, 3, WorkbenchAiTaskStatus::running),
        task(QStringLiteral("41"), 32, 4, WorkbenchAiTaskStatus::running),   // another copy
        task(QStringLiteral("42"), 31, 4, WorkbenchAiTaskStatus::queued),    // another asset
        task(QStringLiteral("41"), 31, std::nullopt, WorkbenchAiTaskStatus::running),
        task(QStringLiteral("41"), 31, 4, WorkbenchAiTaskStatus::completed),
        task(QStringLiteral("41"), 31, 4, WorkbenchAiTaskStatus::running, WorkbenchAiTaskType::assetImageGeneration),
    };
    // The last argument names slots that are already busy and is merged in, giving 1, 2 and 3. The
    // queued slot 2 is in both sets, so queued is a subset of busy here.
    const AssetSlotActivity activity = assetSlotActivity(asset, 31, tasks, {1});
    EXPECT_EQ(activity.busy, (std::set<int>{1, 2, 3}));
    EXPECT_EQ(activity.queued, (std::set<int>{2}));
}

}  // namespace
}  // namespace corvane
