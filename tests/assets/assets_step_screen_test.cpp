/*
 * Checks the assets step of the workbench on two levels: functions that derive labels, sizes and
 * enablement from a view state, and the real body widget mounted in a test window. Widget tests
 * start from one sample state, mount it at a chosen width and click widgets found by object name.
 * The callbacks handed to the body record into fixture members, so the effect of a click is read
 * from those lists and counters, often after waiting on the event loop. A test that mounts more
 * than once deletes the body in between, so a lookup by name cannot land on the earlier one.
 */
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_confirm_dialog.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/ui/widgets/app_elided_label.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_image_loader.h"
#include "app/ui/widgets/app_text_controller.h"
#include "app/workbench/assets/screens/asset_create_dialog.h"
#include "app/workbench/assets/screens/assets_step_body.h"
#include "app/workbench/kit/asset_card.h"
#include "app/workbench/kit/workbench_asset_image.h"
#include "app/workbench/kit/workbench_chips.h"
#include "platform/completer.h"
#include "tests/assets/asset_screen_support.h"
#include "tests/support/await_task.h"
#include "tests/ui/shell_test_support.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::awaitTask;
using testing::clickInWindow;
using testing::typeText;
using testing::waitUntil;

// The totals are stored apart from the lists, so a test can raise a total and leave its list as it
// is. Copy 31 is marked current twice, by its own flag and by currentCopyId, which lets a test
// clear the id and still have a current copy. The full-screen test relies on asset 42 having no
// image and on asset 51 having one.
AssetsStepViewState stepState() {
    AssetsStepViewState state;
    state.projectId = 7;
    state.projectTitle = QStringLiteral("雨夜邮差");
    state.imageModelLabel = QStringLiteral("墨影 2.0");
    state.board.copies = {ScriptCopySummary{.scriptCopyId = 31, .scriptCopyName = QStringLiteral("副本 1"), .copyNo = 1,
                                            .scriptVersion = 4, .current = true}};
    state.board.currentCopyId = 31;
    state.board.characters = {testing::screenAsset(QStringLiteral("41"), WorkbenchAssetKind::character,
                                                   QStringLiteral("林夏"), true),
                              testing::screenAsset(QStringLiteral("42"), WorkbenchAssetKind::character,
                                                   QStringLiteral("老周"), false)};
    state.board.scenes = {testing::screenAsset(QStringLiteral("51"), WorkbenchAssetKind::scene,
                                               QStringLiteral("雨夜邮局"), true)};
    state.board.props = {};
    state.board.characterCount = 2;
    state.board.sceneCount = 1;
    state.board.propCount = 0;
    return state;
}

// The body alone in a window of the given size, with the actions it reports to.
class AssetsStepScreenTest : public ::testing::Test {
protected:
    // This body runs before the members are destroyed, so routes still open are popped while the
    // window exists. The loop ends when topOf finds no further route. The image cache is shared by
    // the whole process, so it is emptied to keep pictures of one test out of the next.
    ~AssetsStepScreenTest() override {
        while (auto* route = AppDialogRoute::topOf(&m_window)) route->pop();
        AppImageLoader::shared().clearCache();
    }

    // Adding the body to the layout makes the window its parent and owner. A test may still delete
    // it early, because Qt then takes it out of both parent and layout. Mounting does not remove
    // an earlier body, so the caller has to delete that first.
    WorkbenchAssetsStepBody* mount(const AssetsStepViewState& state, int width, int height = 800) {
        m_window.resize(width, height);
        // A widget takes one layout, so the first mount creates it and later mounts reuse it. The
        // zero margins give the body the full window width, on which the exact width thresholds of
        // the tests depend.
        if (!m_window.layout()) {
            auto* column = new QVBoxLayout(&m_window);
            column->setContentsMargins(0, 0, 0, 0);
        }
        m_body = new WorkbenchAssetsStepBody(state, actions(), &m_draft);
        m_window.layout()->addWidget(m_body);
        m_window.show();
        EXPECT_TRUE(testing::waitUntilExposed(&m_window));
        // Showing and resizing post layout work to the event loop. A few rounds let nested layouts
        // settle before a test reads positions.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        // A wide body mounted before may have left its minimum on the window.
        m_window.resize(width, height);
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        // If the body's minimum width held the window wider than asked, a test of the narrow
        // layout would really be looking at the wide one. Checking here covers every mount.
        EXPECT_EQ(m_window.width(), width);
        return m_body;
    }

