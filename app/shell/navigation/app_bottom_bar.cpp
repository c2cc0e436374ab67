/*
 * Lays out equal tappable items, each an icon over a label, and reports the route of the one
 * tapped. A left release inside an item's touch target makes that item emit tapped(), which the
 * bar turns into navigateRequested(); the tap itself selects nothing. Selection comes back through
 * setLocation(), which asks isShellNavItemSelected() about each item. The bar keeps the last
 * location, so items and location may be set in either order.
 */
#include "app/shell/navigation/app_bottom_bar.h"

#include "app/ui/app_theme.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

namespace corvane {

namespace {

constexpr int kIconSize = 22;
constexpr int kLabelSize = 12;

}  // namespace

// m_key is built from m_item, not from the parameter that has been moved from; this relies on
// m_item being declared before m_key in the class.
AppBottomBarItem::AppBottomBarItem(ShellNavItem item, QWidget* parent)
    : QWidget(parent), m_item(std::move(item)), m_key(bottomNavRouteKey(m_item.route)) {
    installAppAccessibility();
    setObjectName(m_key);
    setCursor(Qt::PointingHandCursor);
    m_semantics = new QWidget(this);
    m_semantics->setObjectName(m_key + QStringLiteral("-semantics"));
    m_semantics->setAccessibleName(m_item.label);
    m_touchTarget = new QWidget(m_semantics);
    m_touchTarget->setObjectName(m_key + QStringLiteral("-touch-target"));
    m_touchTarget->installEventFilter(this);
    m_activeMarker = new QWidget(m_touchTarget);
    m_activeMarker->setObjectName(m_key + QStringLiteral("-active"));
    // The marker covers the whole touch target, so while shown it would otherwise take the mouse
    // events that eventFilter() waits for.
    m_activeMarker->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_activeMarker->hide();
}

void AppBottomBarItem::setSelected(bool selected) {
    if (selected == m_selected) return;
    m_selected = selected;
    m_activeMarker->setVisible(selected);
    update();
}

void AppBottomBarItem::resizeEvent(QResizeEvent*) {
    m_semantics->setGeometry(rect());
    m_touchTarget->setGeometry(rect());
    m_activeMarker->setGeometry(rect());
}

bool AppBottomBarItem::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_touchTarget && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A release dragged outside the target counts as a cancelled tap.
        if (mouse->button() == Qt::LeftButton && m_touchTarget->rect().contains(mouse->position().toPoint())) {
            emit tapped();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AppBottomBarItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = m_selected ? appColor(AppPalette::kAccent) : appColor(AppPalette::kMutedText);
    const AppTextStyle labelStyle{.size = kLabelSize, .weight = m_selected ? 700 : 500, .lineHeight = 1.3, .color = color};
    const qreal labelHeight = labelStyle.lineSpacing();
    // Centres icon, 4 px gap and label as one block. In an item 63 high with a label line of 15,
    // top is (63 - 22 - 4 - 15) / 2 = 11, so the icon spans 11 to 33 and the label 37 to 52.
    const qreal top = (height() - kIconSize - 4 - labelHeight) / 2;
    paintShellGlyph(p, m_item.icon, QRectF((width() - kIconSize) / 2.0, top, kIconSize, kIconSize), color);
    p.setFont(labelStyle.font());
    p.setPen(color);
    p.drawText(QRectF(0, top + kIconSize + 4, width(), labelHeight), Qt::AlignHCenter | Qt::AlignVCenter, m_item.label);
}

AppBottomBar::AppBottomBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QString::fromLatin1(kKey));
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    // The one pixel on top keeps the items off the border line drawn in paintEvent().
    row->setContentsMargins(0, 1, 0, 0);
    row->setSpacing(0);
}

void AppBottomBar::setItems(const QList<ShellNavItem>& items) {
    // An equal list keeps the existing widgets. While there are none, the call goes through even
    // if the list is equal.
    if (items == m_model && !m_items.isEmpty()) return;
    m_model = items;
    qDeleteAll(m_items);
    m_items.clear();
    auto* row = static_cast<QHBoxLayout*>(layout());
    for (const auto& item : items) {
        auto* barItem = new AppBottomBarItem(item, this);
        const QString route = item.route;
        connect(barItem, &AppBottomBarItem::tapped, this, [this, route] { emit navigateRequested(route); });
        row->addWidget(barItem, 1);
        m_items.append(barItem);
    }
    // New items start unselected, so the stored location has to be applied to them.
    setLocation(m_location);
}

void AppBottomBar::setLocation(const QString& location) {
    m_location = location;
    for (auto* item : m_items) item->setSelected(isShellNavItemSelected(item->item().route, location));
}

AppBottomBarItem* AppBottomBar::itemFor(const QString& route) const {
    for (auto* item : m_items) {
        if (item->item().route == route) return item;
    }
    return nullptr;
}

void AppBottomBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), appColor(AppPalette::kBackground));
    p.fillRect(QRect(0, 0, width(), 1), appColor(AppPalette::kBorder));
}

}  // namespace corvane
