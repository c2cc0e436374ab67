/*
 * Draws the workbench's outlined glyphs as vector strokes in one colour and at any size.
 * paintWorkbenchGlyph first asks appGlyphOf for an app-wide equivalent and hands such a glyph
 * over; the others go to draw, which works in a 24-unit square that the painter has been moved and
 * scaled to. workbenchIcon wraps the same path in a QIcon. No state is kept between calls.
 */
#include "app/workbench/kit/workbench_icons.h"

#include "app/ui/widgets/app_icon.h"
#include "app/ui/widgets/painted_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <optional>

namespace corvane {

namespace {

// Side of the square that the coordinates in draw are given in. A 48 px target scales by 48 / 24 =
// 2, so a point at 12 lands 24 px from the edge.
constexpr qreal kGrid = 24.0;

// The width is in grid units, because the pen scales with the painter: 1.9 becomes 3.8 px at 48
// px. Round caps and joins let strokes that are drawn separately meet without notches.
QPen outline(const QColor& color, qreal width = 1.9) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// y grows downwards, so top is the smaller value. The head reaches 4 units to each side and 4 down
// from the tip: with x 12 and top 4 it runs (8, 8), (12, 4), (16, 8).
void drawArrowUp(QPainter& p, qreal x, qreal top, qreal bottom) {
    p.drawLine(QPointF(x, top), QPointF(x, bottom));
    p.drawPolyline(QPolygonF({{x - 4.0, top + 4.0}, {x, top}, {x + 4.0, top + 4.0}}));
}

// Four tips lie at distance r from c, and each side is a quadratic curve with c as its control
// point, which pulls it inwards. For c (10, 13) and r 7 the tips are (10, 6), (17, 13), (10, 20)
// and (3, 13).
void drawStar(QPainter& p, QPointF c, qreal r) {
    QPainterPath star;
    star.moveTo(c.x(), c.y() - r);
    star.quadTo(c.x(), c.y(), c.x() + r, c.y());
    star.quadTo(c.x(), c.y(), c.x(), c.y() + r);
    star.quadTo(c.x(), c.y(), c.x() - r, c.y());
    star.quadTo(c.x(), c.y(), c.x(), c.y() - r);
    p.drawPath(star);
}

// Relies on paintWorkbenchGlyph having set the transform, the outline pen and an empty brush. The
// switch has no default, so a compiler that checks enum switches can report a glyph added without
// a drawing.
void draw(QPainter& p, WorkbenchGlyph glyph, const QColor& color) {
    switch (glyph) {
    case WorkbenchGlyph::eye:
    case WorkbenchGlyph::copy:
    case WorkbenchGlyph::openInFull:
        break;  // the app's glyphs, painted before the grid is set up
    case WorkbenchGlyph::upload:
        p.drawPolyline(QPolygonF({{4.0, 15.0}, {4.0, 20.0}, {20.0, 20.0}, {20.0, 15.0}}));
        drawArrowUp(p, 12.0, 4.0, 15.5);
        break;
    case WorkbenchGlyph::uploadFile:
        // The page lacks its top right corner, and the polyline after it adds the folded flap. The
        // arrow stands at x 12.25, the middle between 6 and 18.5.
        p.drawPolygon(QPolygonF({{6.0, 3.5}, {14.0, 3.5}, {18.5, 8.0}, {18.5, 20.5}, {6.0, 20.5}}));
        p.drawPolyline(QPolygonF({{14.0, 3.5}, {14.0, 8.0}, {18.5, 8.0}}));
        drawArrowUp(p, 12.25, 10.5, 17.5);
        break;
    case WorkbenchGlyph::palette: {
        QPainterPath face;
        // One closed path, from the top down the left side to the bottom, then in around the notch
        // and back up the right side.
        face.moveTo(12.0, 3.5);
        face.cubicTo(6.5, 3.5, 3.5, 7.5, 3.5, 12.0);
        face.cubicTo(3.5, 16.8, 7.2, 20.5, 12.0, 20.5);
        face.cubicTo(13.4, 20.5, 13.8, 19.3, 13.0, 18.3);
        face.cubicTo(12.2, 17.3, 12.8, 15.8, 14.2, 15.8);
        face.lineTo(16.0, 15.8);
        face.cubicTo(18.8, 15.8, 20.5, 13.8, 20.5, 11.3);
        face.cubicTo(20.5, 7.0, 16.7, 3.5, 12.0, 3.5);
        p.drawPath(face);
        // Filled from here on, after the outline was stroked hollow. The brush is not put back in
        // this case; the caller's restore() does that.
        p.setBrush(color);
        for (const QPointF dot : {QPointF(7.8, 11.5), QPointF(10.0, 7.6), QPointF(14.6, 7.6), QPointF(17.0, 11.0)})
            p.drawEllipse(dot, 1.1, 1.1);
        break;
    }
    case WorkbenchGlyph::bolt:
        p.drawPolygon(QPolygonF({{13.5, 3.0}, {5.5, 13.5}, {11.5, 13.5}, {10.5, 21.0}, {18.5, 10.5}, {12.5, 10.5}}));
        break;
    case WorkbenchGlyph::sparkle:
        drawStar(p, {10.0, 13.0}, 7.0);
        drawStar(p, {18.0, 6.0}, 3.0);
        break;
    case WorkbenchGlyph::magicWand:
        p.drawLine(QPointF(4.0, 20.0), QPointF(15.0, 9.0));
        // The short stroke crosses the stick at a right angle, with its middle on the stick's end
        // at (15, 9).
        p.drawLine(QPointF(13.0, 7.0), QPointF(17.0, 11.0));
        drawStar(p, {18.5, 5.5}, 2.5);
        drawStar(p, {7.0, 6.0}, 2.0);
        break;
    case WorkbenchGlyph::motion:
        p.drawRoundedRect(QRectF(8.0, 5.0, 12.5, 14.0), 2.0, 2.0);
        p.drawLine(QPointF(2.5, 8.5), QPointF(5.5, 8.5));
        p.drawLine(QPointF(1.5, 12.0), QPointF(5.5, 12.0));
        p.drawLine(QPointF(2.5, 15.5), QPointF(5.5, 15.5));
        p.drawPolygon(QPolygonF({{12.5, 9.0}, {17.0, 12.0}, {12.5, 15.0}}));
        break;
    case WorkbenchGlyph::hourglass:
        p.drawLine(QPointF(6.0, 3.5), QPointF(18.0, 3.5));
        p.drawLine(QPointF(6.0, 20.5), QPointF(18.0, 20.5));
        // The two sides mirror each other about x = 12 and touch at the waist (12, 12).
        p.drawPolyline(QPolygonF({{7.5, 3.5}, {7.5, 7.5}, {12.0, 12.0}, {7.5, 16.5}, {7.5, 20.5}}));
        p.drawPolyline(QPolygonF({{16.5, 3.5}, {16.5, 7.5}, {12.0, 12.0}, {16.5, 16.5}, {16.5, 20.5}}));
        break;
    case WorkbenchGlyph::imageNotAvailable:
        p.drawRoundedRect(QRectF(4.0, 5.0, 16.0, 14.0), 2.0, 2.0);
        p.drawPolyline(QPolygonF({{4.0, 16.0}, {9.0, 11.0}, {13.0, 15.0}, {16.0, 12.5}, {20.0, 16.0}}));
        // Runs one unit past the frame's left and right edges, so the strike reads as lying over
        // the picture.
        p.drawLine(QPointF(3.0, 3.0), QPointF(21.0, 21.0));
        break;
    case WorkbenchGlyph::chevronRight:
        p.drawPolyline(QPolygonF({{9.5, 6.5}, {15.0, 12.0}, {9.5, 17.5}}));
        break;
    case WorkbenchGlyph::arrowBack:
        p.drawLine(QPointF(19.5, 12.0), QPointF(5.0, 12.0));
        p.drawPolyline(QPolygonF({{11.0, 6.0}, {5.0, 12.0}, {11.0, 18.0}}));
        break;
    case WorkbenchGlyph::edit:
        p.drawPolygon(QPolygonF({{4.0, 20.0}, {4.5, 16.0}, {15.5, 5.0}, {19.0, 8.5}, {8.0, 19.5}}));
        p.drawLine(QPointF(13.0, 7.5), QPointF(16.5, 11.0));
        break;
    case WorkbenchGlyph::deleteOutline:
        p.drawLine(QPointF(4.5, 6.5), QPointF(19.5, 6.5));
        p.drawPolyline(QPolygonF({{9.5, 6.5}, {9.5, 4.0}, {14.5, 4.0}, {14.5, 6.5}}));
        p.drawPolygon(QPolygonF({{6.5, 6.5}, {7.5, 20.5}, {16.5, 20.5}, {17.5, 6.5}}));
        p.drawLine(QPointF(10.5, 10.5), QPointF(10.5, 16.5));
        p.drawLine(QPointF(13.5, 10.5), QPointF(13.5, 16.5));
        break;
    case WorkbenchGlyph::clearAll:
        p.drawLine(QPointF(5.0, 7.0), QPointF(19.0, 7.0));
        p.drawLine(QPointF(5.0, 12.0), QPointF(15.0, 12.0));
        p.drawLine(QPointF(5.0, 17.0), QPointF(11.0, 17.0));
        p.drawLine(QPointF(15.0, 15.0), QPointF(20.0, 20.0));
        p.drawLine(QPointF(20.0, 15.0), QPointF(15.0, 20.0));
        break;
    case WorkbenchGlyph::grid:
        // Squares of 7 units at 4 and 13 cover 4–11 and 13–20, which leaves a gap of 2 and an
        // equal margin of 4 on both sides.
        for (const qreal x : {4.0, 13.0})
            for (const qreal y : {4.0, 13.0}) p.drawRoundedRect(QRectF(x, y, 7.0, 7.0), 1.5, 1.5);
        break;
    case WorkbenchGlyph::refresh: {
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // From 60° over 290° the arc ends at 350°, leaving 70° open on the right; the arrowhead
        // sits at the 60° end.
        p.drawArc(QRectF(5.0, 5.0, 14.0, 14.0), 60 * 16, 290 * 16);
        p.drawPolyline(QPolygonF({{15.5, 3.5}, {16.0, 7.0}, {12.5, 7.8}}));
        break;
    }
    case WorkbenchGlyph::download:
        p.drawPolyline(QPolygonF({{4.0, 15.0}, {4.0, 20.0}, {20.0, 20.0}, {20.0, 15.0}}));
        p.drawLine(QPointF(12.0, 4.0), QPointF(12.0, 15.5));
        // The head is written out because drawArrowUp can only place one at the top of the stem.
        p.drawPolyline(QPolygonF({{8.0, 11.5}, {12.0, 15.5}, {16.0, 11.5}}));
        break;
    case WorkbenchGlyph::downloadFile:
        p.drawPolygon(QPolygonF({{6.0, 3.5}, {14.0, 3.5}, {18.5, 8.0}, {18.5, 20.5}, {6.0, 20.5}}));
        p.drawPolyline(QPolygonF({{14.0, 3.5}, {14.0, 8.0}, {18.5, 8.0}}));
        p.drawLine(QPointF(12.25, 10.5), QPointF(12.25, 17.5));
        p.drawPolyline(QPolygonF({{8.25, 13.5}, {12.25, 17.5}, {16.25, 13.5}}));
        break;
    case WorkbenchGlyph::history:
        // A negative span runs clockwise: from 200° over 300° to 260°, with 60° left open at the
        // lower left. The arrowhead sits near the 200° end.
        p.drawArc(QRectF(4.0, 4.0, 16.0, 16.0), 200 * 16, -300 * 16);
        p.drawPolyline(QPolygonF({{12.0, 8.0}, {12.0, 12.0}, {15.0, 14.0}}));
        p.drawPolyline(QPolygonF({{2.5, 9.0}, {4.5, 12.5}, {7.5, 10.0}}));
        break;
    case WorkbenchGlyph::tune:
        p.drawLine(QPointF(4.0, 7.0), QPointF(20.0, 7.0));
        p.drawLine(QPointF(4.0, 12.0), QPointF(20.0, 12.0));
        p.drawLine(QPointF(4.0, 17.0), QPointF(20.0, 17.0));
        // The knobs come after the lines so that their fill covers the line beneath.
        p.setBrush(color);
        p.drawEllipse(QPointF(15.0, 7.0), 1.8, 1.8);
        p.drawEllipse(QPointF(8.0, 12.0), 1.8, 1.8);
        p.drawEllipse(QPointF(13.0, 17.0), 1.8, 1.8);
        p.setBrush(Qt::NoBrush);
        break;
    case WorkbenchGlyph::inventory:
        p.drawPolygon(QPolygonF({{4.0, 8.0}, {20.0, 8.0}, {20.0, 20.0}, {4.0, 20.0}}));
        p.drawPolyline(QPolygonF({{4.0, 8.0}, {6.0, 4.0}, {18.0, 4.0}, {20.0, 8.0}}));
        p.drawLine(QPointF(10.0, 12.0), QPointF(14.0, 12.0));
        break;
    case WorkbenchGlyph::downloadDone:
        p.drawPolyline(QPolygonF({{5.5, 10.5}, {10.0, 15.0}, {18.5, 6.5}}));
        p.drawLine(QPointF(5.0, 19.5), QPointF(19.0, 19.5));
        break;
    case WorkbenchGlyph::inbox:
        p.drawRoundedRect(QRectF(4.0, 4.0, 16.0, 16.0), 2.0, 2.0);
        p.drawPolyline(QPolygonF({{4.0, 14.0}, {8.5, 14.0}, {9.5, 16.5}, {14.5, 16.5}, {15.5, 14.0}, {20.0, 14.0}}));
        break;
    }
}

// The glyphs the square's cards share with the workbench are the app's own.
std::optional<AppGlyph> appGlyphOf(WorkbenchGlyph glyph) {
    // A glyph mapped here never reaches draw, whose case for it is empty. Removing a mapping means
    // adding strokes there, or the icon turns blank.
    switch (glyph) {
    case WorkbenchGlyph::eye:
        return AppGlyph::eye;
    case WorkbenchGlyph::copy:
        return AppGlyph::copy;
    case WorkbenchGlyph::openInFull:
        return AppGlyph::openInFull;
    default:
        return std::nullopt;
    }
}

}  // namespace

void paintWorkbenchGlyph(QPainter& painter, WorkbenchGlyph glyph, const QRectF& rect, const QColor& color) {
    // A zero side would give a degenerate scale, so an empty rectangle draws nothing.
    if (rect.isEmpty()) return;
    if (const auto shared = appGlyphOf(glyph)) {
        paintGlyph(painter, *shared, rect, color);
        return;
    }
    // The glyph keeps its proportions in the largest centred square. For a 40 × 24 rectangle at
    // the origin, side is 24, the offset is (8, 0) and the scale is 1.
    const qreal side = std::min(rect.width(), rect.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The move comes before the scale, so the offset counts in the caller's units and is not
    // multiplied.
    painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.scale(side / kGrid, side / kGrid);
    painter.setPen(outline(color));
    painter.setBrush(Qt::NoBrush);
    draw(painter, glyph, color);
    painter.restore();
}

QIcon workbenchIcon(WorkbenchGlyph glyph) {
    // glyph is captured by value, so the callback does not depend on this call's frame.
    return paintedIcon([glyph](QPainter& painter, const QRect& rect) { paintWorkbenchGlyph(painter, glyph, rect, Qt::white); },
                       QStringLiteral("corvane-workbench-glyph"));
}

}  // namespace corvane
