/*
 * Tests the small parts that picker dialogs are built from: the select in its two styles, the
 * labelled field around it, the one-line label and the expand chevron. Host puts a part into a
 * real exposed window, since layout positions and clicks sent through the window need one. Each
 * select case then opens the menu, clicks a row and checks both the stored value and the callback.
 */
#include "app/ui/widgets/app_dropdown.h"
#include "app/ui/widgets/app_option_menu.h"
#include "app/ui/widgets/app_pressable.h"
#include "app/ui/widgets/app_select_field.h"
#include "app/workbench/kit/workbench_picker_dialog.h"
#include "app/workbench/kit/workbench_picker_fields.h"
#include "tests/ui/shell_test_support.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <vector>

namespace corvane {
namespace {

using testing::clickInWindow;

// Each option pairs the value that is stored and reported with the text that is shown.
const AppSelectOptions kRatios{{QStringLiteral("9:16"), QStringLiteral("竖屏 9:16")},
                               {QStringLiteral("16:9"), QStringLiteral("横屏 16:9")}};

// Owns the window; the layout belongs to the window, and so do the widgets added to it. A test
// adds its widgets first and calls show() last.
struct Host {
    explicit Host(int width = 600, int height = 400) : window(width, height) {
        layout = new QVBoxLayout(&window);
    }
    // The stretch goes in after the widgets and takes up the spare height below them. Waiting for
    // exposure makes sure the window is really on screen before a test clicks in it.
    void show() {
        layout->addStretch(1);
        window.show();
        EXPECT_TRUE(testing::waitUntilExposed(&window));
    }
    testing::TestWindow window;
    QVBoxLayout* layout;
};

class WorkbenchPickerPartsTest : public ::testing::Test {
protected:
    testing::ScopedReducedMotion m_still;
};

TEST_F(WorkbenchPickerPartsTest, SelectsShowTheirValueOrTheEmptyTextAndReportTheChoice) {
    struct Case {
        const char* name;
        bool menuStyle;
        AppSelectOptions options;
        QString shown;
    };
    const std::vector<Case> cases{
        {"menu style without options", true, {}, QStringLiteral("暂无可选项")},
        {"menu style with a value", true, kRatios, QStringLiteral("横屏 16:9")},
        {"plain dropdown with a value", false, kRatios, QStringLiteral("横屏 16:9")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        std::vector<QVariant> chosen;
        auto* select = new WorkbenchPickerSelect({.value = QStringLiteral("16:9"),
                                                  .options = c.options,
                                                  .hint = QStringLiteral("选择画面比例"),
                                                  .menuStyle = c.menuStyle,
                                                  .onChanged = [&](const QVariant& v) { chosen.push_back(v); }});
        auto* field = new WorkbenchPickerField(QStringLiteral("画面比例"), select);
        host.layout->addWidget(field);
        host.show();
        EXPECT_EQ(select->shownText(), c.shown);
        EXPECT_EQ(field->label()->width(), 88);
        // The label column is 88 wide and the select begins at 88, so there is no gap between
        // them.
        EXPECT_EQ(select->geometry().left(), 88) << "the select starts after the label column";
        EXPECT_EQ(select->menuSelect() != nullptr, c.menuStyle);
        if (c.menuStyle) EXPECT_LE(select->menuSelect()->fieldWidth(), 280);
        // With no options there is no row to click, so that case ends after the look has been
        // checked.
        if (c.options.isEmpty()) continue;
        if (c.menuStyle) {
            // The select starts at 16:9 and row 0 is 9:16, so the click is a real change and must
            // be reported exactly once.
            clickInWindow(select->menuSelect()->trigger());
            ASSERT_NE(select->menuSelect()->menu(), nullptr);
            EXPECT_LE(select->menuSelect()->menu()->contentWidth(), 280);
            clickInWindow(select->menuSelect()->menu()->row(0));
        } else {
            clickInWindow(select->dropdown()->pressable());
            ASSERT_NE(select->dropdown()->menu(), nullptr);
            clickInWindow(select->dropdown()->menu()->row(0));
        }
        EXPECT_EQ(select->value(), QVariant(QStringLiteral("9:16")));
        EXPECT_EQ(chosen, (std::vector<QVariant>{QStringLiteral("9:16")}));
    }
}

TEST_F(WorkbenchPickerPartsTest, TheOneLineLabelCutsLongTextAndKeepsItWholeInTheTooltip) {
    Host host;
    const QString text = QStringLiteral("一个非常非常非常长的画面风格名字，装不下一行");
    // The last argument is the width limit: the text is too long for 120, so it is cut with an
    // ellipsis (U+2026) while the tooltip keeps all of it.
    auto* label = new WorkbenchOneLineLabel(text, false, 120);
    host.layout->addWidget(label, 0, Qt::AlignLeft);
    host.show();
    EXPECT_LE(label->width(), 120);
    EXPECT_TRUE(label->shownText().endsWith(QChar(0x2026)));
    EXPECT_EQ(label->toolTip(), text);
    // Joins no layout and so has no parent to delete it; the test does that itself. Its size hint
    // shows that short text does not claim the full 120.
    auto* shortLabel = new WorkbenchOneLineLabel(QStringLiteral("写实"), true, 120);
    EXPECT_EQ(shortLabel->sizeHint().width() < 120, true);
    delete shortLabel;
    EXPECT_EQ(toString(WorkbenchPickerDialogBodyMode::expanded), QStringLiteral("WorkbenchPickerDialogBodyMode.expanded"));
    EXPECT_EQ(toString(WorkbenchPickerDialogBodyMode::flexible), QStringLiteral("WorkbenchPickerDialogBodyMode.flexible"));
}

// Stands outside the fixture, so motion is not reduced by it and the turn may take time. The test
// therefore waits for the end values, 1.0 expanded and 0.0 collapsed, instead of reading them at
// once.
TEST(WorkbenchPickerChevronTest, TheChevronTurnsHalfATurnOnItsOwnCurve) {
    WorkbenchExpandChevron chevron;
    EXPECT_DOUBLE_EQ(chevron.turn(), 0.0);
    chevron.setExpanded(true);
    ASSERT_TRUE(testing::waitUntil([&] { return chevron.turn() == 1.0; }));
    chevron.setExpanded(false);
    ASSERT_TRUE(testing::waitUntil([&] { return chevron.turn() == 0.0; }));
}

}  // namespace
}  // namespace corvane
