/*
 * Drives the text button and the icon button with Qt events and checks their geometry, click
 * signals, accessible state and colours. Most text button tests go through a fixture that adds
 * buttons to one shown window, while the column test and the icon button tests make their own
 * widgets. Expected colours come mostly from the current theme, whereas sizes are written out as
 * numbers. State is usually read straight after an event, with no wait for an animation to run.
 */
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_spinner.h"
#include "app/ui/widgets/desktop_style_scope.h"
#include "tests/ui/shell_test_support.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Buttons pile up in the same window over a test, since each call adds one and none is removed.
// The window owns them through the layout, so the raw pointers stay good until the fixture goes.
class AppButtonTest : public ::testing::Test {
protected:
    // A shown window holding the button, in desktop style when asked.
    AppButton* addButton(const QString& label, AppButtonVariant variant = AppButtonVariant::primary,
                         AppButtonSize size = AppButtonSize::medium, bool desktop = false) {
        auto* button = new AppButton(label, variant, size);
        QWidget* holder = button;
        // The scope widget wraps the button and goes into the layout in its place, so a desktop
        // button sits one level deeper in the widget tree.
        if (desktop) holder = new DesktopStyleScope(button);
        m_layout->addWidget(holder, 0, Qt::AlignLeft);
        // From the second call on the window is already visible, and Qt does not show a child
        // added to a visible parent straight away.
        holder->show();
        m_window.show();
        // An ASSERT cannot be used here, because it returns void and this method returns the
        // button.
        EXPECT_TRUE(corvane::testing::waitUntilExposed(&m_window));
        return button;
    }

    // Declared before the window, so it is destroyed after it and stays in force for as long as
    // the buttons exist.
    ScopedReducedMotion m_motion;
    TestWindow m_window;
    // The initialiser takes the window's address, so this member has to stay below m_window. The
    // window is the layout's parent and deletes it.
    QVBoxLayout* m_layout = new QVBoxLayout(&m_window);
};

}  // namespace

TEST_F(AppButtonTest, SizesSetHeightAndSidePadding) {
    struct Case {
        const char* name;
        AppButtonSize size;
        bool desktop;
        int height;
        int padding;
    };
    // Desktop style has its own numbers and does not scale the standard ones: small and medium are
    // both 30 high and differ in padding alone, and standard small has the widest padding of the
    // six.
    const Case cases[] = {
        {"small", AppButtonSize::small, false, 28, 19},
        {"medium", AppButtonSize::medium, false, 32, 12},
        {"large", AppButtonSize::large, false, 40, 18},
        {"desktop small", AppButtonSize::small, true, 30, 8},
        {"desktop medium", AppButtonSize::medium, true, 30, 12},
        {"desktop large", AppButtonSize::large, true, 34, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* button = addButton(QStringLiteral("生成剧本"), AppButtonVariant::primary, c.size, c.desktop);
        EXPECT_EQ(button->isDesktopStyle(), c.desktop);
        // The real height shows what the layout gave the button and the hint what the button asked
        // for; both have to match the table.
        EXPECT_EQ(button->height(), c.height);
        EXPECT_EQ(button->sizeHint().height(), c.height);
        EXPECT_EQ(button->contentsMargins().left(), c.padding);
        EXPECT_EQ(button->contentsMargins().right(), c.padding);
        // The width follows the label: padding on both sides of it.
        EXPECT_GE(button->sizeHint().width(), 2 * c.padding + 12);
    }
}

// Checks the mouse and the keyboard, since a button that blocks one could still let the other
// through.
TEST_F(AppButtonTest, OnlyAnEnabledButtonThatIsNotLoadingEmitsClicked) {
    struct Case {
        const char* name;
        bool enabled;
        bool loading;
        int clicks;
    };
    const Case cases[] = {
        {"enabled", true, false, 1},
        {"disabled", false, false, 0},
        {"loading", true, true, 0},
        {"disabled and loading", false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* button = addButton(QStringLiteral("确定"));
        button->setEnabled(c.enabled);
        button->setLoading(c.loading);
        // The spy is made after the state is set and is new for each case, so its count starts at
        // zero.
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QTest::mouseClick(button, Qt::LeftButton);
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        // One click by mouse and one by the space key: an enabled button gives 1 * 2 = 2 signals,
        // and each of the others gives 0.
        EXPECT_EQ(clicked.count(), c.clicks * 2);
        EXPECT_EQ(button->isInteractive(), c.clicks > 0);
    }
}

TEST_F(AppButtonTest, LoadingShowsTheKeyedSpinnerAndDisablesTheAccessibleNode) {
    auto* standard = addButton(QStringLiteral("生成剧本"));
    auto* desktop = addButton(QStringLiteral("生成剧本"), AppButtonVariant::primary, AppButtonSize::medium, true);
    // Measured before loading starts, as the base for the width check below.
    const int standardIdle = standard->sizeHint().width();
    for (auto* button : {standard, desktop}) {
        button->setLoadingKey(QStringLiteral("workbench-script-generation-loading"));
        button->setLoading(true);
    }
    // Applies the pending layout now, so the spinner checks do not depend on an event loop pass.
    m_layout->activate();
    // Both buttons carry the same key, so this proves that a keyed spinner is there and visible,
    // not which of the two buttons it belongs to.
    auto* spinner = m_window.findChild<AppSpinner*>(QStringLiteral("workbench-script-generation-loading"));
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_EQ(spinner->diameter(), 15);
    // Standard: spinner, 6 px gap and the label. Desktop: the spinner alone.
    EXPECT_EQ(standard->sizeHint().width(), standardIdle + 15 + 6);
    // The label adds no width here. With the desktop medium padding of 12 from the size test, the
    // hint is 12 + iconSize + 12.
    const auto desktopMetrics = appButtonMetrics(AppButtonSize::medium, true);
    EXPECT_EQ(desktop->sizeHint().width(), 2 * desktopMetrics.paddingHorizontal + desktopMetrics.iconSize);

    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(standard);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::Button);
    EXPECT_TRUE(node->state().disabled);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("生成剧本"));
    // The same node is asked again after loading ends, so its state has to be read from the button
    // at each call and not kept from the first.
    standard->setLoading(false);
    EXPECT_FALSE(node->state().disabled);
    EXPECT_FALSE(standard->spinner());
}

