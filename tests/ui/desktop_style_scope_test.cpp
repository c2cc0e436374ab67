/*
 * Switches a DesktopStyleScope on, off and on again around a button, an icon button and an input,
 * and checks that all three follow. The button is then moved out of the scope, which has to give
 * it the standard style.
 */
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_input.h"
#include "app/ui/widgets/desktop_style_scope.h"
#include "tests/ui/shell_test_support.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::testing;

TEST(DesktopStyleScope, ControlsFollowTheScopeAsItIsSwitched) {
    ScopedReducedMotion motion;
    TestWindow window;
    auto* layout = new QVBoxLayout(&window);
    auto* scope = new DesktopStyleScope;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* button = new AppButton(QStringLiteral("导出"), AppButtonVariant::primary, AppButtonSize::large);
    auto* icon = new AppIconButton(AppGlyph::close, QStringLiteral("关闭"));
    auto* input = new AppInput({.label = QStringLiteral("名称")});
    column->addWidget(button);
    column->addWidget(icon);
    column->addWidget(input);
    scope->setChild(content);
    layout->addWidget(scope);
    window.show();
    ASSERT_TRUE(corvane::testing::waitUntilExposed(&window));

    struct Case {
        bool active;
        int buttonHeight;
        int buttonPadding;
    };
    // The third case repeats the first, so a style that sticks after one change is caught. Nothing
    // is awaited after setActive: height and padding have to be right when it returns.
    for (const auto& c : {Case{true, 34, 12}, Case{false, 40, 18}, Case{true, 34, 12}}) {
        SCOPED_TRACE(c.active);
        scope->setActive(c.active);
        EXPECT_EQ(button->isDesktopStyle(), c.active);
        EXPECT_EQ(icon->isDesktopStyle(), c.active);
        EXPECT_EQ(input->isDesktopStyle(), c.active);
        EXPECT_EQ(button->height(), c.buttonHeight);
        EXPECT_EQ(button->contentsMargins().left(), c.buttonPadding);
    }

    // A control moved out of the scope takes the standard style.
    auto* outside = new QWidget;
    layout->addWidget(outside);
    // The loop ended with the scope active, so the button goes from 34 to 40 through the new
    // parent alone.
    button->setParent(outside);
    EXPECT_FALSE(button->isDesktopStyle());
    EXPECT_EQ(button->height(), 40);
}
