/*
 * Shows one icon in a fixed square and repaints it whenever the icon, colour or size changes.
 */
#include "app/ui/widgets/app_icon_view.h"

#include <QPainter>

namespace corvane {

AppIconView::AppIconView(AppIcon icon, int size, QColor color, QWidget* parent)
    : QWidget(parent), m_icon(std::move(icon)), m_size(size), m_color(color) {
    // Mouse events pass through to the widget below, so an icon placed on a clickable control does
    // not block it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(size, size);
}

void AppIconView::setIcon(const AppIcon& icon) {
    m_icon = icon;
    update();
}

void AppIconView::setColor(const QColor& color) {
    m_color = color;
    update();
}

void AppIconView::setIconSize(int size) {
    m_size = size;
    setFixedSize(size, size);
    // Repaints explicitly, whether or not the fixed size really changed.
    update();
}

void AppIconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_icon.paint(painter, QRectF(rect()), m_color);
}

}  // namespace corvane
