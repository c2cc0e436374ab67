/*
 * Paints a widget shifted, scaled and over a shadow by means of a graphics effect that stays on
 * the widget only while it changes the picture. The host keeps the wanted offset, scale and
 * shadow; each of its setters stores a value and runs sync(), which creates the effect on demand
 * and passes all three on. The effect reports its enlarged area through boundingRectFor() and
 * paints in draw(), the shadow first and the widget's pixmap over it. Blurred shadows are kept as
 * images in one static cache shared by all callers of paintBoxShadow(). When the values are back
 * at identity, a queued call takes the effect off.
 */
#include "app/ui/widgets/app_surface_effect.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace corvane {

namespace {

// A blur radius as CSS and the app's design files give it, turned into a Gaussian sigma.
qreal sigmaFor(qreal blur) { return blur > 0 ? blur * 0.57735 + 0.5 : 0; }

// Pixels the shadow may reach past its rectangle. Blur 8 with spread -3 gives sigma 5.12, and 0 +
// 15.36 rounds up to 16, plus 1 makes 17; a negative spread counts as 0.
int shadowReach(const AppShadow& s) {
    return static_cast<int>(std::ceil(std::max<qreal>(0, s.spread) + 3 * sigmaFor(s.blur))) + 1;
}

// Three box blurs approximate a Gaussian; premultiplied pixels blur correctly channel by channel.
void boxBlur(QImage& image, int radius) {
    if (radius <= 0) return;
    const int w = image.width();
    const int h = image.height();
    // Keeps the line's values from before the pass, because set() overwrites pixels that the
    // moving window still has to subtract.
    std::vector<QRgb> line(static_cast<size_t>(std::max(w, h)));
    auto blurLine = [&](auto get, auto set, int length) {
        for (int i = 0; i < length; ++i) line[static_cast<size_t>(i)] = get(i);
        int sum[4] = {0, 0, 0, 0};
        auto add = [&](QRgb p, int sign) {
            sum[0] += sign * qAlpha(p);
            sum[1] += sign * qRed(p);
            sum[2] += sign * qGreen(p);
            sum[3] += sign * qBlue(p);
        };
        auto at = [&](int i) { return (i < 0 || i >= length) ? QRgb(0) : line[static_cast<size_t>(i)]; };
        // Fills the window for pixel 0; each later step drops one value and adds one, so the cost
        // per pixel does not grow with the radius. With radius 2 the window starts at -2 to 2, and
        // outside pixels count as transparent.
        for (int i = -radius; i <= radius; ++i) add(at(i), 1);
        const int n = 2 * radius + 1;
        for (int i = 0; i < length; ++i) {
            set(i, qRgba(sum[1] / n, sum[2] / n, sum[3] / n, sum[0] / n));
            add(at(i - radius), -1);
            add(at(i + radius + 1), 1);
        }
    };
    // Blurring the rows and then the columns of the result equals one square box blur, at far less
    // work.
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            blurLine([&](int x) { return row[x]; }, [&](int x, QRgb v) { row[x] = v; }, w);
        }
        for (int x = 0; x < w; ++x) {
            blurLine([&](int y) { return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]; },
                     [&](int y, QRgb v) { reinterpret_cast<QRgb*>(image.scanLine(y))[x] = v; }, h);
        }
    }
}

}  // namespace

void paintBoxShadow(QPainter& painter, const QRectF& box, const AppShadow& shadow) {
    if (shadow.isNone() || box.isEmpty()) return;
    // Corners cannot be rounder than half the shorter side: a 20 by 10 box with radius 8 gets 5.
    const qreal radius = std::min({shadow.radius, box.width() / 2, box.height() / 2});
    const qreal sigma = sigmaFor(shadow.blur);
    if (sigma <= 0) {
        QPainterPath path;
        path.addRoundedRect(box, radius, radius);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(path, shadow.color);
        painter.restore();
        return;
    }
    const int margin = static_cast<int>(std::ceil(3 * sigma)) + 1;
    const QSizeF size = box.size();
    // Blurring is the costly part; a control repaints the same shadow many times while it animates.
    static QCache<QString, QImage> cache(64);
    // The position is left out, so equal shadows share one image wherever they are painted; the
    // spread is already part of the size.
    const QString key = QStringLiteral("%1x%2/%3/%4/%5")
                            .arg(size.width(), 0, 'f', 1)
                            .arg(size.height(), 0, 'f', 1)
                            .arg(radius, 0, 'f', 1)
                            .arg(shadow.blur, 0, 'f', 1)
                            .arg(shadow.color.rgba(), 0, 16);
    QImage* image = cache.object(key);
    if (!image) {
        // toSize() rounds to the nearest pixel, so the extra one keeps a width such as 134.4 from
        // losing its last column.
        auto fresh = std::make_unique<QImage>((size + QSizeF(2 * margin, 2 * margin)).toSize() + QSize(1, 1),
                                              QImage::Format_ARGB32_Premultiplied);
        fresh->fill(Qt::transparent);
        {
            // This painter must end with its scope, before boxBlur() writes to the pixels
            // directly.
            QPainter p(fresh.get());
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(QPointF(margin, margin), size), radius, radius);
            p.fillPath(path, shadow.color);
        }
        boxBlur(*fresh, std::max(1, static_cast<int>(std::lround(sigma * 0.9))));
        // The cache takes ownership below. An entry costs 1 of 64, so the insert keeps this image
        // and the pointer stays valid for the drawing.
        image = fresh.get();
        cache.insert(key, fresh.release());
    }
    painter.drawImage(box.topLeft() - QPointF(margin, margin), *image);
}

