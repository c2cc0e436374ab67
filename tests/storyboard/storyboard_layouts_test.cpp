/*
 * The storyboard step's widgets are laid out in real test windows and checked by object name,
 * geometry and label text. The tests build views from itemOf and viewOf, hand them to a page,
 * grid, wide layout, reference tile or mobile layout, and then resize, click or replace the view.
 * Actions are lambdas that record their calls, so no server takes part. Results that may arrive
 * late are polled with waitUntil, while the tile's timing runs on a manual clock and is exact to
 * the millisecond.
 */
#include "app/workbench/core/workbench_ai_task_types.h"
#include "app/workbench/storyboard/screens/storyboard_grid_view.h"
#include "app/workbench/storyboard/screens/storyboard_mobile_layout.h"
#include "app/workbench/storyboard/screens/storyboard_reference_tile.h"
#include "app/workbench/storyboard/screens/storyboard_step_page.h"
#include "app/workbench/storyboard/screens/storyboard_wide_layout.h"
#include "platform/manual_clock.h"
#include "tests/ui/shell_test_support.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <chrono>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using testing::clickInWindow;
using testing::sendEnter;
using testing::sendLeave;
using testing::waitUntil;

// The id is numeric here but stored as a string, so a test can later address the card or widget by
// a name ending in that number.
StoryboardItem itemOf(std::int64_t id, std::int64_t episode, std::int64_t shot,
                      StoryboardStatus status = StoryboardStatus::pending) {
    return {.id = QString::number(id), .episodeNo = episode, .shotNo = shot, .title = QStringLiteral("镜头") + QString::number(shot),
            .status = status, .contentVersion = 1};
}

// Project 1 and copy 2 are fixed for every view; a task snapshot meant for such a view carries the
// same pair.
StoryboardStepView viewOf(std::vector<StoryboardItem> items) {
    return {.projectId = 1, .scriptCopyId = 2, .storyboards = std::move(items)};
}

// Several widgets may carry the same name, so one visible match is enough. isVisibleTo asks
// whether the widget would show if root did, which means a hidden parent in between counts as
// hidden. The root itself is not searched.
bool shownIn(QWidget* root, const QString& key) {
    for (auto* widget : root->findChildren<QWidget*>(key))
        if (widget->isVisibleTo(root)) return true;
    return false;
}

// Labels hidden below root are skipped, so text left in a concealed layout cannot satisfy a check.
QStringList labelsIn(QWidget* root) {
    QStringList texts;
    for (auto* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root)) texts << label->text();
    return texts;
}