TEST_F(AppButtonTest, HoverShiftsOnlyAnActiveStandardButton) {
    auto* active = addButton(QStringLiteral("下一步"));
    auto* disabled = addButton(QStringLiteral("下一步"));
    disabled->setEnabled(false);
    auto* desktop = addButton(QStringLiteral("下一步"), AppButtonVariant::primary, AppButtonSize::medium, true);

    sendEnter(active);
    EXPECT_TRUE(active->isHovered());
    // The shift is 3.5 % of the button's own width: 100 px wide gives 3.5 px to the right, and
    // nothing vertically.
    EXPECT_NEAR(active->hoverOffset().x(), 0.035 * active->width(), 0.01);
    EXPECT_EQ(active->hoverOffset().y(), 0.0);

    sendEnter(disabled);
    EXPECT_FALSE(disabled->isHovered());
    EXPECT_EQ(disabled->hoverOffset(), QPointF());

    sendEnter(desktop);
    EXPECT_TRUE(desktop->isHovered());
    EXPECT_EQ(desktop->hoverOffset(), QPointF());

    // A hovered button that starts loading drops its hover and its shift at once.
    active->setLoading(true);
    EXPECT_FALSE(active->isHovered());
    EXPECT_EQ(active->hoverOffset(), QPointF());
    active->setLoading(false);
    // Hover has to come back after loading, or the leave that follows would have nothing to clear
    // and the last two checks would prove nothing.
    sendEnter(active);
    sendLeave(active);
    EXPECT_FALSE(active->isHovered());
    EXPECT_EQ(active->hoverOffset(), QPointF());
}

// Hovered and then pressed under the pointer, a button moves only as far as its column lets
// it: a full-width one (登录, 提交) stays put, one with a little room moves into that room alone.
TEST(AppButtonColumnTest, TheHoverShiftStaysInsideTheButtonsColumn) {
    ScopedReducedMotion motion;
    struct Case {
        const char* name;
        std::optional<int> room;  // none: the button keeps its own width, left in the column
    };
    // The column is 420 - 2 * 24 = 372 wide. At 372 the button has no room; at 367 its full shift
    // would be about 12.8 px, so the 5 px of room cap it; the short one keeps its natural width
    // and is not capped.
    const std::vector<Case> cases = {{"full width", 0}, {"five pixels of room", 5}, {"a short button", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestWindow window(420, 200);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(24, 20, 24, 20);
        auto* button = new AppButton(QStringLiteral("登录"), AppButtonVariant::primary, AppButtonSize::large);
        if (c.room) button->setFixedWidth(420 - 48 - *c.room);
        column->addWidget(button, 0, Qt::AlignLeft);
        column->addStretch(1);
        window.show();
        ASSERT_TRUE(waitUntilExposed(&window));
        const QPoint centre = button->mapTo(&window, button->rect().center());
        // Events go to the window, not to the button, so Qt itself finds the widget under the
        // pointer. That is why the centre is mapped to window coordinates and the hover is waited
        // for.
        QTest::mouseMove(window.windowHandle(), centre);
        ASSERT_TRUE(waitUntil([&] { return button->isHovered(); }));
        QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, centre);
        EXPECT_TRUE(button->isDown());
        const qreal shift = button->hoverOffset().x();
        // QRect::right() is left + width - 1, hence the extra 1: the column ends at 420 - 24 - 1 =
        // 395. The full-width button ends there too, at 24 + 372 - 1.
        const int columnRight = window.width() - 24 - 1;
        EXPECT_LE(button->geometry().right() + shift, columnRight + 0.01) << "painted past the column";
        if (c.room) EXPECT_NEAR(shift, *c.room, 0.01) << "all the room there is, and no more";
        else EXPECT_NEAR(shift, 0.035 * button->width(), 0.01) << "a button with room moves its full 3.5 %";
        // Lets go of the mouse button, so the next case does not start with it still held.
        QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, centre);
    }
}

