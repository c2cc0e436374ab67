/*
 * Tests the life of a toast: how long it shows, what waits behind it, what replaces or drops it,
 * and where its box sits. Toasts go in through the static AppToast::show and are read back through
 * its current view and waiting list. That state is shared by the process, so tests that show
 * several unrelated toasts call reset between them. Time moves when a test advances the manual
 * clock, which makes the limits exact to the millisecond.
 */
#include "app/ui/toast/app_toast.h"
#include "app/ui/toast/app_toast_view.h"
#include "app/ui/widgets/app_icon_button.h"
#include "platform/manual_clock.h"
#include "tests/ui/shell_test_support.h"
#include "tests/support/toast_test_support.h"

#include <QCoreApplication>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace corvane {
namespace {

using namespace std::chrono_literals;

AppToastMessage error(const QString& text) { return {.tone = AppFeedbackTone::error, .message = text}; }
AppToastMessage warning(const QString& text) { return {.tone = AppFeedbackTone::warning, .message = text}; }
AppToastMessage success(const QString& text) { return {.tone = AppFeedbackTone::success, .message = text}; }

// Gives each test a shown window with a screen widget inside and a clock set by hand. The order of
// the members matters: they are built from top to bottom and destroyed in reverse, so the window
// goes while the clock is still in place.
class ToastTest : public ::testing::Test {
protected:
    ToastTest() : m_window(800, 600) {
        auto* layout = new QVBoxLayout(&m_window);
        // Made without a parent; adding it to the layout hands it to the window, which deletes it.
        m_screen = new QWidget;
        layout->addWidget(m_screen);
        m_window.show();
    }

    QString shown() const { return testing::shownToastMessage(); }
    std::vector<AppToastMessage> waiting() const { return AppToast::waiting(); }