    // Stands in for the step's real commands. The lambdas capture the fixture, so they may run
    // only while it lives. The coroutine ones await nothing, and a QCoro task starts at once, so
    // the call is recorded before the caller gets the task back.
    WorkbenchAssetsStepActions actions() {
        WorkbenchAssetsStepActions a;
        a.generateAll = [this](WorkbenchAssetKind kind) -> QCoro::Task<WorkbenchCommandOutcome<>> {
            m_generated.push_back(kind);
            co_return WorkbenchCommandOutcome<>::applied();
        };
        a.openDetail = [this](const WorkbenchAsset& asset) { m_opened.push_back(asset.id); };
        a.createAsset = [this](WorkbenchAssetKind kind, QString name, QString description) -> QCoro::Task<void> {
            m_created.push_back({kind, name, description});
            co_return;
        };
        a.cancel = [this](const WorkbenchAsset& asset) { m_cancelled.push_back(asset.id); };
        a.deleteAsset = [this](WorkbenchAsset asset) -> QCoro::Task<WorkbenchCommandOutcome<>> {
            m_deleted.push_back(asset.id);
            co_return WorkbenchCommandOutcome<>::applied();
        };
        a.startStoryboardGeneration = [this]() -> QCoro::Task<WorkbenchCommandOutcome<>> {
            ++m_storyboardStarts;
            // Read at the time of the call, so a test can choose another outcome between two
            // clicks without mounting again.
            co_return m_storyboardOutcome;
        };
        a.goToStoryboard = [this] { ++m_switches; };
        a.pickModel = [this] { ++m_picks; };
        return a;
    }

    template <typename T = QWidget>
    T* find(const QString& key) {
        // Searches the whole window, not just the body, which is how the full-screen viewer is
        // reached as well. The result is null when the name is absent and also when the widget has
        // that name but is not a T.
        return m_window.findChild<T*>(key);
    }
    // Null both when no route is open and when the top route shows something other than a confirm
    // dialog, so asserting on the result checks the kind of dialog too.
    AppConfirmDialog* confirmation() {
        auto* route = AppDialogRoute::topOf(&m_window);
        return route ? qobject_cast<AppConfirmDialog*>(route->content()) : nullptr;
    }
    // Scrolled into view first, as the user would.
    void click(QWidget* widget) {
        // A fatal assertion returns from this helper alone. For a null widget the failure is
        // recorded and the click skipped, but the calling test carries on with its next line.
        ASSERT_TRUE(widget);
        testing::clickScrolledInWindow(widget);
    }

    struct Created {
        WorkbenchAssetKind kind;
        QString name;
        QString description;
    };

    // Declared ahead of the window so that reduced motion is in force before the window is built
    // and until after it is destroyed.
    testing::ScopedReducedMotion m_motion;
    testing::TestWindow m_window{1440, 900};
    AppTextController m_draft;
    // The body mounted last. The window owns it, and after a test deletes it the pointer must not
    // be used until the next mount sets it.
    WorkbenchAssetsStepBody* m_body = nullptr;
    std::vector<WorkbenchAssetKind> m_generated;
    std::vector<QString> m_opened;
    std::vector<Created> m_created;
    std::vector<QString> m_cancelled;
    std::vector<QString> m_deleted;
    int m_storyboardStarts = 0;
    WorkbenchCommandOutcome<> m_storyboardOutcome = WorkbenchCommandOutcome<>::applied();
    int m_switches = 0;
    int m_picks = 0;
};

