/*
 * Shows the application's frame in a harness window and checks which navigation appears at a given
 * width, where each navigation step ends, and what the frame reports to the rest of the app. A
 * test calls show(), moves with router().go() or navigateFromShellAsync(), lets pending events run
 * with settle(), and then reads widgets, the router's location or the harness's journal of calls.
 * The journal and the count of login prompts add up over a test, so tests clear the journal,
 * compare with a number taken earlier, or expect running totals. Effects that may come later are
 * awaited with waitUntil; a plain expectation demands that the effect has already happened.
 */
#include "app/shell/app_shell.h"

#include "app/core/app_exceptions.h"
#include "app/account/root_scope_providers.h"
#include "app/shell/navigation/app_bottom_bar.h"
#include "app/shell/navigation/app_sidebar.h"
#include "app/shell/navigation/customer_service_entry_button.h"
#include "app/shell/navigation/shell_nav_item.h"
#include "app/shell/navigation/sidebar_avatar_menu.h"
#include "app/workbench/core/workbench_route_scope.h"
#include "app/ui/widgets/app_image.h"
#include "app/ui/widgets/app_pressable.h"
#include "app/ui/widgets/sidebar_nav_item.h"
#include "platform/router.h"
#include "tests/home/home_test_support.h"
#include "tests/ui/shell_test_support.h"
#include "tests/support/await_task.h"

#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace corvane {
namespace {

using testing::awaitTask;
using testing::HomeHarness;

// Keeps the order of the items, so comparing the result with a list also checks the order in which
// the navigation shows them.
QStringList labelsOf(const QList<ShellNavItem>& items) {
    QStringList labels;
    for (const auto& item : items) labels.append(item.label);
    return labels;
}

// gtest builds a new fixture for each test, so every test starts with a harness of its own.
class AppShellTest : public ::testing::Test {
protected:
    // The default lets TEST_F build the fixture without arguments, while a derived fixture can
    // hand over other options before the harness exists.
    explicit AppShellTest(HomeHarness::Options options = {}) : m_harness(options) {}

    // The shell is fetched after showApp() has run, so the pointer belongs to the app just shown.
    AppShell* show(int width, int height = 800) {
        m_harness.showApp(width, height);
        return m_harness.shell();
    }
    platform::Router& router() { return m_harness.router(); }
    // Handles the events pending now and returns without waiting for later ones; an effect that
    // depends on a later answer needs waitUntil instead.
    void settle() { QCoreApplication::processEvents(); }