AppSurfaceEffect::AppSurfaceEffect(QObject* parent) : QGraphicsEffect(parent) {}

void AppSurfaceEffect::setOffset(QPointF offset) {
    if (offset == m_offset) return;
    m_offset = offset;
    // Qt has to learn of the new bounding rectangle, or it would go on repainting the old area and
    // cut off the moved picture.
    updateBoundingRect();
    update();
}

void AppSurfaceEffect::setScale(qreal scale) {
    if (qFuzzyCompare(scale, m_scale)) return;
    m_scale = scale;
    updateBoundingRect();
    update();
}

void AppSurfaceEffect::setShadow(const AppShadow& shadow) {
    if (shadow == m_shadow) return;
    m_shadow = shadow;
    updateBoundingRect();
    update();
}

bool AppSurfaceEffect::isIdentity() const {
    return m_offset.isNull() && qFuzzyCompare(m_scale, 1.0) && m_shadow.isNone();
}

QRectF AppSurfaceEffect::boundingRectFor(const QRectF& rect) const {
    const QPointF c = rect.center();
    const QSizeF size = rect.size() * m_scale;
    const QRectF moved(c.x() - size.width() / 2 + m_offset.x(), c.y() - size.height() / 2 + m_offset.y(),
                       size.width(), size.height());
    QRectF out = rect.united(moved);
    if (!m_shadow.isNone()) {
        const int reach = shadowReach(m_shadow);
        out = out.united(rect.adjusted(-reach, -reach, reach, reach));
    }
    return out.adjusted(-1, -1, 1, 1);
}

void AppSurfaceEffect::draw(QPainter* painter) {
    if (isIdentity()) {
        drawSource(painter);
        return;
    }
    QPoint pixmapOffset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &pixmapOffset, QGraphicsEffect::NoPad);
    if (pixmap.isNull()) return;
    const QRectF source = sourceBoundingRect(Qt::LogicalCoordinates);
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre = source.center();
    // Painter transforms reach the drawing in reverse order: centre to the origin, scale, centre
    // back, then the offset, which is therefore not scaled itself.
    painter->translate(m_offset);
    painter->translate(centre);
    painter->scale(m_scale, m_scale);
    painter->translate(-centre);
    if (!m_shadow.isNone()) {
        // A spread of -3 pulls each side in by 3, so a box 200 wide casts a shadow 194 wide before
        // the blur.
        const qreal s = m_shadow.spread;
        const QRectF box = m_shadow.rect.isEmpty() ? source : m_shadow.rect.translated(source.topLeft());
        paintBoxShadow(*painter, box.adjusted(-s, -s, s, s), m_shadow);
    }
    painter->drawPixmap(pixmapOffset, pixmap);
    painter->restore();
}

void AppSurfaceEffectHost::setOffset(QPointF offset) {
    m_offset = offset;
    sync();
}

void AppSurfaceEffectHost::setScale(qreal scale) {
    m_scale = scale;
    sync();
}

void AppSurfaceEffectHost::setShadow(const AppShadow& shadow) {
    m_shadow = shadow;
    sync();
}

void AppSurfaceEffectHost::sync() {
    const bool identity = m_offset.isNull() && qFuzzyCompare(m_scale, 1.0) && m_shadow.isNone();
    if (identity && !m_effect) return;
    if (!m_effect) {
        auto* effect = new AppSurfaceEffect(m_widget);  // owned by the widget once set
        m_widget->setGraphicsEffect(effect);
        m_effect = effect;
    }
    // The effect's setters ignore unchanged values, so passing all three costs no extra repaint.
    // They also run for an identity state, which the queued removal checks on the effect.
    m_effect->setOffset(m_offset);
    m_effect->setScale(m_scale);
    m_effect->setShadow(m_shadow);
    if (identity) removeIdleEffect();
}

void AppSurfaceEffectHost::removeIdleEffect() {
    // Taking the effect off deletes it, a child of the widget. A change here may come from a
    // leave event that Qt sends while it walks those children (hiding a hovered control), so the
    // idle effect, which paints the widget as it is, goes on a later turn of the event loop.
    QMetaObject::invokeMethod(
        m_effect.data(),
        [widget = QPointer<QWidget>(m_widget), effect = m_effect] {
            // The state is tested again when the call runs, as a setter may have made the effect
            // active since, or the widget may have gone or received another effect.
            if (widget && effect && effect->isIdentity() && widget->graphicsEffect() == effect)
                widget->setGraphicsEffect(nullptr);
        },
        Qt::QueuedConnection);
}

}  // namespace corvane
