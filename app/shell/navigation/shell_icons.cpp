/*
 * Draws the navigation glyphs as vector outlines, so they stay sharp at any size.
 * paintShellGlyph() maps a 24-unit grid onto the target rectangle, sets the pen and hands over to
 * one drawing function per glyph, or draws a chevron itself. Those functions use grid coordinates
 * and rely on the pen, empty brush and transform already being set. shellIcon() wraps the same
 * painting in a QIcon.
 */
#include "app/shell/navigation/shell_icons.h"

#include "app/ui/widgets/painted_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvane {

namespace {

// Drawn on a 24 x 24 grid, like the outlined icon sets the designs use.
constexpr qreal kGrid = 24.0;
// In grid units, so the line scales with the glyph: at 22 px it is 1.8 * 22 / 24 = 1.65 px wide.
constexpr qreal kStroke = 1.8;

// Round caps and joins soften the open ends and corners, and the cap is also what gives the dot in
// drawInfo() its round shape.
QPen outline(const QColor& color, qreal width = kStroke) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void drawHome(QPainter& p) {
    // The roof reaches past the walls, which stand at 5.5 and 18.5. The wall path below is left
    // open at the top, so no line runs under the roof.
    p.drawPolyline(QPolygonF({{3.0, 11.0}, {12.0, 3.5}, {21.0, 11.0}}));
    QPainterPath body;
    body.moveTo(5.5, 9.5);
    body.lineTo(5.5, 20.5);
    body.lineTo(10.0, 20.5);
    body.lineTo(10.0, 14.5);
    body.lineTo(14.0, 14.5);
    body.lineTo(14.0, 20.5);
    body.lineTo(18.5, 20.5);
    body.lineTo(18.5, 9.5);
    p.drawPath(body);
}

void drawWork(QPainter& p) {
    p.drawRoundedRect(QRectF(3.0, 7.5, 18.0, 12.5), 2.0, 2.0);
    // The handle starts and ends at 7.5, the top edge of the case, so the two shapes join.
    p.drawPolyline(QPolygonF({{9.0, 7.5}, {9.0, 4.5}, {15.0, 4.5}, {15.0, 7.5}}));
    p.drawLine(QPointF(3.0, 12.5), QPointF(21.0, 12.5));
}

void drawInventory(QPainter& p) {
    p.drawRoundedRect(QRectF(3.5, 3.5, 17.0, 5.0), 1.0, 1.0);
    // The box begins at 8.5, where the lid ends (3.5 + 5.0), and needs no top line of its own.
    p.drawPolyline(QPolygonF({{5.0, 8.5}, {5.0, 20.5}, {19.0, 20.5}, {19.0, 8.5}}));
    p.drawLine(QPointF(10.0, 12.5), QPointF(14.0, 12.5));
}

void drawMovieCreation(QPainter& p) {
    p.drawRoundedRect(QRectF(3.0, 9.0, 18.0, 11.5), 1.5, 1.5);
    p.drawPolygon(QPolygonF({{3.0, 9.0}, {4.2, 4.5}, {20.5, 4.5}, {21.0, 9.0}}));
    // The three stripes share one slant, each moving 1.5 to the left on its way down to the
    // board's edge at 9.0.
    p.drawLine(QPointF(8.0, 4.5), QPointF(6.5, 9.0));
    p.drawLine(QPointF(12.5, 4.5), QPointF(11.0, 9.0));
    p.drawLine(QPointF(17.0, 4.5), QPointF(15.5, 9.0));
}

void drawPerson(QPainter& p) {
    p.drawEllipse(QPointF(12.0, 8.0), 3.8, 3.8);
    QPainterPath shoulders;
    shoulders.moveTo(4.5, 20.5);
    shoulders.cubicTo(4.5, 16.0, 8.0, 14.0, 12.0, 14.0);
    shoulders.cubicTo(16.0, 14.0, 19.5, 16.0, 19.5, 20.5);
    shoulders.closeSubpath();
    p.drawPath(shoulders);
}

void drawSupportAgent(QPainter& p) {
    QPainterPath band;
    band.moveTo(5.0, 13.0);
    // The ellipse is centred on (12, 12). Qt counts angles counter-clockwise, so starting at 180
    // and sweeping -180 goes from the left over the top to the right; a positive sweep would pass
    // below the head.
    band.arcTo(QRectF(5.0, 4.0, 14.0, 16.0), 180.0, -180.0);
    p.drawPath(band);
    p.drawRoundedRect(QRectF(3.5, 12.0, 3.5, 5.5), 1.2, 1.2);
    p.drawRoundedRect(QRectF(17.0, 12.0, 3.5, 5.5), 1.2, 1.2);
    QPainterPath mic;
    mic.moveTo(18.8, 17.5);
    mic.quadTo(18.5, 20.5, 14.0, 20.5);
    p.drawPath(mic);
    // The microphone spans 11.6 to 14.0 and so touches the end of the curve above.
    p.drawEllipse(QPointF(12.8, 20.5), 1.2, 1.0);
}

void drawSettings(QPainter& p) {
    p.drawEllipse(QPointF(12.0, 12.0), 3.0, 3.0);
    p.drawEllipse(QPointF(12.0, 12.0), 6.5, 6.5);
    // Eight teeth, 45 degrees apart, run from the outer ring at 6.5 to a radius of 9. For i = 2
    // the direction is (0, 1), which points down because y grows downwards: from (12, 18.5) to
    // (12, 21).
    for (int i = 0; i < 8; ++i) {
        const qreal angle = i * std::numbers::pi / 4.0;
        const QPointF dir(std::cos(angle), std::sin(angle));
        p.drawLine(QPointF(12.0, 12.0) + dir * 6.5, QPointF(12.0, 12.0) + dir * 9.0);
    }
}

void drawBrokenImage(QPainter& p) {
    p.drawPolyline(QPolygonF({{11.0, 3.5}, {3.5, 3.5}, {3.5, 20.5}, {11.5, 20.5}}));
    p.drawPolyline(QPolygonF({{14.0, 3.5}, {20.5, 3.5}, {20.5, 20.5}, {15.0, 20.5}}));
    // The crack joins the two open ends of the left half, at (11, 3.5) and (11.5, 20.5). The right
    // half starts further over, which leaves the gap.
    p.drawPolyline(QPolygonF({{11.0, 3.5}, {13.5, 8.0}, {10.5, 12.0}, {13.5, 16.0}, {11.5, 20.5}}));
    p.drawPolyline(QPolygonF({{3.5, 16.5}, {7.0, 12.5}, {10.0, 15.0}}));
    p.drawPolyline(QPolygonF({{15.0, 16.5}, {17.0, 14.0}, {20.5, 17.5}}));
}

void drawAddCircle(QPainter& p) {
    p.drawEllipse(QPointF(12.0, 12.0), 8.5, 8.5);
    p.drawLine(QPointF(12.0, 8.0), QPointF(12.0, 16.0));
    p.drawLine(QPointF(8.0, 12.0), QPointF(16.0, 12.0));
}

void drawLogout(QPainter& p) {
    p.drawPolyline(QPolygonF({{13.0, 4.0}, {5.0, 4.0}, {5.0, 20.0}, {13.0, 20.0}}));
    p.drawLine(QPointF(10.0, 12.0), QPointF(20.0, 12.0));
    // The arrowhead's tip is the end of the shaft, (20, 12); move both together.
    p.drawPolyline(QPolygonF({{16.5, 8.5}, {20.0, 12.0}, {16.5, 15.5}}));
}

void drawDescription(QPainter& p) {
    p.drawPolygon(QPolygonF({{6.0, 3.5}, {14.0, 3.5}, {18.5, 8.0}, {18.5, 20.5}, {6.0, 20.5}}));
    // The fold reuses the ends of the page's cut corner, (14, 3.5) and (18.5, 8), so it closes
    // exactly against the outline.
    p.drawPolyline(QPolygonF({{14.0, 3.5}, {14.0, 8.0}, {18.5, 8.0}}));
    p.drawLine(QPointF(9.0, 12.5), QPointF(15.5, 12.5));
    p.drawLine(QPointF(9.0, 16.0), QPointF(15.5, 16.0));
}

void drawDeleteOutline(QPainter& p) {
    p.drawLine(QPointF(4.5, 6.5), QPointF(19.5, 6.5));
    p.drawPolyline(QPolygonF({{9.5, 6.5}, {9.5, 4.0}, {14.5, 4.0}, {14.5, 6.5}}));
    p.drawPolygon(QPolygonF({{6.5, 6.5}, {7.5, 20.5}, {16.5, 20.5}, {17.5, 6.5}}));
    p.drawLine(QPointF(10.5, 10.5), QPointF(10.5, 16.5));
    p.drawLine(QPointF(13.5, 10.5), QPointF(13.5, 16.5));
}

void drawPersonRemove(QPainter& p) {
    // The figure is centred on x = 10 rather than 12, which makes room for the minus sign from 17
    // to 22.
    p.drawEllipse(QPointF(10.0, 8.0), 3.8, 3.8);
    QPainterPath body;
    body.moveTo(3.0, 20.0);
    body.cubicTo(3.0, 15.5, 6.5, 13.5, 10.0, 13.5);
    body.cubicTo(13.5, 13.5, 17.0, 15.5, 17.0, 20.0);
    body.closeSubpath();
    p.drawPath(body);
    p.drawLine(QPointF(17.0, 9.0), QPointF(22.0, 9.0));
}

void drawInfo(QPainter& p) {
    p.drawEllipse(QPointF(12.0, 12.0), 9.0, 9.0);
    p.drawLine(QPointF(12.0, 11.0), QPointF(12.0, 16.5));
    // A point is drawn as wide as the pen, so this dot grows with the stroke.
    p.drawPoint(QPointF(12.0, 7.8));
}

}  // namespace

