/*
 * Supplies the navigation entries and ties each one to a location and a widget key. The route
 * string is the shared identity: filtering, selection and key lookup all compare it literally, so
 * a route changed in one place must change in the others. shellNavItems starts from the fixed base
 * list, drops what the capabilities lack and appends the profile entry for a bottom bar.
 */
#include "app/shell/navigation/shell_nav_item.h"

#include "app/core/app_exceptions.h"

#include <QUrl>

namespace corvane {

const QList<ShellNavItem>& baseShellNavItems() {
    static const QList<ShellNavItem> items{
        {ShellGlyph::home, QStringLiteral("首页"), QStringLiteral("/")},
        {ShellGlyph::work, QStringLiteral("工作台"), QStringLiteral("/mv-maker")},
        {ShellGlyph::inventory, QStringLiteral("资产库"), QStringLiteral("/asset-library")},
        {ShellGlyph::movieCreation, QStringLiteral("我的短剧"), QStringLiteral("/my-dramas")},
    };
    return items;
}

const ShellNavItem& bottomBarProfileItem() {
    static const ShellNavItem item{ShellGlyph::person, QStringLiteral("我的"), QStringLiteral("/profile")};
    return item;
}

// Entries are skipped, never moved, so with neither capability a bottom bar gets "/", "/my-dramas"
// and "/profile".
QList<ShellNavItem> shellNavItems(const AppCapabilities& capabilities, bool bottomBar) {
    QList<ShellNavItem> items;
    for (const auto& item : baseShellNavItems()) {
        if (item.route == QLatin1String("/mv-maker") && !capabilities.isAvailable(AppCapabilityId::workbench)) continue;
        if (item.route == QLatin1String("/asset-library") && !capabilities.isAvailable(AppCapabilityId::assetLibrary)) {
            continue;
        }
        items.append(item);
    }
    if (bottomBar) items.append(bottomBarProfileItem());
    return items;
}

bool isShellNavItemSelected(const QString& route, const QString& location) {
    const QUrl url(location);
    // path() leaves out query and fragment, so "/mv-maker?project-id=7" is compared as
    // "/mv-maker".
    const QString path = url.isValid() ? url.path() : location;
    // Every absolute path starts with "/", so the prefix test below would select this item
    // everywhere.
    if (route == QLatin1String("/")) return path == QLatin1String("/") || path == QLatin1String("/home");
    return path.startsWith(route);
}

QString bottomNavRouteKey(const QString& route) {
    // A route added to the bottom bar needs a row here, or its lookup ends in the ArgumentError.
    static const QList<std::pair<QString, QString>> keys{
        {QStringLiteral("/"), QStringLiteral("bottom-nav-home")},
        {QStringLiteral("/mv-maker"), QStringLiteral("bottom-nav-workbench")},
        {QStringLiteral("/commercial"), QStringLiteral("bottom-nav-commercial")},
        {QStringLiteral("/asset-library"), QStringLiteral("bottom-nav-asset-library")},
        {QStringLiteral("/my-dramas"), QStringLiteral("bottom-nav-my-dramas")},
        {QStringLiteral("/profile"), QStringLiteral("bottom-nav-profile")},
    };
    for (const auto& [known, key] : keys) {
        if (known == route) return key;
    }
    throw ArgumentError(QStringLiteral("route"), QStringLiteral("has no bottom navigation key"), route);
}

}  // namespace corvane
