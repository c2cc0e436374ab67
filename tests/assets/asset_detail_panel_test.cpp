/*
 * Opens the asset detail panel as a dialog in a real test window, clicks its widgets by object
 * name and checks what the panel shows and hands back. The fixture supplies the callbacks: they
 * record the slots or ids they receive in vectors and return canned assets, and its flags and
 * download gate make them fail or stall. A test therefore sets its flags first, clicks, and then
 * waits for coroutine results with waitUntil before reading the panel. Slots are numbered from 1
 * in keys and callbacks, while selectedIndex() and the URL lists count from 0. The layout
 * arithmetic is checked on its own, without a window.
 */
#include "app/core/app_error.h"
#include "app/ui/toast/app_toast.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_confirm_dialog.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/ui/widgets/app_image_loader.h"
#include "app/ui/widgets/app_text_controller.h"
#include "app/workbench/assets/screens/asset_detail_panel.h"
#include "platform/completer.h"
#include "tests/assets/asset_screen_support.h"
#include "tests/support/await_task.h"
#include "tests/support/toast_test_support.h"
#include "tests/ui/shell_test_support.h"

#include <QLabel>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::clickInWindow;
using testing::waitUntil;

// Builds asset 41 with two of its four slots filled. The main picture is at once the asset's
// image, slot 1 and history version 2 (id 502, the current one); the old picture exists only in
// the history, as id 501. Tests lean on these overlaps, for instance to expect selectedIndex() 0
// on opening.
WorkbenchAsset detailAsset(WorkbenchAssetKind kind = WorkbenchAssetKind::character) {
    WorkbenchAsset asset = testing::screenAsset(QStringLiteral("41"), kind, QStringLiteral("林夏"), true);
    const QString main = asset.imageUrl;
    const QString view = testing::assetPictureUrl(QStringLiteral("林夏 三视图"), QColor(0x3a, 0x4a, 0x5a));
    // Slot n sits at index n - 1. The empty strings for slots 3 and 4 keep the list four long,
    // which the upload and select fakes need because they index it without a bounds check.
    asset.slotImageUrls = {main, view, {}, {}};
    asset.slotThumbnailUrls = {main, view, {}, {}};
    asset.historyImageUrls = {testing::assetPictureUrl(QStringLiteral("旧版"), QColor(0x4a, 0x3a, 0x3a))};
    asset.historyEntries = {WorkbenchAssetHistoryEntry{.imageId = 501, .version = 1, .urls = {asset.historyImageUrls[0]}},
                            WorkbenchAssetHistoryEntry{.imageId = 502, .version = 2, .urls = {main}}};
    asset.historyCurrentImageId = 502;
    asset.detailText1 = QStringLiteral("晴川");
    return asset;
}

// The target id and script copy id match detailAsset() and input(), so the panel can tie the task
// to the asset it shows. The grid argument is a slot number counted from 1, so gridTask(3, queued)
// marks the third tile.
WorkbenchAiTaskSnapshot gridTask(int grid, WorkbenchAiTaskStatus status) {
    WorkbenchAiTaskSnapshot task;
    task.taskType = WorkbenchAiTaskType::assetGridRegeneration;
    task.targetId = QStringLiteral("41");
    task.scriptCopyId = 31;
    task.gridIndex = grid;
    task.status = status;
    return task;
}

class AssetDetailPanelTest : public ::testing::Test {
protected:
    // Dialogs are popped here because m_window is destroyed only after this body has run. The loop
    // handles stacked routes, such as a confirmation over the panel, and ends once topOf() returns
    // null.
    ~AssetDetailPanelTest() override {
        while (auto* route = AppDialogRoute::topOf(&m_window)) route->pop();
        // The toast and the shared image loader live outside the fixture, so a message or cached
        // picture left here would reach the next test.
        AppToast::reset();
        AppImageLoader::shared().clearCache();
    }

