/*
 * Pins down how asset cards, list rows, status chips, toolbar chips and prompt mentions look and
 * react. Plain functions are run over tables of named cases, while widgets are put into one shown
 * test window and driven with clicks and enter or leave events. The fixture hands the widgets
 * callbacks that raise its own counters, so a test reads from the counters which action a click
 * reached. Widgets are looked up by object names that end in the asset id, which ties the lookups
 * to the id set by the asset helper.
 */
#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/workbench/kit/prompt_mention_segments.h"
#include "app/workbench/kit/asset_card.h"
#include "app/workbench/kit/asset_status_chip.h"
#include "app/workbench/kit/workbench_asset_image.h"
#include "app/workbench/kit/workbench_chips.h"
#include "tests/support/wait_until.h"
#include "tests/ui/shell_test_support.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::clickInWindow;
using testing::sendEnter;
using testing::sendLeave;

// The id 41 is part of the object names the tests search for, such as workbench-asset-status-41,
// and the name 林夏 appears in the expected tooltip. Changing either one here breaks those lookups
// and texts.
WorkbenchAsset assetWith(QString status, std::optional<std::int64_t> mainImageId = std::nullopt, QString imageUrl = {}) {
    WorkbenchAsset asset;
    asset.id = QStringLiteral("41");
    asset.kind = WorkbenchAssetKind::character;
    asset.name = QStringLiteral("林夏");
    asset.description = QStringLiteral("二十八岁的邮局职员。");
    asset.generationStatus = std::move(status);
    asset.mainImageId = mainImageId;
    asset.imageUrl = std::move(imageUrl);
    return asset;
}

// The rules are tried in order and the first match wins: the queued flag, then pending or
// generating, then the status text, then whether the asset has an image.
TEST(AssetStatusChipTest, TheFirstMatchingRuleGivesTheTextAndItsColour) {
    struct Case {
        const char* name;
        WorkbenchAsset asset;
        bool generating;
        bool queued;
        AssetStatusChip chip;
    };
    // The status alone would give 已生成, so getting 生成中 for this asset proves that isPending
    // outranks the status.
    WorkbenchAsset pending = assetWith(QStringLiteral("generated"));
    pending.isPending = true;
    // Three of these chips share the accent colour and two share grey, so a comparison by colour
    // alone could not tell them apart; the text has to match as well.
    const AssetStatusChip queued{QStringLiteral("排队中"), kAssetStatusAccent};
    const AssetStatusChip running{QStringLiteral("生成中"), kAssetStatusAccent};
    const AssetStatusChip done{QStringLiteral("已生成"), kAssetStatusAccent};
    const AssetStatusChip failed{QStringLiteral("生成失败"), kAssetStatusRed};
    const AssetStatusChip cancelled{QStringLiteral("已取消"), kAssetStatusGrey};
    const AssetStatusChip none{QStringLiteral("未生成"), kAssetStatusGrey};
    // The first row sets both flags on a failed asset and still expects 排队中. The status text is
    // compared without outer blanks or case, so "  Ready " counts as ready. A status of "queued"
    // gives 生成中, because 排队中 comes from the queued argument and not from the status. An unknown
    // status falls back to the image: id 7 or a real url gives 已生成, a url of blanks gives 未生成.
    const std::vector<Case> cases{
        {"queued wins over a failure", assetWith(QStringLiteral("failed")), true, true, queued},
        {"a pending asset runs whatever its status", pending, false, false, running},
        {"generating runs", assetWith(QStringLiteral("failed")), true, false, running},
        {"ready with blanks around it", assetWith(QStringLiteral("  Ready ")), false, false, done},
        {"success", assetWith(QStringLiteral("success")), false, false, done},
        {"failed", assetWith(QStringLiteral("FAILED")), false, false, failed},
        {"cancelled", assetWith(QStringLiteral("cancelled")), false, false, cancelled},
        {"canceled", assetWith(QStringLiteral("canceled")), false, false, cancelled},
        {"processing", assetWith(QStringLiteral("processing")), false, false, running},
        {"queued status", assetWith(QStringLiteral("queued")), false, false, running},
        {"unknown status with a main image", assetWith(QStringLiteral("odd"), 7), false, false, done},
        {"unknown status with an image url", assetWith(QStringLiteral("odd"), std::nullopt, QStringLiteral("http://x/a.png")),
         false, false, done},
        {"an image url of blanks only", assetWith(QStringLiteral("odd"), std::nullopt, QStringLiteral("   ")), false, false,
         none},
        {"nothing at all", assetWith(QString()), false, false, none},
    };
    // The trace adds the row's name to a failure, which would otherwise show just the two chips.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(assetStatusChip(c.asset, c.generating, c.queued), c.chip);
    }
}

