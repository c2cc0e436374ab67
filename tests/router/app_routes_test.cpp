/*
 * Drives the app's routes, login redirect and login gate through a provider scope built per test.
 * Most tests make a scope, perhaps sign a user in, navigate, and then compare the resulting
 * location or page. Scope and router live in the fixture, and the router is cached from the first
 * read, so a case that swaps the scope lets the old router go first. The login gate is tested
 * apart from the popup by overriding the prompt provider with a scripted answer, and the last test
 * puts the popup back to close it with a mouse click.
 */
#include "app/account/auth_state_notifier.h"
#include "app/account/login/login_page.h"
#include "app/account/login/login_popup_route.h"
#include "app/account/root_scope_providers.h"
#include "app/shell/home/home_page.h"
#include "app/shell/pages/login_route_page.h"
#include "app/shell/pages/route_pages.h"
#include "app/shell/pages/workbench_page.h"
#include "app/shell/routes.h"
#include "app/shell/routes_login_gate.h"
#include "platform/completer.h"
#include "platform/router.h"
#include "tests/support/await_task.h"
#include "tests/support/root_scope_harness.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace corvane {
namespace {

using testing::awaitTask;

// Holds one scope at a time and the router read from it. Members are destroyed in reverse order,
// so the router reference goes before the scope, and the scope before the harness that supplied
// its overrides.
class AppRoutesTest : public ::testing::Test {
protected:
    // Replaces the current scope. It leaves the cached router alone, so a test calling this twice
    // has to call dropRouter in between, or router() would go on answering with the one from the
    // earlier scope.
    void makeScope(FeatureFlags flags = {}, std::vector<platform::ProviderOverride> extra = {}) {
        extra.push_back(featureFlagsProvider.overrideWithValue(std::make_shared<const FeatureFlags>(flags)));
        scope = std::make_unique<platform::ProviderScope>(harness.rootOverrides(std::move(extra)));
    }
    // Reads the provider on the first call only, so whatever a test does to the scope before that
    // call, such as signing in, is already in place when it first gets the router.
    platform::Router& router() {
        if (!m_router) m_router = scope->read(appRouterProvider);
        return *m_router;
    }
    void dropRouter() { m_router.reset(); }

