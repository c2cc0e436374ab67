/*
 * Draws a settings row by hand and runs its onTap callback on a left click or an accessible press.
 * Whether onTap is set decides the cursor, hover tint, chevron and accessible role together. The
 * enter and leave events only flip the hover flag and ask for a repaint; paintEvent() reads the
 * flag and the config.
 */
#include "app/ui/widgets/app_list_tile.h"

#include "app/ui/app_theme.h"

#include <QMouseEvent>
#include <QPainter>

namespace corvane {

namespace {

constexpr int kIconSize = 22;

}  // namespace

AppListTile::AppListTile(AppListTileConfig config, QWidget* parent) : QWidget(parent), m_config(std::move(config)) {
    installAppAccessibility();
    setAttribute(Qt::WA_Hover);
    if (isTappable()) setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QColor AppListTile::titleColor() const { return m_config.color.value_or(appTheme().scheme.onSurface); }

QColor AppListTile::iconColor() const { return m_config.color.value_or(appTheme().status.mutedText()); }

QString AppListTile::accessibleLabel() const {
    return m_config.subtitle ? m_config.title + QLatin1Char('\n') + *m_config.subtitle : m_config.title;
}

void AppListTile::accessiblePress() {
    if (m_config.onTap) m_config.onTap();
}

// The vertical size policy is Fixed, so a layout keeps the row at this height.
QSize AppListTile::sizeHint() const { return {240, m_config.subtitle ? 64 : 52}; }

void AppListTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovered && isTappable()) painter.fillRect(rect(), withOpacity(appTheme().scheme.onSurface, 0.04));
    const int left = 16;
    m_config.icon.paint(painter, QRectF(left, (height() - kIconSize) / 2.0, kIconSize, kIconSize), iconColor());

    const int textLeft = left + kIconSize + 16;
    // The chevron's box spans width - 38 to width - 18, so stopping at width - 48 leaves 10 pixels
    // between text and chevron.
    const int textRight = width() - (isTappable() ? 48 : 16);
    const auto& text = appTheme().text;
    const AppTextStyle title = text.body.withWeight(500).withColor(titleColor());
    QRect titleBox(textLeft, 0, textRight - textLeft, height());
    if (m_config.subtitle) {
        // The two lines sit around the middle: at height 64 the title fills 10 to 32, aligned to
        // its bottom, and the subtitle 33 to 53, aligned to its top.
        titleBox = QRect(textLeft, height() / 2 - 22, textRight - textLeft, 22);
        painter.setFont(text.smallBody.font());
        painter.setPen(appTheme().status.mutedText());
        const QRect subtitleBox(textLeft, height() / 2 + 1, textRight - textLeft, 20);
        painter.drawText(subtitleBox, Qt::AlignLeft | Qt::AlignTop,
                         painter.fontMetrics().elidedText(*m_config.subtitle, Qt::ElideRight, subtitleBox.width()));
    }
    // Set before eliding, because fontMetrics() measures with the painter's current font, which
    // may still be the subtitle's.
    painter.setFont(title.font());
    painter.setPen(title.color);
    painter.drawText(titleBox, Qt::AlignLeft | (m_config.subtitle ? Qt::AlignBottom : Qt::AlignVCenter),
                     painter.fontMetrics().elidedText(m_config.title, Qt::ElideRight, titleBox.width()));

    if (isTappable()) {
        // The chevron right: the down chevron turned a quarter.
        painter.save();
        // With the origin at the chevron's centre, the rotation turns it in place; restore() then
        // undoes both.
        painter.translate(width() - 28, height() / 2.0);
        painter.rotate(-90);
        paintGlyph(painter, AppGlyph::chevronDown, QRectF(-10, -10, 20, 20), appTheme().status.mutedText());
        painter.restore();
    }
}

void AppListTile::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the row does nothing, so a press can be abandoned by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_config.onTap) {
        m_config.onTap();
    }
}

void AppListTile::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    m_hovered = true;
    update();
}

void AppListTile::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    m_hovered = false;
    update();
}

}  // namespace corvane
