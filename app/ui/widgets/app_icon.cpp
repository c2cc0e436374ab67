/*
 * Draws icons in one colour at any size, from vector glyphs or from a tinted QIcon. AppIcon::paint
 * prepares a separate pixmap first: for a glyph, paintGlyph draws into a transparent layer; for a
 * QIcon, the icon's own pixmap is recoloured. Only the finished pixmap is drawn with the caller's
 * painter. paintGlyph maps the 24-unit grid onto the target rectangle, and the small shape helpers
 * work in those units. They leave their pen and brush set, so strokes that follow them must choose
 * their own.
 */
#include "app/ui/widgets/app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Glyphs are drawn on a 24 x 24 grid, like the icon fonts that the designs use.
constexpr qreal kGrid = 24.0;

QPen linePen(const QColor& color, qreal width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// The dot is filled without a pen, so its radius stays exactly 1.2. The painter's current
// composition mode applies to both parts, which lets the warning glyph use this helper to erase.
void drawExclamation(QPainter& p, const QColor& color, qreal top, qreal bottom, qreal dotY) {
    p.setPen(linePen(color, 2.0));
    p.drawLine(QPointF(12, top), QPointF(12, bottom));
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QPointF(12, dotY), 1.2, 1.2);
}

void drawSpeaker(QPainter& p, const QColor& color) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(QPolygonF({QPointF(3, 9), QPointF(7, 9), QPointF(12, 4.5), QPointF(12, 19.5), QPointF(7, 15),
                             QPointF(3, 15)}));
}

// Qt counts arc angles in sixteenths of a degree from three o'clock, so the arc starts 50 degrees
// below that axis and sweeps 100 to end 50 above it. The centre (12, 12) lies on the speaker's
// flat right edge, which keeps the waves of radius 4 and 8 concentric.
void drawSoundWave(QPainter& p, const QColor& color, qreal radius) {
    p.setPen(linePen(color, 2.0));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(12 - radius, 12 - radius, radius * 2, radius * 2), -50 * 16, 100 * 16);
}

}  // namespace