// Compares the colours the button resolves for itself, so a failure names the part that is off
// without reading pixels. The filled variants show hover and press in the fill as well as the
// overlay; outline and text keep a clear fill and gain just the overlay.
TEST_F(AppButtonTest, ColoursFollowVariantAndState) {
    // The loop below reuses the name c for its case, so the palette can be read through it in the
    // table but not inside the loop.
    const auto& c = appTheme().status;
    const auto swatch = appAccentSwatch();
    const QColor none = Qt::transparent;
    const QColor hoverOverlay = withOpacity(c.lightText(), 0.06);
    const QColor pressOverlay = withOpacity(c.onAccent(), 0.12);
    const QColor disabledText = withOpacity(c.mutedText(), 0.62);
    const QColor disabledOutline = appTheme().scheme.disabled;
    enum class State { idle, hovered, pressed, disabled };
    struct Case {
        const char* name;
        AppButtonVariant variant;
        State state;
        QColor fill;
        QColor foreground;
        QColor outline;
        QColor overlay;
    };
    const Case cases[] = {
        {"primary", AppButtonVariant::primary, State::idle, c.accent(), c.onAccent(), none, none},
        {"primary hovered", AppButtonVariant::primary, State::hovered, swatch.lighter, c.onAccent(), none, hoverOverlay},
        {"primary pressed", AppButtonVariant::primary, State::pressed, swatch.darker, c.onAccent(), none, pressOverlay},
        {"primary disabled", AppButtonVariant::primary, State::disabled, c.border(), disabledText, none, none},
        {"danger", AppButtonVariant::danger, State::idle, c.danger(), c.lightText(), none, none},
        {"danger disabled", AppButtonVariant::danger, State::disabled, c.border(), disabledText, none, none},
        {"secondary", AppButtonVariant::secondary, State::idle, none, c.mutedText(), c.border(), none},
        {"secondary disabled", AppButtonVariant::secondary, State::disabled, none, disabledText, disabledOutline, none},
        {"outline", AppButtonVariant::outline, State::idle, none, c.accent(), c.accent(), none},
        {"outline hovered", AppButtonVariant::outline, State::hovered, none, c.accent(), c.accent(), hoverOverlay},
        {"outline disabled", AppButtonVariant::outline, State::disabled, none, disabledText, disabledOutline, none},
        {"text", AppButtonVariant::text, State::idle, none, c.accent(), none, none},
        {"text pressed", AppButtonVariant::text, State::pressed, none, c.accent(), none, pressOverlay},
    };
    // QColor compares the colour channels even at alpha 0, so a clear white would differ from
    // Qt::transparent. Every fully clear colour is therefore made the same before comparing.
    auto alphaOrColour = [](const QColor& colour) { return colour.alpha() == 0 ? QColor(Qt::transparent) : colour; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* button = addButton(QStringLiteral("确定"), c.variant);
        if (c.state == State::disabled) button->setEnabled(false);
        if (c.state == State::hovered) sendEnter(button);
        // Sets the pressed state without a pointer, so no hover is mixed into the expected
        // colours.
        if (c.state == State::pressed) button->setDown(true);
        const auto look = button->look();
        EXPECT_EQ(alphaOrColour(look.fill), c.fill);
        EXPECT_EQ(look.foreground, c.foreground);
        EXPECT_EQ(alphaOrColour(look.outline), c.outline);
        EXPECT_EQ(alphaOrColour(look.overlay), c.overlay);
    }
}