TEST(AssetsStepValuesTest, GenerateIsEnabledOnlyForALoadedKindOfAnIdleUnlockedUnconfirmedCopy) {
    struct Case {
        const char* name;
        std::function<void(AssetsStepViewState&)> change;
        WorkbenchAssetKind kind;
        bool enabled;
        QString label;
    };
    const QString one = QStringLiteral("一键生成");
    const QString none = QStringLiteral("当前无资产");
    // Label and enablement are checked separately because they follow different rules. The label
    // changes only in the two prop cases, where the list is empty; with propCount at 3 and no
    // loaded prop it still reads as having no assets. The other cases keep the usual label even
    // where the button is disabled. Being busy blocks only when the area is the assets or the
    // board's own flag is set, so a busy image area leaves the button enabled.
    const std::vector<Case> cases{
        {"a loaded kind of an idle copy", [](auto&) {}, WorkbenchAssetKind::character, true, one},
        {"an empty kind", [](auto&) {}, WorkbenchAssetKind::prop, false, none},
        {"a total above 0 with an empty list", [](auto& s) { s.board.propCount = 3; }, WorkbenchAssetKind::prop,
         false, none},
        {"the assets busy", [](auto& s) { s.busyArea = WorkbenchBusy::assets; }, WorkbenchAssetKind::scene, false, one},
        {"another busy area", [](auto& s) { s.busyArea = WorkbenchBusy::image; }, WorkbenchAssetKind::scene, true, one},
        {"the busy flag", [](auto& s) { s.board.busy = true; }, WorkbenchAssetKind::scene, false, one},
        {"no project", [](auto& s) { s.projectId.reset(); }, WorkbenchAssetKind::scene, false, one},
        {"no copy", [](auto& s) { s.board.copies.clear(); }, WorkbenchAssetKind::scene, false, one},
        {"the current flag stands in for a missing id", [](auto& s) { s.board.currentCopyId.reset(); },
         WorkbenchAssetKind::scene, true, one},
        {"a locked copy", [](auto& s) { s.board.copies[0].locked = true; }, WorkbenchAssetKind::scene, false, one},
        {"confirmed assets", [](auto& s) { s.assetsConfirmed = true; }, WorkbenchAssetKind::scene, false, one},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built afresh for each case, so one change cannot leak into the next and a result belongs
        // to that single change.
        AssetsStepViewState state = stepState();
        c.change(state);
        EXPECT_EQ(assetsStepGenerateEnabled(state, c.kind), c.enabled);
        EXPECT_EQ(assetsStepGenerateLabel(state, c.kind), c.label);
    }
    AssetsStepViewState state = stepState();
    EXPECT_EQ(assetsStepNextLabel(state), QStringLiteral("生成分镜"));
    EXPECT_TRUE(assetsStepEditable(state));
    state.board.characterCount = 40;
    state.board.sceneCount = 12;
    // Two characters, one scene and no props are loaded, which gives 3, although the totals now
    // say 40, 12 and 0.
    EXPECT_EQ(assetsStepReadyCount(state), 3) << "loaded entries, not the totals";
    state.assetsConfirmed = true;
    EXPECT_EQ(assetsStepNextLabel(state), QStringLiteral("查看分镜"));
    EXPECT_FALSE(assetsStepEditable(state));
}

TEST(AssetsStepValuesTest, TheComposerWidensAndTheGapGrowsWithTheWidth) {
    // The pairs sit on both sides of each step: 220 up to 719, 280 from 720, 320 from 900 and 440
    // from 1100. The gap has a threshold of its own at 1024, so a width of 1000 gets a composer of
    // 320 with a gap of 18.
    const std::vector<std::pair<int, int>> widths{{600, 220}, {719, 220}, {720, 280}, {899, 280},
                                                  {900, 320}, {1099, 320}, {1100, 440}, {1800, 440}};
    for (const auto& [width, composer] : widths) EXPECT_EQ(assetsComposerWidth(width), composer) << width;
    EXPECT_EQ(assetsComposerGap(1023), 18);
    EXPECT_EQ(assetsComposerGap(1024), 24);
}

TEST(AssetsStepValuesTest, ThePendingEntryIsClearedOnceAndItsFailureIgnored) {
    int clears = 0;
    // The callback counts before it throws. The first call must swallow the exception and still
    // mark the entry as done, so the second call does not reach the callback and the count stays
    // at 1.
    NavigationFramePendingClear clear([&] {
        ++clears;
        throw std::runtime_error("frame gone");
    });
    clear();
    clear();
    EXPECT_EQ(clears, 1);
    EXPECT_TRUE(clear.done());
}

