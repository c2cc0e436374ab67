/*
 * Tests the router on its own, with labels as pages and a small sample configuration that some
 * tests extend with a redirect, an exception handler or a broken page. Each label carries its
 * route's name as object name, which tells the tests which builder ran, while QPointers tell
 * whether a page is still the same widget or has been deleted. Tests that look at pages call
 * view() first; those about matching, redirects and failures need only states and locations.
 */
#include "platform/router.h"
#include "platform/widget_build_guard.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace corvane::platform {
namespace {

// Returns a label without a parent, so whoever receives it has to take ownership.
QWidget* labelPage(const QString& name) {
    auto* page = new QLabel(name);
    page->setObjectName(name);
    return page;
}

// The name is captured by value because the builder runs long after this function has returned.
RouteDefinition route(const QString& path, const QString& name) {
    return {.path = path, .build = [name](const RouterState&) { return labelPage(name); }, .pageKey = {}};
}

// Two top-level routes and a shell of two branches.
RouterConfig sampleConfig() {
    RouterConfig config;
    // The builder and the key of /work/:id dereference the parameter unchecked: a location matches
    // this route only if it has an id segment.
    config.routes = {route(QStringLiteral("/login"), QStringLiteral("login")),
                     {.path = QStringLiteral("/work/:id"),
                      .build = [](const RouterState& s) { return labelPage(QStringLiteral("work-") + *s.pathParameter(QStringLiteral("id"))); },
                      .pageKey = [](const RouterState& s) { return *s.pathParameter(QStringLiteral("id")); }}};
    // The order of the branches gives their indexes: home is branch 0, project is branch 1.
    config.shell = ShellRouteDefinition{
        .branches = {ShellBranch{{route(QStringLiteral("/"), QStringLiteral("home"))}},
                     ShellBranch{{{.path = QStringLiteral("/project"),
                                   .build = [](const RouterState& s) {
                                       return labelPage(QStringLiteral("project-") +
                                                        s.queryParameter(QStringLiteral("id")).value_or(QStringLiteral("new")));
                                   },
                                   .pageKey = [](const RouterState& s) {
                                       // The id decides whether a page can be reused: going from
                                       // /project?id=7 to /project?id=8 changes the key and so
                                       // calls for a new page, though route and branch stay the
                                       // same.
                                       return s.queryParameter(QStringLiteral("id")).value_or(QString());
                                   }}}}},
        .build = {}};
    return config;
}

TEST(RouterTest, MatchesPathsParametersAndQueries) {
    struct Case {
        const char* name;
        QString location;
        QString routePath;  // empty: no match
        QString expectedLocation;
        std::map<QString, QString> pathParameters;
        std::map<QString, QString> queryParameters;
    };
    // Parameters come out decoded while the location stays encoded: /work/%E4%B8%AD yields the id
    // 中 but keeps its escapes. The location is also normalised: /work/42/ loses its trailing slash
    // and an empty string becomes "/". A repeated query name keeps its first value in the map, yet
    // the location still holds both.
    const std::vector<Case> cases{
        {"root", QStringLiteral("/"), QStringLiteral("/"), QStringLiteral("/"), {}, {}},
        {"empty location is the root", QString(), QStringLiteral("/"), QStringLiteral("/"), {}, {}},
        {"path parameter", QStringLiteral("/work/42"), QStringLiteral("/work/:id"), QStringLiteral("/work/42"),
         {{QStringLiteral("id"), QStringLiteral("42")}}, {}},
        {"encoded parameter is decoded", QStringLiteral("/work/%E4%B8%AD"), QStringLiteral("/work/:id"),
         QStringLiteral("/work/%E4%B8%AD"), {{QStringLiteral("id"), QStringLiteral("中")}}, {}},
        {"trailing slash", QStringLiteral("/work/42/"), QStringLiteral("/work/:id"), QStringLiteral("/work/42"),
         {{QStringLiteral("id"), QStringLiteral("42")}}, {}},
        {"extra segment matches nothing", QStringLiteral("/work/42/extra"), QString(), QStringLiteral("/work/42/extra"), {}, {}},
        {"missing parameter matches nothing", QStringLiteral("/work"), QString(), QStringLiteral("/work"), {}, {}},
        {"first value of a repeated query name", QStringLiteral("/project?id=1&id=2"), QStringLiteral("/project"),
         QStringLiteral("/project?id=1&id=2"), {}, {{QStringLiteral("id"), QStringLiteral("1")}}},
        {"query values decoded, plus is a space", QStringLiteral("/login?from=%2Fa%3Fb%3D1&q=a+b"),
         QStringLiteral("/login"), QStringLiteral("/login?from=%2Fa%3Fb%3D1&q=a+b"), {},
         {{QStringLiteral("from"), QStringLiteral("/a?b=1")}, {QStringLiteral("q"), QStringLiteral("a b")}}},
        {"scheme and host are not part of a location", QStringLiteral("https://evil.example/login"),
         QStringLiteral("/login"), QStringLiteral("/login"), {}, {}},
    };
    // One router serves all the cases, since match works out a state for the location it is given
    // and nothing here navigates.
    Router router(sampleConfig());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RouterState state = router.match(c.location);
        EXPECT_EQ(state.routePath, c.routePath);
        EXPECT_EQ(state.matched(), !c.routePath.isEmpty());
        EXPECT_EQ(state.location(), c.expectedLocation);
        EXPECT_EQ(state.pathParameters, c.pathParameters);
        EXPECT_EQ(state.queryParameters, c.queryParameters);
    }
}

