#pragma once

#include "app/shell/navigation/shell_nav_item.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace corvane {

class CustomerServiceEntryButton;
class SidebarAvatarMenu;
class SidebarNavItem;

// The desktop navigation: the logo, one tile per item, and at the bottom the customer-service
// button and the avatar menu. 76 wide with labels from a window of 900, 64 wide with icons only
// below that.
class AppSidebar : public QWidget {
    Q_OBJECT

public:
    static constexpr char kKey[] = "home-sidebar-desktop-surface";
    static constexpr char kLogoSurfaceKey[] = "home-sidebar-logo-surface";
    static constexpr char kLogoKey[] = "home-sidebar-logo";
    static constexpr char kLogoAsset[] = "assets/images/home/navigation_logo.png";
    static constexpr int kWideWidth = 76;
    static constexpr int kNarrowWidth = 64;

    explicit AppSidebar(QWidget* parent = nullptr);

    static int widthFor(int windowWidth);

    void setItems(const QList<ShellNavItem>& items);
    const QList<ShellNavItem>& items() const { return m_items; }
    void setLocation(const QString& location);
    // Labels only from a window width of 900.
    void setWindowWidth(int windowWidth);
    void setAvatarUrl(const std::optional<QString>& url);

    QList<SidebarNavItem*> tiles() const { return m_tiles; }
    SidebarNavItem* tileFor(const QString& route) const;
    CustomerServiceEntryButton* customerServiceButton() const { return m_customerService; }
    SidebarAvatarMenu* avatarMenu() const { return m_avatar; }

signals:
    void navigateRequested(const QString& route);
    void customerServiceRequested();
    void profileRequested();
    void settingsRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildTiles();
    void refreshTiles();

    QList<ShellNavItem> m_items;
    QString m_location;
    int m_windowWidth = 900;
    QVBoxLayout* m_tileColumn = nullptr;
    QList<SidebarNavItem*> m_tiles;
    CustomerServiceEntryButton* m_customerService = nullptr;
    SidebarAvatarMenu* m_avatar = nullptr;
};

}  // namespace corvane