    // Shows the panel and runs a few event rounds so that posted layout and paint work is done
    // before a test looks for widgets. The window gets its size before it is shown, since the
    // width and height pick the layout. EXPECT is used because ASSERT cannot return from a
    // function with a result.
    AssetDetailPanel* open(AssetDetailPanelInput input, QSize size = {1440, 900}) {
        m_window.resize(size);
        m_window.show();
        EXPECT_TRUE(testing::waitUntilExposed(&m_window));
        AssetDetailPanel* panel = showAssetDetailPanel(&m_window, std::move(input), callbacks());
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        return panel;
    }
    // Project 7, script copy 31 and version 4 go with every input. The siblings hold a second
    // record of asset 41 under a slightly different name, which lets the narrow navigator test
    // tell the panel's own asset from its list entry.
    AssetDetailPanelInput input(WorkbenchAsset asset = detailAsset()) {
        AssetDetailPanelInput in{.asset = std::move(asset), .projectId = 7, .scriptCopyId = 31, .scriptVersion = 4};
        in.siblings = {testing::screenAsset(QStringLiteral("41"), WorkbenchAssetKind::character, QStringLiteral("林夏(列表)"), true),
                       testing::screenAsset(QStringLiteral("42"), WorkbenchAssetKind::character, QStringLiteral("老周"), true)};
        in.imageModelLabel = QStringLiteral("墨影 2.0");
        return in;
    }
    // The lambdas capture the fixture, so they may run only while it exists. Each one records its
    // call before it waits or throws, which means a recorded slot proves that the call was made,
    // not that it succeeded.
    AssetDetailPanelCallbacks callbacks() {
        AssetDetailPanelCallbacks c;
        c.generate = [this](WorkbenchAsset asset) { m_generated.push_back(asset); };
        // The co_return makes this a coroutine, so the throw ends up in the task and reaches the
        // panel when it awaits the result, not at the call itself.
        c.upload = [this](WorkbenchAsset asset, int slot) -> QCoro::Task<std::optional<WorkbenchAsset>> {
            m_uploads.push_back(slot);
            if (m_uploadFails) throw std::runtime_error("disk");
            // Only the slot's URL changes in the returned asset; the upload for slot 3 writes
            // index 2.
            asset.slotImageUrls[static_cast<std::size_t>(slot - 1)] = m_uploadedUrl;
            co_return asset;
        };
        // Stalls until the test completes the gate, and reads the failure only afterwards. The
        // copy shares its state with m_downloadGate, so completing the member releases every
        // waiting download, and later downloads pass straight through.
        c.download = [this](WorkbenchAsset, int slot) -> QCoro::Task<QString> {
            m_downloads.push_back(slot);
            platform::Completer<> gate = m_downloadGate;
            co_await gate.wait();
            if (m_downloadFailure) std::rethrow_exception(m_downloadFailure);
            co_return QStringLiteral("/tmp/林夏.png");
        };
        // Mimics the choice of a slot as the asset's image: slot 2 makes the URL at index 1 the
        // new imageUrl, from which the tests expect selectedIndex() 1.
        c.selectVideoReference = [this](WorkbenchAsset asset, int slot) -> QCoro::Task<std::optional<WorkbenchAsset>> {
            m_selects.push_back(slot);
            asset.imageUrl = asset.slotImageUrls[static_cast<std::size_t>(slot - 1)];
            co_return asset;
        };
        // Returns no asset, so a test can check that the slot stops being busy even when there is
        // nothing to apply.
        c.regenerate = [this](WorkbenchAsset, int slot) -> QCoro::Task<std::optional<WorkbenchAsset>> {
            m_regenerations.push_back(slot);
            co_return std::nullopt;
        };
        c.cancelQueued = [this](WorkbenchAsset, int slot) { m_cancels.push_back(slot); };
        // The changed name is a marker: it appears in the name field only if the panel takes over
        // the texts of the restored asset as well as its pictures.
        c.restore = [this](WorkbenchAsset asset, std::int64_t id) -> QCoro::Task<std::optional<WorkbenchAsset>> {
            m_restores.push_back(id);
            asset.historyCurrentImageId = id;
            asset.name = QStringLiteral("恢复后");
            co_return asset;
        };
        c.pickReference = [this](WorkbenchAsset) -> QCoro::Task<std::optional<QString>> {
            if (m_referenceFails) throw NetworkError(QStringLiteral("down"));
            co_return m_referenceUrl;
        };
        // The id is text here, while the generated asset is expected to carry the number 12, so
        // the panel has to convert it.
        c.openVoicePicker = [](void) -> QCoro::Task<std::optional<AssetVoiceChoice>> {
            co_return AssetVoiceChoice{.id = QStringLiteral("12"), .name = QStringLiteral("暮雨"), .avatarUrl = {}};
        };
        // The suffix shows that the panel displays the reloaded asset and not the sibling record
        // it started from.
        c.reload = [this](WorkbenchAsset asset) -> QCoro::Task<WorkbenchAsset> {
            m_reloads.push_back(asset.id);
            asset.name = asset.name + QStringLiteral("(详情)");
            co_return asset;
        };
        return c;
    }
    // Searches the whole window, including every open dialog, and gives null both when no widget
    // has the key and when the widget is of another type than T. Absence checks depend on that
    // null.
    template <typename T = QWidget>
    T* find(const QString& key) {
        return m_window.findChild<T*>(key);
    }
    // A null widget fails the test and skips the click, but the ASSERT leaves only this helper;
    // the calling test runs on to its next line.
    void click(QWidget* widget) {
        ASSERT_TRUE(widget) ;
        testing::clickScrolledInWindow(widget);
    }
    // Looks only at the topmost route, so it gives null while the panel itself is on top as well
    // as when no dialog is open.
    AppConfirmDialog* confirmation() {
        auto* route = AppDialogRoute::topOf(&m_window);
        return route ? qobject_cast<AppConfirmDialog*>(route->content()) : nullptr;
    }

