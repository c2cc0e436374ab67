#pragma once

#include "app/account/auth_session_view.h"
#include "app/core/app_capabilities.h"
#include "platform/provider_scope.h"
#include "platform/router.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

inline const QString kHomeRoutePath = QStringLiteral("/");
inline const QString kLoginRoutePath = QStringLiteral("/login");
inline const QString kWorkDetailRoutePath = QStringLiteral("/work-detail/:id");
inline const QString kSettingsRoutePath = QStringLiteral("/settings");
inline const QString kFeatureUnavailableRoutePath = QStringLiteral("/feature-unavailable");
inline const QString kProfileRoutePath = QStringLiteral("/profile");
inline const QString kMyDramasRoutePath = QStringLiteral("/my-dramas");
inline const QString kAssetLibraryRoutePath = QStringLiteral("/asset-library");
inline const QString kWorkbenchRoutePath = QStringLiteral("/mv-maker");
inline const QString kCommercialRoutePath = QStringLiteral("/commercial");

// The query parameter that carries the location a signed-out user asked for.
inline const QString kLoginFromParameter = QStringLiteral("from");
inline const QString kWorkbenchProjectIdParameter = QStringLiteral("project-id");

// A route of the app and the capability it needs, if any.
struct AppRouteEntry {
    platform::RouteDefinition route;
    std::optional<AppCapabilityId> capability;
};

// The ten routes, in order, building their pages with ref.
std::vector<AppRouteEntry> routeTable(platform::ProviderRef ref);
// The entries whose capability this build offers.
std::vector<AppRouteEntry> availableRoutes(std::vector<AppRouteEntry> entries, const AppCapabilities& capabilities);

// The routes drawn inside the app shell, one branch each; the others stand alone.
const QStringList& shellRoutePaths();
const QStringList& publicRoutePaths();

// True for the public paths and the work detail pages, whatever the query.
bool isPublicRoutePath(const QString& location);

// The login redirect: a signed-out user on a path that is not public goes to "/login" with the
// whole requested location in `from`; a signed-in user on "/login" goes to `from`, or "/".
std::optional<QString> routeGuard(const AuthSessionView& session, const platform::RouterState& state);

// Routes that carry data build their location from it.
struct WorkDetailRouteData {
    QString workId;

    static WorkDetailRouteData fromState(const platform::RouterState& state);
    QString location() const;
    void go(platform::Router& router) const { router.go(location()); }

    bool operator==(const WorkDetailRouteData&) const = default;
};

struct WorkbenchRoute {
    std::optional<std::int64_t> projectId;  // none: absent or not an integer

    static WorkbenchRoute fromState(const platform::RouterState& state);
    QString location() const;  // "/mv-maker", or "/mv-maker?project-id=<id>"
    QString pageKey() const;
    void go(platform::Router& router) const { router.go(location()); }
    void push(platform::Router& router) const { router.push(location()); }

    bool operator==(const WorkbenchRoute&) const = default;
};

// The pieces the router is made of; the provider builds them from the root scope.
struct AppRouterDependencies {
    std::vector<AppRouteEntry> routes;  // already filtered
    QString initialLocation = kHomeRoutePath;
    std::function<AuthSessionView()> session;
    platform::ShellBuilder shell;
};

platform::RouterConfig appRouterConfig(AppRouterDependencies deps);

// Where the router starts: "/".
extern const platform::Provider<const QString> initialLocationProvider;
// Frames the shell's branches; by default the navigation frame (AppShell).
extern const platform::Provider<const platform::ShellBuilder> appShellBuilderProvider;
// The app's one router; it re-runs the login redirect whenever the session view changes.
extern const platform::Provider<platform::Router> appRouterProvider;

}  // namespace corvane
