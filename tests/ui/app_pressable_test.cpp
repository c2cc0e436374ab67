/*
 * Checks the pressable surface, the badge and the inline notice, and that a control can close the
 * dialog it sits in without objects dying too early. The pressable tests drive enter, press,
 * release and leave in turn and read flags, scale and tap count after each step. The dialog test
 * sends real pointer events through the window instead, so that Qt itself works out enter and
 * leave. Badge and notice are covered by tables of cases that compare sizes, colours and child
 * buttons. Where pointer events or painted pixels matter, the window has to be exposed first.
 */
#include "app/ui/widgets/app_badge.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/ui/widgets/app_inline_notice.h"
#include "app/ui/widgets/app_pressable.h"
#include "tests/ui/shell_test_support.h"

#include <QAccessible>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Gives each test one labelled pressable of 160 x 60 in a window that is already exposed. Tests
// depend on that size when they pick a point outside the surface.
class AppPressableTest : public ::testing::Test {
protected:
    AppPressableTest() {
        m_pressable->setChild(new QLabel(QStringLiteral("卡片")));
        m_pressable->setSemanticLabel(QStringLiteral("打开项目"));
        m_pressable->setBorderRadius(10);
        m_pressable->resize(160, 60);
        m_window.show();
        // EXPECT and not ASSERT, because the ASSERT macros contain a return statement that a
        // constructor does not accept.
        EXPECT_TRUE(corvane::testing::waitUntilExposed(&m_window));
    }

    // The order of these members matters: the motion setting is in force before any widget exists
    // and ends after the last one is gone, and the window must be built before the pressable that
    // takes it as parent. The window also deletes the pressable.
    ScopedReducedMotion m_motion;
    TestWindow m_window;
    AppPressable* m_pressable = new AppPressable(nullptr, &m_window);
};

}  // namespace

TEST_F(AppPressableTest, GrowsUnderThePointerSinksWhilePressedAndTaps) {
    QSignalSpy tapped(m_pressable, &AppPressable::tapped);
    sendEnter(m_pressable);
    EXPECT_TRUE(m_pressable->isHovered());
    EXPECT_DOUBLE_EQ(m_pressable->currentScale(), 1.006);
    QTest::mousePress(m_pressable, Qt::LeftButton);
    EXPECT_TRUE(m_pressable->isPressed());
    // The pointer is still over the surface here, so the pressed scale has to win over the hover
    // scale of 1.006.
    EXPECT_DOUBLE_EQ(m_pressable->currentScale(), 0.985);
    QTest::mouseRelease(m_pressable, Qt::LeftButton);
    EXPECT_FALSE(m_pressable->isPressed());
    EXPECT_EQ(tapped.count(), 1);
    sendLeave(m_pressable);
    EXPECT_DOUBLE_EQ(m_pressable->currentScale(), 1.0);
    // At rest it paints directly again, once the leave has been handled.
    EXPECT_TRUE(waitUntil([&] { return m_pressable->graphicsEffect() == nullptr; }));
    // Releasing outside the surface is no tap.
    QTest::mousePress(m_pressable, Qt::LeftButton);
    // The surface is 160 x 60, so this point lies well outside it, and the count stays at the 1
    // from the earlier tap.
    QTest::mouseRelease(m_pressable, Qt::LeftButton, {}, QPoint(400, 400));
    EXPECT_EQ(tapped.count(), 1);
}

TEST_F(AppPressableTest, WithoutTapItIsInert) {
    QSignalSpy tapped(m_pressable, &AppPressable::tapped);
    sendEnter(m_pressable);
    QTest::mousePress(m_pressable, Qt::LeftButton);
    // The press must be under way when the tap action is taken away below; the release that
    // follows then has a started tap to complete, and must not.
    ASSERT_TRUE(m_pressable->isPressed());
    // Losing the tap action clears both flags at once.
    m_pressable->setTapEnabled(false);
    EXPECT_FALSE(m_pressable->isPressed());
    EXPECT_FALSE(m_pressable->isHovered());
    EXPECT_DOUBLE_EQ(m_pressable->currentScale(), 1.0);
    QTest::mouseRelease(m_pressable, Qt::LeftButton);
    // A fresh enter and a full click show that the surface stays inert, beyond the one press that
    // was interrupted.
    sendEnter(m_pressable);
    QTest::mouseClick(m_pressable, Qt::LeftButton);
    EXPECT_FALSE(m_pressable->isHovered());
    EXPECT_DOUBLE_EQ(m_pressable->currentScale(), 1.0);
    EXPECT_EQ(tapped.count(), 0);
    // Assistive technology must still find the surface and its label; only the disabled state
    // tells that it cannot be tapped.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(m_pressable);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->state().disabled);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("打开项目"));
}