    // Members are built in this order and destroyed in reverse, so the motion setting is in place
    // before the window exists and is lifted after the window is gone.
    testing::ScopedReducedMotion m_motion;
    testing::TestWindow m_window{1440, 900};
    std::vector<WorkbenchAsset> m_generated;
    std::vector<int> m_uploads;
    std::vector<int> m_downloads;
    std::vector<int> m_selects;
    std::vector<int> m_regenerations;
    std::vector<int> m_cancels;
    std::vector<std::int64_t> m_restores;
    std::vector<QString> m_reloads;
    bool m_uploadFails = false;
    bool m_referenceFails = false;
    QString m_uploadedUrl = QStringLiteral("uploaded.png");
    std::optional<QString> m_referenceUrl = QStringLiteral("mine.png");
    // Starts open, so a download stays in progress until a test calls complete().
    platform::Completer<> m_downloadGate;
    // Null means that the download succeeds. An exception_ptr keeps the thrown type, which decides
    // the toast text.
    std::exception_ptr m_downloadFailure;
};

// Checks the pure layout function on both sides of its limits: narrow below 600 wide, and compact
// below 1200 wide or below 800 high.
TEST(AssetDetailLayoutTest, TheFrameKeepsItsMarginsAndStopsGrowingAtItsCap) {
    struct Case {
        QSize window;
        bool narrow;
        bool compact;
        QRect frame;
    };
    // Compact keeps 12 on each side: 1199 x 900 gives 1199 - 24 = 1175 by 900 - 24 = 876. The
    // roomy layout keeps 56 at the sides and 24 above and below, so 1200 x 800 gives 1088 by 752.
    // At 2400 x 1400 the frame stays at 1810 x 934 and is centred: (2400 - 1810) / 2 = 295 and
    // (1400 - 934) / 2 = 233. Narrow fills the window.
    const std::vector<Case> cases{
        {{1199, 900}, false, true, QRect(12, 12, 1175, 876)},
        {{1200, 800}, false, false, QRect(56, 24, 1088, 752)},
        {{1200, 799}, false, true, QRect(12, 12, 1176, 775)},
        {{599, 800}, true, false, QRect(0, 0, 599, 800)},
        {{600, 800}, false, true, QRect(12, 12, 576, 776)},
        {{2400, 1400}, false, false, QRect(295, 233, 1810, 934)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window.width());
        const AssetDetailLayout layout = assetDetailLayout(QRect(QPoint(0, 0), c.window));
        EXPECT_EQ(layout.narrow, c.narrow);
        // The compact flag is compared only for wide windows, so the value in the narrow row has
        // no effect.
        if (!c.narrow) EXPECT_EQ(layout.compact, c.compact);
        EXPECT_EQ(layout.frame, c.frame);
    }
    // One asset is reused with its kind changed. The name stays the same throughout, which shows
    // that only the scene takes its heading from the name, while props and characters get a fixed
    // one.
    WorkbenchAsset scene = testing::screenAsset(QStringLiteral("51"), WorkbenchAssetKind::scene, QStringLiteral("雨夜邮局"), false);
    EXPECT_EQ(assetDetailTitle(WorkbenchAssetKind::scene), QStringLiteral("场景详情"));
    EXPECT_EQ(assetDetailHeading(scene), QStringLiteral("雨夜邮局"));
    scene.kind = WorkbenchAssetKind::prop;
    EXPECT_EQ(assetDetailTitle(WorkbenchAssetKind::prop), QStringLiteral("道具详情"));
    EXPECT_EQ(assetDetailHeading(scene), QStringLiteral("修改道具"));
    scene.kind = WorkbenchAssetKind::character;
    EXPECT_EQ(assetDetailHeading(scene), QStringLiteral("修改角色"));
}

