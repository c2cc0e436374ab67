#pragma once

#include <QString>
#include <QWidget>

namespace corvane {

// The marker the navigation frame puts above the routed page: whether the location is the
// workbench ("/mv-maker" or below it). Pages look it up through lookupScopeFromContext.
class WorkbenchRouteScope : public QWidget {
    Q_OBJECT

public:
    explicit WorkbenchRouteScope(QWidget* parent = nullptr);

    bool isWorkbenchShown() const { return m_workbenchShown; }
    // From the path of the location; emits changed() only when the flag changes.
    void setLocation(const QString& location);

    // True for "/mv-maker" and any location below it, whatever the query.
    static bool isWorkbenchLocation(const QString& location);

signals:
    void changed(bool workbenchShown);

private:
    bool m_workbenchShown = false;
};

// The flag of the nearest WorkbenchRouteScope above context; true when there is none (a
// workbench page outside the shell counts as shown).
bool lookupScopeFromContext(const QWidget* context);

}  // namespace corvane
