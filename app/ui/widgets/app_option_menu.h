#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace corvane {

class AppPressable;

// The menus of the choice controls: the select field's standard menu, its desktop flyout, the
// compact dropdown's menu, and an item's actions menu (the dropdown's look with rows 48 high).
enum class AppOptionMenuStyle { select, desktopFlyout, dropdown, actions };

struct AppOptionMenuItem {
    QString label;
    bool selected = false;

    bool operator==(const AppOptionMenuItem&) const = default;
};

// A popup list of options below an anchor. It emits chosen(index) for a tapped item and closes;
// closed() follows every way it closes.
class AppOptionMenu : public QWidget {
    Q_OBJECT

public:
    AppOptionMenu(AppOptionMenuStyle style, const QList<AppOptionMenuItem>& items, bool itemsEnabled, QWidget* anchor);
    ~AppOptionMenu() override;

    // Shows the menu below the anchor, offset by gap px, its surface between minWidth and
    // maxWidth wide.
    void popup(int gap, int minWidth, int maxWidth);

    AppOptionMenuStyle menuStyle() const { return m_style; }
    int count() const { return static_cast<int>(m_rows.size()); }
    // The row of item index, for keyboard and tests.
    AppPressable* row(int index) const;
    // The width of the menu's surface.
    int contentWidth() const;

signals:
    void chosen(int index);
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int naturalWidth() const;

    AppOptionMenuStyle m_style;
    QList<AppOptionMenuItem> m_items;
    QPointer<QWidget> m_anchor;
    QList<AppPressable*> m_rows;
    QScrollArea* m_scroll;
    QWidget* m_column;
    QVBoxLayout* m_columnLayout;
    QVariantAnimation m_fade;
    bool m_closedSent = false;
};

}  // namespace corvane