// Compares the widget's real rectangle with assetDetailLayout(), so the shown panel and the
// arithmetic checked above cannot drift apart.
TEST_F(AssetDetailPanelTest, TheWindowChoosesTheLayoutAndTheFrame) {
    for (const auto& [size, narrow] : {std::pair{QSize(1199, 900), false}, std::pair{QSize(1200, 800), false},
                                       std::pair{QSize(599, 800), true}, std::pair{QSize(2400, 1400), false}}) {
        SCOPED_TRACE(size.width());
        AssetDetailPanel* panel = open(input(), size);
        ASSERT_TRUE(panel);
        EXPECT_EQ(find(QStringLiteral("asset-detail-mobile-layout")) != nullptr, narrow);
        EXPECT_EQ(find(QStringLiteral("asset-detail-frame")) != nullptr, !narrow);
        // The panel's position is relative to its parent, so it is mapped to window coordinates
        // before it is compared with the frame.
        EXPECT_EQ(QRect(panel->mapTo(&m_window, QPoint(0, 0)), panel->size()),
                  assetDetailLayout(QRect(QPoint(0, 0), size)).frame);
        EXPECT_EQ(find<QLabel>(QStringLiteral("asset-detail-title"))->text(), QStringLiteral("角色详情"));
        // Each panel is closed before the next one opens. Otherwise the dialogs would stack, and
        // find() could return a widget of an earlier size.
        AppDialogRoute::topOf(&m_window)->pop();
    }
}

TEST_F(AssetDetailPanelTest, AnAssetWithoutImagesShowsFourEmptyTilesAndAsksForTheMainImageFirst) {
    // The last argument leaves the asset without pictures, and the scene kind selects the four
    // shot labels expected below.
    WorkbenchAsset asset = testing::screenAsset(QStringLiteral("41"), WorkbenchAssetKind::scene, QStringLiteral("雨夜邮局"), false);
    open(input(asset));
    EXPECT_EQ(find<QLabel>(QStringLiteral("asset-detail-heading"))->text(), QStringLiteral("雨夜邮局"));
    const QString labels[] = {QStringLiteral("主视图"), QStringLiteral("远景"), QStringLiteral("中景"), QStringLiteral("近景")};
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        const QString s = QString::number(n);
        EXPECT_EQ(find<QLabel>(QStringLiteral("asset-grid-empty-") + s)->text(), labels[n - 1] + QStringLiteral(" 未生成"));
        auto* badge = find<QLabel>(QStringLiteral("asset-grid-badge-") + s);
        EXPECT_EQ(badge->text(), labels[n - 1]);
        EXPECT_TRUE(badge->isVisible());
        // Selecting and downloading need a picture in the slot, whereas uploading is a way to get
        // one and stays enabled.
        EXPECT_FALSE(find(QStringLiteral("asset-grid-select-") + s)->isEnabled());
        EXPECT_FALSE(find(QStringLiteral("asset-grid-download-") + s)->isEnabled());
        EXPECT_TRUE(find(QStringLiteral("asset-grid-upload-") + s)->isEnabled());
        auto* regenerate = find<AppButton>(QStringLiteral("asset-grid-regenerate-") + s);
        // Without a main image only slot 1 can be generated. Slots 2 to 4 are disabled and their
        // label tells the user to make the main image first.
        EXPECT_EQ(regenerate->label(), n == 1 ? QStringLiteral("重新生成") : QStringLiteral("请先生成主图"));
        EXPECT_EQ(regenerate->isEnabled(), n == 1);
    }
    EXPECT_FALSE(find(QStringLiteral("asset-detail-prompt-counter"))) << "a scene has no counter";
    EXPECT_FALSE(find(QStringLiteral("asset-detail-voice"))) << "only characters have a voice";
}

