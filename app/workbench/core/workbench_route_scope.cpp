/*
 * Keeps a flag that tells whether the current location belongs to the workbench, and lets widgets
 * below the marker find it. setLocation() derives the flag from the path and signals a change,
 * while lookupScopeFromContext() climbs the parent chain and reads the flag as it stands at that
 * moment.
 */
#include "app/workbench/core/workbench_route_scope.h"

#include <QUrl>

namespace corvane {

WorkbenchRouteScope::WorkbenchRouteScope(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("workbench-route-scope"));
}

void WorkbenchRouteScope::setLocation(const QString& location) {
    const bool shown = isWorkbenchLocation(location);
    // The flag starts as false, so a first location outside the workbench emits nothing.
    if (shown == m_workbenchShown) return;
    // Stored before the signal, so a slot that calls isWorkbenchShown() sees the new value.
    m_workbenchShown = shown;
    emit changed(shown);
}

bool WorkbenchRouteScope::isWorkbenchLocation(const QString& location) {
    const QUrl url(location);
    const QString path = url.isValid() ? url.path() : location;
    // The slash in the prefix keeps out siblings: "/mv-maker/12?tab=1" has the path "/mv-maker/12"
    // and matches, "/mv-makers" does not.
    return path == QLatin1String("/mv-maker") || path.startsWith(QLatin1String("/mv-maker/"));
}

bool lookupScopeFromContext(const QWidget* context) {
    // The search begins with context itself; a null context skips the loop and counts as shown.
    for (const QWidget* widget = context; widget; widget = widget->parentWidget()) {
        if (const auto* scope = qobject_cast<const WorkbenchRouteScope*>(widget)) return scope->isWorkbenchShown();
    }
    return true;
}

}  // namespace corvane