// The two widths sit on either side of the breakpoint: 600 must give the wide layout and 599 the
// mobile one, never both.
TEST(StoryboardStepPageTest, SixHundredPixelsAreWideAndOneLessIsNarrow) {
    struct Case {
        int width;
        bool wide;
    };
    for (const auto& c : std::vector<Case>{{600, true}, {599, false}}) {
        SCOPED_TRACE(c.width);
        testing::TestWindow window(c.width, 800);
        // The window is the parent and so owns the page; both go at the end of each row.
        auto* page = new StoryboardStepPage(viewOf({itemOf(1, 1, 1)}), {}, {}, &window);
        page->setGeometry(0, 0, c.width, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // A layout accessor may return null, and the short circuit then counts that layout as not
        // visible.
        EXPECT_EQ(page->wideLayout() && page->wideLayout()->isVisible(), c.wide);
        EXPECT_EQ(page->mobileLayout() && page->mobileLayout()->isVisible(), !c.wide);
        EXPECT_EQ(shownIn(&window, QStringLiteral("workbench-storyboard-target-layout")), c.wide);
        EXPECT_EQ(shownIn(&window, QStringLiteral("storyboard-mobile-layout")), !c.wide);
    }
}

TEST(StoryboardGridViewTest, ItsOwnWidthSetsTheColumnsAndTheRowsItNeeds) {
    struct Case {
        int width;
        int columns;
    };
    // 1179 and 1180 straddle the step from four to five columns, and 439 is narrow enough for a
    // single one, although wideScreen is true throughout: the grid's own width decides.
    for (const auto& c : std::vector<Case>{{1179, 4}, {1180, 5}, {439, 1}}) {
        SCOPED_TRACE(c.width);
        testing::TestWindow window(c.width, 400);
        auto* grid = new StoryboardGridView({}, &window);
        std::vector<StoryboardItem> items;
        for (int i = 1; i <= 6; ++i) items.push_back(itemOf(i, 1, i));
        grid->setGrid({.items = items}, {.wideScreen = true});
        // The height is asked for after setGrid, since it depends on the items as well as the
        // width.
        grid->setGeometry(0, 0, c.width, grid->heightForWidth(c.width));
        window.show();
        EXPECT_EQ(grid->columnCount(), c.columns);
        // Rounds up: six cards in four columns give (6 + 3) / 4 = 2 rows, in five columns 10 / 5 =
        // 2, and in one column 6.
        const int rows = (6 + c.columns - 1) / c.columns;
        EXPECT_EQ(grid->card(QStringLiteral("1"))->height(), 296);
        // The last card sits in the last row, the columns' first cards share their top.
        EXPECT_EQ(grid->card(QString::number(c.columns))->y(), grid->card(QStringLiteral("1"))->y());
        // Each further row lies one card height plus a gap of 14 lower, 310 in all. With two rows
        // card 6 is 310 below card 1, with six rows 1550.
        EXPECT_EQ(grid->card(QStringLiteral("6"))->y(), grid->card(QStringLiteral("1"))->y() + (rows - 1) * (296 + 14));
        EXPECT_TRUE(labelsIn(grid).contains(QStringLiteral("第1集 (6分镜)")));
    }
}

TEST(StoryboardWideLayoutTest, NewDataDropsASelectionWhoseShotIsGone) {
    testing::TestWindow window(1200, 800);
    StoryboardStepActions actions;
    // The item is taken by value, so the coroutine's frame holds its own copy. Returning it
    // unchanged gives the selection a detail without a request.
    actions.loadItemDetail = [](StoryboardItem item) -> QCoro::Task<std::optional<StoryboardItem>> { co_return item; };
    auto* layout = new StoryboardWideLayout(viewOf({itemOf(1, 1, 1), itemOf(2, 1, 2)}), actions, {}, &window);
    layout->setGeometry(0, 0, 1200, 800);
    window.show();
    EXPECT_EQ(layout->referencePanel()->width(), 440);
    // The task is kept in a local while the detail is polled for; the selection has to be complete
    // before the view is replaced, or there would be nothing to drop.
    auto selecting = layout->selectShot(itemOf(2, 1, 2), true);
    ASSERT_TRUE(waitUntil([&] { return layout->selectedDetail().has_value(); }));
    EXPECT_EQ(layout->promptShotId(), QStringLiteral("2"));
    // Shot 2 is missing from the new view, so the explicit selection, its prompt and its detail
    // must all be cleared together.
    layout->setView(viewOf({itemOf(1, 1, 1)}));
    EXPECT_FALSE(layout->selectedShotId());
    EXPECT_FALSE(layout->promptShotId());
    EXPECT_FALSE(layout->selectedDetail());
    // With no explicit selection the effective one falls back to the first shot, and its card is
    // drawn as selected even though selectedShotId() is empty.
    EXPECT_EQ(layout->effectiveSelectedId(), QStringLiteral("1"));
    EXPECT_TRUE(shownIn(layout, QStringLiteral("storyboard-card-selected-1")));
}

TEST(StoryboardReferenceTileTest, ThePreviewStaysWhilePinnedAndGoes150MillisecondsAfterThePointerLeft) {
    platform::ManualClock clock;
    testing::TestWindow window(600, 500);
    int entered = 0;
    int left = 0;
    int removed = 0;
    // The tile uses the clock, which is declared before the window: the window dies first and
    // takes the tile with it, so the clock outlives both.
    auto* tile = new StoryboardReferenceTile({.id = QStringLiteral("7"), .name = QStringLiteral("林夏")}, QSize(96, 118),
                                             clock, {.entered = [&] { ++entered; }, .left = [&] { ++left; }},
                                             [&] { ++removed; }, &window);
    tile->move(200, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    sendEnter(tile);
    ASSERT_TRUE(tile->isPreviewShown());
    EXPECT_EQ(tile->preview()->objectName(), QStringLiteral("storyboard-reference-preview-7"));
    // 154 by 190, its bottom centre 10 px above the tile's top centre.
    const QRect preview = tile->preview()->geometry();
    EXPECT_EQ(preview.size(), QSize(154, 190));
    EXPECT_EQ(preview.center().x(), tile->geometry().center().x());
    // QRect::bottom() is the last row inside the rectangle, hence the 1. With the tile at y 300
    // the preview covers rows 100 to 289.
    EXPECT_EQ(preview.bottom() + 1, tile->y() - 10);

    sendLeave(tile);
    // One millisecond short of the 150 ms grace, so the preview must still be there.
    clock.advance(149ms);
    EXPECT_TRUE(tile->isPreviewShown());
    sendEnter(tile->preview());  // onto the preview within the grace
    // Entering the preview has to cancel the pending hide: by now 349 ms have passed since the
    // pointer left the tile.
    clock.advance(200ms);
    EXPECT_TRUE(tile->isPreviewShown());
    sendLeave(tile->preview());
    // Leaving the preview starts a new full grace, and exactly 150 ms is enough to end it.
    clock.advance(150ms);
    EXPECT_FALSE(tile->isPreviewShown());
    // Moves onto and off the preview are reported like those of the tile: one enter and one leave
    // for each.
    EXPECT_EQ(entered, 2);
    EXPECT_EQ(left, 2);

    // The click brings the hidden preview back and pins it; after that, neither leaving the tile
    // nor a whole second on the clock may close it.
    clickInWindow(tile);
    EXPECT_TRUE(tile->isPinned());
    EXPECT_TRUE(tile->isPreviewShown());
    sendLeave(tile);
    clock.advance(1s);
    EXPECT_TRUE(tile->isPreviewShown());
    // The remove button sits inside the preview. Its click unpins the tile, calls the callback
    // once and hides the preview without the clock moving.
    clickInWindow(tile->preview()->findChild<QWidget*>(QStringLiteral("storyboard-reference-remove-7")));
    EXPECT_FALSE(tile->isPinned());
    EXPECT_FALSE(tile->isPreviewShown());
    EXPECT_EQ(removed, 1);
}

TEST(StoryboardMobileLayoutTest, TheRailCountsTheSelectedShotsEpisodeAndNamesItsPlace) {
    testing::TestWindow window(500, 800);
    // The ids spell episode and shot, so 21 is episode 2, shot 1, and 51 is episode 5, shot 1.
    const StoryboardStepView view = viewOf({itemOf(21, 2, 1), itemOf(22, 2, 2), itemOf(51, 5, 1)});
    auto* layout = new StoryboardMobileLayout(view, {}, {}, &window);
    layout->setGeometry(0, 0, 500, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Only a visible label is read; the empty string means none is showing yet, which the wait
    // below relies on.
    const auto line = [&] {
        for (auto* label : layout->findChildren<QLabel*>(QStringLiteral("storyboard-mobile-rail-episode")))
            if (label->isVisibleTo(layout)) return label->text();
        return QString();
    };
    ASSERT_TRUE(waitUntil([&] { return !line().isEmpty(); }));
    // The number in the line is the episode's place among those present, not its episodeNo:
    // episode 2 comes first here and has two shots.
    EXPECT_EQ(line(), QStringLiteral("第 1 集 · 2 个分镜"));
    EXPECT_TRUE(shownIn(layout, QStringLiteral("storyboard-mobile-selected-shot-21")));
    // The rail lists just the selected shot's episode, so the shot of episode 5 has no entry.
    EXPECT_FALSE(shownIn(layout, QStringLiteral("storyboard-mobile-rail-item-51")));
    QWidget* second = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (auto* item : layout->findChildren<QWidget*>(QStringLiteral("storyboard-mobile-rail-item-22")))
            if (item->isVisibleTo(layout)) second = item;
        return second != nullptr;
    }));
    // The tooltip pads the shot number to two digits.
    EXPECT_EQ(second->toolTip(), QStringLiteral("选择镜头 02"));
    clickInWindow(second);
    EXPECT_EQ(layout->selectedId(), QStringLiteral("22"));

    // Episode 5 is the second of the two episodes.
    layout->selectShot(QStringLiteral("51"));
    ASSERT_TRUE(waitUntil([&] { return line() == QStringLiteral("第 2 集 · 1 个分镜"); })) << line().toStdString();

    // The selected shot deleted: the first stored one is selected.
    layout->setView(viewOf({itemOf(21, 2, 1), itemOf(22, 2, 2)}));
    EXPECT_EQ(layout->selectedId(), QStringLiteral("21"));
}

