/*
 * Answers whether a widget lies under the desktop style and tells a subtree when that may have
 * changed. The answer is not cached: each query walks the parent chain, so a widget that keeps a
 * style of its own has to ask again when the change event reaches it.
 */
#include "app/ui/widgets/desktop_style_scope.h"

#include <QCoreApplication>
#include <QVBoxLayout>

namespace corvane {

namespace {

constexpr char kThemeProperty[] = "corvaneDesktopTheme";

}  // namespace

DesktopStyleScope::DesktopStyleScope(QWidget* child, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child) setChild(child);
}

void DesktopStyleScope::setChild(QWidget* child) {
    if (child == m_child) return;
    // Deletion waits for the event loop, while m_child moves to the new widget at once; passing
    // null leaves the scope without a child.
    if (m_child) m_child->deleteLater();
    m_child = child;
    if (child) {
        layout()->addWidget(child);
        notifySubtree(child);
    }
}

void DesktopStyleScope::setActive(bool active) {
    if (active == m_active) return;
    m_active = active;
    notifySubtree(this);
}

bool DesktopStyleScope::appliesTo(const QWidget* widget) {
    // An inactive scope does not end the walk: an active one further out still counts.
    for (auto* w = widget; w; w = w->parentWidget()) {
        if (auto* scope = qobject_cast<const DesktopStyleScope*>(w)) {
            if (scope->isActive()) return true;
        }
    }
    return false;
}

bool DesktopStyleScope::desktopThemeApplies(const QWidget* widget) {
    for (auto* w = widget; w; w = w->parentWidget()) {
        if (auto* scope = qobject_cast<const DesktopStyleScope*>(w); scope && scope->isActive()) return true;
        if (w->property(kThemeProperty).toBool()) return true;
    }
    return false;
}

void DesktopStyleScope::setDesktopTheme(QWidget* container, bool on) {
    if (!container || container->property(kThemeProperty).toBool() == on) return;
    container->setProperty(kThemeProperty, on);
    notifySubtree(container);
}

QEvent::Type DesktopStyleScope::styleChangedEvent() {
    // Registered once; a second registration would give another number, and receivers comparing
    // types would miss the event.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void DesktopStyleScope::notifySubtree(QWidget* root) {
    if (!root) return;
    QEvent event(styleChangedEvent());
    QCoreApplication::sendEvent(root, &event);
    for (auto* w : root->findChildren<QWidget*>()) {
        QEvent childEvent(styleChangedEvent());
        QCoreApplication::sendEvent(w, &childEvent);
    }
}

}  // namespace corvane
