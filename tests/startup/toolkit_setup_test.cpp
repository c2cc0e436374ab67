/*
 * Checks the toolkit's own widgets, first their wording and then the look of their tooltips. Both
 * tests call ensureWidgetBinding() before they build a widget. The first reads texts out of a file
 * dialog and a line edit's context menu, while the second triggers real tooltips and compares
 * pixels of the grabbed image with the theme's colour scheme.
 */
#include "app/shell/navigation/customer_service_entry_button.h"
#include "app/startup_sequence.h"
#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_icon_button.h"
#include "tests/startup/startup_test_support.h"
#include "tests/ui/shell_test_support.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace corvane {
namespace {

// Leaves separators out, so an index into the result counts real entries only. A text without a
// tab is kept whole.
QStringList actionTexts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        // The shortcut follows a tab: "复制(&C)\tCtrl+C".
        if (!action->isSeparator()) texts.append(action->text().section(u'\t', 0, 0));
    }
    return texts;
}

// After start-up's toolkit step the toolkit's own dialogs and menus speak Chinese, like the app.
TEST(ToolkitSetupTest, TheToolkitsOwnDialogsAndMenusSpeakChinese) {
    ensureWidgetBinding();

    QFileDialog dialog(nullptr, QStringLiteral("上传剧本"));
    // Keeps the dialog built from Qt widgets, which findChild can then look up by class and object
    // name.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // In this mode the accepting button is Open; a saving dialog has Save instead, and the lookup
    // of Open below would find nothing.
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    struct Case {
        const char* name;
        QString shown;
        QString chinese;
    };
    QLineEdit field;
    // The caller owns this menu. It is declared after field, so it is destroyed first, while the
    // line edit it acts on still exists.
    const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    const QStringList menuTexts = actionTexts(*menu);
    const auto* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    const auto* fileName = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    ASSERT_NE(lookIn, nullptr);
    ASSERT_NE(fileName, nullptr);
    // Without separators the field's menu runs undo, redo, cut, copy, paste, so copy is 3 and
    // paste is 4. value() yields an empty string when the list is too short, which fails the
    // comparison instead of crashing.
    const std::vector<Case> cases = {
        {"the open button", buttons->button(QDialogButtonBox::Open)->text(), QStringLiteral("打开(&O)")},
        {"the cancel button", buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消")},
        {"the folder caption", lookIn->text(), QStringLiteral("查找范围：")},
        {"the file name caption", fileName->text(), QStringLiteral("文件名称(&N)：")},
        {"copy in a field's menu", menuTexts.value(3), QStringLiteral("复制(&C)")},
        {"paste in a field's menu", menuTexts.value(4), QStringLiteral("粘贴(&P)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.shown, c.chinese);
    }
}

// Every tooltip shows in the dark theme: the surface, a border in the menu border colour and
// the text colour, whichever control it belongs to.
TEST(ToolkitSetupTest, TooltipsShowInTheTheme) {
    ensureWidgetBinding();
    testing::TestWindow window(400, 200);
    auto* row = new QHBoxLayout(&window);
    // The layout hands both controls to window as their parent, and window deletes them.
    auto* service = new CustomerServiceEntryButton;
    auto* close = new AppIconButton(AppGlyph::close, QStringLiteral("关闭"));
    row->addWidget(service);
    row->addWidget(close);
    window.show();
    ASSERT_TRUE(corvane::testing::waitUntilExposed(&window));

    const auto& scheme = appTheme().scheme;
    // The casts give the braced list one element type, as the two controls are of different
    // classes.
    for (QWidget* control : {static_cast<QWidget*>(service), static_cast<QWidget*>(close)}) {
        SCOPED_TRACE(control->toolTip().toStdString());
        // What the toolkit sends once the pointer has rested on the control.
        const QPoint at = control->rect().center();
        QHelpEvent rest(QEvent::ToolTip, at, control->mapToGlobal(at));
        // sendEvent returns only after the control has handled the event, so the tip can be looked
        // for at once, without the hover delay.
        QApplication::sendEvent(control, &rest);
        QWidget* tip = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            // QTipLabel is private to Qt, so it is matched by class name. A hidden label does not
            // count.
            if (top->inherits("QTipLabel") && top->isVisible()) tip = top;
        }
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(QToolTip::text(), control->toolTip());

        const QImage shot = tip->grab().toImage();
        // The grabbed image is measured in device pixels, so logical distances are multiplied by
        // this ratio.
        const qreal ratio = shot.devicePixelRatio();
        const int middle = shot.height() / 2;
        // Column 0 at half height lies on the left edge, away from the corners.
        EXPECT_TRUE(testing::near(shot.pixelColor(0, middle), scheme.outlineVariant)) << "the border";
        // Three logical pixels in, past the border: column 3 at ratio 1, column 6 at ratio 2.
        EXPECT_TRUE(testing::near(shot.pixelColor(int(3 * ratio), middle), scheme.surface)) << "the panel";
        bool text = false;
        for (int x = 0; x < shot.width() && !text; ++x) {
            // Where the glyphs fall is not fixed, so the whole image is searched. The first match
            // ends both loops.
            for (int y = 0; y < shot.height() && !text; ++y) text = testing::near(shot.pixelColor(x, y), scheme.onSurface, 40);
        }
        EXPECT_TRUE(text) << "light text on the dark panel";
        QToolTip::hideText();
    }
}

}  // namespace
}  // namespace corvane
