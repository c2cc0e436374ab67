/*
 * Drives dialogs through their routes in a real window and checks form, placement and answer. A
 * test builds a Screen, then either pushes content with AppDialogRoute::push, when only the layout
 * matters, or uses a show function that returns a task, when the answer matters. Awaiting that
 * task gives an optional, in which nullopt means the dialog went away without an answer. Geometry
 * is read right after the push or resize, so the layout has to be settled by the time those calls
 * return.
 */
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_confirm_dialog.h"
#include "app/ui/widgets/app_dialog.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/desktop_style_scope.h"
#include "app/ui/widgets/fullscreen_layer.h"
#include "app/workbench/kit/workbench_picker_dialog.h"
#include "tests/support/await_task.h"
#include "tests/ui/shell_test_support.h"

#include <QLabel>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace corvane {
namespace {

using testing::awaitTask;

// Only the minimum height is fixed and the width stays free. A height of 2000 overflows all the
// windows used here, while 300 fits in the picker tests.
QWidget* tallBody(int height) {
    auto* body = new QWidget;
    body->setMinimumHeight(height);
    return body;
}

// A shown window with a screen in it, optionally inside an active DesktopStyleScope.
struct Screen {
    Screen(int width, int height, bool desktopScope = false) : window(width, height) {
        auto* layout = new QVBoxLayout(&window);
        // Without margins the context fills the window, so the widths in the cases are the widths
        // the dialogs have to work with.
        layout->setContentsMargins(0, 0, 0, 0);
        context = new QWidget;
        if (desktopScope) {
            layout->addWidget(new DesktopStyleScope(context));
        } else {
            layout->addWidget(context);
        }
        window.show();
    }

    testing::TestWindow window;
    // Owned by the window through the layout, directly or inside the scope, so it must not be
    // deleted separately and is gone once the Screen is.
    QWidget* context;
};

// The point is in the route's own coordinates, close to its top left corner. It counts as outside
// only while the content leaves that corner free, which a full-screen form does not.
void clickBarrier(AppDialogRoute* route) { QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(3, 3)); }

class DialogTest : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test, so this covers the whole body of one
    // test and is released after it.
    testing::ScopedReducedMotion m_reducedMotion;
};

