/*
 * Builds the app's router: which pages exist, which of them sit inside the shell, and who may open
 * them. The route table is filtered by capability, then split into shell branches and top-level
 * routes. Every redirect decision goes through the guard, which reads a session view shared with a
 * listener; that listener updates the view and refreshes the router when the sign-in state
 * changes. The small route data types turn router state into typed ids and back into locations.
 */
#include "app/shell/routes.h"

#include "app/account/auth_state_notifier.h"
#include "app/account/root_scope_providers.h"
#include "app/shell/app_shell.h"
#include "app/shell/home/home_page.h"
#include "app/shell/inspiration/inspiration_detail_opener.h"
#include "app/shell/pages/app_settings_page.h"
#include "app/shell/pages/feature_unavailable_page.h"
#include "app/shell/pages/login_route_page.h"
#include "app/shell/pages/my_dramas_page.h"
#include "app/shell/pages/profile_page.h"
#include "app/shell/pages/route_pages.h"
#include "app/shell/pages/workbench_page.h"
#include "app/workbench/assets/library/asset_library_page.h"

#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

namespace corvane {

namespace {

// For routes whose page ignores the router state; the empty pageKey leaves them without a key of
// their own.
platform::RouteDefinition fixedRoute(const QString& path, std::function<QWidget*()> build) {
    return {.path = path, .build = [build = std::move(build)](const platform::RouterState&) { return build(); },
            .pageKey = {}};
}

// Exactly one non-empty segment may follow the prefix: "/work-detail/42" matches, "/work-detail/"
// and "/work-detail/42/edit" do not.
const QRegularExpression& workDetailPattern() {
    static const QRegularExpression pattern(QStringLiteral("^/work-detail/[^/]+$"));
    return pattern;
}

}  // namespace

// The order matters: appRouterConfig creates the shell branches in the order of this table. The
// second value of an entry is the capability it depends on, or nullopt for a route that is present
// regardless.
std::vector<AppRouteEntry> routeTable(platform::ProviderRef ref) {
    std::vector<AppRouteEntry> table;
    table.push_back({fixedRoute(kHomeRoutePath, [ref] { return new HomePage(ref); }), std::nullopt});
    table.push_back({fixedRoute(kLoginRoutePath, [ref] { return new LoginRoutePage(ref); }), std::nullopt});
    table.push_back({{.path = kWorkDetailRoutePath,
                      .build = [ref](const platform::RouterState& state) {
                          return new WorkDetailPage(ref, WorkDetailRouteData::fromState(state).workId);
                      },
                      .pageKey =
                          [](const platform::RouterState& state) {
                              // The id is part of the key, so works 1 and 2 get different page
                              // keys although they share one route.
                              return QStringLiteral("work-detail-") + WorkDetailRouteData::fromState(state).workId;
                          }},
                     std::nullopt});
    table.push_back({fixedRoute(kSettingsRoutePath, [ref] { return new AppSettingsPage(ref); }), std::nullopt});
    table.push_back({fixedRoute(kFeatureUnavailableRoutePath, [] { return new FeatureUnavailablePage; }), std::nullopt});
    table.push_back({fixedRoute(kProfileRoutePath, [ref] { return new ProfilePage(ref); }), std::nullopt});
    table.push_back({fixedRoute(kMyDramasRoutePath, [ref] { return new MyDramasPage(ref); }), std::nullopt});
    table.push_back(
        {fixedRoute(kAssetLibraryRoutePath, [ref] { return new AssetLibraryPage(ref); }), AppCapabilityId::assetLibrary});
    table.push_back({{.path = kWorkbenchRoutePath,
                      .build = [ref](const platform::RouterState& state) {
                          return new WorkbenchPage(ref, WorkbenchRoute::fromState(state).projectId);
                      },
                      .pageKey = [](const platform::RouterState& state) {
                          return WorkbenchRoute::fromState(state).pageKey();
                      }},
                     AppCapabilityId::workbench});
    table.push_back({fixedRoute(kCommercialRoutePath, [ref] { return buildInspirationSquarePage(ref); }),
                     AppCapabilityId::inspirationSource});
    return table;
}

// Drops the entries whose capability is unavailable and keeps the order of the rest. An entry
// without a capability is kept without asking.
std::vector<AppRouteEntry> availableRoutes(std::vector<AppRouteEntry> entries, const AppCapabilities& capabilities) {
    std::erase_if(entries, [&](const AppRouteEntry& entry) {
        return entry.capability && !capabilities.isAvailable(*entry.capability);
    });
    return entries;
}

// Membership alone counts here: a path in this list gets a shell branch, any other route is placed
// at the top level. The order of this list has no effect on the branches.
const QStringList& shellRoutePaths() {
    static const QStringList paths{kHomeRoutePath,         kProfileRoutePath,   kMyDramasRoutePath,
                                   kAssetLibraryRoutePath, kSettingsRoutePath,  kWorkbenchRoutePath,
                                   kCommercialRoutePath};
    return paths;
}

// Exact paths only. Work detail pages are public as well, but their path varies with the id, so
// isPublicRoutePath matches them by pattern.
const QStringList& publicRoutePaths() {
    static const QStringList paths{kHomeRoutePath, kLoginRoutePath, kSettingsRoutePath, kCommercialRoutePath,
                                   kFeatureUnavailableRoutePath};
    return paths;
}

bool isPublicRoutePath(const QString& location) {
    const QUrl uri(location, QUrl::StrictMode);
    // Query and fragment are cut off before the comparison, so "/work-detail/42?x=1" is tested as
    // "/work-detail/42". Text that is no valid URL is compared whole.
    const QString path = uri.isValid() ? uri.path() : location;
    if (publicRoutePaths().contains(path)) return true;
    return workDetailPattern().match(path).hasMatch();
}

// Returns the location to go to instead, or nullopt to let the navigation proceed. A signed-out
// visitor of a non-public route is sent to login; a signed-in one on the login route is sent
// onward.
std::optional<QString> routeGuard(const AuthSessionView& session, const platform::RouterState& state) {
    const bool signedIn = session.subject.has_value();
    if (!signedIn && !isPublicRoutePath(state.matchedLocation)) {
        // The full location is encoded so that its own "?" and "&" stay inside the one parameter:
        // "/profile?x=1" travels as "%2Fprofile%3Fx%3D1".
        return kLoginRoutePath + QStringLiteral("?") + kLoginFromParameter + QStringLiteral("=") +
               platform::encodeUriComponent(state.location());
    }
    if (signedIn && state.matchedLocation == kLoginRoutePath) {
        const auto from = state.queryParameter(kLoginFromParameter);
        // A missing or empty parameter leads home.
        return from && !from->isEmpty() ? *from : kHomeRoutePath;
    }
    return std::nullopt;
}

WorkDetailRouteData WorkDetailRouteData::fromState(const platform::RouterState& state) {
    return {.workId = state.pathParameter(QStringLiteral("id")).value_or(QString())};
}

// Encoding keeps the id within one path segment: "a/b" becomes "/work-detail/a%2Fb".
QString WorkDetailRouteData::location() const {
    return QStringLiteral("/work-detail/") + platform::encodeUriComponent(workId);
}

// "42" gives project 42. A missing parameter, text such as "abc" or a number beyond 64 bits gives
// no project, which is the route of a new draft.
WorkbenchRoute WorkbenchRoute::fromState(const platform::RouterState& state) {
    const auto text = state.queryParameter(kWorkbenchProjectIdParameter);
    if (!text) return {};
    bool ok = false;
    const qlonglong id = text->toLongLong(&ok);
    return {.projectId = ok ? std::optional<std::int64_t>(id) : std::nullopt};
}

QString WorkbenchRoute::location() const {
    if (!projectId) return kWorkbenchRoutePath;
    return kWorkbenchRoutePath + QStringLiteral("?") + kWorkbenchProjectIdParameter + QStringLiteral("=") +
           QString::number(*projectId);
}

QString WorkbenchRoute::pageKey() const { return WorkbenchPage::keyFor(projectId); }

// Takes deps by value and moves the routes, shell builder and session function out of it.
platform::RouterConfig appRouterConfig(AppRouterDependencies deps) {
    platform::RouterConfig config;
    config.initialLocation = deps.initialLocation;
    platform::ShellRouteDefinition shell{.branches = {}, .build = std::move(deps.shell)};
    for (auto& entry : deps.routes) {
        if (shellRoutePaths().contains(entry.route.path)) {
            // Each shell route gets a branch of its own. A route filtered out earlier leaves no
            // empty branch, so the positions of later branches shift; don't rely on fixed indexes.
            shell.branches.push_back(platform::ShellBranch{.routes = {std::move(entry.route)}});
        } else {
            config.routes.push_back(std::move(entry.route));
        }
    }
    config.shell = std::move(shell);
    config.redirect = [session = std::move(deps.session)](const platform::RouterState& state) {
        // Without a session function the guard sees a default AuthSessionView.
        return routeGuard(session ? session() : AuthSessionView{}, state);
    };
    config.onException = [](platform::Router& router, const platform::RouterState& state) {
        // The check keeps a failure on the fallback page itself from navigating to that same page
        // again.
        if (state.path() != kFeatureUnavailableRoutePath) router.go(kFeatureUnavailableRoutePath);
    };
    return config;
}

const platform::Provider<const QString> initialLocationProvider{
    QStringLiteral("initialLocation"),
    [](platform::ProviderRef&) { return std::make_shared<const QString>(kHomeRoutePath); }};

const platform::Provider<const platform::ShellBuilder> appShellBuilderProvider{
    QStringLiteral("appShellBuilder"),
    [](platform::ProviderRef& ref) { return std::make_shared<const platform::ShellBuilder>(appShellBuilder(ref)); }};

const platform::Provider<platform::Router> appRouterProvider{
    QStringLiteral("appRouter"), [](platform::ProviderRef& ref) {
        const auto capabilities = ref.read(appCapabilitiesProvider);
        const auto initialLocation = ref.read(initialLocationProvider);
        const auto shell = ref.read(appShellBuilderProvider);

        // The redirect reads the latest view; the listener below keeps it current.
        auto session = std::make_shared<AuthSessionView>(ref.read(authSessionViewProvider)->state());
        // The listener is registered before the router exists, so it shares this holder, which is
        // filled once the router is built. A QPointer keeps the listener from owning the router
        // and turns null when the router is destroyed.
        auto router = std::make_shared<QPointer<platform::Router>>();
        ref.listen(authSessionViewProvider, [session, router](AuthSessionViewNotifier& view) {
            *session = view.state();
            // The view is stored before the refresh, because the redirect run by the refresh reads
            // it. A change that arrives while the holder is empty only updates the view.
            if (*router) (*router)->refresh();
        });

        auto value = std::make_shared<platform::Router>(
            appRouterConfig({.routes = availableRoutes(routeTable(ref), *capabilities),
                             .initialLocation = *initialLocation,
                             .session = [session] { return *session; },
                             .shell = *shell}));
        *router = value.get();
        return value;
    }};

}  // namespace corvane