// Positions are padded to two digits and grow beyond that without being cut, so 1 gives 01 and 123
// stays 123. The second text is the first non-blank of the kind's own attribute, the description
// and a fixed text for the kind.
TEST(AssetStatusChipTest, RowsNumberFromZeroPaddedPositionsAndFallBackToTheKindsText) {
    EXPECT_EQ(assetRowPosition(1), QStringLiteral("01"));
    EXPECT_EQ(assetRowPosition(10), QStringLiteral("10"));
    EXPECT_EQ(assetRowPosition(123), QStringLiteral("123"));
    struct Case {
        const char* name;
        WorkbenchAssetKind kind;
        QString own;
        QString description;
        QString text;
    };
    // Values are trimmed both for the blank check and for the result: the atmosphere " 阴雨 " beats
    // the description and comes out as 阴雨, while an atmosphere of two blanks lets " 码头 " through
    // as 码头.
    const std::vector<Case> cases{
        {"a scene's atmosphere first", WorkbenchAssetKind::scene, QStringLiteral(" 阴雨 "), QStringLiteral("码头"),
         QStringLiteral("阴雨")},
        {"a prop's category first", WorkbenchAssetKind::prop, QStringLiteral("信件"), QStringLiteral("旧信"),
         QStringLiteral("信件")},
        {"then the description", WorkbenchAssetKind::scene, QStringLiteral("  "), QStringLiteral(" 码头 "),
         QStringLiteral("码头")},
        {"a blank character", WorkbenchAssetKind::character, QStringLiteral(" "), QStringLiteral(" "),
         QStringLiteral("角色素材")},
        {"a blank scene", WorkbenchAssetKind::scene, {}, {}, QStringLiteral("场景素材")},
        {"a blank prop", WorkbenchAssetKind::prop, {}, {}, QStringLiteral("道具素材")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkbenchAsset asset;
        // The kind has to be set to match the attribute filled below: a scene's own text goes into
        // sceneAtmosphere, and the other kinds' text goes into propCategory. The character row
        // therefore carries a blank category and must still end at 角色素材.
        asset.kind = c.kind;
        asset.description = c.description;
        (c.kind == WorkbenchAssetKind::scene ? asset.sceneAtmosphere : asset.propCategory) = c.own;
        EXPECT_EQ(assetRowSecondText(asset), c.text);
    }
}

// Gives each test a fresh window and fresh counters, so counts do not carry over from one test to
// the next.
class AssetCardTest : public ::testing::Test {
protected:
    // ASSERT macros cannot be used in a constructor, so a window that never gets exposed is
    // recorded as a failure here while the test body still runs.
    AssetCardTest() {
        m_window.show();
        EXPECT_TRUE(testing::waitUntilExposed(&m_window));
    }

    // Setting the parent makes the window the owner, so tests need not delete the widget. It also
    // hides the widget, which is why show() has to come afterwards. Processing events lets pending
    // show and layout work finish before a test measures or clicks. The widget always lands at 20,
    // 20, so a second one must be moved if both are to be clicked.
    template <typename W>
    W* place(W* widget) {
        widget->setParent(&m_window);
        widget->move(20, 20);
        widget->show();
        QCoreApplication::processEvents();
        return widget;
    }

    // The lambdas hold a pointer to the fixture, so the widgets that keep these callbacks must not
    // outlive it.
    AssetCardCallbacks counting() {
        return {.open = [this] { ++opened; }, .edit = [this] { ++edited; }, .cancel = [this] { ++cancelled; },
                .remove = [this] { ++removed; }};
    }

    // The search goes through all descendants and returns null when no name matches. Tests rely on
    // that null to show that an overlay or a cancel button is absent.
    template <typename W = QWidget>
    W* find(const QString& key) {
        return m_window.findChild<W*>(key);
    }

    int opened = 0;
    int edited = 0;
    int cancelled = 0;
    int removed = 0;
    // Declared before the window, so it is constructed earlier and destroyed later, and covers the
    // whole life of the widgets.
    testing::ScopedReducedMotion m_motion;
    // As the last member it is destroyed first and takes its child widgets with it while the
    // counters their callbacks refer to still exist.
    testing::TestWindow m_window{560, 420};
};

// With neither flag set and a finished status, a tap on the card opens it, and the overlay and the
// cancel button do not exist at all.
TEST_F(AssetCardTest, AnIdleCardOpensOnATapAndItsButtonsRunTheirOwnCallbacks) {
    auto* card = place(new AssetCard(assetWith(QStringLiteral("generated")), false, false, counting(), true));
    // The helper never resizes the widget, so 224 by 233 is the size the card gives itself.
    EXPECT_EQ(card->size(), QSize(224, 233));
    EXPECT_EQ(card->toolTip(), QStringLiteral("打开素材 林夏"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("workbench-asset-status-41"))->text(), QStringLiteral("已生成"));
    EXPECT_EQ(find(QStringLiteral("workbench-asset-generating-41")), nullptr);
    EXPECT_EQ(find(QStringLiteral("workbench-asset-cancel-queued-41")), nullptr);
    clickInWindow(card, QPoint(100, 180));
    EXPECT_EQ(opened, 1);
    clickInWindow(find(QStringLiteral("workbench-asset-edit-41")));
    clickInWindow(find(QStringLiteral("workbench-asset-delete-41")));
    EXPECT_EQ(edited, 1);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(opened, 1);  // the buttons' taps do not open the card
}

// The card is busy through isPending alone, as both constructor flags are false. Busy has to lock
// the buttons and block opening.
TEST_F(AssetCardTest, ABusyCardShowsItsOverlayLocksItsButtonsAndIgnoresTaps) {
    WorkbenchAsset pending = assetWith(QStringLiteral("generated"));
    pending.isPending = true;
    auto* card = place(new AssetCard(pending, false, false, counting(), true));
    EXPECT_EQ(find<QLabel>(QStringLiteral("workbench-asset-status-41"))->text(), QStringLiteral("生成中"));
    auto* overlay = find(QStringLiteral("workbench-asset-generating-41"));
    // Stops the test here when the overlay is missing, as the next line dereferences the pointer.
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->accessibleName(), QStringLiteral("正在生成素材图片"));
    EXPECT_FALSE(find(QStringLiteral("workbench-asset-edit-41"))->isEnabled());
    EXPECT_FALSE(find(QStringLiteral("workbench-asset-delete-41"))->isEnabled());
    clickInWindow(card, QPoint(100, 60));
    // This is the same spot that opens an idle card, so a count of 0 comes from the busy state and
    // not from a missed target.
    clickInWindow(card, QPoint(100, 180));
    EXPECT_EQ(opened, 0);
}