TEST_F(AssetsStepScreenTest, TheLayoutIsNarrowBelow600AndTheComposerFollowsTheWidth) {
    struct Case {
        int width;
        bool narrow;
        int composer;
        int gap;
    };
    // 599 and 600 are the two sides of the narrow limit. The zeros of the narrow case are
    // placeholders that are not compared, because the composer and gap are measured in the wide
    // layout alone.
    for (const Case c : {Case{599, true, 0, 0}, Case{600, false, 220, 18}, Case{720, false, 280, 18},
                         Case{1100, false, 440, 24}}) {
        SCOPED_TRACE(c.width);
        mount(stepState(), c.width);
        EXPECT_EQ(m_body->objectName(), QStringLiteral("workbench-assets"));
        EXPECT_EQ(m_body->isNarrow(), c.narrow);
        EXPECT_EQ(find(QStringLiteral("workbench-assets-mobile-scroll")) != nullptr, c.narrow);
        EXPECT_EQ(find(QStringLiteral("workbench-assets-mobile-footer")) != nullptr, c.narrow);
        auto* row = find(QStringLiteral("workbench-assets-target-layout"));
        EXPECT_EQ(row != nullptr, !c.narrow);
        if (!c.narrow) {
            auto* left = find(QStringLiteral("workbench-assets-left-composer"));
            ASSERT_TRUE(left);
            EXPECT_EQ(left->width(), c.composer);
            auto* board = find(QStringLiteral("workbench-assets-scroll"));
            // QRect::right() is the last pixel inside the rectangle, hence the extra 1. A composer
            // 220 wide at x 0 has its right edge at 219, so a board at x 238 gives 238 - 219 - 1 =
            // 18.
            EXPECT_EQ(board->x() - left->geometry().right() - 1, c.gap);
        }
        // The layout is reused, so a body left here would share the window with the next one and
        // answer to the same object names.
        delete m_body;
    }
}

TEST_F(AssetsStepScreenTest, TheWideSectionsOfferAddAndGenerateAndShowTheirCards) {
    mount(stepState(), 1440);
    // Section names use the plural, as in section-props, while the buttons inside use the singular
    // kind, as in section-prop-generate. Mixing them up makes the lookup return null.
    for (const char* section : {"characters", "scenes", "props"})
        EXPECT_TRUE(find(QStringLiteral("workbench-assets-section-") + QLatin1String(section))) << section;
    auto* props = find<AppButton>(QStringLiteral("workbench-assets-section-prop-generate"));
    ASSERT_TRUE(props);
    EXPECT_EQ(props->label(), QStringLiteral("当前无资产"));
    EXPECT_FALSE(props->isEnabled());
    EXPECT_TRUE(find(QStringLiteral("workbench-assets-section-props-empty")));
    auto* card = find<AssetCard>(QStringLiteral("workbench-asset-card-41"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->size(), QSize(224, 233));
    auto* second = find<AssetCard>(QStringLiteral("workbench-asset-card-42"));
    // With a card width of 224 and a gap of 14, card 42 starts 238 pixels to the right of the left
    // edge of card 41.
    EXPECT_EQ(second->x() - card->geometry().right() - 1, 14);

    // Adding a prop opens the create dialog with that kind's count.
    click(find(QStringLiteral("workbench-assets-section-prop-add")));
    auto* route = AppDialogRoute::topOf(&m_window);
    ASSERT_TRUE(route);
    auto* dialog = qobject_cast<AssetCreateDialog*>(route->content());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<AppElidedLabel*>(QStringLiteral("asset-upload-title"))->text(),
              QStringLiteral("雨夜邮差，共 0 个道具"));
    // The blanks around the name are deliberate: createAsset must receive the name trimmed.
    dialog->titleText()->setText(QStringLiteral("  旧邮包 "));
    dialog->descriptionText()->setText(QStringLiteral("磨破的帆布邮包"));
    click(dialog->findChild<QWidget*>(QStringLiteral("asset-upload-submit")));
    ASSERT_TRUE(waitUntil([&] { return !m_created.empty(); }));
    EXPECT_EQ(m_created.front().kind, WorkbenchAssetKind::prop);
    EXPECT_EQ(m_created.front().name, QStringLiteral("旧邮包"));
    EXPECT_EQ(m_created.front().description, QStringLiteral("磨破的帆布邮包"));
    EXPECT_TRUE(waitUntil([&] { return AppDialogRoute::topOf(&m_window) == nullptr; })) << "the dialog closes first";

    // Editing opens the detail.
    testing::sendEnter(card);
    click(find(QStringLiteral("workbench-asset-edit-41")));
    EXPECT_EQ(m_opened, std::vector<QString>{QStringLiteral("41")});
}