TEST_F(DialogTest, TheFrameTakesItsFormFromTheWidthAvailable) {
    struct Case {
        const char* name;
        int width;
        int height;
        bool desktopScope;
        bool fullScreenOnNarrow;
        bool useAppSurface;
        bool withActions;
        AppDialogForm form;
        // Width and height are upper bounds; the full-screen and app surface cases are checked for
        // their exact size further down.
        int maxWidth;
        int maxHeight;
        QMargins margin;
        int radius;
    };
    // Where a margin applies it limits the size: the 800 by 700 alert loses 40 on each side and 24
    // above and below, which leaves 720 by 652. The 588 by 672 of the app surface is smaller than
    // its 1000 by 900 window would allow, so there the form's own bounds decide.
    const std::vector<Case> cases{
        {"narrow and full screen: the whole window", 500, 700, false, true, true, true, AppDialogForm::fullScreen, 500,
         700, {}, 0},
        {"narrow and full screen without actions", 500, 700, false, true, false, false, AppDialogForm::fullScreen, 500,
         700, {}, 0},
        {"wide inside the desktop style: the content dialog", 700, 900, true, true, true, true, AppDialogForm::desktop,
         368, 756, {}, 8},
        {"wide with the app surface", 1000, 900, false, false, true, true, AppDialogForm::appSurface, 588, 672,
         {40, 24, 40, 24}, 8},
        {"narrow without full screen: a square alert without margin", 500, 700, false, false, true, true,
         AppDialogForm::alert, 500, 700, {}, 0},
        {"wide without the app surface: an alert with margins", 800, 700, false, false, false, true,
         AppDialogForm::alert, 720, 652, {40, 24, 40, 24}, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen(c.width, c.height, c.desktopScope);
        QList<QWidget*> actions;
        // Button and body are created per case, since each case has a dialog of its own and a
        // widget cannot sit in two of them.
        if (c.withActions) actions = {new AppButton(QStringLiteral("确定"))};
        auto* dialog = new AppDialog({.title = QStringLiteral("标题"),
                                      .body = tallBody(2000),
                                      .actions = actions,
                                      .fullScreenOnNarrow = c.fullScreenOnNarrow,
                                      .useAppSurface = c.useAppSurface});
        auto* route = AppDialogRoute::push(screen.context, dialog);
        ASSERT_NE(route, nullptr);
        EXPECT_EQ(dialog->form(), c.form);
        const QRect placed = route->contentGeometry();
        EXPECT_LE(placed.width(), c.maxWidth);
        EXPECT_LE(placed.height(), c.maxHeight);
        EXPECT_EQ(dialog->outerMargin(), c.margin);
        EXPECT_EQ(dialog->cornerRadius(), c.radius);
        // The size bounds alone would accept a dialog placed off centre over the margin. This also
        // ties down the position: for the 800 by 700 window it has to lie within 720 by 652
        // starting at (40, 24).
        EXPECT_TRUE(screen.window.rect().marginsRemoved(c.margin).contains(placed));
        EXPECT_EQ(dialog->showsActions(), c.withActions);
        if (c.form == AppDialogForm::fullScreen) {
            EXPECT_EQ(placed, screen.window.rect());
            EXPECT_TRUE(dialog->showsHeaderDivider());
            EXPECT_EQ(dialog->transitionMs(), 0);
        }
        if (c.form == AppDialogForm::appSurface) {
            EXPECT_EQ(placed.size(), QSize(588, 672));  // a tall body fills the bounds and scrolls
            EXPECT_EQ(dialog->surface()->objectName(), QString::fromLatin1(AppDialog::kSurfaceKey));
            EXPECT_TRUE(dialog->bodyScrolls());
        }
        if (c.form == AppDialogForm::desktop) {
            EXPECT_EQ(dialog->shownCloseButton(), nullptr);
        }
        if (c.form == AppDialogForm::alert) {
            // The body is 2000 high in both alert cases, yet only the one in the 500 wide window
            // is expected to scroll it.
            EXPECT_EQ(dialog->bodyScrolls(), c.width < 600);
        }
        route->pop();
    }
}

TEST_F(DialogTest, TheFormFollowsTheWindowWhenItIsResized) {
    Screen screen(1000, 800);
    auto* dialog = new AppDialog({.title = QStringLiteral("标题"), .body = new QLabel(QStringLiteral("内容")),
                                  .fullScreenOnNarrow = true, .useAppSurface = true});
    auto* route = AppDialogRoute::push(screen.context, dialog);
    EXPECT_EQ(dialog->form(), AppDialogForm::appSurface);
    // The same dialog and route stay open across the resize. A shown window handles its resize
    // event within this call, so the new form is expected without waiting.
    screen.window.resize(480, 800);
    EXPECT_EQ(dialog->form(), AppDialogForm::fullScreen);
    EXPECT_EQ(route->contentGeometry(), screen.window.rect());
    route->pop();
}

TEST_F(DialogTest, TheDefaultCloseButtonPopsOnceWithNoResult) {
    Screen screen(1000, 800);
    auto* dialog = new AppDialog({.title = QStringLiteral("用户协议"), .body = new QLabel(QStringLiteral("内容")),
                                  .useAppSurface = true});
    auto shown = showAppDialog<bool>(screen.context, dialog);
    auto* route = AppDialogRoute::topOf(&screen.window);
    ASSERT_NE(route, nullptr);
    // The spy has to be connected before the click, or the first pop would go uncounted.
    QSignalSpy popped(route, &AppDialogRoute::popped);
    AppIconButton* close = dialog->shownCloseButton();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->tooltip(), QStringLiteral("关闭"));
    QTest::mouseClick(close, Qt::LeftButton);
    // This pop carries true, so if it were accepted the answer below would be true instead of
    // nullopt and the count 2.
    route->pop(QVariant(true));  // a second pop changes nothing
    EXPECT_EQ(awaitTask(shown), std::nullopt);
    EXPECT_EQ(popped.count(), 1);
    EXPECT_EQ(AppDialogRoute::topOf(&screen.window), nullptr);
}

TEST_F(DialogTest, TheConfirmDialogAnswersTrueFalseOrNothing) {
    struct Case {
        const char* name;
        bool destructive;
        // Either the object name findChild looks for or the word that selects a click on the
        // barrier.
        const char* tap;  // the key of the button tapped, or "barrier"
        // Three outcomes are kept apart: true for confirm, false for cancel and nullopt for a
        // dialog dismissed without a choice.
        std::optional<bool> answer;
    };
    const std::vector<Case> cases{
        {"confirming a destructive action", true, AppConfirmDialog::kConfirmKey, true},
        {"cancelling", true, AppConfirmDialog::kCancelKey, false},
        {"tapping outside", true, "barrier", std::nullopt},
        {"confirming a plain action", false, AppConfirmDialog::kConfirmKey, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen(900, 700);
        auto asked = showAppConfirmDialog(screen.context, {.title = QStringLiteral("确认删除分镜？"),
                                                           .message = QStringLiteral("删除后不可恢复"),
                                                           .confirmLabel = QStringLiteral("确认删除"),
                                                           .destructive = c.destructive});
        // The show function returns only the task, so the route has to be looked up as the topmost
        // one of the window.
        auto* route = AppDialogRoute::topOf(&screen.window);
        ASSERT_NE(route, nullptr);
        auto* dialog = qobject_cast<AppConfirmDialog*>(route->content());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->form(), AppDialogForm::alert);
        EXPECT_EQ(dialog->confirmButton()->variant(),
                  c.destructive ? AppButtonVariant::danger : AppButtonVariant::primary);
        EXPECT_EQ(dialog->cancelButton()->label(), QStringLiteral("取消"));
        EXPECT_EQ(dialog->cancelButton()->variant(), AppButtonVariant::text);
        // Compared as strings, because comparing two char pointers would compare addresses.
        if (QString::fromLatin1(c.tap) == QLatin1String("barrier")) {
            clickBarrier(route);
        } else {
            QTest::mouseClick(dialog->findChild<AppButton*>(QString::fromLatin1(c.tap)), Qt::LeftButton);
        }
        EXPECT_EQ(awaitTask(asked), c.answer);
    }
}

