#pragma once

#include <QAccessible>
#include <QString>

namespace corvane {

// What a shared control tells assistive technology: one node with a role, a label and an
// enabled state that may differ from QWidget's (a loading button is disabled for it).
class AppAccessibleNode {
public:
    virtual ~AppAccessibleNode() = default;
    virtual QAccessible::Role accessibleRole() const = 0;
    virtual QString accessibleLabel() const = 0;
    virtual bool accessibleEnabled() const = 0;
    virtual void accessiblePress() {}
    // A tab or chip that is the current one of its row.
    virtual bool accessibleSelected() const { return false; }
    // Painted controls draw their text themselves; composite ones keep their children visible.
    virtual bool accessibleHidesChildren() const { return true; }
};

// Registers the factory that serves every widget implementing AppAccessibleNode; idempotent.
void installAppAccessibility();

}  // namespace corvane
