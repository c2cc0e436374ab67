#pragma once

#include "app/ui/widgets/app_accessibility.h"
#include "app/ui/widgets/app_icon.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

namespace corvane {

struct AppListTileConfig {
    AppIcon icon;
    QString title;
    std::optional<QString> subtitle;
    std::function<void()> onTap;  // none: no chevron, not tappable
    std::optional<QColor> color;  // icon and title; the theme's icon and text colours otherwise
};

// A settings row: icon, title, optional subtitle and, when it can be tapped, a chevron.
class AppListTile : public QWidget, public AppAccessibleNode {
    Q_OBJECT

public:
    explicit AppListTile(AppListTileConfig config, QWidget* parent = nullptr);

    bool isTappable() const { return static_cast<bool>(m_config.onTap); }
    bool showsChevron() const { return isTappable(); }
    QColor titleColor() const;
    QColor iconColor() const;

    QSize sizeHint() const override;

    QAccessible::Role accessibleRole() const override { return isTappable() ? QAccessible::Button : QAccessible::StaticText; }
    QString accessibleLabel() const override;
    bool accessibleEnabled() const override { return true; }
    void accessiblePress() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    AppListTileConfig m_config;
    bool m_hovered = false;
};

}  // namespace corvane
