#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QSize>

#include <future>

namespace corvane {

// The picture behind the home page (a 1600×1000 PNG). Decoding it whole takes 20–30 ms, so start-up
// begins it on workers (one per strip the build cuts it into) before it builds anything, and the
// first paint finds it done.
inline constexpr char kBackdropPictureAsset[] = ":/assets/images/home/RNU9LFV.png";

// Starts the decode on a worker; later calls do nothing.
void prefetchBackdropPicture();
// The decoded picture: the prefetched one (waiting for it if it is not done yet), or decoded
// here when nothing prefetched it.
QImage backdropPicture();

// The picture covering a surface of size (scaled to fill it, aligned to the top, centred across)
// under a layer of dim, drawn once into an image so that a paint copies it without scaling.
QImage coveredBackdrop(const QImage& picture, QSize size, qreal devicePixelRatio, const QColor& fill,
                       const QColor& dim);
// The same of the shipped picture, made on workers (in bands of rows) once its decode is done: the
// page starts it when it has its size, and its first paint (a few ms later) finds it made.
std::shared_future<QImage> coveredBackdropOnWorker(QSize size, qreal devicePixelRatio, QColor fill, QColor dim);

}  // namespace corvane