TEST_F(AssetsStepScreenTest, GeneratingAllOfAKindAsksFirstAndRunsOnlyOnYes) {
    mount(stepState(), 1440);
    auto* generate = find<AppButton>(QStringLiteral("workbench-assets-section-character-generate"));
    ASSERT_TRUE(generate);
    EXPECT_EQ(generate->label(), QStringLiteral("一键生成"));
    click(generate);
    ASSERT_TRUE(confirmation());
    EXPECT_EQ(confirmation()->title(), QStringLiteral("确认一键生成人物图片？"));
    // Answering no comes first, while the list is still empty, so a run that ignored the answer
    // would show at once. The same button is then pressed again to take the yes path.
    click(confirmation()->cancelButton());
    EXPECT_TRUE(m_generated.empty());
    click(generate);
    ASSERT_TRUE(confirmation());
    click(confirmation()->confirmButton());
    ASSERT_TRUE(waitUntil([&] { return !m_generated.empty(); }));
    EXPECT_EQ(m_generated, std::vector<WorkbenchAssetKind>{WorkbenchAssetKind::character});

    // Confirming after the step was left answers cancelled and runs nothing.
    auto asked = m_body->generateAll(WorkbenchAssetKind::scene);
    auto* confirm = confirmation()->confirmButton();
    // The dialog belongs to the window and outlives the body. When the confirm click resumes the
    // task, the body is already gone, so the task has to notice this before it touches the body or
    // calls the action.
    delete m_body;
    clickInWindow(confirm);
    const WorkbenchCommandOutcome<> outcome = awaitTask(asked);
    EXPECT_EQ(outcome.status, WorkbenchCommandStatus::cancelled);
    EXPECT_EQ(outcome.reason, WorkbenchCommandReason::cancelled);
    // The single entry is the character run confirmed earlier; the scene was not added.
    EXPECT_EQ(m_generated.size(), 1U);
}

TEST_F(AssetsStepScreenTest, DeletingAsksAndDoesNothingOnNoOrAfterTheStepWasLeft) {
    mount(stepState(), 1440);
    auto* card = find<AssetCard>(QStringLiteral("workbench-asset-card-42"));
    testing::sendEnter(card);
    click(find(QStringLiteral("workbench-asset-delete-42")));
    ASSERT_TRUE(confirmation());
    EXPECT_EQ(confirmation()->title(), QStringLiteral("确认删除素材？"));
    EXPECT_EQ(confirmation()->findChild<QLabel*>(QString::fromLatin1(AppConfirmDialog::kMessageKey))->text(),
              QStringLiteral("删除后将从当前副本中移除“老周”，此操作不可撤销。"));
    click(confirmation()->cancelButton());
    EXPECT_TRUE(m_deleted.empty());

    testing::sendEnter(card);
    click(find(QStringLiteral("workbench-asset-delete-42")));
    click(confirmation()->confirmButton());
    ASSERT_TRUE(waitUntil([&] { return !m_deleted.empty(); }));
    EXPECT_EQ(m_deleted, std::vector<QString>{QStringLiteral("42")});

    // The asset comes from a temporary state that ends with this statement, so whatever the
    // waiting task needs from it has to be copied by then.
    auto asked = m_body->deleteAsset(stepState().board.characters.front());
    auto* confirm = confirmation()->confirmButton();
    delete m_body;
    clickInWindow(confirm);
    awaitTask(asked);
    // Still the one deletion of asset 42 from above. Asset 41, confirmed after the body was
    // deleted, must not be added.
    EXPECT_EQ(m_deleted.size(), 1U);
}