void paintGlyph(QPainter& painter, AppGlyph glyph, const QRectF& rect, const QColor& color) {
    if (glyph == AppGlyph::none || rect.isEmpty()) return;
    const qreal side = std::min(rect.width(), rect.height());
    QPainter& p = painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The shorter side decides the scale and the glyph is centred on the longer one. A 40 x 24
    // rect at the origin gives side 24, so drawing starts at x = 8 at scale 1; a 48 x 48 rect
    // gives scale 2, and a 2.0 pen becomes 4 wide.
    p.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    p.scale(side / kGrid, side / kGrid);
    // The outlined glyphs rely on this empty brush; filled ones set a brush in their own case.
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
    case AppGlyph::none:
        break;
    case AppGlyph::search:
        p.setPen(linePen(color, 2.0));
        p.drawEllipse(QPointF(10.5, 10.5), 6.0, 6.0);
        p.drawLine(QPointF(15.0, 15.0), QPointF(20.0, 20.0));
        break;
    case AppGlyph::close:
        p.setPen(linePen(color, 2.0));
        p.drawLine(QPointF(6.5, 6.5), QPointF(17.5, 17.5));
        p.drawLine(QPointF(17.5, 6.5), QPointF(6.5, 17.5));
        break;
    case AppGlyph::chevronDown:
        p.setPen(linePen(color, 2.2));
        p.drawPolyline(QPolygonF({QPointF(7, 9.5), QPointF(12, 14.5), QPointF(17, 9.5)}));
        break;
    case AppGlyph::arrowDropDown: {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPolygon(QPolygonF({QPointF(7, 10), QPointF(17, 10), QPointF(12, 15)}));
        break;
    }
    case AppGlyph::check:
        p.setPen(linePen(color, 2.2));
        p.drawPolyline(QPolygonF({QPointF(5.5, 12.5), QPointF(10, 17), QPointF(18.5, 7.5)}));
        break;
    case AppGlyph::infoOutline:
        p.setPen(linePen(color, 1.8));
        p.drawEllipse(QPointF(12, 12), 9.0, 9.0);
        p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 7.8), 1.15, 1.15);
        break;
    case AppGlyph::checkCircleOutline:
        p.setPen(linePen(color, 1.8));
        p.drawEllipse(QPointF(12, 12), 9.0, 9.0);
        p.drawPolyline(QPolygonF({QPointF(8, 12.3), QPointF(10.8, 15), QPointF(16.2, 9.4)}));
        break;
    case AppGlyph::warningRounded: {
        QPainterPath tri;
        tri.moveTo(12, 3.5);
        tri.lineTo(21.5, 20);
        tri.lineTo(2.5, 20);
        tri.closeSubpath();
        // Stroking in the fill colour with round joins is what rounds the triangle's corners.
        p.setPen(linePen(color, 1.6));
        p.setBrush(color);
        p.drawPath(tri);
        // The mark is cut out of the filled triangle.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        // Clear mode uses only the shape's coverage, so black has no effect on the result. The
        // mode lasts until the restore at the end; further painted parts of this glyph must come
        // before it.
        drawExclamation(p, Qt::black, 9.5, 14.2, 17.2);
        break;
    }
    case AppGlyph::errorOutline:
        p.setPen(linePen(color, 1.8));
        p.drawEllipse(QPointF(12, 12), 9.0, 9.0);
        // The circle has to come first, since this call leaves a solid brush that would fill it.
        drawExclamation(p, color, 7.5, 13, 16.3);
        break;
    case AppGlyph::add:
        p.setPen(linePen(color, 2.0));
        p.drawLine(QPointF(12, 5.5), QPointF(12, 18.5));
        p.drawLine(QPointF(5.5, 12), QPointF(18.5, 12));
        break;
    case AppGlyph::receiptLong: {
        // A till slip with a torn lower edge and three printed lines.
        QPainterPath slip;
        slip.moveTo(5.5, 20.5);
        slip.lineTo(5.5, 3.5);
        slip.lineTo(18.5, 3.5);
        slip.lineTo(18.5, 20.5);
        // Each pass draws one tooth of the lower edge from right to left, 3.25 wide. Four of them
        // span 13, from x = 18.5 back to the starting point at 5.5, which closes the outline.
        for (int i = 0; i < 4; ++i) {
            const qreal x = 18.5 - 3.25 * i;
            slip.lineTo(x - 1.625, 19.0);
            slip.lineTo(x - 3.25, 20.5);
        }
        p.setPen(linePen(color, 1.8));
        p.drawPath(slip);
        p.drawLine(QPointF(8.5, 8), QPointF(15.5, 8));
        p.drawLine(QPointF(8.5, 11.5), QPointF(15.5, 11.5));
        p.drawLine(QPointF(8.5, 15), QPointF(12.5, 15));
        break;
    }
    case AppGlyph::eye: {
        p.setPen(linePen(color, 1.9));
        QPainterPath lid;
        lid.moveTo(2.5, 12.0);
        // The curve does not reach its control points: the upper lid peaks at y = 7.125 and the
        // lower one at 16.875.
        lid.cubicTo(6.0, 5.5, 18.0, 5.5, 21.5, 12.0);
        lid.cubicTo(18.0, 18.5, 6.0, 18.5, 2.5, 12.0);
        p.drawPath(lid);
        p.drawEllipse(QPointF(12.0, 12.0), 3.0, 3.0);
        break;
    }
    case AppGlyph::copy:
        p.setPen(linePen(color, 1.9));
        p.drawRoundedRect(QRectF(8.5, 8.5, 11.5, 12.0), 2.0, 2.0);
        // The rear sheet is an open line that stops short of the front one, so no stroke shows
        // through it.
        p.drawPolyline(QPolygonF({{15.5, 5.5}, {15.5, 4.0}, {4.0, 4.0}, {4.0, 16.0}, {5.5, 16.0}}));
        break;
    case AppGlyph::openInFull:
        p.setPen(linePen(color, 1.9));
        p.drawPolyline(QPolygonF({{14.0, 4.0}, {20.0, 4.0}, {20.0, 10.0}}));
        p.drawLine(QPointF(20.0, 4.0), QPointF(13.5, 10.5));
        p.drawPolyline(QPolygonF({{10.0, 20.0}, {4.0, 20.0}, {4.0, 14.0}}));
        p.drawLine(QPointF(4.0, 20.0), QPointF(10.5, 13.5));
        break;
    case AppGlyph::movie:
        p.setPen(linePen(color, 1.8));
        p.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (const qreal y : {7.0, 11.0, 15.0}) {
            p.drawRect(QRectF(5, y, 2, 2));
            p.drawRect(QRectF(17, y, 2, 2));
        }
        p.drawRect(QRectF(9, 8, 6, 8));
        break;
    case AppGlyph::play:
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPolygon(QPolygonF({QPointF(8, 5), QPointF(19, 12), QPointF(8, 19)}));
        break;
    case AppGlyph::pause:
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(QRectF(6, 5, 4, 14), 1, 1);
        p.drawRoundedRect(QRectF(14, 5, 4, 14), 1, 1);
        break;
    case AppGlyph::volumeOff:
        drawSpeaker(p, color);
        // The speaker leaves the painter without a pen; the cross needs one again.
        p.setPen(linePen(color, 2.0));
        p.drawLine(QPointF(15, 9), QPointF(21, 15));
        p.drawLine(QPointF(21, 9), QPointF(15, 15));
        break;
    case AppGlyph::volumeDown:
        drawSpeaker(p, color);
        drawSoundWave(p, color, 4.0);
        break;
    case AppGlyph::volumeUp:
        drawSpeaker(p, color);
        drawSoundWave(p, color, 4.0);
        drawSoundWave(p, color, 8.0);
        break;
    }
    p.restore();
}

