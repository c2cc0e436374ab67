#pragma once

#include "app/core/app_capabilities.h"
#include "app/shell/navigation/shell_icons.h"

#include <QList>
#include <QString>

namespace corvane {

// One entry of the sidebar or the bottom bar.
struct ShellNavItem final {
    ShellGlyph icon = ShellGlyph::home;
    QString label;
    QString route;

    bool operator==(const ShellNavItem&) const = default;
};

// "首页", "工作台", "资产库", "我的短剧", in this order.
const QList<ShellNavItem>& baseShellNavItems();
// What the bottom bar adds after them: "我的".
const ShellNavItem& bottomBarProfileItem();

// The items a navigation shows: "工作台" only with the workbench, "资产库" only with the asset
// library; the bottom bar also lists "我的".
QList<ShellNavItem> shellNavItems(const AppCapabilities& capabilities, bool bottomBar);

// Whether the item of route is selected at the location's path: "/" at "/" and "/home" only,
// any other item when the path starts with its route.
bool isShellNavItemSelected(const QString& route, const QString& location);

// The bottom bar's key of a route ("bottom-nav-home"); ArgumentError naming "route" for a route
// that has none.
QString bottomNavRouteKey(const QString& route);

}  // namespace corvane