TEST_F(AssetsStepScreenTest, ConfirmedAssetsHideTheControlsAndTheNextButtonOnlySwitches) {
    AssetsStepViewState state = stepState();
    state.assetsConfirmed = true;
    mount(state, 1440);
    // With confirmed assets these widgets are not created at all, so the check is for a null
    // lookup and not for a disabled button.
    for (const char* key : {"workbench-assets-section-character-add", "workbench-assets-section-character-generate",
                            "workbench-asset-edit-41", "workbench-asset-delete-41"})
        EXPECT_FALSE(find(QLatin1String(key))) << key;
    auto* next = find<AppButton>(QStringLiteral("workbench-assets-next"));
    EXPECT_EQ(next->label(), QStringLiteral("查看分镜"));
    click(next);
    ASSERT_TRUE(waitUntil([&] { return m_switches == 1; }));
    EXPECT_EQ(m_storyboardStarts, 0);
    delete m_body;

    mount(state, 500);
    EXPECT_FALSE(find(QStringLiteral("workbench-assets-mobile-add-row")));
    EXPECT_FALSE(find(QStringLiteral("workbench-assets-mobile-section-character-add")));
    auto* menu = find<AssetModelMenuChip>(QStringLiteral("workbench-assets-mobile-footer-model-menu"));
    ASSERT_TRUE(menu);
    // The model chip stays visible in the footer but ignores taps. The click that follows proves
    // it, since the pick counter stays at 0.
    EXPECT_FALSE(menu->isTappable());
    click(menu);
    EXPECT_EQ(m_picks, 0);
    click(find(QStringLiteral("workbench-assets-next")));
    // The counters belong to the fixture and carry over from the wide mount, so the narrow click
    // brings the switches from 1 to 2.
    ASSERT_TRUE(waitUntil([&] { return m_switches == 2; }));
}

TEST_F(AssetsStepScreenTest, ALockedCopyKeepsAddButDisablesEveryGenerate) {
    AssetsStepViewState state = stepState();
    state.board.copies[0].locked = true;
    mount(state, 1440);
    // The prop button would be disabled without the lock as well, because the sample has no props.
    // The character and scene rows are the ones that show the effect of the lock.
    for (const char* kind : {"character", "scene", "prop"}) {
        SCOPED_TRACE(kind);
        auto* add = find<AppButton>(QStringLiteral("workbench-assets-section-%1-add").arg(QLatin1String(kind)));
        auto* generate = find<AppButton>(QStringLiteral("workbench-assets-section-%1-generate").arg(QLatin1String(kind)));
        ASSERT_TRUE(add && generate);
        EXPECT_TRUE(add->isEnabled());
        EXPECT_FALSE(generate->isEnabled());
    }
}

TEST_F(AssetsStepScreenTest, ATotalWithAnEmptyListShowsNeitherCardsNorTheEmptyText) {
    AssetsStepViewState state = stepState();
    // The empty text follows the total while the cards follow the list. A total of 5 with nothing
    // loaded therefore shows neither, whereas the plain sample, with a total of 0, shows the empty
    // text.
    state.board.propCount = 5;
    mount(state, 1440);
    auto* props = find(QStringLiteral("workbench-assets-section-props"));
    ASSERT_TRUE(props);
    EXPECT_FALSE(find(QStringLiteral("workbench-assets-section-props-empty")));
    EXPECT_TRUE(props->findChildren<AssetCard*>().isEmpty());
}

TEST_F(AssetsStepScreenTest, TheNarrowPanelCountsLoadedEntriesAndOffersAddRows) {
    AssetsStepViewState state = stepState();
    state.board.characterCount = 40;
    // A queued asset gets a cancel control in its row, which is clicked further down. Asset 42
    // still counts as ready: 2 characters and 1 scene make 3. The character title likewise shows
    // the 2 loaded entries and not the total of 40.
    state.board.queuedAssetIds = {QStringLiteral("42")};
    mount(state, 500);
    EXPECT_EQ(find<QLabel>(QStringLiteral("workbench-assets-mobile-ready"))->text(), QStringLiteral("3 个素材已就绪"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("workbench-assets-mobile-section-prop-title"))->text(), QStringLiteral("道具 0"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("workbench-assets-mobile-section-character-title"))->text(),
              QStringLiteral("人物 2"));
    // The add rows share one object name, so they are counted together, one for each kind. A
    // single row is reached by its own name, such as mobile-add-scene.
    EXPECT_EQ(m_window.findChildren<QWidget*>(QStringLiteral("workbench-assets-mobile-add-row")).size(), 3);
    // The narrow row has the same object name as the wide card, so the type passed to find is what
    // tells the two layouts apart.
    auto* row = find<AssetListRow>(QStringLiteral("workbench-asset-card-41"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->height(), AssetListRow::kHeight);
    EXPECT_EQ(find<AppIconButton>(QStringLiteral("workbench-assets-mobile-section-scene-add"))->toolTip(),
              QStringLiteral("新增场景"));
    click(find(QStringLiteral("workbench-assets-mobile-add-scene")));
    auto* route = AppDialogRoute::topOf(&m_window);
    ASSERT_TRUE(route && qobject_cast<AssetCreateDialog*>(route->content()));
    // Closed by hand because an open dialog would lie over the row that is clicked next.
    route->pop();
    click(find(QStringLiteral("workbench-asset-cancel-queued-42")));
    EXPECT_EQ(m_cancelled, std::vector<QString>{QStringLiteral("42")});
    auto* menu = find(QStringLiteral("workbench-assets-mobile-footer-model-menu"));
    click(menu);
    EXPECT_EQ(m_picks, 1);
    EXPECT_EQ(find<AppButton>(QStringLiteral("workbench-assets-next"))->height(), 44);
}

TEST_F(AssetsStepScreenTest, ACardOpensItsImageFullScreenButAnImagelessOneDoesNothing) {
    for (const int width : {1440, 500}) {
        SCOPED_TRACE(width);
        mount(stepState(), width);
        click(find(QStringLiteral("workbench-asset-card-42")));  // no image
        EXPECT_EQ(AppDialogRoute::topOf(&m_window), nullptr);
        click(find(QStringLiteral("workbench-asset-card-51")));
        ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("workbench-asset-fullscreen-image-51")) != nullptr; }));
        auto* close = find<AppIconButton>(QStringLiteral("workbench-asset-fullscreen-close-51"));
        ASSERT_TRUE(close);
        EXPECT_EQ(close->toolTip(), QStringLiteral("关闭全屏预览"));
        click(close);
        // The route has to be gone before the body is deleted and the next width is mounted, or
        // the lookup for an open route would find the old viewer.
        EXPECT_TRUE(waitUntil([&] { return AppDialogRoute::topOf(&m_window) == nullptr; }));
        delete m_body;
    }
}

