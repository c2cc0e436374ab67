#pragma once

#include "app/ui/widgets/app_accessibility.h"
#include "app/ui/widgets/app_icon.h"

#include <QWidget>

namespace corvane {

class AppTween;

// A tile of the desktop sidebar: an icon over a label, filled while selected or hovered, with a
// short accent bar at the top while selected. Compact tiles hide the label.
class SidebarNavItem : public QWidget, public AppAccessibleNode {
    Q_OBJECT

public:
    static constexpr int kAnimationMs = 180;

    SidebarNavItem(AppIcon icon, QString label, QWidget* parent = nullptr);
    ~SidebarNavItem() override;

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }
    bool isHovered() const { return m_hovered; }
    QString label() const { return m_label; }

    // The tile's fill, the content colour and the accent bar's opacity once their motion ends.
    QColor targetFill() const;
    QColor contentColor() const;
    qreal targetBarOpacity() const { return m_selected ? 1.0 : 0.0; }
    // As painted now.
    QColor currentFill() const;
    qreal currentBarOpacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleLabel() const override { return m_label; }
    bool accessibleEnabled() const override { return isEnabled(); }
    void accessiblePress() override { emit tapped(); }

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setHovered(bool hovered);
    void refresh();

    AppIcon m_icon;
    QString m_label;
    bool m_selected = false;
    bool m_compact = false;
    bool m_hovered = false;
    bool m_pressed = false;
    AppTween* m_fill;
    AppTween* m_bar;
};

// Whether the sidebar item of itemPath is selected at location: the location starts with the
// path; the home item ("/") only at "/" and "/home".
bool sidebarItemSelected(const QString& itemPath, const QString& location);
// Sidebar tiles hide their labels from 600 up to 900 px of window width.
bool sidebarItemsCompact(int windowWidth);

}  // namespace corvane