// Fits the glyph into the largest centred square of the rectangle. For a rectangle at (13.5, 13.5)
// of 21 x 21 the scale is 21 / 24 = 0.875, and the grid centre (12, 12) lands at 13.5 + 10.5 = 24.
void paintShellGlyph(QPainter& painter, ShellGlyph glyph, const QRectF& rect, const QColor& color) {
    if (rect.isEmpty()) return;
    const qreal side = std::min(rect.width(), rect.height());
    QPainter& p = painter;
    // Pen, brush, transform and render hints are all changed below, so the caller's state is saved
    // and restored at the end. A new case must leave with break, not return, or the restore is
    // skipped.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    p.scale(side / kGrid, side / kGrid);
    p.setPen(outline(color));
    // The caller's brush may still be set, as in the support button, and would fill the closed
    // shapes.
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
    case ShellGlyph::home:
        drawHome(p);
        break;
    case ShellGlyph::work:
        drawWork(p);
        break;
    case ShellGlyph::inventory:
        drawInventory(p);
        break;
    case ShellGlyph::movieCreation:
        drawMovieCreation(p);
        break;
    case ShellGlyph::person:
        drawPerson(p);
        break;
    case ShellGlyph::supportAgent:
        drawSupportAgent(p);
        break;
    case ShellGlyph::settings:
        drawSettings(p);
        break;
    case ShellGlyph::chevronLeft:
        // Chevrons replace the standard pen with a heavier one of 2.2 grid units.
        p.setPen(outline(color, 2.2));
        p.drawPolyline(QPolygonF({{14.5, 6.5}, {9.0, 12.0}, {14.5, 17.5}}));
        break;
    case ShellGlyph::chevronRight:
        p.setPen(outline(color, 2.2));
        p.drawPolyline(QPolygonF({{9.5, 6.5}, {15.0, 12.0}, {9.5, 17.5}}));
        break;
    case ShellGlyph::brokenImage:
        drawBrokenImage(p);
        break;
    case ShellGlyph::addCircle:
        drawAddCircle(p);
        break;
    case ShellGlyph::logout:
        drawLogout(p);
        break;
    case ShellGlyph::description:
        drawDescription(p);
        break;
    case ShellGlyph::deleteOutline:
        drawDeleteOutline(p);
        break;
    case ShellGlyph::personRemove:
        drawPersonRemove(p);
        break;
    case ShellGlyph::info:
        drawInfo(p);
        break;
    }
    p.restore();
}

QIcon shellIcon(ShellGlyph glyph) {
    // The glyph is captured by value, so the callback can paint after this function has returned.
    return paintedIcon([glyph](QPainter& painter, const QRect& rect) { paintShellGlyph(painter, glyph, rect, Qt::white); },
                       QStringLiteral("corvane-shell-glyph"));
}

}  // namespace corvane
