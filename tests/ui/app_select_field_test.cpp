/*
 * Drives the select field and the dropdown with real mouse clicks in a shown window, then reads
 * their state back: the shown text, the open menu, the trigger's look and the signals sent. The
 * fixture supplies reduced motion, the window and its layout, and add() turns options and a value
 * into a laid-out field. The dropdown tests build their widget by hand but use the same window and
 * layout. In each test the window has to be exposed and laid out before the first click.
 */
#include "app/ui/widgets/app_dropdown.h"
#include "app/ui/widgets/app_option_menu.h"
#include "app/ui/widgets/app_pressable.h"
#include "app/ui/widgets/app_select_field.h"
#include "app/ui/widgets/desktop_style_scope.h"
#include "tests/ui/shell_test_support.h"

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::testing;

namespace {

// The order matters: tests pick menu rows by index, so row 0 must be "general" and row 2 "anime".
const AppSelectOptions kModels{{QStringLiteral("general"), QStringLiteral("通用图像模型")},
                               {QStringLiteral("portrait"), QStringLiteral("写实人像模型")},
                               {QStringLiteral("anime"), QStringLiteral("动漫风格模型")}};

class AppSelectFieldTest : public ::testing::Test {
protected:
    // Builds a field and puts it in the window, directly or inside wrapper. A wrapper must already
    // have a layout, because wrapper->layout() is used unchecked. The window's widget tree owns
    // the result, so callers don't delete it.
    AppSelectField* add(const AppSelectOptions& options, const QVariant& value, QWidget* wrapper = nullptr) {
        auto* field = new AppSelectField;
        field->setLabel(QStringLiteral("选择图片模型"));
        field->setOptions(options);
        field->setValue(value);
        QWidget* holder = field;
        if (wrapper) {
            wrapper->layout()->addWidget(field);
            holder = wrapper;
        }
        m_layout->addWidget(holder);
        holder->show();
        m_window.show();
        // EXPECT rather than ASSERT: ASSERT expands to a plain return, which doesn't compile in a
        // function that returns a pointer.
        EXPECT_TRUE(corvane::testing::waitUntilExposed(&m_window));
        // Forces the pending layout now, so heights and click positions are right when the caller
        // reads them.
        m_layout->activate();
        dropInitialFocus();
        return field;
    }