// A space becomes %20 and not "+", the marks !*'()~._- stay as they are, and a character outside
// ASCII is escaped byte by byte in UTF-8, so 中 gives three escapes.
TEST(RouterTest, EncodesOneUriComponentLikeTheWeb) {
    EXPECT_EQ(encodeUriComponent(QStringLiteral("/profile?tab=orders")), QStringLiteral("%2Fprofile%3Ftab%3Dorders"));
    EXPECT_EQ(encodeUriComponent(QStringLiteral("a b&c!*'()~._-")), QStringLiteral("a%20b%26c!*'()~._-"));
    EXPECT_EQ(encodeUriComponent(QStringLiteral("中")), QStringLiteral("%E4%B8%AD"));
}

// A branch of the shell keeps its page while another branch or a top-level route is shown, and
// gives it up only for a page with another key. A top-level page is dropped as soon as go leads to
// another route.
TEST(RouterTest, ShellBranchesKeepTheirPagesAliveAndTopLevelPagesGo) {
    Router router(sampleConfig());
    router.view();
    QPointer<QWidget> home = router.currentPage();
    ASSERT_TRUE(home);
    EXPECT_EQ(home->objectName(), QStringLiteral("home"));
    EXPECT_EQ(router.currentBranch(), 0);

    router.go(QStringLiteral("/project?id=7"));
    QPointer<QWidget> project7 = router.currentPage();
    EXPECT_EQ(project7->objectName(), QStringLiteral("project-7"));
    EXPECT_EQ(router.currentBranch(), 1);
    EXPECT_EQ(router.branchPage(0), home.data());

    router.go(QStringLiteral("/"));
    EXPECT_EQ(router.currentPage(), home.data());
    EXPECT_EQ(router.branchPage(1), project7.data());

    // Another key on the same branch builds a new page and drops the old one.
    router.go(QStringLiteral("/project?id=8"));
    EXPECT_EQ(router.currentPage()->objectName(), QStringLiteral("project-8"));
    // Delivers the pending deleteLater events, as no event loop runs in the test. Without this the
    // old page would still exist at the next check.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(project7);

    router.go(QStringLiteral("/work/1"));
    QPointer<QWidget> work1 = router.currentPage();
    // Same route and key: the page stays, whatever else changed.
    router.go(QStringLiteral("/work/1?tab=2"));
    EXPECT_EQ(router.currentPage(), work1.data());
    router.go(QStringLiteral("/login"));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(work1);
    // The login lies outside the shell, and still the home page of branch 0 survives.
    EXPECT_TRUE(home);
}

// Unlike go, push leaves the current page alive underneath. After the pop the very same widget is
// back with its location, and nothing is left to pop because /work/1 was reached with go.
TEST(RouterTest, PushKeepsThePageBelowAndPopReturnsToIt) {
    Router router(sampleConfig());
    router.view();
    router.go(QStringLiteral("/work/1"));
    QPointer<QWidget> below = router.currentPage();
    router.push(QStringLiteral("/work/2"));
    EXPECT_EQ(router.currentPage()->objectName(), QStringLiteral("work-2"));
    EXPECT_TRUE(router.canPop());
    router.pop();
    EXPECT_EQ(router.currentPage(), below.data());
    EXPECT_EQ(router.location(), QStringLiteral("/work/1"));
    EXPECT_FALSE(router.canPop());
}

