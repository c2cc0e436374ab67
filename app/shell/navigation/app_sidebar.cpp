/*
 * Builds a fixed-width column of logo, navigation tiles, support button and avatar menu, and
 * forwards their clicks as its own signals. The item list decides which tiles exist, while
 * location and window width only change how they look: rebuildTiles() replaces the widgets and
 * refreshTiles() restyles them from the stored state. Tiles and items are matched by index, so
 * both lists must keep the same order.
 */
#include "app/shell/navigation/app_sidebar.h"

#include "app/ui/app_theme.h"
#include "app/shell/navigation/customer_service_entry_button.h"
#include "app/shell/navigation/sidebar_avatar_menu.h"
#include "app/ui/widgets/app_image_loader.h"
#include "app/ui/widgets/sidebar_nav_item.h"

#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

namespace corvane {

namespace {

// The bundled logo, scaled to fit its box. It is read at once: a resource needs no loader.
class SidebarLogo : public QWidget {
public:
    explicit SidebarLogo(QWidget* parent)
        : QWidget(parent), m_image(readShippedPng(QStringLiteral(":/") + QString::fromLatin1(AppSidebar::kLogoAsset))) {}

protected:
    void paintEvent(QPaintEvent*) override {
        // A logo that could not be read leaves the box blank.
        if (m_image.isNull()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Keeps the aspect ratio and centres the result: an image of 64 x 32 in the 32 x 32 box
        // becomes 32 x 16, drawn 8 px from the top.
        const QSizeF fitted = QSizeF(m_image.size()).scaled(size(), Qt::KeepAspectRatio);
        p.drawImage(QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted), m_image);
    }

private:
    QImage m_image;
};

}  // namespace

AppSidebar::AppSidebar(QWidget* parent) : QWidget(parent) {
    setObjectName(QString::fromLatin1(kKey));
    setFixedWidth(kWideWidth);

    auto* logoBox = new QWidget(this);
    logoBox->setFixedSize(68, 68);
    auto* logoSurface = new QWidget(logoBox);
    logoSurface->setObjectName(QString::fromLatin1(kLogoSurfaceKey));
    logoSurface->setGeometry(18, 18, 32, 32);
    auto* logo = new SidebarLogo(logoSurface);
    logo->setObjectName(QString::fromLatin1(kLogoKey));
    logo->setGeometry(0, 0, 32, 32);

    m_customerService = new CustomerServiceEntryButton(this);
    connect(m_customerService, &CustomerServiceEntryButton::clicked, this, &AppSidebar::customerServiceRequested);
    m_avatar = new SidebarAvatarMenu(this);
    // The avatar menu's support entry and the button above it lead to the same signal, so a
    // receiver can't tell them apart.
    connect(m_avatar, &SidebarAvatarMenu::customerServiceChosen, this, &AppSidebar::customerServiceRequested);
    connect(m_avatar, &SidebarAvatarMenu::profileChosen, this, &AppSidebar::profileRequested);
    connect(m_avatar, &SidebarAvatarMenu::settingsChosen, this, &AppSidebar::settingsRequested);

    m_tileColumn = new QVBoxLayout;
    m_tileColumn->setContentsMargins(0, 0, 0, 0);
    m_tileColumn->setSpacing(6);

    auto* column = new QVBoxLayout(this);
    // The right margin of 1 leaves room for the border line that paintEvent() draws along that
    // edge.
    column->setContentsMargins(0, 20, 1, 20);
    column->setSpacing(0);
    column->addWidget(logoBox, 0, Qt::AlignHCenter);
    column->addSpacing(18);
    column->addLayout(m_tileColumn);
    // The stretch takes the spare height and pushes the support button and avatar to the bottom;
    // the spacing after it keeps 12 px free when there is none to spare.
    column->addStretch(1);
    column->addSpacing(12);
    column->addWidget(m_customerService, 0, Qt::AlignHCenter);
    column->addSpacing(14);
    column->addWidget(m_avatar, 0, Qt::AlignHCenter);
}

int AppSidebar::widthFor(int windowWidth) { return windowWidth >= AppBreakpoints::kWide ? kWideWidth : kNarrowWidth; }

void AppSidebar::setItems(const QList<ShellNavItem>& items) {
    // Skips the rebuild for an equal list, so the current tiles and pointers to them stay valid.
    if (items == m_items && !m_tiles.isEmpty()) return;
    m_items = items;
    rebuildTiles();
}

void AppSidebar::setLocation(const QString& location) {
    m_location = location;
    refreshTiles();
}

// Takes the width of the window, not of the sidebar. It is stored because tiles built later are
// sized from it too.
void AppSidebar::setWindowWidth(int windowWidth) {
    m_windowWidth = windowWidth;
    setFixedWidth(widthFor(windowWidth));
    refreshTiles();
}

void AppSidebar::setAvatarUrl(const std::optional<QString>& url) { m_avatar->setAvatarUrl(url); }

SidebarNavItem* AppSidebar::tileFor(const QString& route) const {
    // Bounded by both lists, as the result pairs an item with the tile at the same index. An
    // unknown route gives null.
    for (int i = 0; i < m_items.size() && i < m_tiles.size(); ++i) {
        if (m_items[i].route == route) return m_tiles[i];
    }
    return nullptr;
}

void AppSidebar::rebuildTiles() {
    // Deleting a tile also takes it out of m_tileColumn, since a Qt layout drops a widget that is
    // destroyed. Pointers got earlier from tiles() or tileFor() dangle after this.
    qDeleteAll(m_tiles);
    m_tiles.clear();
    for (const auto& item : m_items) {
        auto* tile = new SidebarNavItem(shellIcon(item.icon), item.label, this);
        tile->setObjectName(QStringLiteral("home-sidebar-item-") + item.route);
        // The handler captures its own copy of the route, so it doesn't depend on m_items, which
        // setItems() may replace.
        const QString route = item.route;
        connect(tile, &SidebarNavItem::tapped, this, [this, route] { emit navigateRequested(route); });
        m_tileColumn->addWidget(tile, 0, Qt::AlignHCenter);
        m_tiles.append(tile);
    }
    // Fresh tiles know nothing of the width or location yet.
    refreshTiles();
}

void AppSidebar::refreshTiles() {
    const bool compact = sidebarItemsCompact(m_windowWidth);
    for (int i = 0; i < m_tiles.size(); ++i) {
        auto* tile = m_tiles[i];
        tile->setCompact(compact);
        tile->setSelected(isShellNavItemSelected(m_items[i].route, m_location));
        // Leaves 8 px of the sidebar's width free around a tile: 76 gives 68, and 64 gives 56.
        tile->setFixedWidth(widthFor(m_windowWidth) - 8);
    }
}

void AppSidebar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), appColor(AppPalette::kBackground));
    p.fillRect(QRect(width() - 1, 0, 1, height()), appColor(AppPalette::kBorder));
}

}  // namespace corvane