    // Declared before the harness, so it is built first and destroyed last and covers the
    // harness's whole life.
    testing::ScopedReducedMotion m_still;
    HomeHarness m_harness;
};

// One shell is resized through all the widths, so this also covers changing the layout while the
// app is running.
TEST_F(AppShellTest, TheWidthDecidesTheNavigation) {
    auto* shell = show(1440);
    ASSERT_NE(shell, nullptr);
    struct Case {
        int width;
        bool mobile;
        int sidebarWidth;
        bool labels;
    };
    // The widths sit on both sides of each limit: 599 is still mobile and 600 gets a sidebar of 64
    // without labels; 899 keeps that one and 900 gets a sidebar of 76 with labels.
    const std::vector<Case> cases = {
        {599, true, 0, false}, {600, false, 64, false}, {899, false, 64, false}, {900, false, 76, true},
        {1440, false, 76, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        m_harness.window()->resize(c.width, 800);
        // Layout follows the resize through events, so geometry and visibility are read only after
        // these have been handled.
        settle();
        EXPECT_EQ(shell->isMobileLayout(), c.mobile);
        EXPECT_EQ(shell->isBottomBarShown(), c.mobile);
        EXPECT_EQ(shell->findChild<QWidget*>(QStringLiteral("app-shell"))->isVisible(), !c.mobile);
        EXPECT_EQ(shell->findChild<QWidget*>(QStringLiteral("app-shell-mobile-content-safe-area"))->isVisible(), c.mobile);
        EXPECT_EQ(shell->sidebar()->isVisible(), !c.mobile);
        if (!c.mobile) {
            EXPECT_EQ(shell->sidebar()->width(), c.sidebarWidth);
            // The content has to start exactly where the sidebar ends: at 900 both numbers are 76,
            // with neither a gap nor an overlap.
            EXPECT_EQ(shell->content()->geometry().left(), c.sidebarWidth);
            for (auto* tile : shell->sidebar()->tiles()) EXPECT_EQ(tile->isCompact(), !c.labels);
        } else {
            EXPECT_EQ(shell->bottomBar()->height(), 64);
            // QRect::bottom() is top + height - 1, hence the + 1. In a shell 800 high, a bar of 64
            // starts at 736, has a bottom() of 799 and so ends flush with the shell.
            EXPECT_EQ(shell->bottomBar()->geometry().bottom() + 1, shell->height());
        }
    }
    // The last case left the window 1440 wide, so the bar is hidden by now; its items can be read
    // all the same.
    QStringList barLabels;
    for (auto* item : shell->bottomBar()->barItems()) barLabels.append(item->item().label);
    EXPECT_EQ(barLabels, (QStringList{QStringLiteral("首页"), QStringLiteral("工作台"), QStringLiteral("资产库"),
                                      QStringLiteral("我的短剧"), QStringLiteral("我的")}));
    EXPECT_EQ(shell->sidebar()->tiles().size(), 4) << "the sidebar leads to the profile through the avatar";
}

// At 500 the bottom bar would normally show, so its absence comes from the route alone. At 700 the
// layout has a sidebar, and the same route does not hide it.
TEST_F(AppShellTest, TheWorkbenchTakesTheWholeNarrowWindowButKeepsTheSidebar) {
    m_harness.signIn();
    auto* shell = show(500);
    router().go(QStringLiteral("/mv-maker?project-id=3"));
    settle();
    EXPECT_TRUE(shell->isMobileLayout());
    EXPECT_FALSE(shell->isBottomBarShown());
    EXPECT_TRUE(shell->routeScope()->isWorkbenchShown());
    m_harness.window()->resize(700, 800);
    settle();
    EXPECT_TRUE(shell->sidebar()->isVisible());
    // The tile is looked up by its bare route while the location carries a query, so the selection
    // has to disregard the query.
    EXPECT_TRUE(shell->sidebar()->tileFor(QStringLiteral("/mv-maker"))->isSelected());
}

TEST_F(AppShellTest, ItemsAreSelectedByTheLocationsPath) {
    struct Case {
        const char* route;
        const char* location;
        bool selected;
    };
    // A subpath counts for its route and the query is ignored: "/my-dramas/12?x=1" selects
    // "/my-dramas". "/" must not match as a prefix, or home would be selected on "/my-dramas" too;
    // "/home" selects it as another name for the same page.
    const std::vector<Case> cases = {
        {"/", "/", true},           {"/", "/home", true},           {"/", "/my-dramas", false},
        {"/my-dramas", "/my-dramas", true}, {"/my-dramas", "/my-dramas/12?x=1", true}, {"/mv-maker", "/", false},
        {"/mv-maker", "/mv-maker?project-id=3", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.route) + " at " + c.location);
        EXPECT_EQ(isShellNavItemSelected(QString::fromLatin1(c.route), QString::fromLatin1(c.location)), c.selected);
    }
    m_harness.signIn();
    auto* shell = show(1200);
    router().go(QStringLiteral("/my-dramas"));
    settle();
    for (auto* tile : shell->sidebar()->tiles()) {
        SCOPED_TRACE(tile->label().toStdString());
        // Checks each tile in both directions, so a second selected tile fails just as a missing
        // selection does.
        EXPECT_EQ(tile->isSelected(), tile->label() == QStringLiteral("我的短剧"));
    }
    // At 1200 the bottom bar is not shown, yet its selection has to follow the location too, so
    // that it is right once the window gets narrow.
    EXPECT_TRUE(shell->bottomBar()->itemFor(QStringLiteral("/my-dramas"))->isSelected());
    EXPECT_NE(shell->findChild<QWidget*>(QStringLiteral("bottom-nav-my-dramas-active")), nullptr);
}

TEST_F(AppShellTest, RouteKeysOfTheBottomBarAndTheirErrors) {
    auto* shell = show(500);
    auto* item = shell->bottomBar()->itemFor(QStringLiteral("/"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->objectName(), QStringLiteral("bottom-nav-home"));
    EXPECT_NE(item->findChild<QWidget*>(QStringLiteral("bottom-nav-home-semantics")), nullptr);
    EXPECT_NE(item->findChild<QWidget*>(QStringLiteral("bottom-nav-home-touch-target")), nullptr);
    // isVisibleTo(item) asks whether the marker would show if the item did, so the answer does not
    // depend on the widgets above the item.
    EXPECT_TRUE(item->findChild<QWidget*>(QStringLiteral("bottom-nav-home-active"))->isVisibleTo(item));
    EXPECT_EQ(bottomNavRouteKey(QStringLiteral("/commercial")), QStringLiteral("bottom-nav-commercial"));
    // The error has to name the argument at fault. If nothing is thrown, ADD_FAILURE reports it;
    // an exception of another type passes the catch and fails the test through gtest.
    try {
        bottomNavRouteKey(QStringLiteral("/settings"));
        ADD_FAILURE() << "a route without a key";
    } catch (const ArgumentError& error) {
        EXPECT_EQ(error.name(), QStringLiteral("route"));
    }
}

// The flags go in through the harness's options, because the harness has already been built when a
// test body runs.
class ShellWithoutWorkbenchTest : public AppShellTest {
protected:
    ShellWithoutWorkbenchTest() : AppShellTest({.flags = {.commercial = true, .mvMaker = false}}) {}
};

TEST_F(ShellWithoutWorkbenchTest, NeitherNavigationListsTheWorkbench) {
    const auto capabilities = *m_harness.scope().read(appCapabilitiesProvider);
    // The second argument decides whether the profile entry closes the list: with false it is left
    // out, as in the sidebar, and with true it is there, as in the bottom bar.
    EXPECT_EQ(labelsOf(shellNavItems(capabilities, false)),
              (QStringList{QStringLiteral("首页"), QStringLiteral("资产库"), QStringLiteral("我的短剧")}));
    EXPECT_EQ(labelsOf(shellNavItems(capabilities, true)),
              (QStringList{QStringLiteral("首页"), QStringLiteral("资产库"), QStringLiteral("我的短剧"), QStringLiteral("我的")}));
    auto* shell = show(1200);
    EXPECT_EQ(shell->sidebar()->tileFor(QStringLiteral("/mv-maker")), nullptr);
}

TEST_F(AppShellTest, NavigationGoesThroughTheSignInGateOnlyWhereItMust) {
    auto* shell = show(1200);
    struct Case {
        const char* name;
        bool signedIn;
        QString from;
        QString route;
        QString location;
        int prompts;
        QStringList entryCalls;
    };
    // The location is where the shell ends up, not where it was asked to go. With the login
    // closed, "/asset-library" leaves it on "/" and counts one prompt. Signed in, "/mv-maker" from
    // "/" makes one openEntry call and ends on project 42, while from project 3 it neither calls
    // nor moves.
    const std::vector<Case> cases = {
        {"settings while signed out", false, QStringLiteral("/"), QStringLiteral("/settings"), QStringLiteral("/settings"), 0, {}},
        {"square while signed out", false, QStringLiteral("/"), QStringLiteral("/commercial"), QStringLiteral("/commercial"), 0, {}},
        {"asset library, login closed", false, QStringLiteral("/"), QStringLiteral("/asset-library"), QStringLiteral("/"), 1, {}},
        {"workbench, login closed", false, QStringLiteral("/"), QStringLiteral("/mv-maker"), QStringLiteral("/"), 1, {}},
        {"asset library signed in", true, QStringLiteral("/"), QStringLiteral("/asset-library"), QStringLiteral("/asset-library"), 0, {}},
        {"workbench opens the entry", true, QStringLiteral("/"), QStringLiteral("/mv-maker"),
         QStringLiteral("/mv-maker?project-id=42"), 0, {QStringLiteral("openEntry:u-1")}},
        {"workbench while on a project", true, QStringLiteral("/mv-maker?project-id=3"), QStringLiteral("/mv-maker"),
         QStringLiteral("/mv-maker?project-id=3"), 0, {}},
        {"profile", true, QStringLiteral("/"), QStringLiteral("/profile"), QStringLiteral("/profile"), 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one harness, so each sets the account itself instead of inheriting it
        // from the case before.
        if (c.signedIn) {
            m_harness.signIn();
        } else {
            m_harness.signOut();
        }
        router().go(c.from);
        settle();
        // Cleared only after the starting point is reached, since signing in and going there may
        // record calls too. The prompts are a running total, so only the difference to the number
        // before the step counts.
        m_harness.journal->calls.clear();
        const int before = *m_harness.loginPrompts;
        awaitTask(shell->navigateFromShellAsync(c.route));
        EXPECT_EQ(router().location(), c.location);
        EXPECT_EQ(*m_harness.loginPrompts - before, c.prompts);
        EXPECT_EQ(m_harness.journal->entryCalls(), c.entryCalls);
    }
    // Only the last case goes to "/profile" and the journal has not been cleared since, so the one
    // reload belongs to that arrival.
    ASSERT_TRUE(
        testing::waitUntil([&] { return m_harness.journal->count(QStringLiteral("reloadProfileOverview")) == 1; }));
}

TEST_F(AppShellTest, TheProjectListReloadsOnceOnArrivalAndInPlaceOnATap) {
    m_harness.signIn();
    auto* shell = show(1200);
    settle();
    // The journal is not cleared in this test, so the expected numbers add up: 1 on arrival, still
    // 1 after a rebuild, 2 after the tap, 3 with the new account and 4 on coming back.
    const auto reloads = [&] { return m_harness.journal->count(QStringLiteral("reloadMyDramas")); };
    awaitTask(shell->navigateFromShellAsync(QStringLiteral("/my-dramas")));
    ASSERT_TRUE(testing::waitUntil([&] { return reloads() == 1; }));
    shell->rebuild();  // the same account and location again
    settle();
    EXPECT_EQ(reloads(), 1);
    awaitTask(shell->navigateFromShellAsync(QStringLiteral("/my-dramas")));
    // Checked without waiting: the reload has to be recorded by the time the navigation task ends.
    EXPECT_EQ(reloads(), 2) << "a tap on the shown list reloads it in place";
    m_harness.signIn(QStringLiteral("u-2"));
    ASSERT_TRUE(testing::waitUntil([&] { return reloads() == 3; })) << "a new account on the page reloads it";
    // No events are handled between the two moves, and the short stop at "/" still has to count as
    // leaving the list.
    router().go(QStringLiteral("/"));
    router().go(QStringLiteral("/my-dramas"));
    ASSERT_TRUE(testing::waitUntil([&] { return reloads() == 4; })) << "every arrival reloads once";
}

TEST_F(AppShellTest, LeavingTheWorkbenchAndChangingTheAccountAreReported) {
    m_harness.signIn();
    // The journal's project id becomes the suffix of recorded calls such as "onWorkbenchLeft:9",
    // which lets the test count them by their exact text.
    m_harness.journal->activeProjectId = 9;
    show(1200);
    settle();
    // Drops what the sign-in and the first showing recorded, so the counts below start from zero.
    m_harness.journal->calls.clear();
    router().go(QStringLiteral("/mv-maker?project-id=9"));
    // There is no settle() after this: the report has to be made as soon as the router has moved.
    router().go(QStringLiteral("/my-dramas/x"));
    EXPECT_EQ(m_harness.journal->count(QStringLiteral("onWorkbenchLeft:9")), 1);
    router().go(QStringLiteral("/"));
    EXPECT_EQ(m_harness.journal->count(QStringLiteral("onWorkbenchLeft:9")), 1) << "only when the workbench is left";

    // Changing straight from one user to another is one identity change; the sign-out further down
    // is another, which makes two.
    m_harness.signIn(QStringLiteral("u-2"));
    EXPECT_EQ(m_harness.journal->count(QStringLiteral("resetForIdentityChange:9")), 1);
    ASSERT_TRUE(testing::waitUntil(
        [&] { return m_harness.journal->count(QStringLiteral("preloadRealNameStatus")) == 1; }));
    m_harness.signOut();
    EXPECT_EQ(m_harness.journal->count(QStringLiteral("resetForIdentityChange:9")), 2);
    m_harness.signIn(QStringLiteral("u-2"));
    settle();
    EXPECT_EQ(m_harness.journal->count(QStringLiteral("preloadRealNameStatus")), 2) << "a new session of the same user";
}

TEST_F(AppShellTest, TheDrawerResumesTheChatWhenItOpensAndPausesItWhenItCloses) {
    auto* shell = show(1200);
    auto& journal = *m_harness.journal;
    QTest::mouseClick(shell->sidebar()->customerServiceButton(), Qt::LeftButton);
    ASSERT_TRUE(shell->customerServiceDrawer()->isOpen());
    // The whole list is compared, so neither showing the app nor the click may record anything
    // besides the resume.
    EXPECT_EQ(journal.calls, (QStringList{QStringLiteral("chat.resume")}));

    QTest::mouseClick(shell->customerServiceDrawer()->findChild<QWidget*>(QStringLiteral("customer-service-drawer-close")),
                      Qt::LeftButton);
    EXPECT_EQ(journal.calls, (QStringList{QStringLiteral("chat.resume"), QStringLiteral("chat.pause")}));
    // The frame keeps no timer of its own: the time that passes is the chat's to count.
    m_harness.clock->advance(std::chrono::minutes(10));
    EXPECT_EQ(journal.calls.size(), 2);

    // The second round uses the methods instead of clicks and has to report the same pair again,
    // so the totals become 2 and 2.
    shell->openCustomerService();
    shell->customerServiceDrawer()->close();
    EXPECT_EQ(journal.count(QStringLiteral("chat.resume")), 2);
    EXPECT_EQ(journal.count(QStringLiteral("chat.pause")), 2);
}

TEST_F(AppShellTest, TheAvatarMenuLeadsToCustomerServiceProfileAndSettings) {
    auto* shell = show(1200);
    auto* avatar = shell->sidebar()->avatarMenu();
    EXPECT_EQ(avatar->avatar()->objectName(), QStringLiteral("current-user-avatar-placeholder"));
    avatar->openMenuAt(QPoint(10, 10));
    auto* popup = avatar->popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->row(0)->objectName(), QStringLiteral("home-sidebar-customer-service-menu"));
    EXPECT_EQ(popup->row(2)->objectName(), QStringLiteral("home-sidebar-settings-menu"));
    EXPECT_EQ(popup->row(1)->height(), 44);
    // Emits the row's signal directly, so this covers where the row leads and not its clickable
    // area.
    emit popup->row(2)->tapped();
    ASSERT_TRUE(testing::waitUntil([&] { return router().location() == QStringLiteral("/settings"); }));
    EXPECT_EQ(*m_harness.loginPrompts, 0);

    avatar->openMenuAt(QPoint(10, 10));
    // The popup is fetched anew, as the pointer from the first opening may not belong to the menu
    // shown now.
    emit avatar->popup()->row(0)->tapped();
    EXPECT_TRUE(shell->customerServiceDrawer()->isOpen());

    avatar->setAvatarUrl(QStringLiteral("assets/images/home/navigation_logo.png"));
    // The avatar is fetched again after the URL is set: the placeholder gives way to an AppImage
    // whose object name ends in that URL.
    auto* image = qobject_cast<AppImage*>(avatar->avatar());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->objectName(), QStringLiteral("current-user-avatar-assets/images/home/navigation_logo.png"));
    EXPECT_EQ(image->origin(), AppImageOrigin::asset);
    // The wait ends on any state other than loading, so a failed load shows as a wrong state below
    // instead of as a timeout.
    ASSERT_TRUE(testing::waitUntil([&] { return image->state() != AppImageState::loading; }));
    EXPECT_EQ(image->state(), AppImageState::loaded) << "the bundled asset";
}

}  // namespace
}  // namespace corvane
