#include "app/ui/backdrop_picture.h"

#include "app/ui/widgets/app_image_loader.h"

#include <QPainter>

#include <algorithm>
#include <future>
#include <mutex>

namespace corvane {

namespace {

QImage decodeBackdrop() { return readShippedPng(QString::fromLatin1(kBackdropPictureAsset)); }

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