// The asset's status is failed, yet the chip shows 排队中, so the card passes its queued flag on to
// the chip rules.
TEST_F(AssetCardTest, AQueuedCardOffersToCancelAndLocksEditing) {
    auto* card = place(new AssetCard(assetWith(QStringLiteral("failed")), false, true, counting(), true));
    EXPECT_EQ(find<QLabel>(QStringLiteral("workbench-asset-status-41"))->text(), QStringLiteral("排队中"));
    auto* cancel = find<AppIconButton>(QStringLiteral("workbench-asset-cancel-queued-41"));
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->tooltip(), QStringLiteral("取消排队"));
    EXPECT_EQ(cancel->y(), 42);
    // QRect::right() is the last column inside the rectangle, hence the extra 1. With a card width
    // of 224 the button ends at column 215, leaving columns 216 to 223 as the 8 pixel margin.
    EXPECT_EQ(cancel->geometry().right(), card->width() - 8 - 1);
    EXPECT_FALSE(find(QStringLiteral("workbench-asset-edit-41"))->isEnabled());
    clickInWindow(cancel);
    EXPECT_EQ(cancelled, 1);
    clickInWindow(card, QPoint(100, 180));
    EXPECT_EQ(opened, 1);  // queued is not busy: the picture still opens
}

// At rest the veil is at 0.36, the buttons at 0.74 and the border at 1.0. The end values are read
// directly after the event with no waiting, so the change must be complete by the time the event
// has been handled.
TEST_F(AssetCardTest, HoverLiftsTheVeilAndBrightensTheBorderAndButtons) {
    auto* card = place(new AssetCard(assetWith(QStringLiteral("generated")), false, false, counting(), true));
    EXPECT_FALSE(card->isHovered());
    EXPECT_DOUBLE_EQ(card->veilOpacity(), 0.36);
    EXPECT_DOUBLE_EQ(card->actionOpacity(), 0.74);
    EXPECT_DOUBLE_EQ(card->borderWidth(), 1.0);
    sendEnter(card);
    EXPECT_TRUE(card->isHovered());
    EXPECT_DOUBLE_EQ(card->veilOpacity(), 0.0);
    EXPECT_DOUBLE_EQ(card->actionOpacity(), 1.0);
    EXPECT_DOUBLE_EQ(card->borderWidth(), 1.25);
    EXPECT_EQ(card->borderColor(), kAssetStatusAccent);
    sendLeave(card);
    EXPECT_FALSE(card->isHovered());
    EXPECT_DOUBLE_EQ(card->veilOpacity(), 0.36);
}

