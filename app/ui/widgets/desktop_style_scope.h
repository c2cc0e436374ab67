#pragma once

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace corvane {

// Marks a subtree whose shared controls render with the desktop-style control set. The workbench
// page wraps its content in one and switches it with its 600 px breakpoint; every control below
// an active scope renders in desktop style.
class DesktopStyleScope : public QWidget {
    Q_OBJECT

public:
    explicit DesktopStyleScope(QWidget* child = nullptr, QWidget* parent = nullptr);

    // Takes ownership of child; a previous child is deleted.
    void setChild(QWidget* child);
    QWidget* child() const { return m_child; }

    void setActive(bool active);
    bool isActive() const { return m_active; }

    // True when an active scope is among widget's ancestors (or is the widget).
    static bool appliesTo(const QWidget* widget);
    // True under an active scope or under a container marked with the desktop-style theme alone;
    // the select field follows either.
    static bool desktopThemeApplies(const QWidget* widget);
    // Marks a container with the desktop-style theme without the scope.
    static void setDesktopTheme(QWidget* container, bool on);

    // Sent to every widget of a subtree whose style may have changed.
    static QEvent::Type styleChangedEvent();
    static void notifySubtree(QWidget* root);

private:
    QPointer<QWidget> m_child;
    bool m_active = true;
};

}  // namespace corvane
