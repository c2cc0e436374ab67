/*
 * Drives the workbench route inside a whole shell and checks two things that depend on where the
 * page stands: going inactive flushes once while the page is shown and not while another page is,
 * and the desktop style follows the page's width. Each test signs in, shows the window and
 * navigates before it looks the page up by its object name, because the route is what builds the
 * page.
 */
#include "app/shell/app_shell.h"
#include "app/shell/pages/workbench_page.h"
#include "app/ui/widgets/desktop_style_scope.h"
#include "app/workbench/core/app_lifecycle_watcher.h"
#include "app/workbench/page/workbench_session_gate.h"
#include "platform/router.h"
#include "tests/home/home_test_support.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// The workbench route inside the shell, as the app builds it.
class WorkbenchPageTest : public ::testing::Test {
protected:
    WorkbenchPage* page(const QString& key) const { return m_harness.window()->findChild<WorkbenchPage*>(key); }
    // The application itself changes state, as when the user switches to another app and back.
    static void setApplicationState(Qt::ApplicationState state) {
        // Emitting the signal by hand runs its connected slots but leaves
        // QGuiApplication::applicationState() as it was, so only code that listens to the signal
        // notices the change.
        emit qobject_cast<QGuiApplication*>(QCoreApplication::instance())->applicationStateChanged(state);
    }

    testing::HomeHarness m_harness;
};

TEST_F(WorkbenchPageTest, GoingInactiveOnTheWorkbenchFlushesOnceAndOnAnotherPageNot) {
    m_harness.signIn();
    m_harness.showApp(1200, 800);
    m_harness.router().go(QStringLiteral("/mv-maker"));
    auto* workbench = page(QStringLiteral("mv-maker-project-new"));
    ASSERT_NE(workbench, nullptr) << "the route builds the workbench page, keyed by its project";
    auto* watcher = workbench->gate()->lifecycleWatcher();

    setApplicationState(Qt::ApplicationInactive);
    EXPECT_EQ(watcher->flushCount(), 1);
    // The flush may outlast the signal. With one still running, an unchanged count further down
    // would not show that the other page was the reason.
    ASSERT_TRUE(testing::waitUntil([&] { return !watcher->isFlushing(); }));
    setApplicationState(Qt::ApplicationActive);

    m_harness.router().go(QStringLiteral("/"));
    ASSERT_EQ(page(QStringLiteral("mv-maker-project-new")), workbench) << "the branch keeps the page";
    EXPECT_EQ(workbench->gate()->view(), WorkbenchSessionGate::View::empty) << "a page not shown shows nothing";
    setApplicationState(Qt::ApplicationInactive);
    EXPECT_EQ(watcher->flushCount(), 1) << "another page of the shell is shown";
    setApplicationState(Qt::ApplicationActive);
}

TEST_F(WorkbenchPageTest, TheDesktopStyleWrapsThePageFromSixHundredPixels) {
    m_harness.signIn();
    m_harness.showApp(1200, 800);
    m_harness.router().go(QStringLiteral("/mv-maker?project-id=3"));
    auto* workbench = page(QStringLiteral("mv-maker-project-3"));
    ASSERT_NE(workbench, nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(workbench->desktopScope()->isActive());
    m_harness.window()->resize(500, 800);
    // The window's new size reaches the page through layout, so the wait is on the page's own
    // width; an earlier check could still meet the wide layout.
    ASSERT_TRUE(testing::waitUntil([&] { return workbench->width() < WorkbenchPage::kDesktopFrom; }));
    EXPECT_FALSE(workbench->desktopScope()->isActive());
}

}  // namespace
}  // namespace corvane