// Checks the curve and the duration as plain values, so it needs neither a window nor the fixture.
TEST(AssetCardMotionTest, TheHoverRunsOnTheCubicCurveOver260Ms) {
    const QEasingCurve curve = assetCardHoverCurve();
    // The ease-out cubic (0.215, 0.61, 0.355, 1): well ahead of linear early, flat at the end.
    EXPECT_NEAR(curve.valueForProgress(0.0), 0.0, 1e-6);
    // A linear curve would give 0.25 at a quarter of the time and fail here, as would one that
    // starts slowly.
    EXPECT_GT(curve.valueForProgress(0.25), 0.5);
    EXPECT_NEAR(curve.valueForProgress(1.0), 1.0, 1e-6);
    EXPECT_EQ(kAssetCardHoverMs, 260);
}

// The row takes the same callbacks and uses the same object names as the card, so both can be
// checked through the same lookups.
TEST_F(AssetCardTest, ARowShowsItsPositionChipAndSecondTextAndOpensUnlessBusy) {
    WorkbenchAsset scene = assetWith(QStringLiteral("failed"));
    scene.kind = WorkbenchAssetKind::scene;
    scene.sceneAtmosphere = QStringLiteral("阴雨");
    auto* row = place(new AssetListRow(10, scene, false, false, counting()));
    // The placing helper leaves the size alone, so the row gets a definite width and its fixed
    // height before it is clicked.
    row->resize(480, AssetListRow::kHeight);
    EXPECT_EQ(find<QLabel>(QStringLiteral("workbench-asset-row-position-41"))->text(), QStringLiteral("10"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("workbench-asset-status-41"))->text(), QStringLiteral("生成失败"));
    clickInWindow(row);
    EXPECT_EQ(opened, 1);
    // Both rows use asset id 41 and the same position. If the first one stayed, a lookup by name
    // could return its child instead of the busy row's.
    delete row;

    // With both flags set the row shows the overlay and the cancel button together. Cancelling
    // still works, but a tap on the row does not open it because generating makes it busy.
    auto* busy = place(new AssetListRow(1, assetWith(QStringLiteral("generated")), true, true, counting()));
    busy->resize(480, AssetListRow::kHeight);
    EXPECT_NE(find(QStringLiteral("workbench-asset-generating-41")), nullptr);
    clickInWindow(find(QStringLiteral("workbench-asset-cancel-queued-41")));
    EXPECT_EQ(cancelled, 1);
    clickInWindow(busy, QPoint(300, 44));
    // The 1 is left over from the first row, so the busy row has added nothing.
    EXPECT_EQ(opened, 1);
}