// Looks at painted pixels, where the colour test above trusts look().
TEST_F(AppButtonTest, PaintsItsFillUnderThePointer) {
    auto* button = addButton(QStringLiteral("确定"));
    const QPoint inside(8, 3);  // inside the rounded box, above the label
    EXPECT_TRUE(near(pixelAt(button, inside), appTheme().status.accent()));

    sendEnter(button);
    // Hover moves the painted box inside the widget, so the sample point moves along: an offset of
    // 3.5 is cut to 3 and gives x = 11.
    const QPoint shifted(static_cast<int>(button->hoverOffset().x()) + 8, 3);
    // The overlay is part of the pixel: 6 % of the light text colour over the lighter accent.
    const QColor hovered = blend(withOpacity(appTheme().status.lightText(), 0.06), appAccentSwatch().lighter);
    EXPECT_TRUE(near(pixelAt(button, shifted), hovered)) << pixelAt(button, shifted).name().toStdString();
    // Ends the hover, so that the unshifted point is the right one to sample again.
    sendLeave(button);

    button->setEnabled(false);
    EXPECT_TRUE(near(pixelAt(button, inside), appTheme().status.border()));
}

// The fill is a fixed colour, 0xE53935, and not the theme's danger colour that the standard style
// uses, so a theme change must leave it alone.
TEST_F(AppButtonTest, DesktopDangerUsesItsOwnRedAndWhite) {
    auto* button = addButton(QStringLiteral("删除"), AppButtonVariant::danger, AppButtonSize::medium, true);
    EXPECT_EQ(button->look().fill, QColor(0xE5, 0x39, 0x35));
    EXPECT_EQ(button->look().foreground, QColor(Qt::white));
}

TEST(AppIconButton, SquareSizeComesFromSizeThenVariant) {
    struct Case {
        const char* name;
        std::optional<int> size;
        std::optional<AppIconButtonVariant> variant;
        int square;
        AppDesktopIconButtonSize desktop;
    };
    // An explicit size wins over the variant, and with neither the square is 40. The desktop size
    // follows the resulting square, not the variant: compact with an explicit 30 is large, while
    // 28 is small whether it was given or came from compact.
    const Case cases[] = {
        {"explicit beats compact", 30, AppIconButtonVariant::compact, 30, AppDesktopIconButtonSize::large},
        {"neither", std::nullopt, std::nullopt, 40, AppDesktopIconButtonSize::large},
        {"compact", std::nullopt, AppIconButtonVariant::compact, 28, AppDesktopIconButtonSize::small},
        {"standard", std::nullopt, AppIconButtonVariant::standard, 40, AppDesktopIconButtonSize::large},
        {"explicit 28", 28, std::nullopt, 28, AppDesktopIconButtonSize::small},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppIconButton button(AppGlyph::close, QStringLiteral("关闭"));
        // Both setters run in every case; nullopt stands for a value that was not given.
        button.setVariant(c.variant);
        button.setSquareSize(c.size);
        EXPECT_EQ(button.sizeHint(), QSize(c.square, c.square));
        // The button is in no layout and never shown, so it has to resize itself as soon as its
        // size is set.
        EXPECT_EQ(button.size(), QSize(c.square, c.square));
        EXPECT_EQ(button.desktopSize(), c.desktop);
    }
}

TEST(AppIconButton, TooltipIsAlsoTheLabelAndEmptyMeansNone) {
    AppIconButton empty(AppGlyph::add, QString());
    EXPECT_TRUE(empty.toolTip().isEmpty());
    AppIconButton named(AppGlyph::add, QStringLiteral("添加素材"));
    EXPECT_EQ(named.toolTip(), QStringLiteral("添加素材"));
    // An icon has no text for a screen reader, so the accessible name has to come from the
    // tooltip.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(&named);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("添加素材"));
}

TEST(AppIconButton, DisabledIgnoresClicksAndUsesTheDisabledColour) {
    ScopedReducedMotion motion;
    TestWindow window;
    auto* button = new AppIconButton(AppGlyph::search, QStringLiteral("搜索"), &window);
    button->setColor(QColor(Qt::white));
    window.show();
    ASSERT_TRUE(corvane::testing::waitUntilExposed(&window));
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton);
    // The click while enabled proves that the spy and the mouse event work. The spy is not
    // cleared, so a count still at 1 further down means the disabled button added nothing.
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(button->iconColor(), QColor(Qt::white));
    button->setEnabled(false);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    // The disabled colour takes the place of the white set above, so a colour of the button's own
    // does not hide that it is disabled.
    EXPECT_EQ(button->iconColor(), appTheme().scheme.disabled);
    sendEnter(button);
    EXPECT_FALSE(button->isHovered());
}
