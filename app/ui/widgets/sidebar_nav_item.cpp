/*
 * Draws one sidebar tile and keeps its look in step with selection and hover. A change of either
 * goes through refresh(), which sends two tweens to their new targets; the tweens' valueChanged
 * repaints the tile, and paintEvent reads the values they hold at that moment. A press and a
 * release are paired to emit tapped(), but a tap does not select the tile: that takes a call of
 * setSelected(). The free functions at the end work out selection and compactness from the
 * location and the window width.
 */
#include "app/ui/widgets/sidebar_nav_item.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_tween.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace corvane {

namespace {

constexpr int kIconSize = 24;
constexpr int kLabelGap = 5;
constexpr int kTileWidth = 72;
const QColor kSelectedFill = QColor(0x30, 0x2C, 0x25);
const QColor kHoveredFill = QColor(0x28, 0x25, 0x1F);

AppTextStyle labelStyle() {
    AppTextStyle style{.size = 12, .weight = 700, .lineHeight = 1.4, .color = {}};
    style.textFallbacks = false;
    return style;
}

}  // namespace

SidebarNavItem::SidebarNavItem(AppIcon icon, QString label, QWidget* parent)
    : QWidget(parent),
      m_icon(std::move(icon)),
      m_label(std::move(label)),
      m_fill(new AppTween(QColor(Qt::transparent), kAnimationMs, this)),
      m_bar(new AppTween(0.0, kAnimationMs, this)) {
    installAppAccessibility();
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(m_fill, &AppTween::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_bar, &AppTween::valueChanged, this, qOverload<>(&QWidget::update));
}

SidebarNavItem::~SidebarNavItem() = default;

void SidebarNavItem::setSelected(bool selected) {
    if (selected == m_selected) return;
    m_selected = selected;
    refresh();
}

void SidebarNavItem::setCompact(bool compact) {
    if (compact == m_compact) return;
    m_compact = compact;
    // The height in sizeHint() depends on compactness and the vertical policy is Fixed, so the
    // layout has to ask again.
    updateGeometry();
    update();
}

QColor SidebarNavItem::targetFill() const {
    if (m_selected) return kSelectedFill;
    if (m_hovered) return kHoveredFill;
    return Qt::transparent;
}

QColor SidebarNavItem::contentColor() const {
    const auto& status = appTheme().status;
    // Switches at once, while the fill behind it fades over kAnimationMs.
    return m_selected || m_hovered ? status.lightText() : status.mutedText();
}

QColor SidebarNavItem::currentFill() const { return m_fill->as<QColor>(); }

qreal SidebarNavItem::currentBarOpacity() const { return m_bar->as<qreal>(); }

QSize SidebarNavItem::sizeHint() const {
    if (m_compact) return {kTileWidth, 48};
    const QFontMetrics metrics(labelStyle().font());
    // With a line spacing of 16.8 the height is 12 + 24 + 5 + 17 + 10 = 68.
    return {kTileWidth, 12 + kIconSize + kLabelGap + static_cast<int>(std::ceil(labelStyle().lineSpacing())) + 10};
}

void SidebarNavItem::refresh() {
    m_fill->animateTo(targetFill());
    m_bar->animateTo(targetBarOpacity());
    update();
}

void SidebarNavItem::setHovered(bool hovered) {
    if (hovered == m_hovered) return;
    m_hovered = hovered;
    refresh();
}

void SidebarNavItem::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovered(true);
}

void SidebarNavItem::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovered(false);
}

void SidebarNavItem::mousePressEvent(QMouseEvent* event) {
    // A press of another button clears the flag, so left down, right down, left up is no tap.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void SidebarNavItem::mouseReleaseEvent(QMouseEvent* event) {
    const bool tap = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    // Emitted last: nothing here touches the tile after a slot has run.
    if (tap) emit tapped();
}

void SidebarNavItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QPainterPath tile;
    tile.addRoundedRect(box, 8, 8);
    painter.fillPath(tile, currentFill());

    const QColor color = contentColor();
    const AppTextStyle style = labelStyle();
    const int labelHeight = m_compact ? 0 : kLabelGap + static_cast<int>(std::ceil(style.lineSpacing()));
    // Icon and label are centred as one block: in a compact tile 48 high the icon starts at (48 -
    // 24 - 0) / 2 = 12.
    const qreal top = (height() - kIconSize - labelHeight) / 2.0;
    m_icon.paint(painter, QRectF((width() - kIconSize) / 2.0, top, kIconSize, kIconSize), color);
    if (!m_compact) {
        painter.setFont(style.font());
        painter.setPen(color);
        const QRectF labelBox(0, top + kIconSize + kLabelGap, width(), style.lineSpacing());
        painter.drawText(labelBox, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                         painter.fontMetrics().elidedText(m_label, Qt::ElideRight, width()));
    }

    const qreal bar = currentBarOpacity();
    if (bar > 0) {
        QPainterPath accent;
        accent.addRoundedRect(QRectF((width() - 24) / 2.0, 0, 24, 2), 2, 2);
        painter.fillPath(accent, withOpacity(appTheme().status.accent(), bar));
    }
}

bool sidebarItemSelected(const QString& itemPath, const QString& location) {
    // Home needs its own case: each location that begins with a slash would pass the prefix test
    // against "/".
    if (itemPath == QLatin1String("/")) return location == QLatin1String("/") || location == QLatin1String("/home");
    return location.startsWith(itemPath);
}

bool sidebarItemsCompact(int windowWidth) {
    // A window exactly kWide wide has its labels back.
    return windowWidth >= AppBreakpoints::kDesktop && windowWidth < AppBreakpoints::kWide;
}

}  // namespace corvane
