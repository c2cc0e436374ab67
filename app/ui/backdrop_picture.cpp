#include "app/ui/backdrop_picture.h"

#include "app/ui/widgets/app_image_loader.h"

#include <QCoreApplication>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <future>
#include <memory>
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

// The decode reads through Qt's image plugins, which go with the application: a start that ends
// early must not leave it running into the process's exit, where it read freed plugin state.
void waitForPrefetchedPicture() {
    std::shared_future<QImage> picture;
    {
        const std::lock_guard lock(g_mutex);
        picture = g_picture;
    }
    if (picture.valid()) picture.wait();
}

}  // namespace

void prefetchBackdropPicture() {
    const std::lock_guard lock(g_mutex);
    if (g_picture.valid()) return;
    g_picture = std::async(std::launch::async, decodeBackdrop).share();
    static const bool waitsAtExit = [] {
        if (QCoreApplication::instance()) qAddPostRoutine(waitForPrefetchedPicture);
        return true;
    }();
    (void)waitsAtExit;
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

namespace {

// Painted in bands of rows on as many workers: the bands' pixels are those of one painter over
// the whole image, as a band's painter only moves the same drawing up by whole device rows.
constexpr int kCoverBands = 4;

void paintCovered(QPainter& painter, const QImage& picture, QSize size, const QColor& fill, const QColor& dim) {
    const QRectF area(QPointF(0, 0), QSizeF(size));
    painter.fillRect(area, fill);
    if (!picture.isNull()) {
        const qreal scale = std::max(qreal(size.width()) / picture.width(), qreal(size.height()) / picture.height());
        const QSizeF drawn = QSizeF(picture.size()) * scale;
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF((size.width() - drawn.width()) / 2, 0), drawn), picture);
    }
    painter.fillRect(area, dim);
}

}  // namespace

QImage coveredBackdrop(const QImage& picture, QSize size, qreal devicePixelRatio, const QColor& fill,
                       const QColor& dim) {
    // Opaque, in the format a raster pixmap of opaque content has: a paint copies it as it is.
    QImage covered(size * devicePixelRatio, QImage::Format_RGB32);
    covered.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&covered);
    paintCovered(painter, picture, size, fill, dim);
    return covered;
}

std::shared_future<QImage> coveredBackdropOnWorker(QSize size, qreal devicePixelRatio, QColor fill, QColor dim) {
    auto covered = std::make_shared<QImage>(size * devicePixelRatio, QImage::Format_RGB32);
    // Taken once here: bits() on several threads would race on the image's detach count.
    uchar* const pixels = covered->bits();
    const qsizetype stride = covered->bytesPerLine();
    const int width = covered->width();
    const int rows = covered->height();
    std::vector<std::future<void>> bands;
    for (int band = 0; band < kCoverBands && pixels; ++band) {
        const int top = rows * band / kCoverBands;
        const int bottom = rows * (band + 1) / kCoverBands;
        bands.push_back(std::async(std::launch::async, [=] {
            QImage rowsOfBand(pixels + qsizetype(top) * stride, width, bottom - top, stride, QImage::Format_RGB32);
            QPainter painter(&rowsOfBand);
            painter.translate(0, -top);
            painter.scale(devicePixelRatio, devicePixelRatio);
            paintCovered(painter, backdropPicture(), size, fill, dim);
        }));
    }
    // Joined by the first paint that takes it; the image lives until the last band is done.
    auto joined = [covered, bands = std::move(bands), devicePixelRatio]() mutable {
        for (auto& band : bands) band.get();
        covered->setDevicePixelRatio(devicePixelRatio);
        return *covered;
    };
    return std::async(std::launch::deferred, std::move(joined)).share();
}

}  // namespace corvane
