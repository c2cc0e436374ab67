#include "app/ui/backdrop_picture.h"

#include "app/ui/widgets/app_image_loader.h"

#include <QPainter>

#include <algorithm>
#include <cstring>
#include <future>
#include <mutex>
#include <vector>

namespace corvane {

namespace {

// The strips the build cuts the picture into (see app/CMakeLists.txt).
#if defined(CORVANE_BACKDROP_STRIPS)
constexpr int kStrips = CORVANE_BACKDROP_STRIPS;
#else
constexpr int kStrips = 0;
#endif

QString stripAsset(int n) { return QStringLiteral(":/assets/images/home/backdrop_strips/%1.png").arg(n); }

// The strips' rows copied under each other; a null image when they do not make one picture.
QImage stackedStrips(std::vector<std::future<QImage>>& strips) {
    std::vector<QImage> decoded;
    int height = 0;
    for (auto& strip : strips) {
        decoded.push_back(strip.get());
        const QImage& last = decoded.back();
        if (last.isNull() || last.format() != decoded.front().format() || last.width() != decoded.front().width())
            return {};
        height += last.height();
    }
    if (decoded.empty()) return {};
    QImage picture(decoded.front().width(), height, decoded.front().format());
    if (picture.isNull()) return {};
    int top = 0;
    for (const QImage& strip : decoded) {
        for (int row = 0; row < strip.height(); ++row) {
            std::memcpy(picture.scanLine(top + row), strip.constScanLine(row), size_t(strip.bytesPerLine()));
        }
        top += strip.height();
    }
    return picture;
}

// The whole PNG decodes on one thread in ~20 ms; its strips, each on a thread of its own, in
// about a quarter of that. The shipped picture stays the one to fall back on.
QImage decodeBackdrop() {
    std::vector<std::future<QImage>> strips;
    for (int n = 0; n < kStrips; ++n) strips.push_back(std::async(std::launch::async, readShippedPng, stripAsset(n)));
    QImage stacked = stackedStrips(strips);
    return stacked.isNull() ? readShippedPng(QString::fromLatin1(kBackdropPictureAsset)) : stacked;
}

std::mutex g_mutex;
std::shared_future<QImage> g_picture;

}  // namespace

void prefetchBackdropPicture() {
    const std::lock_guard lock(g_mutex);
    if (!g_picture.valid()) g_picture = std::async(std::launch::async, decodeBackdrop).share();
}

QImage backdropPicture() {
    std::shared_future<QImage> picture;
    {
        const std::lock_guard lock(g_mutex);
        if (!g_picture.valid()) g_picture = std::async(std::launch::deferred, decodeBackdrop).share();
        picture = g_picture;
    }
    return picture.get();
}

QImage coveredBackdrop(const QImage& picture, QSize size, qreal devicePixelRatio, const QColor& fill,
                       const QColor& dim) {
    // Opaque, in the format a raster pixmap of opaque content has: a paint copies it as it is.
    QImage covered(size * devicePixelRatio, QImage::Format_RGB32);
    covered.setDevicePixelRatio(devicePixelRatio);
    {
        QPainter painter(&covered);
        const QRectF area(QPointF(0, 0), QSizeF(size));
        painter.fillRect(area, fill);
        if (!picture.isNull()) {
            const qreal scale =
                std::max(qreal(size.width()) / picture.width(), qreal(size.height()) / picture.height());
            const QSizeF drawn = QSizeF(picture.size()) * scale;
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRectF(QPointF((size.width() - drawn.width()) / 2, 0), drawn), picture);
        }
        painter.fillRect(area, dim);
    }
    return covered;
}

std::shared_future<QImage> coveredBackdropOnWorker(QSize size, qreal devicePixelRatio, QColor fill, QColor dim) {
    return std::async(std::launch::async, [size, devicePixelRatio, fill, dim] {
               return coveredBackdrop(backdropPicture(), size, devicePixelRatio, fill, dim);
           })
        .share();
}

}  // namespace corvane