    testing::ScopedReducedMotion m_reducedMotion;
    platform::ManualClock m_clock;
    // Takes the address of m_clock, so it must stay declared after it.
    testing::ScopedToastClock m_toastClock{&m_clock};
    testing::TestWindow m_window;
    QWidget* m_screen;
};

TEST_F(ToastTest, AToastHidesAfterTheTimeOfItsTone) {
    struct Case {
        AppFeedbackTone tone;
        std::chrono::milliseconds shownFor;
    };
    const std::vector<Case> cases{{AppFeedbackTone::success, 3s},
                                  {AppFeedbackTone::info, 3s},
                                  {AppFeedbackTone::warning, 4s},
                                  {AppFeedbackTone::error, 6s}};
    for (const auto& c : cases) {
        SCOPED_TRACE(toString(c.tone).toStdString());
        AppToast::show(m_screen, {.tone = c.tone, .message = QStringLiteral("已保存")});
        EXPECT_EQ(shown(), QStringLiteral("已保存"));
        EXPECT_EQ(AppToast::currentView()->accent(), AppToast::accentFor(c.tone));
        // Both sides of the limit are tested: a success toast still shows at 2999 ms and is gone
        // at 3000 ms.
        m_clock.advance(c.shownFor - 1ms);
        EXPECT_EQ(shown(), QStringLiteral("已保存"));
        m_clock.advance(1ms);
        EXPECT_EQ(shown(), QString());
        EXPECT_EQ(AppToast::current(), std::nullopt);
    }
}

TEST_F(ToastTest, ABlankMessageChangesNothing) {
    AppToast::show(m_screen, error(QStringLiteral("保存失败")));
    AppToast::show(m_screen, success(QStringLiteral("   ")));
    AppToast::show(m_screen, warning(QStringLiteral(" \t")));
    EXPECT_EQ(shown(), QStringLiteral("保存失败"));
    EXPECT_TRUE(waiting().empty());
}

TEST_F(ToastTest, TheSameToastAgainRestartsItsTimeWithoutQueueing) {
    // The key trims the message; the view shows it as given.
    AppToast::show(m_screen, error(QStringLiteral("  网络连接失败  ")));
    EXPECT_EQ(shown(), QStringLiteral("  网络连接失败  "));
    // The error lasts 6 s. Shown at 0 s and repeated at 5 s, it must still be there at 10 s and
    // end at 11 s; without the restart it would have gone at 6 s. The new spelling of the text
    // also replaces the padded one.
    m_clock.advance(5s);
    AppToast::show(m_screen, error(QStringLiteral("网络连接失败")));
    EXPECT_TRUE(waiting().empty());
    m_clock.advance(5s);
    EXPECT_EQ(shown(), QStringLiteral("网络连接失败"));
    m_clock.advance(1s);
    EXPECT_EQ(shown(), QString());
}

TEST_F(ToastTest, DifferingWarningsAndErrorsWaitInAQueueOfTwo) {
    AppToast::show(m_screen, error(QStringLiteral("E1")));
    AppToast::show(m_screen, warning(QStringLiteral("W1")));
    AppToast::show(m_screen, warning(QStringLiteral("W2")));
    // E1 is on screen and W1 and W2 fill both waiting places, so E3 is dropped and does not push
    // out an older one.
    AppToast::show(m_screen, error(QStringLiteral("E3")));
    EXPECT_EQ(shown(), QStringLiteral("E1"));
    EXPECT_EQ(waiting(), (std::vector{warning(QStringLiteral("W1")), warning(QStringLiteral("W2"))}));

    // A waiting toast's time starts when it appears, not when it was queued: E1 ends at 6 s, W1 at
    // 10 s and W2 at 14 s.
    m_clock.advance(6s);
    EXPECT_EQ(shown(), QStringLiteral("W1"));
    m_clock.advance(4s);
    EXPECT_EQ(shown(), QStringLiteral("W2"));
    m_clock.advance(4s);
    EXPECT_EQ(shown(), QString());
    EXPECT_TRUE(waiting().empty());
}

TEST_F(ToastTest, AWarningEqualToAWaitingOneIsDroppedEvenWithRoom) {
    AppToast::show(m_screen, error(QStringLiteral("E1")));
    AppToast::show(m_screen, warning(QStringLiteral("用户名不能为空")));
    // Differs from the waiting one in its outer spaces alone, which the comparison ignores. One of
    // the two places is still free, so the drop is not due to a full queue.
    AppToast::show(m_screen, warning(QStringLiteral(" 用户名不能为空 ")));
    EXPECT_EQ(waiting().size(), 1u);
}

TEST_F(ToastTest, ASuccessReplacesTheVisibleToastAndTheQueueGoesOnAfterIt) {
    AppToast::show(m_screen, error(QStringLiteral("E1")));
    AppToast::show(m_screen, warning(QStringLiteral("W1")));
    AppToast::show(m_screen, success(QStringLiteral("资产已保存")));
    EXPECT_EQ(shown(), QStringLiteral("资产已保存"));
    m_clock.advance(3s);
    EXPECT_EQ(shown(), QStringLiteral("W1"));  // the replaced error does not come back
    m_clock.advance(4s);
    EXPECT_EQ(shown(), QString());
}

TEST_F(ToastTest, AQueuedToastWhoseScreenClosedIsSkipped) {
    auto* closing = new QWidget(m_screen);
    AppToast::show(m_screen, error(QStringLiteral("E1")));
    AppToast::show(closing, warning(QStringLiteral("W1")));
    AppToast::show(m_screen, warning(QStringLiteral("W2")));
    // W1 is still waiting when its screen goes. When E1 ends, the queue must pass over W1 and show
    // W2 at once, without an empty 4 s.
    delete closing;
    m_clock.advance(6s);
    EXPECT_EQ(shown(), QStringLiteral("W2"));
}

TEST_F(ToastTest, AToastOfAScreenThatIsGoneIsDroppedAtTheNextShow) {
    auto* closing = new QWidget(m_screen);
    AppToast::show(closing, error(QStringLiteral("E1")));
    // Here the screen of the visible toast goes. The clock is not advanced, so W1 can appear at
    // once just because show drops E1 first; otherwise W1 would wait behind it.
    delete closing;
    AppToast::show(m_screen, warning(QStringLiteral("W1")));
    EXPECT_EQ(shown(), QStringLiteral("W1"));
    EXPECT_TRUE(waiting().empty());
}

TEST_F(ToastTest, TheCloseButtonHidesAtOnceAndTheNextOneShows) {
    AppToast::show(m_screen, error(QStringLiteral("E1")));
    AppToast::show(m_screen, warning(QStringLiteral("W1")));
    AppIconButton* close = AppToast::currentView()->closeButton();
    EXPECT_EQ(close->tooltip(), QStringLiteral("关闭"));
    // No time passes after the click, so W1 comes up because of the close and not because E1 ran
    // out.
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(shown(), QStringLiteral("W1"));
}

TEST_F(ToastTest, ResetLeavesNothingAndTheNextToastShowsNormally) {
    AppToast::show(m_screen, error(QStringLiteral("E1")));
    AppToast::show(m_screen, warning(QStringLiteral("W1")));
    AppToast::show(m_screen, warning(QStringLiteral("W2")));
    AppToast::reset();
    EXPECT_EQ(shown(), QString());
    EXPECT_TRUE(waiting().empty());
    // Longer than the 6 + 4 + 4 s the three toasts would have taken, so a timer or queue entry
    // that outlived the reset would have had its turn.
    m_clock.advance(20s);
    EXPECT_EQ(shown(), QString());

    AppToast::show(m_screen, success(QStringLiteral("登录成功")));
    EXPECT_EQ(shown(), QStringLiteral("登录成功"));
    m_clock.advance(3s);
    EXPECT_EQ(shown(), QString());
}

TEST_F(ToastTest, TheToastSitsAtTheTopCentreWithinItsWidth) {
    struct Case {
        int windowWidth;
        int maxWidth;
    };
    // The expected widths fit the window width less 32, held between 0 and 420: 300 gives 268,
    // 1200 stops at 420, and 30 would go below zero and gives 0.
    const std::vector<Case> cases{{1200, 420}, {300, 268}, {30, 0}};
    const QString longText = QStringLiteral("这是一条很长的提示信息，用来确认提示框的宽度不会超过上限，并且会在两行之内截断显示。");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windowWidth);
        m_window.resize(c.windowWidth, 600);
        AppToast::show(m_screen, error(longText));
        AppToastView* view = AppToast::currentView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(AppToastView::maxWidthFor(c.windowWidth), c.maxWidth);
        EXPECT_EQ(view->box()->width(), c.maxWidth);
        // A box of no width has no meaningful position, so the narrowest case checks the width
        // alone.
        if (c.maxWidth > 0) {
            EXPECT_EQ(view->y(), 24);
            EXPECT_EQ(view->x() + view->width() / 2, c.windowWidth / 2);
        }
        // Without this the next round's equal error would count as a repeat of the visible toast
        // instead of a new one.
        AppToast::reset();
    }
}