TEST(RouterTest, RedirectRunsOnNavigationAndOnRefresh) {
    // Shared with the redirect, which reads the current value on each run, so the test can flip it
    // after the configuration has been moved into the router.
    auto signedIn = std::make_shared<bool>(false);
    RouterConfig config = sampleConfig();
    config.redirect = [signedIn](const RouterState& state) -> std::optional<QString> {
        // Compares the path without the query, so /project?id=3 is caught as well. For /login it
        // returns nothing, which ends the chain of redirects.
        if (!*signedIn && state.path() == u"/project") return QStringLiteral("/login");
        return std::nullopt;
    };
    Router router(std::move(config));
    router.go(QStringLiteral("/project?id=3"));
    EXPECT_EQ(router.location(), QStringLiteral("/login"));

    *signedIn = true;
    router.go(QStringLiteral("/project?id=3"));
    EXPECT_EQ(router.location(), QStringLiteral("/project?id=3"));
    *signedIn = false;
    // Runs the redirect again for the location already shown. Changing the flag alone does
    // nothing, as the router knows nothing of it.
    router.refresh();
    EXPECT_EQ(router.location(), QStringLiteral("/login"));
}

TEST(RouterTest, UnmatchedLocationsAndRedirectLoopsReachTheExceptionHandler) {
    // Declared before the router because the handler keeps a reference to it, and locals are
    // destroyed in reverse order.
    std::vector<RouterState> failures;
    RouterConfig config = sampleConfig();
    // The two rules send /work/a to /work/b and back without end, so the router has to notice the
    // cycle and report it. Both paths match a route, which means that only the loop can cause the
    // failure.
    config.redirect = [](const RouterState& state) -> std::optional<QString> {
        if (state.path() == u"/work/a") return QStringLiteral("/work/b");
        if (state.path() == u"/work/b") return QStringLiteral("/work/a");
        return std::nullopt;
    };
    config.onException = [&failures](Router&, const RouterState& state) { failures.push_back(state); };
    Router router(std::move(config));

    router.go(QStringLiteral("/nowhere?x=1"));
    // Stops the test if the count is wrong, since back() on an empty vector is undefined.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures.back().location(), QStringLiteral("/nowhere?x=1"));
    EXPECT_EQ(*failures.back().error, QStringLiteral("No route matches /nowhere?x=1"));
    EXPECT_EQ(router.location(), QStringLiteral("/")) << "what is shown stays until the handler decides";

    router.go(QStringLiteral("/work/a"));
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_TRUE(failures.back().error->startsWith(QStringLiteral("Redirect loop")));
}

TEST(RouterTest, WithoutAHandlerAnUnmatchedLocationShowsANotFoundPage) {
    Router router(sampleConfig());
    router.view();
    router.go(QStringLiteral("/nowhere"));
    auto* label = qobject_cast<QLabel*>(router.currentPage());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Page not found: /nowhere"));
}

TEST(RouterTest, APageWhoseConstructorThrowsIsReplacedAndTheRouterGoesOn) {
    RouterConfig config = sampleConfig();
    // The return type is spelled out because the body only throws: it would be deduced as void,
    // which does not fit a builder that returns a widget.
    config.routes.push_back({.path = QStringLiteral("/broken"),
                             .build = [](const RouterState&) -> QWidget* { throw std::runtime_error("no data"); },
                             .pageKey = {}});
    Router router(std::move(config));
    router.view();
    router.go(QStringLiteral("/broken"));
    ASSERT_NE(router.currentPage(), nullptr);
    EXPECT_EQ(router.currentPage()->objectName(), QStringLiteral("widget-build-error"));

    // Set through a free function and not on the router, so it also reaches routers created later.
    // It is reset below to keep it out of the tests that follow.
    setWidgetErrorBuilder([](const WidgetBuildFailure& failure) {
        auto* replacement = labelPage(QStringLiteral("custom-error"));
        replacement->setProperty("failure", failure.message);
        return replacement;
    });
    // Leaves the broken route first. Going to it again from itself would be the same route and
    // key, and the page already there could stay instead of being built with the new error
    // builder.
    router.go(QStringLiteral("/work/9"));
    router.go(QStringLiteral("/broken"));
    EXPECT_EQ(router.currentPage()->objectName(), QStringLiteral("custom-error"));
    EXPECT_EQ(router.currentPage()->property("failure").toString(), QStringLiteral("no data"));
    setWidgetErrorBuilder({});

    // A failed build must not leave the router stuck: the next navigation shows a normal page.
    router.go(QStringLiteral("/"));
    EXPECT_EQ(router.currentPage()->objectName(), QStringLiteral("home"));
}

TEST(RouterTest, FindsItselfFromAnyWidgetOfItsView) {
    Router router(sampleConfig());
    router.view();
    EXPECT_EQ(Router::of(router.currentPage()), &router);
    // Has no parent and so no link to the view, which is why the lookup ends in null and not in
    // some other router.
    QWidget stranger;
    EXPECT_EQ(Router::of(&stranger), nullptr);
}

}  // namespace
}  // namespace corvane::platform