TEST_F(DialogTest, APickerIsCompactBelowItsBreakpoint) {
    struct Case {
        const char* name;
        int width;
        WorkbenchPickerDialogBodyMode mode;
        bool compact;
        QSize size;
    };
    // The header is off, so the expected sizes follow from the window, the insets, the maximum
    // size and the body alone.
    const WorkbenchPickerDialogConfig base{.title = QStringLiteral("选择资产"),
                                           .maxWidth = 1400,
                                           .maxHeight = 1000,
                                           .compactBelowWidth = 840,
                                           .showHeader = false,
                                           .scrollBodyWhenCompact = true,
                                           .compactInset = {12, 12, 12, 12},
                                           .regularInset = {40, 24, 40, 24}};
    // 800 is below the breakpoint of 840, so the insets of 12 give 800 - 24 = 776 and 900 - 24 =
    // 876. At 1600 the insets would leave 1520, so the maximum width of 1400 wins, while the
    // height of 900 - 48 = 852 stays under the maximum of 1000. In flexible mode the height drops
    // to the 300 of the body.
    const std::vector<Case> cases{
        {"below the breakpoint: the whole space less the compact margin", 800, WorkbenchPickerDialogBodyMode::expanded,
         true, QSize(776, 876)},
        {"above it: bounded by the maximum size", 1600, WorkbenchPickerDialogBodyMode::expanded, false,
         QSize(1400, 852)},
        {"flexible: only as tall as the body", 1600, WorkbenchPickerDialogBodyMode::flexible, false, QSize(1400, 300)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen(c.width, 900);
        auto config = base;
        config.bodyMode = c.mode;
        // The config is copied for each case but would carry the same body pointer along, so every
        // picker gets a new body.
        config.body = tallBody(300);
        auto* picker = new WorkbenchPickerDialog(config);
        auto* route = AppDialogRoute::push(screen.context, picker);
        EXPECT_EQ(picker->isCompact(), c.compact);
        EXPECT_EQ(picker->cornerRadius(), c.compact ? 16 : 8);
        EXPECT_EQ(picker->bodyScrolls(), c.compact);
        EXPECT_EQ(route->contentGeometry().size(), c.size);
        EXPECT_TRUE(screen.window.rect().marginsRemoved(picker->outerMargin()).contains(route->contentGeometry()));
        route->pop();
    }
}

TEST_F(DialogTest, APickerHeaderClosesWithNoResultAndItsActionsNeedTheirCallbacks) {
    Screen screen(1200, 900);
    int confirmed = 0;
    // The empty onCancel has to leave the cancel button disabled. The confirm callback captures
    // the counter by reference, so the counter has to outlive the click.
    auto* actions = new WorkbenchPickerDialogActions({.onCancel = {}, .onConfirm = [&] { ++confirmed; }});
    auto* picker = new WorkbenchPickerDialog({.title = QStringLiteral("音色选择"),
                                              .body = actions,
                                              .bodyMode = WorkbenchPickerDialogBodyMode::flexible,
                                              .maxWidth = 802,
                                              .maxHeight = 626});
    auto shown = showAppDialog<bool>(screen.context, picker);
    EXPECT_FALSE(actions->cancelButton()->isEnabled());
    QTest::mouseClick(actions->confirmButton(), Qt::LeftButton);
    // Confirming only runs the callback: the dialog stays open and is closed by its header button
    // below, which is why the answer is still nullopt.
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(actions->height(), 90);
    ASSERT_NE(picker->closeButton(), nullptr);
    QTest::mouseClick(picker->closeButton(), Qt::LeftButton);
    EXPECT_EQ(awaitTask(shown), std::nullopt);
}

TEST_F(DialogTest, AFullscreenLayerFillsTheWindowAtOnce) {
    Screen screen(640, 480);
    auto* layer = new FullscreenLayer(new QLabel(QStringLiteral("预览")), Qt::black);
    auto* route = AppDialogRoute::push(screen.context, layer);
    EXPECT_EQ(route->contentGeometry(), screen.window.rect());
    // Read straight after the push, so the layer has to be in its final state without a single
    // animation step.
    EXPECT_EQ(route->transitionValue(), 1.0);
    route->pop();
}

TEST_F(DialogTest, ARouteWhoseWindowGoesAwayAnswersNothing) {
    auto screen = std::make_unique<Screen>(640, 480);
    // The content here is a plain label, so the route has to answer without help from a dialog
    // class.
    auto shown = showAppDialog<bool>(screen->context, new QLabel(QStringLiteral("内容")));
    // Destroys the window and the open route with it while the task is still pending. The task
    // outlives both and has to complete with no value, or whoever awaits it would wait forever.
    screen.reset();
    EXPECT_EQ(awaitTask(shown), std::nullopt);
}

}  // namespace
}  // namespace corvane