TEST_F(AppPressableTest, ReportsKeyboardFocusAndTapsOnSpace) {
    // Qt gives keyboard focus only to a widget in the active window, so without this the focus
    // change below would not arrive.
    m_window.activateWindow();
    ASSERT_TRUE(corvane::testing::waitUntilActive(&m_window));
    // Activating the window may already have put focus on the pressable. Clearing it before the
    // spy exists makes the setFocus() below a real change and the first one counted.
    m_pressable->clearFocus();
    QSignalSpy focus(m_pressable, &AppPressable::focusChanged);
    QSignalSpy tapped(m_pressable, &AppPressable::tapped);
    m_pressable->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(focus.count(), 1);
    EXPECT_TRUE(focus.last().at(0).toBool());
    QTest::keyClick(m_pressable, Qt::Key_Space);
    EXPECT_EQ(tapped.count(), 1);
    m_pressable->clearFocus();
    EXPECT_FALSE(focus.last().at(0).toBool());
}

// Hiding a hovered control makes Qt send it a leave event while Qt walks the hidden widgets'
// children. An object deleted from that event (the hover effect taken off) is then read after it
// was freed: optimised builds crash, and the sanitizers do not see the read inside Qt. A control
// that closes its own dialog must keep every object alive until the hide is over.
TEST(AppControlInDialogTest, AHoveredControlThatClosesItsOwnDialogDeletesNothingWhileItHides) {
    ScopedReducedMotion motion;
    struct Case {
        const char* name;
        // Builds a control and connects its own tap signal to the given callback, so the steps
        // below are the same for both kinds of control.
        std::function<QWidget*(std::function<void()> tap)> make;
    };
    const Case cases[] = {
        {"pressable",
         [](std::function<void()> tap) {
             auto* pressable = new AppPressable(new QLabel(QStringLiteral("澜鸢绘图 2.0")));
             pressable->setFixedSize(200, 48);
             QObject::connect(pressable, &AppPressable::tapped, pressable, tap);
             return pressable;
         }},
        {"button",
         [](std::function<void()> tap) {
             auto* button = new AppButton(QStringLiteral("确定"));
             QObject::connect(button, &AppButton::clicked, button, tap);
             return button;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both variables are declared before the window because the handlers connected further
        // down refer to them and may still run while the window destroys its children.
        bool hiding = false;
        QStringList deletedWhileHiding;
        TestWindow window(640, 480);
        window.show();
        ASSERT_TRUE(waitUntilExposed(&window));
        QWidget* control = nullptr;
        // The callback captures `control` by reference: it is still null while make() runs and is
        // filled in by the time of the click. The flag is set only for the duration of popFrom(),
        // so a deletion after that call is not recorded.
        control = c.make([&] {
            hiding = true;
            AppDialogRoute::popFrom(control);
            hiding = false;
        });
        auto* content = new QWidget;
        // Left in a wider column, so the button has room for its hover shift.
        (new QVBoxLayout(content))->addWidget(control, 0, Qt::AlignLeft);
        content->setMinimumWidth(320);
        // The QPointer turns null once the route is deleted, which is what the last check of the
        // loop waits for.
        QPointer<AppDialogRoute> route = AppDialogRoute::push(&window, content);
        ASSERT_TRUE(route);
        ASSERT_TRUE(waitUntil([&] { return control->isVisible(); }));

        // The events go to the window, not to the control, so the centre has to be in window
        // coordinates. It is taken after the control has become visible, when the layout has
        // placed it.
        const QPoint centre = control->mapTo(&window, control->rect().center());
        // From a corner of the barrier: Qt drops a move to where the pointer already is.
        QTest::mouseMove(window.windowHandle(), QPoint(2, 2));
        QTest::mouseMove(window.windowHandle(), centre);
        ASSERT_TRUE(waitUntil([&] { return control->underMouse(); }));
        // The hover draws through an effect, a child object of the control.
        ASSERT_NE(control->graphicsEffect(), nullptr);
        // findChildren() searches all levels, so the list includes the hover effect, but only if
        // it is taken after the hover has begun. The route is not among its own children and is
        // added by hand.
        auto watched = route->findChildren<QObject*>();
        watched.append(route);
        for (QObject* object : watched) {
            // The class name is read now and stored in the handler. When destroyed() is emitted
            // the derived parts of the object are already gone, and its meta object would only say
            // QObject.
            QObject::connect(object, &QObject::destroyed, [&, name = QString::fromLatin1(object->metaObject()->className())] {
                if (hiding) deletedWhileHiding.append(name);
            });
        }

        QSignalSpy popped(route.data(), &AppDialogRoute::popped);
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, centre);
        // No waiting here: the mouse click runs the callback before it returns, so the route must
        // have reported the pop by now.
        EXPECT_EQ(popped.count(), 1);
        EXPECT_TRUE(deletedWhileHiding.isEmpty()) << deletedWhileHiding.join(QStringLiteral(", ")).toStdString();
        // The route does have to be deleted in the end, only after the hide and from the event
        // loop.
        EXPECT_TRUE(waitUntil([&] { return route.isNull(); }));
    }
}

TEST(AppBadge, SizeSetsHeightPaddingAndAPill) {
    struct Case {
        const char* name;
        AppBadgeSize size;
        int height;
        int padding;
        int textSize;
    };
    const Case cases[] = {{"small", AppBadgeSize::small, 22, 8, 10}, {"medium", AppBadgeSize::medium, 28, 10, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppBadge empty(QString(), AppBadgeTone::info, c.size);
        AppBadge badge(QStringLiteral("制作中"), AppBadgeTone::info, c.size);
        EXPECT_EQ(badge.sizeHint().height(), c.height);
        // With no text the width is the padding on both sides alone, 2 x 8 = 16 for the small
        // badge and 2 x 10 = 20 for the medium one.
        EXPECT_EQ(empty.sizeHint().width(), 2 * c.padding);
        // The width of the label depends on the font installed, so only a lower bound is checked:
        // three characters must take more than one text size, which for the small badge means
        // wider than 16 + 10 = 26.
        EXPECT_GT(badge.sizeHint().width(), empty.sizeHint().width() + c.textSize);
        // The badge was never put into a layout, so it must have taken its hinted size by itself.
        EXPECT_EQ(badge.size(), badge.sizeHint());
    }
}

TEST(AppBadge, NeutralTakesTheToneForTextOthersLightTextOnATint) {
    const auto& scheme = appTheme().scheme;
    const QColor light = appColor(AppPalette::kMainText);
    struct Case {
        const char* name;
        AppBadgeTone tone;
        QColor fill;
        QColor text;
    };
    // Neutral sits on a plain surface colour. The other tones are expected at 0.2 opacity already
    // mixed with the surface, since a pixel read back from the badge shows the mixed colour and
    // not the transparent one.
    const Case cases[] = {
        {"neutral", AppBadgeTone::neutral, scheme.surfaceContainer, scheme.secondaryText},
        {"info", AppBadgeTone::info, blend(withOpacity(scheme.primary, 0.2), scheme.surface), light},
        {"success", AppBadgeTone::success, blend(withOpacity(QColor(0x67, 0xC2, 0x3A), 0.2), scheme.surface), light},
        {"warning", AppBadgeTone::warning, blend(withOpacity(QColor(0xFF, 0x98, 0x00), 0.2), scheme.surface), light},
        {"danger", AppBadgeTone::danger, blend(withOpacity(scheme.error, 0.2), scheme.surface), light},
    };
    TestWindow window;
    auto* layout = new QVBoxLayout(&window);
    window.show();
    ASSERT_TRUE(corvane::testing::waitUntilExposed(&window));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* badge = new AppBadge(QStringLiteral("已完成"), c.tone, AppBadgeSize::medium);
        layout->addWidget(badge, 0, Qt::AlignLeft);
        badge->show();
        // Applies the layout at once, so that the badge has its final place and height before a
        // pixel is read at half that height.
        layout->activate();
        EXPECT_TRUE(near(badge->look().fill, c.fill, 1));
        EXPECT_EQ(badge->look().text, c.text);
        // Inside the pill's rounded end, left of the label.
        EXPECT_TRUE(near(pixelAt(badge, QPoint(5, badge->height() / 2)), c.fill));
    }
}

TEST(AppInlineNotice, ShowsASmallTextButtonOnlyForAnActionWithALabel) {
    struct Case {
        const char* name;
        QString label;
        bool action;
        bool button;
    };
    const Case cases[] = {
        {"blank label", QStringLiteral("  "), true, false},
        {"no action", QStringLiteral("重试"), false, false},
        {"label and action", QStringLiteral(" 重试 "), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppInlineNotice notice(QStringLiteral("生成失败"), AppInlineNoticeTone::warning);
        notice.setActionLabel(c.label);
        notice.setActionEnabled(c.action);
        EXPECT_EQ(notice.actionButton() != nullptr, c.button);
        // Counting the children as well catches a second button or one left behind, which the
        // getter alone would not reveal.
        EXPECT_EQ(notice.findChildren<AppButton*>().size(), c.button ? 1 : 0);
        if (!c.button) continue;
        AppButton* button = notice.actionButton();
        // The label was given with a space on each side, so this also checks that it is trimmed.
        EXPECT_EQ(button->label(), QStringLiteral("重试"));
        EXPECT_EQ(button->variant(), AppButtonVariant::text);
        EXPECT_EQ(button->buttonSize(), AppButtonSize::small);
        // The spy listens to the notice and not to the button, because the click has to be passed
        // on as the signal of the notice itself.
        QSignalSpy triggered(&notice, &AppInlineNotice::actionTriggered);
        button->click();
        EXPECT_EQ(triggered.count(), 1);
        // Taking the action away removes the button again.
        notice.setActionEnabled(false);
        EXPECT_EQ(notice.actionButton(), nullptr);
    }
}

TEST(AppInlineNotice, ToneAndSizeSetColourIconAndMetrics) {
    struct Case {
        AppInlineNoticeTone tone;
        QColor color;
        AppGlyph glyph;
    };
    const Case cases[] = {
        {AppInlineNoticeTone::info, QColor(0x21, 0x96, 0xF3), AppGlyph::infoOutline},
        {AppInlineNoticeTone::success, QColor(0x4C, 0xAF, 0x50), AppGlyph::checkCircleOutline},
        {AppInlineNoticeTone::warning, QColor(0xFF, 0x98, 0x00), AppGlyph::warningRounded},
        {AppInlineNoticeTone::danger, QColor(0xE5, 0x39, 0x35), AppGlyph::errorOutline},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toString(c.tone).toStdString());
        EXPECT_EQ(appInlineNoticeColor(c.tone), c.color);
        EXPECT_EQ(appInlineNoticeGlyph(c.tone), c.glyph);
    }
    AppInlineNotice compact(QStringLiteral("请检查"), AppInlineNoticeTone::danger, AppInlineNoticeSize::compact);
    // QMargins takes left, top, right, bottom: compact leaves 8 at the sides and 4 above and
    // below, regular 12 and 10. Both notices share tone and text, so the size alone makes the
    // difference.
    EXPECT_EQ(compact.layout()->contentsMargins(), QMargins(8, 4, 8, 4));
    AppInlineNotice regular(QStringLiteral("请检查"), AppInlineNoticeTone::danger, AppInlineNoticeSize::regular);
    EXPECT_EQ(regular.layout()->contentsMargins(), QMargins(12, 10, 12, 10));
    EXPECT_EQ(regular.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}