TEST_F(AssetDetailPanelTest, BusyAndQueuedSlotsShowTheirStateAndCancelOnlyTheQueuedOne) {
    AssetDetailPanelInput in = input();
    // Both states show the loading overlay and block the slot, but only the queued task offers a
    // cancel button, so slot 2 must lack one and slot 3 must have it.
    in.tasks = {gridTask(2, WorkbenchAiTaskStatus::running), gridTask(3, WorkbenchAiTaskStatus::queued)};
    open(in);
    EXPECT_TRUE(find(QStringLiteral("asset-grid-loading-2")));
    EXPECT_TRUE(find(QStringLiteral("asset-grid-loading-3")));
    EXPECT_FALSE(find(QStringLiteral("asset-grid-loading-1")));
    EXPECT_FALSE(find(QStringLiteral("asset-grid-cancel-queued-2")));
    EXPECT_FALSE(find(QStringLiteral("asset-grid-regenerate-3"))->isEnabled());
    EXPECT_FALSE(find(QStringLiteral("asset-grid-upload-3"))->isEnabled());
    EXPECT_FALSE(find(QStringLiteral("asset-grid-select-2"))->isEnabled());
    click(find(QStringLiteral("asset-grid-cancel-queued-3")));
    EXPECT_EQ(m_cancels, std::vector<int>{3});
}

// A view slot goes through a confirmation to the regenerate callback, while slot 1 goes directly
// to generate with the whole asset.
TEST_F(AssetDetailPanelTest, AViewSlotRegeneratesAfterAConfirmationAndOnlyOnceAtATime) {
    AssetDetailPanel* panel = open(input());
    click(find(QStringLiteral("asset-grid-regenerate-2")));
    ASSERT_TRUE(confirmation());
    EXPECT_EQ(confirmation()->title(), QStringLiteral("确认重新生成图片？"));
    EXPECT_EQ(confirmation()->confirmButton()->label(), QStringLiteral("确认重新生成"));
    click(confirmation()->confirmButton());
    ASSERT_TRUE(waitUntil([&] { return m_regenerations.size() == 1; }));
    EXPECT_EQ(m_regenerations.front(), 2);
    // The fake returned no asset, yet the slot has to leave the busy set, or its buttons would
    // stay blocked.
    EXPECT_TRUE(waitUntil([&] { return !panel->slotActivity().busy.contains(2); }));

    click(find(QStringLiteral("asset-grid-regenerate-1")));
    // There is no wait here because generate is a plain callback and has already run when the
    // click returns.
    ASSERT_EQ(m_generated.size(), 1U) << "the main image regenerates as 生图";
    EXPECT_EQ(m_generated.front().imageUrl, detailAsset().slotImageUrls[0]);
}