// A glyph takes precedence over a QIcon when both are set, and an icon with neither draws nothing.
void AppIcon::paint(QPainter& painter, const QRectF& rect, const QColor& color) const {
    if (glyph != AppGlyph::none) {
        // The cut-out of some glyphs needs a layer of its own, or it would clear the control below.
        const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        // The layer is sized in device pixels: 22 x 22 at ratio 1.5 gives 33 x 33. With the ratio
        // set on it, painting continues in logical units. The 1 x 1 minimum avoids a null pixmap,
        // on which no painter can open.
        QPixmap layer((rect.size() * dpr).toSize().expandedTo(QSize(1, 1)));
        layer.setDevicePixelRatio(dpr);
        layer.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the layer is drawn.
            QPainter p(&layer);
            paintGlyph(p, glyph, QRectF(QPointF(0, 0), rect.size()), color);
        }
        painter.drawPixmap(rect.topLeft(), layer);
        return;
    }
    if (icon.isNull()) return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize size = rect.size().toSize().expandedTo(QSize(1, 1));
    QPixmap tinted = icon.pixmap(size, dpr);
    if (tinted.isNull()) return;
    {
        // SourceIn keeps the pixmap's alpha as a mask and replaces its colours, so a multicoloured
        // icon becomes a flat silhouette.
        QPainter p(&tinted);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(tinted.rect(), color);
    }
    // QIcon may return a smaller pixmap than requested, so it is centred at its own logical size
    // rather than stretched. A 24 px pixmap at ratio 2 covers 12 units and starts 4 units into a
    // 20-unit rect.
    const QSizeF drawn = QSizeF(tinted.size()) / tinted.devicePixelRatio();
    painter.drawPixmap(QRectF(rect.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), tinted,
                       QRectF(tinted.rect()));
}

}  // namespace corvane
