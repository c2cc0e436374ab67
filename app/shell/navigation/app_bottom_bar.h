#pragma once

#include "app/shell/navigation/shell_nav_item.h"
#include "app/ui/widgets/app_accessibility.h"

#include <QList>
#include <QString>
#include <QWidget>

namespace corvane {

// One item of the bottom bar: the icon over the label, gold while selected. It carries keys
// made from its route key: the item itself, "-semantics" on its accessible node, "-touch-target"
// on what takes the tap and "-active" while selected.
class AppBottomBarItem : public QWidget, public AppAccessibleNode {
    Q_OBJECT

public:
    AppBottomBarItem(ShellNavItem item, QWidget* parent = nullptr);

    const ShellNavItem& item() const { return m_item; }
    QString routeKey() const { return m_key; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QWidget* touchTarget() const { return m_touchTarget; }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleLabel() const override { return m_item.label; }
    bool accessibleEnabled() const override { return isEnabled(); }
    void accessiblePress() override { emit tapped(); }

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ShellNavItem m_item;
    QString m_key;
    bool m_selected = false;
    QWidget* m_semantics;
    QWidget* m_touchTarget;
    QWidget* m_activeMarker;
};

// The mobile navigation: a 64-high bar with the items evenly spaced.
class AppBottomBar : public QWidget {
    Q_OBJECT

public:
    static constexpr char kKey[] = "app-bottom-bar";
    static constexpr int kHeight = 64;

    explicit AppBottomBar(QWidget* parent = nullptr);

    void setItems(const QList<ShellNavItem>& items);
    void setLocation(const QString& location);
    QList<AppBottomBarItem*> barItems() const { return m_items; }
    AppBottomBarItem* itemFor(const QString& route) const;

signals:
    void navigateRequested(const QString& route);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<ShellNavItem> m_model;
    QList<AppBottomBarItem*> m_items;
    QString m_location;
};

}  // namespace corvane