// The steps run on one panel and build on each other: the restore replaces the name typed before
// the upload, and the final generate carries the voice and reference picked on the way.
TEST_F(AssetDetailPanelTest, UploadSelectRestoreAndTheReferenceApplyWhatComesBack) {
    AssetDetailPanel* panel = open(input());
    EXPECT_EQ(panel->selectedIndex(), 0);
    click(find(QStringLiteral("asset-grid-select-2")));
    ASSERT_TRUE(waitUntil([&] { return m_selects == std::vector<int>{2}; }));
    // Slot 2 corresponds to index 1, found through the imageUrl that the select fake returned.
    EXPECT_EQ(panel->selectedIndex(), 1);
    EXPECT_EQ(panel->currentAsset().imageUrl, detailAsset().slotImageUrls[1]);
    EXPECT_TRUE(find(QStringLiteral("asset-grid-tile-2"))->property("selected").toBool());

    // The name is typed before the upload so that the check below shows whether applying the
    // returned asset disturbs the field.
    panel->nameText()->setText(QStringLiteral("林夏改"));
    click(find(QStringLiteral("asset-grid-upload-3")));
    ASSERT_TRUE(waitUntil([&] { return panel->currentAsset().slotImageUrls[2] == m_uploadedUrl; }));
    EXPECT_EQ(panel->nameText()->text(), QStringLiteral("林夏改")) << "an upload keeps the typed texts";
    // The fake now throws a plain runtime_error. Its text "disk" must not appear; the user sees a
    // fixed upload message instead.
    m_uploadFails = true;
    click(find(QStringLiteral("asset-grid-upload-4")));
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("asset-detail-upload-error-text")) != nullptr; }));
    EXPECT_EQ(find<QLabel>(QStringLiteral("asset-detail-upload-error-text"))->text(), QStringLiteral("图片上传失败，请重试"));

    click(find(QStringLiteral("asset-detail-history-toggle")));
    ASSERT_TRUE(panel->historyOpen());
    EXPECT_TRUE(find(QStringLiteral("scene-version-502"))->property("current").toBool());
    click(find(QStringLiteral("scene-version-501")));
    ASSERT_TRUE(waitUntil([&] { return m_restores == std::vector<std::int64_t>{501}; }));
    EXPECT_EQ(panel->nameText()->text(), QStringLiteral("恢复后")) << "a restore applies the whole asset";
    // The upload that failed earlier in this test leaves nothing in errorText() at this point.
    EXPECT_FALSE(panel->errorText());
    click(find(QStringLiteral("asset-history-collapse")));
    EXPECT_FALSE(panel->historyOpen());

    // A reference equal to a generated image is never shown; a picked one is.
    auto* box = find(QStringLiteral("asset-detail-reference"));
    EXPECT_EQ(box->toolTip(), QStringLiteral("添加参考图"));
    click(box);
    ASSERT_TRUE(waitUntil([&] { return panel->referenceImageUrl() == QStringLiteral("mine.png"); }));
    // The tile is looked up again instead of through box, so the check holds whether or not the
    // panel rebuilt it.
    EXPECT_EQ(find(QStringLiteral("asset-detail-reference"))->toolTip(), QStringLiteral("更换参考图"));
    m_referenceFails = true;
    click(find(QStringLiteral("asset-detail-reference")));
    ASSERT_TRUE(waitUntil([&] { return panel->errorText().has_value(); }));
    // A NetworkError is shown as the general network message, not with its own text "down".
    EXPECT_EQ(*panel->errorText(), QStringLiteral("网络连接失败，请检查网络后重试"));

    click(find(QStringLiteral("asset-detail-voice")));
    ASSERT_TRUE(waitUntil([&] { return find<QLabel>(QStringLiteral("asset-detail-voice-name"))->text() == QStringLiteral("暮雨"); }));
    click(find(QStringLiteral("asset-detail-generate")));
    ASSERT_EQ(m_generated.size(), 1U);
    EXPECT_EQ(m_generated.front().voiceId, 12);
    // The second pick failed, so the reference from the first one must still be in place.
    EXPECT_EQ(m_generated.front().referenceImageUrl, QStringLiteral("mine.png"));
}

// The old picture is in no slot, so only a comparison with the history can hide it. The panel then
// reports an empty reference and offers to add one.
TEST_F(AssetDetailPanelTest, TheReferenceRuleHoldsAgainstHistoryImages) {
    WorkbenchAsset asset = detailAsset();
    asset.referenceImageUrl = asset.historyImageUrls[0];
    AssetDetailPanel* panel = open(input(asset));
    EXPECT_EQ(panel->referenceImageUrl(), QString());
    EXPECT_EQ(find(QStringLiteral("asset-detail-reference"))->toolTip(), QStringLiteral("添加参考图"));
    EXPECT_FALSE(find(QStringLiteral("asset-reference-preview-") + asset.historyImageUrls[0]));
}

TEST_F(AssetDetailPanelTest, ASecondDownloadOfASlotWhileTheFirstRunsIsIgnored) {
    AssetDetailPanel* panel = open(input());
    click(find(QStringLiteral("asset-grid-download-1")));
    click(find(QStringLiteral("asset-grid-download-1")));
    // The first download is still held at the gate, so a second entry here would mean that the
    // click on the busy slot got through.
    EXPECT_EQ(m_downloads, std::vector<int>{1});
    EXPECT_TRUE(panel->downloadingSlots().contains(1));
    m_downloadGate.complete();
    ASSERT_TRUE(waitUntil([&] { return panel->downloadingSlots().empty(); }));
    EXPECT_TRUE(waitUntil([&] { return testing::shownToastMessage() == QStringLiteral("图片已下载：/tmp/林夏.png"); }));
    // Once the slot has left downloadingSlots(), it can be downloaded again; the gate is already
    // complete, so this call does not stall.
    click(find(QStringLiteral("asset-grid-download-1")));
    EXPECT_EQ(m_downloads.size(), 2U);
}

