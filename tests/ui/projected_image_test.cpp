/*
 * Compares drawProjectedImage, which draws an image through a transform into another image, with
 * what QPainter makes of the same input. The poster and the canvas are generated, so the tests
 * need no files, and the difference is measured as the largest gap in a single colour channel.
 * Resampled and blended drawing may differ by a few steps, whereas a move by whole pixels and the
 * area outside the clip have to match exactly.
 */
#include "app/ui/projected_image.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace corvane {
namespace {

// A picture with detail in both directions and a transparent margin, as the carousel's posters
// have one for their shadow.
QImage poster() {
    QImage image(120, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The tiles cover x from 10 to 109 and y from 10 to 69, which leaves a transparent border 10
    // pixels wide on all sides of the 120 by 80 image. The remainders keep the hue below 360 and
    // the brightness between 90 and 239.
    for (int x = 10; x < 110; x += 10) {
        for (int y = 10; y < 70; y += 10) {
            painter.fillRect(x, y, 10, 10, QColor::fromHsv((x * 7 + y * 3) % 360, 200, 90 + (x + y) % 150));
        }
    }
    return image;
}

QImage canvas() {
    QImage image(200, 140, QImage::Format_ARGB32_Premultiplied);
    // The ground is opaque and not black, so both wrong blending and wrong dimming change the
    // colours.
    image.fill(QColor(30, 26, 20));
    return image;
}

// Takes the maximum and not an average, so a single bad pixel counts: (30, 26, 20) against (33,
// 26, 19) gives 3. Both images must have 32 bits per pixel, and b must be at least as large as a,
// as neither is checked here.
int largestChannelGap(const QImage& a, const QImage& b) {
    int gap = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            gap = std::max({gap, std::abs(qRed(ra[x]) - qRed(rb[x])), std::abs(qGreen(ra[x]) - qGreen(rb[x])),
                            std::abs(qBlue(ra[x]) - qBlue(rb[x])), std::abs(qAlpha(ra[x]) - qAlpha(rb[x]))});
        }
    }
    return gap;
}

// Qt's own drawing of the same picture through the same transform: the reference the carousel
// drew its turn with before it drew the turn itself.
QImage drawnByQt(const QImage& source, const QTransform& transform, qreal opacity) {
    QImage image = canvas();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(opacity);
    painter.setTransform(transform);
    painter.drawImage(0, 0, source);
    return image;
}

// Qt applies the factors from left to right. The centre of the 120 by 80 poster goes to the origin
// first, so scale and turn act around it, and it is moved to its place last. The perspective term
// divides by 1 - 0.0014 * sin(turn) * x: with a turn of 0.12 and a scale of 0.94 the right edge,
// at x = 56.4, is divided by about 0.991 and grows, while the left edge shrinks.
QTransform turned(qreal turn, qreal scale, QPointF centre) {
    QTransform t = QTransform::fromTranslate(-60, -40);
    t *= QTransform::fromScale(scale, scale);
    t *= QTransform(std::cos(turn), 0, -0.0014 * std::sin(turn), 0, 1, 0, 0, 0, 1);
    t *= QTransform::fromTranslate(centre.x(), centre.y());
    return t;
}

TEST(ProjectedImageTest, DrawsAPictureThroughATurnAsQtDrawsIt) {
    struct Case {
        const char* name;
        QTransform transform;
        qreal opacity;
    };
    const std::vector<Case> cases = {
        {"a move by whole pixels", QTransform::fromTranslate(31, 17), 1.0},
        {"scaled down", QTransform::fromScale(0.94, 0.94) * QTransform::fromTranslate(20, 12), 1.0},
        {"a side poster's turn", turned(0.12, 0.94, {100, 70}), 1.0},
        {"the other side's turn", turned(-0.12, 0.94, {100, 70}), 1.0},
        {"a far poster's turn, fading", turned(0.16, 0.94, {100, 70}), 0.5},
        {"a turn with a shear", QTransform(0.9, 0.1, 0.0004, -0.05, 1.0, 0.0, 30, 20, 1), 1.0},
    };
    const QImage source = poster();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage ours = canvas();
        drawProjectedImage(ours, ours.rect(), source, c.transform, c.opacity);
        // A gap of 3 out of 255 leaves room for the rounding of two different samplers, but not
        // for a shifted edge between tiles.
        EXPECT_LE(largestChannelGap(ours, drawnByQt(source, c.transform, c.opacity)), 3);
    }
}

TEST(ProjectedImageTest, AMoveByWholePixelsCopiesThePictureExactly) {
    const QImage source = poster();
    // The target is larger by just the offset, so the poster fits to its last pixel. Over a
    // transparent ground blending leaves the source values as they are, which makes exact equality
    // possible.
    QImage ours(source.size() + QSize(20, 10), QImage::Format_ARGB32_Premultiplied);
    ours.fill(Qt::transparent);
    drawProjectedImage(ours, ours.rect(), source, QTransform::fromTranslate(20, 10));
    EXPECT_EQ(ours.copy(QRect(QPoint(20, 10), source.size())), source);
}

TEST(ProjectedImageTest, TouchesOnlyPixelsInsideTheClip) {
    const QImage source = poster();
    const QImage before = canvas();
    QImage ours = before;
    // The turned poster spans roughly 40 to 160 across and 30 to 110 down, beyond this clip on all
    // sides, so a clip that was ignored would show.
    const QRect clip(50, 40, 60, 30);
    drawProjectedImage(ours, clip, source, turned(0.12, 1.0, {100, 70}));
    QImage outside = ours;
    QImage reference = before;
    {
        // Blacking out the clip in both copies leaves only the pixels outside it to differ. The
        // inner scopes end each painter before the images are compared.
        QPainter painter(&outside);
        painter.fillRect(clip, Qt::black);
    }
    {
        QPainter painter(&reference);
        painter.fillRect(clip, Qt::black);
    }
    EXPECT_EQ(outside, reference);
    // Drawing nothing at all would pass the check above, so the inside has to have changed.
    EXPECT_NE(ours.copy(clip), before.copy(clip));
}

// The dim is a black layer over the poster: its colour darkens, its coverage stays; a fading
// poster fades both layers alike, as when they were drawn one over the other at that opacity.
TEST(ProjectedImageTest, DimDarkensThePosterAndFadesWithIt) {
    // A flat opaque square moved by whole pixels needs no resampling, so only the blending
    // arithmetic is measured.
    QImage source(4, 4, QImage::Format_ARGB32_Premultiplied);
    source.fill(QColor(200, 100, 50));
    struct Case {
        const char* name;
        qreal opacity;
        qreal dim;
    };
    for (const Case& c : std::vector<Case>{{"dimmed", 1.0, 0.4}, {"dimmed and fading", 0.5, 0.6}}) {
        SCOPED_TRACE(c.name);
        QImage ours = canvas();
        drawProjectedImage(ours, ours.rect(), source, QTransform::fromTranslate(10, 10), c.opacity, c.dim);
        QImage layered = canvas();
        {
            QPainter painter(&layered);
            painter.setOpacity(c.opacity);
            painter.drawImage(10, 10, source);
            // The painter's opacity applies to this fill as well. In the second case red goes from
            // 30 to 115 under the half-opaque picture, and the black layer at 0.6 * 0.5 = 0.3 then
            // takes it to about 80.
            painter.fillRect(QRect(10, 10, 4, 4), QColor::fromRgbF(0, 0, 0, float(c.dim)));
        }
        EXPECT_LE(largestChannelGap(ours, layered), 2);
    }
}

}  // namespace
}  // namespace corvane
