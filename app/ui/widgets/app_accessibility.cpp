/*
 * Bridges widgets that implement AppAccessibleNode to Qt's accessibility tree. Qt asks the
 * installed factory for an interface to an object; the factory finds the node by a cast and wraps
 * it together with its widget. The interface then answers from the node's live state and leaves
 * the rest to QAccessibleWidget.
 */
#include "app/ui/widgets/app_accessibility.h"

#include <QAccessibleActionInterface>
#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QWidget>

#include <mutex>

namespace corvane {

namespace {

class AppAccessibleInterface : public QAccessibleWidget {
public:
    AppAccessibleInterface(QWidget* widget, AppAccessibleNode* node)
        : QAccessibleWidget(widget, node->accessibleRole()), m_node(node) {
        if (qobject_cast<QAbstractButton*>(widget)) addControllingSignal(QStringLiteral("clicked()"));
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            // A name set on the widget by setAccessibleName() wins over the label the control
            // reports.
            const QString explicitName = widget()->accessibleName();
            return explicitName.isEmpty() ? m_node->accessibleLabel() : explicitName;
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // The node's answer replaces QWidget's: a loading button may be enabled as a widget and is
        // still reported as disabled, and not focusable.
        s.disabled = !m_node->accessibleEnabled();
        if (s.disabled) s.focusable = false;
        if (m_node->accessibleSelected()) s.selected = true;
        return s;
    }

    QStringList actionNames() const override {
        if (m_node->accessibleRole() == QAccessible::Button && m_node->accessibleEnabled()) return {pressAction()};
        return QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override {
        if (name == pressAction() && m_node->accessibleEnabled()) {
            // The press goes through the node, so the control itself decides what it does.
            m_node->accessiblePress();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

    // childCount() and child() have to agree: a count above zero with null children would mislead
    // a client walking the tree.
    int childCount() const override { return m_node->accessibleHidesChildren() ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override {
        return m_node->accessibleHidesChildren() ? nullptr : QAccessibleWidget::child(index);
    }

private:
    AppAccessibleNode* m_node;
};

QAccessibleInterface* appAccessibleFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    // A cross-cast: the node is a second base class beside QWidget, so only the runtime type shows
    // it. Null lets Qt go on to its other factories.
    if (auto* node = dynamic_cast<AppAccessibleNode*>(widget)) return new AppAccessibleInterface(widget, node);
    return nullptr;
}

}  // namespace

void installAppAccessibility() {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(appAccessibleFactory); });
}

}  // namespace corvane
