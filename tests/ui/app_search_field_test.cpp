/*
 * Checks the clear button, the hero look and the accessible name of the search field. The text
 * lives in a controller, either the field's own or one from the caller, and the clear button
 * exists only while there is text. The tests therefore change the text by typing, clicking or
 * through the controller, and then compare button, controller and line edit.
 */
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_search_field.h"
#include "app/ui/widgets/app_text_controller.h"
#include "tests/ui/shell_test_support.h"

#include <QAccessible>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::testing;

namespace {

class AppSearchFieldTest : public ::testing::Test {
protected:
    // May be called more than once in a test; each field goes below the last one, and the window
    // owns them all. The layout is applied before returning so that mouse clicks land on real
    // geometry, and focus is dropped last because showing the window can hand it to the field.
    AppSearchField* add(const AppSearchFieldConfig& config) {
        auto* field = new AppSearchField(config);
        m_layout->addWidget(field);
        field->show();
        m_window.show();
        EXPECT_TRUE(corvane::testing::waitUntilExposed(&m_window));
        m_layout->activate();
        dropInitialFocus();
        return field;
    }

    ScopedReducedMotion m_motion;
    TestWindow m_window;
    // Must come after the window, which it takes as parent and which deletes it.
    QVBoxLayout* m_layout = new QVBoxLayout(&m_window);
};

}  // namespace

TEST_F(AppSearchFieldTest, ClearButtonFollowsTheTextAndClearsOnce) {
    auto* search = add({.hint = QStringLiteral("搜索作品")});
    EXPECT_EQ(search->clearButton(), nullptr);
    QSignalSpy changed(search, &AppSearchField::changed);
    typeText(search->field()->editor(), QStringLiteral("悬疑"));
    ASSERT_NE(search->clearButton(), nullptr);
    EXPECT_TRUE(search->clearButton()->isVisible());
    EXPECT_EQ(search->clearButton()->toolTip(), QStringLiteral("清空搜索"));
    // Two characters were typed, and each one is reported as a change.
    EXPECT_EQ(changed.count(), 2);

    QTest::mouseClick(search->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_TRUE(search->field()->lineEdit()->text().isEmpty());
    EXPECT_EQ(search->controller()->cursorPosition(), 0);
    // Clearing empties both the controller and the line edit but may add only one change: 2 + 1 =
    // 3.
    ASSERT_EQ(changed.count(), 3);
    EXPECT_EQ(changed.last().at(0).toString(), QString());
    EXPECT_EQ(search->clearButton(), nullptr);
}

TEST_F(AppSearchFieldTest, ACallersControllerDrivesTheClearButton) {
    // This controller is destroyed before the window of the fixture and the field in it; the field
    // has let go of it by then, through the empty config set below.
    AppTextController controller;
    auto* search = add({.controller = &controller});
    controller.setText(QStringLiteral("古风"));
    EXPECT_NE(search->clearButton(), nullptr);
    EXPECT_EQ(search->field()->lineEdit()->text(), QStringLiteral("古风"));
    // Without the caller's controller the field keeps the text in its own.
    search->setConfig({});
    EXPECT_NE(search->controller(), &controller);
    EXPECT_EQ(search->text(), QStringLiteral("古风"));
    // The old controller must no longer reach the field, so the text stays and the button with it.
    controller.clear();
    EXPECT_NE(search->clearButton(), nullptr);
}

TEST_F(AppSearchFieldTest, HeroIsALargeWhitePill) {
    // A small size is asked for here so that the check for large shows the hero look overriding
    // it; the standard field at the end keeps its small size.
    auto* hero = add({.hint = QStringLiteral("搜索灵感"), .size = AppInputSize::small, .appearance = AppSearchFieldAppearance::hero});
    const auto& config = hero->field()->config();
    EXPECT_EQ(config.size, AppInputSize::large);
    ASSERT_TRUE(config.textStyle.has_value());
    EXPECT_EQ(config.textStyle->size, 16);
    EXPECT_EQ(config.textStyle->weight, 600);
    EXPECT_EQ(hero->field()->textColor(), QColor(Qt::white));
    ASSERT_TRUE(config.inputTheme.has_value());
    EXPECT_EQ(config.inputTheme->radius, 30);
    EXPECT_EQ(hero->field()->fillColor(), appColor(AppPalette::kSurface, 0.42));
    hero->controller()->setText(QStringLiteral("都市"));
    ASSERT_NE(hero->clearButton(), nullptr);
    EXPECT_EQ(hero->clearButton()->iconColor(), QColor(Qt::white));

    auto* standard = add({.size = AppInputSize::small});
    EXPECT_EQ(standard->field()->config().size, AppInputSize::small);
}

TEST_F(AppSearchFieldTest, IsOneAccessibleSearchBox) {
    auto* search = add({});
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(search->field()->editor());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("搜索"));
    // The config has no hint, so the name cannot come from there, and the inner editor and the
    // field as a whole must carry the same one.
    EXPECT_EQ(search->accessibleName(), QStringLiteral("搜索"));
}