// The download's own words reach the user; a failure of another kind speaks through the table.
TEST_F(AssetDetailPanelTest, AFailedDownloadToastsAWorkbenchValidationTextAsItIs) {
    struct Case {
        const char* name;
        std::exception_ptr failure;
        QString toast;
    };
    // The first two cases differ only in the exception type. The workbench text is shown word for
    // word, the general validation error hides its text "slot" behind a standard sentence, and an
    // unknown exception gets the download message.
    const Case cases[] = {
        {"workbench validation", std::make_exception_ptr(WorkbenchValidationError(QStringLiteral("当前图位尚未生成可下载图片"))),
         QStringLiteral("当前图位尚未生成可下载图片")},
        {"other validation", std::make_exception_ptr(ValidationError(QStringLiteral("slot"))),
         QStringLiteral("请检查填写内容后重试")},
        {"not an app error", std::make_exception_ptr(std::runtime_error("disk")), QStringLiteral("图片下载失败，请稍后重试")},
    };
    AssetDetailPanel* panel = open(input());
    // The gate is opened once for all cases, so each download runs straight on to its failure.
    m_downloadGate.complete();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppToast::reset();  // an error toast would make the next one wait its turn
        m_downloadFailure = c.failure;
        click(find(QStringLiteral("asset-grid-download-1")));
        ASSERT_TRUE(waitUntil([&] { return panel->downloadingSlots().empty(); }));
        EXPECT_TRUE(waitUntil([&] { return testing::shownToastMessage() == c.toast; })) << testing::shownToastMessage().toStdString();
    }
}

// Closes the panel while a download is held at the gate, then lets the download finish with no
// panel left to report to.
TEST_F(AssetDetailPanelTest, ResultsAfterClosingChangeNothing) {
    AssetDetailPanel* panel = open(input());
    QPointer<AssetDetailPanel> guard(panel);
    click(find(QStringLiteral("asset-grid-download-2")));
    click(find(QStringLiteral("asset-detail-back")));
    // The guard turns null when the panel object is destroyed. Waiting for that as well as for the
    // closed route makes sure the gate opens only after the panel is gone.
    ASSERT_TRUE(waitUntil([&] { return AppDialogRoute::topOf(&m_window) == nullptr && !guard; }));
    m_downloadGate.complete();
    // There is no event to wait for when nothing should happen, so a few event rounds give the
    // resumed download the chance to show a toast by mistake.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(testing::shownToastMessage(), QString()) << "a closed panel shows nothing";
}

TEST_F(AssetDetailPanelTest, TheNarrowLayoutSwitchesTabsAndAssets) {
    AssetDetailPanel* panel = open(input(), {500, 800});
    EXPECT_TRUE(find(QStringLiteral("asset-detail-mobile-hero")));
    // Two of the four slots hold a picture, and only those count as candidates.
    EXPECT_EQ(find<QLabel>(QStringLiteral("asset-detail-mobile-candidates-count"))->text(), QStringLiteral("2 张可选"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("asset-detail-mobile-status"))->text(), QStringLiteral("已选择"));
    EXPECT_TRUE(find(QStringLiteral("asset-detail-mobile-editor-panel")));
    EXPECT_FALSE(find(QStringLiteral("asset-grid-upload-1"))) << "no upload or download in the narrow layout";
    click(find(QStringLiteral("asset-detail-mobile-tab-versions")));
    ASSERT_EQ(panel->tab(), AssetDetailPanel::Tab::versions);
    EXPECT_TRUE(find(QStringLiteral("asset-detail-mobile-version-panel")));
    // Version 502 is the asset's current history image, so its button names it as current; 501
    // offers to restore version 1.
    EXPECT_EQ(find(QStringLiteral("asset-detail-mobile-restore-502"))->accessibleName(), QStringLiteral("当前版本"));
    EXPECT_EQ(find(QStringLiteral("asset-detail-mobile-restore-501"))->accessibleName(), QStringLiteral("恢复版本 1"));

    auto* trigger = find<AppButton>(QStringLiteral("asset-detail-mobile-navigator-trigger"));
    EXPECT_TRUE(trigger->label().startsWith(QStringLiteral("展开素材切换")));
    EXPECT_TRUE(trigger->label().endsWith(QStringLiteral("2 个素材")));
    click(trigger);
    ASSERT_TRUE(find(QStringLiteral("asset-detail-mobile-navigator-list")));
    auto* current = find<AppButton>(QStringLiteral("asset-detail-mobile-navigator-item-41"));
    EXPECT_EQ(current->label(), QStringLiteral("林夏")) << "the panel's asset stands in for its list record";
    EXPECT_EQ(current->accessibleName(), QStringLiteral("当前素材"));
    click(current);
    EXPECT_TRUE(m_reloads.empty()) << "choosing the current asset reloads nothing";
    // The list is still there after choosing the current asset, since the other entry is looked up
    // without opening it again.
    auto* other = find(QStringLiteral("asset-detail-mobile-navigator-item-42"));
    EXPECT_EQ(other->accessibleName(), QStringLiteral("切换到素材 老周"));
    click(other);
    ASSERT_TRUE(waitUntil([&] { return panel->currentAsset().id == QStringLiteral("42"); }));
    EXPECT_EQ(m_reloads, std::vector<QString>{QStringLiteral("42")});
    // The name comes from the reload fake, so the panel shows the loaded details and not the
    // sibling record. The generate click below then has to hand over asset 42.
    EXPECT_EQ(panel->nameText()->text(), QStringLiteral("老周(详情)"));
    click(find(QStringLiteral("asset-detail-generate")));
    ASSERT_EQ(m_generated.size(), 1U);
    EXPECT_EQ(m_generated.front().id, QStringLiteral("42"));
}