    // With no position given, the click lands in the widget's centre, so the widget must have its
    // final geometry.
    static void tap(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

    // Declared before the window, so it is in force before any widget exists and until all are
    // gone. Tests read chevronTurn() at its end values straight after a tap, without waiting.
    ScopedReducedMotion m_motion;
    TestWindow m_window{600, 400};
    QVBoxLayout* m_layout = new QVBoxLayout(&m_window);
};

}  // namespace

TEST_F(AppSelectFieldTest, ShowsTheSelectedLabelOrThePlaceholder) {
    struct Case {
        const char* name;
        AppSelectOptions options;
        QVariant value;
        QString shown;
        bool interactive;
    };
    // A value without a matching option falls back to the placeholder but leaves the field usable;
    // just the empty list makes it non-interactive.
    const Case cases[] = {
        {"match", kModels, QStringLiteral("portrait"), QStringLiteral("写实人像模型"), true},
        {"no match", kModels, QStringLiteral("retired"), QStringLiteral("暂无可选项"), true},
        {"no value", kModels, QVariant(), QStringLiteral("暂无可选项"), true},
        {"no options", {}, QStringLiteral("general"), QStringLiteral("暂无可选项"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* field = add(c.options, c.value);
        EXPECT_EQ(field->shownText(), c.shown);
        EXPECT_EQ(field->isInteractive(), c.interactive);
        EXPECT_EQ(field->toolTip(), c.shown);
        EXPECT_EQ(field->height(), 34);
        EXPECT_LE(field->sizeHint().width(), 280);
    }
}

TEST_F(AppSelectFieldTest, ADisabledFieldOpensNoMenu) {
    auto* empty = add({}, QVariant());
    tap(empty->trigger());
    EXPECT_EQ(empty->menu(), nullptr);
    EXPECT_FALSE(empty->isOpen());

    auto* disabled = add(kModels, QStringLiteral("general"));
    disabled->setEnabled(false);
    tap(disabled->trigger());
    // Disabling blocks the menu but keeps the chosen label, unlike the empty field, which has none
    // to show.
    EXPECT_EQ(disabled->menu(), nullptr);
    EXPECT_EQ(disabled->shownText(), QStringLiteral("通用图像模型"));
}

TEST_F(AppSelectFieldTest, ChoosingTheSelectedOptionOnlyCloses) {
    auto* field = add(kModels, QStringLiteral("general"));
    // Created after add(), so the setValue() made there can't be counted.
    QSignalSpy changed(field, &AppSelectField::changed);
    tap(field->trigger());
    ASSERT_NE(field->menu(), nullptr);
    EXPECT_TRUE(field->isOpen());
    EXPECT_EQ(field->menu()->menuStyle(), AppOptionMenuStyle::select);
    EXPECT_EQ(field->menu()->count(), 3);
    EXPECT_DOUBLE_EQ(field->chevronTurn(), 1.0);
    EXPECT_EQ(field->triggerLook().fill, withOpacity(appTheme().status.accent(), 0.14));
    EXPECT_LE(field->menu()->contentWidth(), 280);

    // Row 0 is the current value, so the tap closes the menu without a changed signal.
    tap(field->menu()->row(0));
    EXPECT_EQ(changed.count(), 0);
    // menu() is null again after closing, so the non-null check after the next tap proves that a
    // new menu opened.
    EXPECT_EQ(field->menu(), nullptr);
    EXPECT_FALSE(field->isOpen());
    EXPECT_DOUBLE_EQ(field->chevronTurn(), 0.0);

    tap(field->trigger());
    ASSERT_NE(field->menu(), nullptr);
    tap(field->menu()->row(2));
    ASSERT_EQ(changed.count(), 1);
    // The signal carries the option's value, not its label or row index. The field also updates
    // its own text, with no setValue() from the listener.
    EXPECT_EQ(changed.at(0).at(0), QVariant(QStringLiteral("anime")));
    EXPECT_EQ(field->shownText(), QStringLiteral("动漫风格模型"));
}

TEST_F(AppSelectFieldTest, TappingTheTriggerAgainClosesTheStandardMenu) {
    auto* field = add(kModels, QStringLiteral("general"));
    tap(field->trigger());
    ASSERT_NE(field->menu(), nullptr);
    tap(field->trigger());
    EXPECT_EQ(field->menu(), nullptr);
    EXPECT_FALSE(field->isOpen());
}

TEST_F(AppSelectFieldTest, DesktopFlyoutOpensOnceAndAtLeastTriggerWide) {
    auto* scope = new DesktopStyleScope;
    auto* row = new QWidget;
    new QVBoxLayout(row);
    scope->setChild(row);
    auto* field = add(kModels, QStringLiteral("general"), scope);
    ASSERT_TRUE(field->isDesktopStyle());
    QSignalSpy open(field, &AppSelectField::openChanged);
    tap(field->trigger());
    ASSERT_NE(field->menu(), nullptr);
    AppOptionMenu* first = field->menu();
    EXPECT_EQ(first->menuStyle(), AppOptionMenuStyle::desktopFlyout);
    EXPECT_GE(first->contentWidth(), field->trigger()->width());
    // The trigger's width is the lower bound and 280 the usual cap, but a wider trigger lifts the
    // cap. A 200 wide trigger allows 200 to 280; a 450 wide one allows exactly 450.
    EXPECT_LE(first->contentWidth(), std::max(field->trigger()->width(), 280));
    // A second tap while it is open opens no second flyout.
    emit field->trigger()->tapped();
    // The signal is emitted directly, so the check doesn't depend on whether a click would reach
    // the trigger under an open flyout. The pointer check alone would miss a second menu left
    // among the trigger's children, hence the count.
    EXPECT_EQ(field->menu(), first);
    EXPECT_EQ(field->trigger()->findChildren<AppOptionMenu*>().size(), 1);

    QSignalSpy changed(field, &AppSelectField::changed);
    tap(first->row(1));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(field->isOpen());
    // One signal for opening and one for closing; the ignored second tap adds none.
    EXPECT_EQ(open.count(), 2);
}

TEST_F(AppSelectFieldTest, TheDesktopThemeAloneSelectsTheFlyout) {
    auto* themed = new QWidget;
    // add() places the field through this layout, so it has to exist before the call.
    new QVBoxLayout(themed);
    DesktopStyleScope::setDesktopTheme(themed, true);
    auto* field = add(kModels, QStringLiteral("general"), themed);
    EXPECT_TRUE(field->isDesktopStyle());
    tap(field->trigger());
    ASSERT_NE(field->menu(), nullptr);
    EXPECT_EQ(field->menu()->menuStyle(), AppOptionMenuStyle::desktopFlyout);
    // Closing the menu itself, not through the field, must still reset the field's open state.
    field->menu()->close();
    EXPECT_FALSE(field->isOpen());
}

TEST_F(AppSelectFieldTest, TriggerLookFollowsHoverFocusAndOpen) {
    auto* field = add(kModels, QStringLiteral("general"));
    const QColor white = Qt::white;
    // auto makes a copy, so the look has to be fetched again after each state change.
    auto look = field->triggerLook();
    EXPECT_EQ(look.fill, withOpacity(white, 0.12));
    EXPECT_EQ(look.border, (AppBorderSide{1.0, withOpacity(white, 0.22)}));
    EXPECT_TRUE(look.shadow.isNone());

    sendEnter(field->trigger());
    look = field->triggerLook();
    EXPECT_EQ(look.fill, withOpacity(white, 0.18));
    EXPECT_EQ(look.border, (AppBorderSide{1.0, withOpacity(white, 0.34)}));

    m_window.activateWindow();
    // A widget gets keyboard focus only in an active window, so wait before calling setFocus().
    ASSERT_TRUE(corvane::testing::waitUntilActive(&m_window));
    field->trigger()->setFocus(Qt::TabFocusReason);
    look = field->triggerLook();
    // The pointer is still over the trigger here, so this also shows that the focus border wins
    // over the hover border.
    EXPECT_EQ(look.border, (AppBorderSide{1.5, appColor(AppPalette::kLightAccent)}));
    EXPECT_EQ(look.shadow.color, appColor(AppPalette::kLightAccent, 0.18));
    EXPECT_EQ(look.shadow.spread, 2);
    EXPECT_EQ(look.shadow.blur, 0);
}

TEST_F(AppSelectFieldTest, DropdownShowsTheMatchingItemAndReportsPresses) {
    auto* dropdown = new AppDropdown;
    dropdown->setSemanticLabel(QStringLiteral("画幅"));
    dropdown->setItems({{1, QStringLiteral("16:9")}, {2, QStringLiteral("9:16")}});
    dropdown->setValue(2);
    m_layout->addWidget(dropdown);
    dropdown->show();
    m_window.show();
    ASSERT_TRUE(corvane::testing::waitUntilExposed(&m_window));
    m_layout->activate();
    EXPECT_EQ(dropdown->shownText(), QStringLiteral("9:16"));
    EXPECT_EQ(dropdown->height(), 30);

    QSignalSpy changed(dropdown, &AppDropdown::changed);
    tap(dropdown->pressable());
    ASSERT_NE(dropdown->menu(), nullptr);
    EXPECT_EQ(dropdown->menu()->menuStyle(), AppOptionMenuStyle::dropdown);
    tap(dropdown->menu()->row(0));
    ASSERT_EQ(changed.count(), 1);
    // Row 0 holds the value 1, so the value and the row index can't be mistaken for each other.
    EXPECT_EQ(changed.at(0).at(0).toInt(), 1);
    EXPECT_EQ(dropdown->shownText(), QStringLiteral("16:9"));

    dropdown->setEnabled(false);
    tap(dropdown->pressable());
    EXPECT_EQ(dropdown->menu(), nullptr);

    // A value that matches no item shows nothing rather than a wrong label.
    dropdown->setValue(9);
    EXPECT_TRUE(dropdown->shownText().isEmpty());
}

TEST_F(AppSelectFieldTest, DesktopDropdownIsAComboBoxThatSkipsAbsentValues) {
    auto* dropdown = new AppDropdown;
    dropdown->setItems({{QVariant(), QStringLiteral("默认")}, {QStringLiteral("hd"), QStringLiteral("高清")}});
    dropdown->setValue(QStringLiteral("hd"));
    m_layout->addWidget(new DesktopStyleScope(dropdown));
    m_window.show();
    ASSERT_TRUE(corvane::testing::waitUntilExposed(&m_window));
    m_layout->activate();
    ASSERT_TRUE(dropdown->isDesktopStyle());
    QSignalSpy changed(dropdown, &AppDropdown::changed);
    tap(dropdown->pressable());
    ASSERT_NE(dropdown->menu(), nullptr);
    EXPECT_EQ(dropdown->menu()->menuStyle(), AppOptionMenuStyle::desktopFlyout);
    // The first item has a label but an invalid QVariant as its value. Choosing it sends nothing
    // and leaves "hd" selected.
    tap(dropdown->menu()->row(0));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(dropdown->shownText(), QStringLiteral("高清"));
}