// The caption is optional. With it the face reads caption, blank, value, while the tooltip joins
// the two without a blank after 默认.
TEST_F(AssetCardTest, TheModelChipShowsCaptionAndValueAndIsInertWithoutATap) {
    int taps = 0;
    auto* chip = place(new AssetModelMenuChip(QStringLiteral("图像模型 A"), QStringLiteral("图片"), [&taps] { ++taps; }));
    chip->resize(chip->sizeHint());
    EXPECT_EQ(chip->faceText(), QStringLiteral("图片 图像模型 A"));
    EXPECT_EQ(chip->toolTip(), QStringLiteral("默认图片图像模型 A"));
    EXPECT_EQ(chip->height(), 34);
    clickInWindow(chip);
    EXPECT_EQ(taps, 1);
    // No caption and a null callback: the face is the bare value, and the missing callback is what
    // makes the chip disabled.
    auto* inert = place(new AssetModelMenuChip(QStringLiteral("视频模型"), std::nullopt, nullptr));
    // The first chip is 34 high and sits at y 20, so it reaches down to 53. Moving this one to 80
    // keeps the click below from landing on the other chip.
    inert->move(20, 80);
    inert->resize(inert->sizeHint());
    EXPECT_EQ(inert->faceText(), QStringLiteral("视频模型"));
    EXPECT_EQ(inert->toolTip(), QStringLiteral("默认视频模型"));
    EXPECT_FALSE(inert->isEnabled());
    clickInWindow(inert);
    EXPECT_EQ(taps, 1);
}

// The selection is a number from 0.0 to 1.0 and not a flag. The test sets it from outside through
// setSelected and reads the end value at once, without waiting.
TEST_F(AssetCardTest, ChoiceChipsTapAndShowTheirSelection) {
    int taps = 0;
    auto* chip = new WorkbenchChoiceChip(QStringLiteral("人物"), false, [&taps] { ++taps; });
    // The second chip is built selected and with an empty callback, and is there to give the row
    // more than one chip.
    auto* row = place(new WorkbenchChipRow({chip, new WorkbenchChoiceChip(QStringLiteral("场景"), true, {})}));
    row->resize(row->sizeHint());
    EXPECT_EQ(row->layout()->contentsMargins(), QMargins(8, 6, 8, 6));
    EXPECT_EQ(row->layout()->spacing(), 6);
    EXPECT_DOUBLE_EQ(chip->selection(), 0.0);
    clickInWindow(chip);
    EXPECT_EQ(taps, 1);
    chip->setSelected(true);
    EXPECT_DOUBLE_EQ(chip->selection(), 1.0);
    EXPECT_EQ(chip->accessibleDescription(), QStringLiteral("已选中"));
}

// 600 is the first width that scales: at 599 the strip scrolls at full scale and is 52 high, at
// 600 it shrinks the row to fit and is 56 high.
TEST_F(AssetCardTest, TheToolbarScrollsBelow600AndScalesFrom600) {
    QList<QWidget*> actions;
    for (int i = 0; i < 8; ++i) {
        auto* action = new QWidget;
        // A fixed size keeps a layout from squeezing the actions. Eight times 120 is 960 before
        // any spacing, wider than both tested widths, so the strip has to scroll or scale.
        action->setFixedSize(120, 32);
        actions.append(action);
    }
    auto* strip = place(new WorkbenchToolbarStrip(actions));
    strip->move(0, 0);
    strip->resize(599, 56);
    EXPECT_TRUE(strip->isScrolling());
    // The test asked for a height of 56, so the 52 is set by the strip itself when it changes
    // mode.
    EXPECT_EQ(strip->height(), 52);
    EXPECT_DOUBLE_EQ(strip->rowScale(), 1.0);
    strip->resize(600, 56);
    EXPECT_FALSE(strip->isScrolling());
    EXPECT_EQ(strip->height(), 56);
    EXPECT_LT(strip->rowScale(), 1.0);
    // The scaled row must fill the width: a row of 960 would need 600 / 960 = 0.625, and spacing
    // makes the scale smaller. The tolerance of one pixel allows for rounding.
    EXPECT_NEAR(strip->row()->width() * strip->rowScale(), 600.0, 1.0);
}