TEST_F(AssetsStepScreenTest, GeneratingTheStoryboardSwitchesOnlyWhenItWasApplied) {
    struct Case {
        const char* name;
        WorkbenchCommandOutcome<> outcome;
        int switches;
    };
    const std::vector<Case> cases{
        {"blocked", WorkbenchCommandOutcome<>::blockedWithoutCause(), 0},
        {"failed", WorkbenchCommandOutcome<>::failed(WorkbenchCommandReason::unknown), 0},
        {"stale", WorkbenchCommandOutcome<>::stale(), 0},
        {"cancelled", WorkbenchCommandOutcome<>::cancelled(), 0},
        {"applied", WorkbenchCommandOutcome<>::applied(), 1},
    };
    mount(stepState(), 1440);
    auto* next = find<AppButton>(QStringLiteral("workbench-assets-next"));
    EXPECT_EQ(next->label(), QStringLiteral("生成分镜"));
    // The start counter runs on through the cases, so each case waits for one more than the number
    // before it. The switch counter is reset instead, which makes the expected 0 or 1 apply to
    // that case alone.
    int starts = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_switches = 0;
        m_storyboardOutcome = c.outcome;
        click(find(QStringLiteral("workbench-assets-next")));
        ASSERT_TRUE(waitUntil([&] { return m_storyboardStarts == starts + 1; }));
        ++starts;
        // An outcome that was not applied gives no signal to wait for. These extra rounds give a
        // wrong switch the time to happen before the count is read.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(m_switches, c.switches);
    }
    // Without the storyboard hook the step stays where it is.
    m_switches = 0;
    awaitTask(proceedToStoryboardStep(false, nullptr, [this] { ++m_switches; }));
    EXPECT_EQ(m_switches, 0);
}

TEST_F(AssetsStepScreenTest, TheStepIsShotAtBothSizes) {
    AssetsStepViewState state = stepState();
    state.board.generatingAssetIds = {QStringLiteral("42")};
    state.board.outlineTitle = QStringLiteral("雨夜邮差");
    state.board.outlineText = QStringLiteral("一个邮差在雨夜送出最后一封信。");
    for (const QSize size : {QSize(1440, 900), QSize(500, 800)}) {
        mount(state, size.width(), size.height());
        // Pictures load asynchronously, so they are settled before the shot. The shots are named
        // by size, for example assets-step-500x800, and the test body itself asserts nothing about
        // their content.
        testing::settleAssetPictures(&m_window);
        testing::saveAssetShot(&m_window, QStringLiteral("assets-step-%1x%2").arg(size.width()).arg(size.height()));
        delete m_body;
    }
}

}  // namespace
}  // namespace corvane