TEST_F(AssetDetailPanelTest, TheNarrowHeroPicksACandidateAndShowsItFullScreen) {
    AssetDetailPanelInput in = input();
    // Slot 2 has a picture and also a queued task, so its candidate shows the loading mark and can
    // still be chosen.
    in.tasks = {gridTask(2, WorkbenchAiTaskStatus::queued)};
    AssetDetailPanel* panel = open(in, {500, 800});
    EXPECT_TRUE(find(QStringLiteral("asset-detail-mobile-candidate-loading-2")));
    EXPECT_EQ(find(QStringLiteral("asset-detail-mobile-candidate-2"))->accessibleName(), QStringLiteral("选择候选图 2"));
    click(find(QStringLiteral("asset-detail-mobile-candidate-2")));
    ASSERT_TRUE(waitUntil([&] { return panel->selectedIndex() == 1; }));
    // The status follows the selected slot: with slot 2 chosen it reports the queue.
    EXPECT_EQ(find<QLabel>(QStringLiteral("asset-detail-mobile-status"))->text(), QStringLiteral("排队中"));
    click(find(QStringLiteral("asset-detail-mobile-cancel-2")));
    EXPECT_EQ(m_cancels, std::vector<int>{2});
    click(find(QStringLiteral("asset-detail-mobile-fullscreen")));
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("asset-detail-fullscreen-image")) != nullptr; }));
    click(find(QStringLiteral("asset-detail-fullscreen-close")));
    EXPECT_TRUE(waitUntil([&] { return find(QStringLiteral("asset-detail-fullscreen-image")) == nullptr; }));
    // The picture opens above the panel, so closing it has to leave the panel's route on top.
    EXPECT_EQ(AppDialogRoute::topOf(&m_window)->content(), panel) << "closing the picture keeps the panel";
}

// Saves a picture of the panel in the wide and the narrow layout for viewing; no comparison with a
// stored image is made here.
TEST_F(AssetDetailPanelTest, ThePanelIsShotAtBothSizes) {
    for (const QSize size : {QSize(1440, 900), QSize(500, 800)}) {
        AssetDetailPanelInput in = input();
        in.tasks = {gridTask(3, WorkbenchAiTaskStatus::queued)};
        AssetDetailPanel* panel = open(in, size);
        // The history is opened only in the wide layout, which starts at a width of 600.
        if (size.width() >= 600) click(find(QStringLiteral("asset-detail-history-toggle")));
        ASSERT_TRUE(panel);
        // Pictures load asynchronously, so the shot waits until they have settled.
        testing::settleAssetPictures(&m_window);
        testing::saveAssetShot(&m_window, QStringLiteral("asset-detail-%1x%2").arg(size.width()).arg(size.height()));
        AppDialogRoute::topOf(&m_window)->pop();
    }
}

}  // namespace
}  // namespace corvane