    testing::RootScopeHarness harness;
    std::unique_ptr<platform::ProviderScope> scope;

private:
    std::shared_ptr<platform::Router> m_router;
};

TEST_F(AppRoutesTest, TheLoginRedirectAndTheFallbackLandWhereTheyShould) {
    struct Case {
        const char* name;
        bool signedIn;
        FeatureFlags flags;
        QString location;
        QString lands;
    };
    const FeatureFlags all;
    // The first row shows why from is encoded: in "/profile?tab=orders" the "?" and "=" become %3F
    // and %3D, so the tab stays part of from's value and is not read as a parameter of /login. In
    // the row with a foreign address, only the path /x could remain once scheme and host are
    // dropped, and no route has that path, hence the fallback.
    const std::vector<Case> cases{
        {"signed out, a private page keeps its whole location in from", false, all,
         QStringLiteral("/profile?tab=orders"), QStringLiteral("/login?from=%2Fprofile%3Ftab%3Dorders")},
        {"signed out, a work detail is public", false, all, QStringLiteral("/work-detail/42"),
         QStringLiteral("/work-detail/42")},
        {"signed in, no route matches", true, all, QStringLiteral("/work-detail/42/extra"),
         QStringLiteral("/feature-unavailable")},
        {"signed out, the square is public", false, all, QStringLiteral("/commercial"), QStringLiteral("/commercial")},
        {"signed out, the settings are public", false, all, QStringLiteral("/settings"), QStringLiteral("/settings")},
        {"signed in on login goes to from", true, all, QStringLiteral("/login?from=/my-dramas"),
         QStringLiteral("/my-dramas")},
        {"signed in on login without from goes home", true, all, QStringLiteral("/login"), QStringLiteral("/")},
        {"signed in on login with an empty from goes home", true, all, QStringLiteral("/login?from="),
         QStringLiteral("/")},
        {"signed in, from cannot leave the app", true, all, QStringLiteral("/login?from=https%3A%2F%2Fevil.example%2Fx"),
         QStringLiteral("/feature-unavailable")},
        {"signed out on login stays there", false, all, QStringLiteral("/login?from=%2Fprofile"),
         QStringLiteral("/login?from=%2Fprofile")},
        {"signed out, the workbench asks for the login with its query", false, all,
         QStringLiteral("/mv-maker?project-id=7"), QStringLiteral("/login?from=%2Fmv-maker%3Fproject-id%3D7")},
        {"signed out, an unknown path is not public either", false, all, QStringLiteral("/nope"),
         QStringLiteral("/login?from=%2Fnope")},
        {"signed in, an unknown path falls back", true, all, QStringLiteral("/nope"),
         QStringLiteral("/feature-unavailable")},
        {"without the square, it falls back although it is public", false, FeatureFlags{.commercial = false},
         QStringLiteral("/commercial"), QStringLiteral("/feature-unavailable")},
        {"without the workbench, it falls back", true, FeatureFlags{.mvMaker = false}, QStringLiteral("/mv-maker"),
         QStringLiteral("/feature-unavailable")},
        {"signed in, the asset library opens", true, all, QStringLiteral("/asset-library"),
         QStringLiteral("/asset-library")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before makeScope, otherwise the next router() call would return the router of
        // the previous case with its flags and user.
        dropRouter();
        makeScope(c.flags);
        if (c.signedIn) testing::signInAs(*scope, QStringLiteral("u-1"));
        router().go(c.location);
        EXPECT_EQ(router().location(), c.lands);
    }
    dropRouter();
}

// The query plays no part in the decision, the match is case-sensitive, and a public path does not
// make the paths below it public: /settings is public, /settings/more is not. A work detail needs
// exactly one non-empty segment after /work-detail/.
TEST_F(AppRoutesTest, APublicPathIsOneOfTheFiveOrAWorkDetail) {
    struct Case {
        QString location;
        bool isPublic;
    };
    const std::vector<Case> cases{
        {QStringLiteral("/"), true},
        {QStringLiteral("/login?from=%2Fprofile"), true},
        {QStringLiteral("/settings"), true},
        {QStringLiteral("/commercial"), true},
        {QStringLiteral("/feature-unavailable"), true},
        {QStringLiteral("/work-detail/42"), true},
        {QStringLiteral("/work-detail/42?episode=1"), true},
        {QStringLiteral("/work-detail/"), false},
        {QStringLiteral("/work-detail/42/extra"), false},
        {QStringLiteral("/Work-Detail/42"), false},
        {QStringLiteral("/profile"), false},
        {QStringLiteral("/my-dramas"), false},
        {QStringLiteral("/asset-library"), false},
        {QStringLiteral("/mv-maker"), false},
        {QStringLiteral("/settings/more"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location.toStdString());
        EXPECT_EQ(isPublicRoutePath(c.location), c.isPublic);
    }
}

TEST_F(AppRoutesTest, SigningOutOrInReRunsTheRedirectWhereTheUserIs) {
    makeScope();
    testing::signInAs(*scope, QStringLiteral("u-1"));
    router().go(QStringLiteral("/asset-library"));
    ASSERT_EQ(router().location(), QStringLiteral("/asset-library"));

    // No go call follows: the change of the auth state alone has to move the router. The page left
    // behind is kept in from, which is what brings the user back after the next sign-in.
    testing::signOut(*scope);
    EXPECT_EQ(router().location(), QStringLiteral("/login?from=%2Fasset-library"));

    testing::signInAs(*scope, QStringLiteral("u-1"));
    EXPECT_EQ(router().location(), QStringLiteral("/asset-library"));
    dropRouter();
}

TEST_F(AppRoutesTest, ShellPagesStayAliveAndTheWorkbenchIsKeyedByItsProject) {
    makeScope();
    testing::signInAs(*scope, QStringLiteral("u-1"));
    router().view();
    // Nothing has navigated yet, so this is the page of the start location. A QPointer turns null
    // when its widget is deleted, so the comparison at the end cannot succeed on a stale address.
    QPointer<QWidget> home = router().currentPage();
    ASSERT_TRUE(home);
    EXPECT_EQ(home->objectName(), QString::fromLatin1(HomePage::kKey));

    // "abc" is not a number, so the page counts as having no project: projectId is empty and the
    // name ends in "new", just as without the parameter.
    router().go(QStringLiteral("/mv-maker?project-id=abc"));
    auto* draft = qobject_cast<WorkbenchPage*>(router().currentPage());
    ASSERT_NE(draft, nullptr);
    EXPECT_EQ(draft->objectName(), QStringLiteral("mv-maker-project-new"));
    EXPECT_FALSE(draft->projectId().has_value());

    router().go(QStringLiteral("/mv-maker?project-id=12"));
    QPointer<WorkbenchPage> project12 = qobject_cast<WorkbenchPage*>(router().currentPage());
    ASSERT_TRUE(project12);
    EXPECT_EQ(project12->objectName(), QStringLiteral("mv-maker-project-12"));
    EXPECT_EQ(project12->projectId(), 12);

    router().go(QStringLiteral("/settings"));
    router().go(QStringLiteral("/mv-maker?project-id=12"));
    EXPECT_EQ(router().currentPage(), project12.data()) << "another branch was shown meanwhile";

    router().go(QStringLiteral("/mv-maker?project-id=13"));
    // A widget given to deleteLater dies only when its DeferredDelete event is delivered. No event
    // loop runs here, so the events are delivered by hand before checking that the page of project
    // 12 is gone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(project12);
    EXPECT_EQ(router().currentPage()->objectName(), QStringLiteral("mv-maker-project-13"));

    router().go(QStringLiteral("/"));
    EXPECT_EQ(router().currentPage(), home.data());
    dropRouter();
}

// An id is encoded as a single segment. Left as it is, "a/b" would give /work-detail/a/b, which
// has one segment too many to match the work detail route.
TEST_F(AppRoutesTest, TypedRoutesBuildTheirLocations) {
    EXPECT_EQ(WorkbenchRoute{}.location(), QStringLiteral("/mv-maker"));
    EXPECT_EQ(WorkbenchRoute{.projectId = 5}.location(), QStringLiteral("/mv-maker?project-id=5"));
    EXPECT_EQ(WorkDetailRouteData{.workId = QStringLiteral("42")}.location(), QStringLiteral("/work-detail/42"));
    EXPECT_EQ(WorkDetailRouteData{.workId = QStringLiteral("a/b")}.location(), QStringLiteral("/work-detail/a%2Fb"));
}

// The login prompt of these tests: answers as scripted, optionally signing the user in first.
struct ScriptedPrompt {
    bool answer = false;
    // Independent of answer, so that a prompt can claim success while nobody is signed in.
    bool signsIn = false;
    bool destroysContext = false;
    // Counted in the shared copy that each case makes, not in the table entry.
    int shown = 0;
};

// Takes the pointer by value so that the coroutine frame owns a share of the counter for as long
// as it runs.
QCoro::Task<void> noteRun(std::shared_ptr<int> runs) {
    ++*runs;
    co_return;
}

// The action needs more than a "yes" from the prompt: a user must be signed in afterwards and the
// context widget must still exist. With answer true but signsIn false, the prompt is shown once,
// the result is false and the action runs zero times.
TEST_F(AppRoutesTest, EnsureSignedInThenRunsTheActionOnlyForASignedInUser) {
    struct Case {
        const char* name;
        bool signedInBefore;
        ScriptedPrompt prompt;
        bool expected;
        int promptsShown;
    };
    const std::vector<Case> cases{
        {"signed in: no popup", true, {}, true, 0},
        {"the popup is closed", false, {.answer = false}, false, 1},
        {"the popup says yes but nobody signed in", false, {.answer = true}, false, 1},
        {"the user signs in through the popup", false, {.answer = true, .signsIn = true}, true, 1},
        {"the screen goes away while the popup is open", false,
         {.answer = true, .signsIn = true, .destroysContext = true}, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto prompt = std::make_shared<ScriptedPrompt>(c.prompt);
        // The prompt is built before the widget and the scope exist, so it reaches both
        // indirectly: the widget through this shared holder, the scope through a pointer that is
        // filled in after makeScope.
        auto context = std::make_shared<QPointer<QWidget>>();
        platform::ProviderScope* scopePtr = nullptr;
        // A lambda coroutine reads its captures from the closure, not from its own frame, so the
        // stored LoginPrompt has to outlive the task. The task is awaited to its end while the
        // scope is still there.
        const LoginPrompt scripted = [prompt, context, &scopePtr](QWidget*) -> QCoro::Task<bool> {
            ++prompt->shown;
            if (prompt->signsIn) testing::signInAs(*scopePtr, QStringLiteral("u-2"));
            // Deleting the widget clears the shared QPointer too, so the delete at the end of the
            // case then gets null and does nothing.
            if (prompt->destroysContext) delete context->data();
            co_return prompt->answer;
        };
        makeScope({}, {loginPromptProvider.overrideWithValue(std::make_shared<const LoginPrompt>(scripted))});
        scopePtr = scope.get();
        if (c.signedInBefore) testing::signInAs(*scope, QStringLiteral("u-1"));
        *context = new QWidget;
        auto runs = std::make_shared<int>(0);
        const platform::ProviderRef ref = testing::refOf(*scope);
        const bool ran = awaitTask(ensureSignedInThen(*context, ref, [runs] { return noteRun(runs); }));
        EXPECT_EQ(ran, c.expected);
        EXPECT_EQ(*runs, c.expected ? 1 : 0);
        EXPECT_EQ(prompt->shown, c.promptsShown);
        delete context->data();
        dropRouter();
    }
}

// The co_return is never reached, but it makes this a coroutine: the exception is stored in the
// task and rethrown when awaited, instead of leaving the call itself.
QCoro::Task<void> failingAction() {
    throw std::runtime_error("the action failed");
    co_return;
}

TEST_F(AppRoutesTest, AFailingActionReachesTheCaller) {
    makeScope();
    testing::signInAs(*scope, QStringLiteral("u-1"));
    QWidget context;
    EXPECT_THROW(awaitTask(ensureSignedInThen(&context, testing::refOf(*scope), failingAction)), std::runtime_error);
}

// Wraps the wait in a task, the form awaitTask takes. The test relies on copies of the event
// sharing their state, as the popup completes one copy while this waits on another.
QCoro::Task<void> waitFor(platform::AsyncEvent event) { co_await event.wait(); }

TEST_F(AppRoutesTest, ClosingTheLoginPopupThatLoginOpenedGoesHome) {
    // The real popup, noting when it opens.
    platform::AsyncEvent promptShown;
    makeScope({}, {loginPromptProvider.overrideWith([promptShown](platform::ProviderRef& ref) {
        return std::make_shared<const LoginPrompt>([promptShown, ref](QWidget* context) mutable {
            // Called but not awaited: the task ends only when the popup closes, while the event
            // has to fire as soon as it is open.
            auto shown = LoginPopupRoute::show(context, ref);
            promptShown.complete();
            return shown;
        });
    })});
    QWidget window;
    window.resize(800, 600);
    auto* view = router().view();
    view->setParent(&window);
    view->resize(window.size());
    router().go(QStringLiteral("/login?from=%2Fprofile"));
    auto* page = qobject_cast<LoginRoutePage*>(router().currentPage());
    ASSERT_NE(page, nullptr);
    // Connected before the window is shown, so that a signal sent from then on is recorded.
    QSignalSpy finished(page, &LoginRoutePage::signInStepFinished);
    window.show();

    awaitTask(waitFor(promptShown));
    auto* close = window.findChild<QWidget*>(QString::fromLatin1(LoginPage::kCloseKey));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);

    ASSERT_TRUE(testing::waitUntil([&finished] { return !finished.isEmpty(); }));
    EXPECT_FALSE(finished.first().first().toBool());
    // Home, not the /profile in from: the user is still signed out, and that private page would
    // lead straight back to the login.
    EXPECT_EQ(router().location(), QStringLiteral("/"));
    // The window deletes its children when it goes out of scope, so the view is taken out of it
    // first.
    view->setParent(nullptr);
    dropRouter();
}

}  // namespace
}  // namespace corvane