// The veil has two sources, the shot's own generating status or a task on it, while cancel appears
// only with the queued task. The second row shows they are independent of the status: a done shot
// is veiled and can be cancelled.
TEST(StoryboardMobileLayoutTest, TheSelectedShotShowsItsBusyVeilAndCancelFromItsTasks) {
    struct Case {
        const char* name;
        StoryboardItem item;
        std::vector<WorkbenchAiTaskSnapshot> tasks;
        bool veil;
        bool cancel;
    };
    // Project, copy and target id agree with viewOf and with shot 3 in the rows below.
    const WorkbenchAiTaskSnapshot queued{.taskId = QStringLiteral("t-1"),
                                         .projectId = 1,
                                         .scriptCopyId = 2,
                                         .taskType = WorkbenchAiTaskType::storyboardRegeneration,
                                         .targetType = WorkbenchAiTaskTargetType::storyboard,
                                         .targetId = QStringLiteral("3"),
                                         .status = WorkbenchAiTaskStatus::queued};
    const std::vector<Case> cases{
        {"generating without a task", itemOf(3, 1, 1, StoryboardStatus::generating), {}, true, false},
        {"a queued regeneration", itemOf(3, 1, 1, StoryboardStatus::done), {queued}, true, true},
        {"done and idle", itemOf(3, 1, 1, StoryboardStatus::done), {}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoryboardStepView view = viewOf({c.item});
        view.tasks = c.tasks;
        // Declared before the window, so it outlives the layout whose action refers to it.
        std::vector<QString> cancelled;
        StoryboardStepActions actions;
        actions.cancelQueuedRegeneration = [&](QString taskId) { cancelled.push_back(taskId); };
        testing::TestWindow window(500, 800);
        auto* layout = new StoryboardMobileLayout(view, actions, {}, &window);
        layout->setGeometry(0, 0, 500, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(waitUntil([&] { return shownIn(layout, QStringLiteral("storyboard-mobile-selected-shot-3")); }));
        EXPECT_EQ(shownIn(layout, QStringLiteral("storyboard-mobile-busy-veil")), c.veil);
        EXPECT_EQ(shownIn(layout, QStringLiteral("storyboard-mobile-cancel-3")), c.cancel);
        if (c.cancel) {
            clickInWindow(layout->findChild<QWidget*>(QStringLiteral("storyboard-mobile-cancel-3")));
            // The action receives the id of the task, not that of the shot.
            EXPECT_EQ(cancelled, std::vector<QString>{QStringLiteral("t-1")});
        }
    }
}

TEST(StoryboardMobileLayoutTest, WithoutShotsItInvitesToGenerateThem) {
    testing::TestWindow window(500, 800);
    StoryboardStepView view = viewOf({});
    // The state is already busy with storyboards, yet the invitation must still appear and its
    // click must still reach the action.
    view.busy = WorkbenchBusy::storyboard;
    int generated = 0;
    StoryboardStepActions actions;
    // The body has no co_await, so the counter is raised as part of the call and can be checked
    // right after the click.
    actions.generate = [&]() -> QCoro::Task<WorkbenchCommandOutcome<>> {
        ++generated;
        co_return WorkbenchCommandOutcome<>::applied();
    };
    auto* layout = new StoryboardMobileLayout(view, actions, {}, &window);
    layout->setGeometry(0, 0, 500, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // No expected count comes with a generation: no placeholders, the invitation.
    ASSERT_TRUE(waitUntil([&] { return shownIn(layout, QStringLiteral("workbench-storyboard-generate")); }));
    EXPECT_TRUE(labelsIn(layout).contains(QStringLiteral("准备生成镜头")));
    clickInWindow(layout->findChild<QWidget*>(QStringLiteral("workbench-storyboard-generate")));
    EXPECT_EQ(generated, 1);
}

}  // namespace
}  // namespace corvane