// The key's prefix says which kind of id it holds, so a script asset 7 and a library asset 7
// cannot collide.
TEST(PromptMentionTest, AMentionHasAKeyOnlyWhenExactlyOneIdIsUsable) {
    struct Case {
        const char* name;
        std::optional<QString> scriptId;
        std::optional<std::int64_t> sourceId;
        std::optional<QString> key;
    };
    // An unusable id counts as absent before the two are compared. "abc" with source 7 therefore
    // gives personalLibrary:7, while the two usable ids 12 and 7 together are ambiguous and give
    // no key. An id of 0 is unusable on both sides.
    const std::vector<Case> cases{
        {"script asset alone", QStringLiteral("12"), std::nullopt, QStringLiteral("scriptCopy:12")},
        {"library asset alone", std::nullopt, 7, QStringLiteral("personalLibrary:7")},
        {"both", QStringLiteral("12"), 7, std::nullopt},
        {"neither", std::nullopt, std::nullopt, std::nullopt},
        {"a script id that is no number, alone", QStringLiteral("abc"), std::nullopt, std::nullopt},
        {"a script id that is no number, with a source", QStringLiteral("abc"), 7, QStringLiteral("personalLibrary:7")},
        {"a script id of 0", QStringLiteral("0"), std::nullopt, std::nullopt},
        {"a source id of 0", std::nullopt, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(promptAssetKeyFor(c.scriptId, c.sourceId), c.key);
    }
}

// The dumped strings are compared whole, so the order of the keys is fixed along with their
// values.
TEST(PromptMentionTest, SegmentsWriteTheirJsonWithOptionalKeysLeftOut) {
    EXPECT_EQ(toJson(PromptTextSegment{QStringLiteral("雨夜")}).dump(), R"({"kind":"text","text":"雨夜"})");
    // Shows the defaults: character, systemGenerated, visible and true are written although they
    // were not set, while an unset source id, name or reference key leaves out its JSON key.
    PromptMention bare{.mentionId = QStringLiteral("m1"), .scriptAssetId = QStringLiteral("12")};
    EXPECT_EQ(toJson(bare).dump(),
              R"({"kind":"mention","mentionId":"m1","scriptAssetId":"12","assetType":"character","origin":"systemGenerated",)"
              R"("textState":"visible","useAsReferenceImage":true})");
    // The name snapshot is written as fallbackText and the kind as assetType. A false
    // useAsReferenceImage is still written, as leaving it out would make it look unset.
    PromptMention full{.mentionId = QStringLiteral("m2"), .sourceAssetId = 7, .kind = WorkbenchAssetKind::prop,
                       .origin = MentionOrigin::userInserted, .nameSnapshot = QStringLiteral("旧信封"),
                       .canonicalRefKey = QStringLiteral("prop:7"), .useAsReferenceImage = false};
    EXPECT_EQ(toJson(full).dump(),
              R"({"kind":"mention","mentionId":"m2","sourceAssetId":7,"assetType":"prop","origin":"userInserted",)"
              R"("textState":"visible","fallbackText":"旧信封","canonicalRefKey":"prop:7","useAsReferenceImage":false})");
}

TEST(PromptMentionTest, SpansHighlightMentionsWithAnImageAtThePlaceholderUntilTheTextChanges) {
    // "看@林夏￼和@旧信￼": two mentions, each label ending in its placeholder.
    const PromptDocument document = promptDocumentOf({
        PromptTextSegment{QStringLiteral("看")},
        PromptMention{.mentionId = QStringLiteral("a"), .scriptAssetId = QStringLiteral("12"),
                      .nameSnapshot = QStringLiteral("林夏")},
        PromptTextSegment{QStringLiteral("和")},
        PromptMention{.mentionId = QStringLiteral("b"), .scriptAssetId = QStringLiteral("9x"),
                      .nameSnapshot = QStringLiteral("旧信")},
    });
    // The label has no @ of its own while the text has one before each name, so the span builder
    // has to add it when it looks for a mention.
    const PromptLabel label = [](const PromptMention& mention) { return mention.nameSnapshot + QChar(0xFFFC); };
    const QString text = QStringLiteral("看@林夏\uFFFC和@旧信\uFFFC");
    const AppTextStyle base{.size = 14, .color = appColor(AppPalette::kMainText)};
    // Knows only the asset of the first mention, so the second one goes through the path without
    // an image.
    const PromptAssetLookup lookup = [](const QString& key) -> std::optional<PromptAssetCandidate> {
        if (key == QStringLiteral("scriptCopy:12")) return PromptAssetCandidate{.imageUrl = QStringLiteral("http://i/12.png")};
        return std::nullopt;
    };
    // The six spans are 看, @林夏, its image, 和, @旧信 and its image; the placeholder character is
    // split off from its label.
    const auto spans = buildMentionTextSpans(text, document, label, base, lookup);
    ASSERT_EQ(spans.size(), 6u);
    EXPECT_EQ(spans[0].text, QStringLiteral("看"));
    EXPECT_EQ(spans[0].style, base);
    EXPECT_EQ(spans[1].text, QStringLiteral("@林夏"));
    EXPECT_EQ(spans[1].style.color, kMentionHighlightColor);
    EXPECT_EQ(spans[1].style.weight, 800);
    EXPECT_EQ(spans[2].kind, MentionTextSpan::Kind::inlineImage);
    // Counted in QString characters: 看 is 0, @ is 1, 林 and 夏 are 2 and 3, so the placeholder is at
    // 4.
    EXPECT_EQ(spans[2].start, 4);
    EXPECT_EQ(spans[2].key, QStringLiteral("asset-mention-inline-image-scriptCopy:12"));
    EXPECT_EQ(spans[2].imageUrl, QStringLiteral("http://i/12.png"));
    EXPECT_EQ(spans[2].spaceBefore, 3);
    EXPECT_EQ(spans[2].spaceAfter, 1);
    EXPECT_EQ(spans[4].text, QStringLiteral("@旧信"));  // an asset gone from the lookup keeps its highlight
    // The id 9x is no number and there is no source id, so the mention has no asset key; the image
    // span is kept, with null in its key and an empty url.
    EXPECT_EQ(spans[5].key, QStringLiteral("asset-mention-inline-image-null"));
    EXPECT_TRUE(spans[5].imageUrl.isEmpty());

    // One character more and the text no longer matches the document, so the positions cannot be
    // relied on. The builder then returns the whole text as one span in the base style.
    const QString typed = text + u'!';
    const auto plain = buildMentionTextSpans(typed, document, label, base, lookup);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].kind, MentionTextSpan::Kind::text);
    EXPECT_EQ(plain[0].text, typed);
    EXPECT_EQ(plain[0].style, base);
}

// Qt clips a child to its parent's rectangle. The tile is 22 wide in a 16 pixel parent, and (16 -
// 22) / 2 = -3 centres it, so 3 pixels are cut off on each side.
TEST(PromptMentionTest, TheInlineImageClipsALargerTileToSixteen) {
    AssetMentionInlineImage image{QString()};
    EXPECT_EQ(image.size(), QSize(16, 16));
    auto* tile = image.findChild<WorkbenchAssetImage*>();
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->geometry(), QRect(-3, -3, 22, 22));
}

}  // namespace
}  // namespace corvane