// A short message takes one row as wide as it needs; its last character never wraps alone.
TEST_F(ToastTest, AShortMessageStaysOnOneRow) {
    m_window.resize(1200, 600);
    const auto messageHeight = [&](const QString& text) {
        AppToast::show(m_screen, error(text));
        AppToastView* view = AppToast::currentView();
        auto* message = view ? view->findChild<QWidget*>(QString::fromLatin1(AppToastView::kMessageKey)) : nullptr;
        // The height is read before the reset takes the toast away. A missing view or label gives
        // -1, which the check on oneRow below turns into a failure.
        const int height = message ? message->height() : -1;
        AppToast::reset();
        return height;
    };
    // One character cannot wrap, so its height serves as the measure of a row and no font size is
    // written into the test.
    const int oneRow = messageHeight(QStringLiteral("好"));
    ASSERT_GT(oneRow, 0);
    for (const QString& text : {QStringLiteral("素材已删除"), QStringLiteral("税号必须为18位"),
                                QStringLiteral("登录状态已过期，请重新登录"), QStringLiteral("Network error 42")}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(messageHeight(text), oneRow);
    }
}

TEST_F(ToastTest, TheToastFadesInUnlessMotionIsReduced) {
    {
        testing::ScopedReducedMotion reduced;
        AppToast::show(m_screen, success(QStringLiteral("已复制")));
        EXPECT_EQ(AppToast::currentView()->motionValue(), 1.0);
    }
    AppToast::reset();
    // The fixture has reduced motion on, so it is turned off by hand here. The value is read
    // straight after show, before events can run the animation, and so is still 0.
    AppMotion::setReducedMotion(false);
    AppToast::show(m_screen, error(QStringLiteral("复制失败")));
    EXPECT_EQ(AppToast::currentView()->motionValue(), 0.0);
    AppMotion::setReducedMotion(true);
}

}  // namespace
}  // namespace corvane
