/*
 * Turns a source string and a size bound into a decoded picture, using a memory cache and a table
 * of running fetches. load() answers from the cache, joins the running fetch for the same key or
 * starts run(), which gets the bytes, has a pool thread decode them, fills the cache and completes
 * the fetch for its waiters. The maps, cache and counters have no lock: the pool job holds no
 * pointer to the loader and hands its picture back through a queued call. Code that resumes after
 * a co_await must check that the loader still exists before it uses a member.
 */
#include "app/ui/widgets/app_image_loader.h"

#include "platform/logger.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThreadPool>

#include <QCoroNetworkReply>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Counts time in which no bytes move, so a slow download that keeps going is not cut off.
constexpr int kTransferTimeoutMs = 30000;
const QString kTag = QStringLiteral("AppImageLoader");

QImage decodeBounded(const QByteArray& bytes, QSize bound) {
    QByteArray data = bytes;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer);
    // PNG is built into Qt: read as one, a PNG does not first ask every image plug-in whether
    // it reads it, which loads them all (and QtSvg with them). Other formats are detected.
    static const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);
    if (data.startsWith(kPngSignature)) {
        reader.setFormat("png");
        reader.setAutoDetectImageFormat(false);
    }
    reader.setAutoTransform(true);
    const QSize original = reader.size();
    const QSize target = appImageDecodeSize(original, bound);
    // When the reader cannot tell the size, target is invalid and the picture is decoded whole.
    if (target.isValid() && target != original) reader.setScaledSize(target);
    return reader.read();
}

QByteArray readFirstFile(const QStringList& candidates) {
    for (const QString& path : candidates) {
        QFile file(path);
        if (file.exists() && file.open(QIODevice::ReadOnly)) return file.readAll();
    }
    return {};
}

}  // namespace

QImage readShippedPng(const QString& path) {
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// The larger factor wins, so a shrunk picture reaches the bound on both sides and may exceed it on
// one: 800x400 for 100x100 has factors 0.125 and 0.25 and gives 200x100. A side of 0 or less drops
// out: 100x0 gives 100x50. Rounding up keeps a fraction from falling short of the bound.
QSize appImageDecodeSize(QSize original, QSize bound) {
    if (!original.isValid() || original.isEmpty()) return original;
    const int bw = std::max(bound.width(), 0);
    const int bh = std::max(bound.height(), 0);
    if (bw == 0 && bh == 0) return original;
    const qreal fx = bw > 0 ? qreal(bw) / original.width() : 0.0;
    const qreal fy = bh > 0 ? qreal(bh) / original.height() : 0.0;
    const qreal factor = std::max(fx, fy);
    if (factor >= 1.0) return original;
    return {std::max(1, static_cast<int>(std::ceil(original.width() * factor))),
            std::max(1, static_cast<int>(std::ceil(original.height() * factor)))};
}

AppImageLoader::AppImageLoader(QObject* parent) : QObject(parent), m_network(new QNetworkAccessManager(this)) {
    setCacheLimit(kDefaultCacheBytes);
}

// The closing flag is set before the aborts because abort() makes a reply finish at once, which
// can resume run() while this destructor is still going. Its QPointer is not null yet at that
// point, as ~QObject clears it later, so the flag is what stops run() from starting a decode.
AppImageLoader::~AppImageLoader() {
    // Unfinished fetches end now, so that no load is left waiting on a reply that goes away.
    m_closing = true;
    for (auto* reply : m_network->findChildren<QNetworkReply*>()) reply->abort();
    // Their waiters, those of decodes still running, and any others, get no picture rather
    // than waiting forever.
    auto decoding = std::exchange(m_decoding, {});
    for (auto& [id, completer] : decoding) completer.complete(QImage());
    auto pending = std::exchange(m_inFlight, {});
    for (auto& [key, fetch] : pending) fetch->done.complete(QImage());
}

AppImageLoader& AppImageLoader::shared() {
    static QPointer<AppImageLoader> loader;
    // The application object deletes the loader as its child; the QPointer then reads null instead
    // of dangling.
    if (!loader) loader = new AppImageLoader(QCoreApplication::instance());
    return *loader;
}

void AppImageLoader::setAssetRoots(QStringList roots) { m_assetRoots = std::move(roots); }

QString AppImageLoader::cacheKey(const QString& source, QSize bound) {
    return QStringLiteral("%1@%2x%3").arg(source).arg(std::max(bound.width(), 0)).arg(std::max(bound.height(), 0));
}

std::optional<QImage> AppImageLoader::cached(const QString& source, QSize bound) const {
    if (const QImage* image = m_cache.object(cacheKey(source, bound))) return *image;
    return std::nullopt;
}

void AppImageLoader::clearCache() { m_cache.clear(); }

// The 96 MiB default becomes a cost limit of 98304; zero and negative limits become 1.
void AppImageLoader::setCacheLimit(qint64 bytes) {
    // Costs are counted in KiB so that the limit fits an int.
    m_cache.setMaxCost(static_cast<int>(std::clamp<qint64>(bytes / 1024, 1, INT_MAX)));
}

// The result holds at least the resource path, and run() relies on that: an empty list tells its
// pool job to use the network bytes.
QStringList AppImageLoader::assetCandidates(const QString& path) const {
    QStringList candidates{QStringLiteral(":/") + path};
    for (const QString& root : m_assetRoots) candidates.append(QDir(root).filePath(path));
    if (QDir::isAbsolutePath(path)) candidates.append(path);
    return candidates;
}

QCoro::Task<QByteArray> AppImageLoader::fetchNetwork(QString url, platform::CancelToken stop) {
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(kTransferTimeoutMs);
    // Released with deleteLater() because this coroutine may be resumed from inside the reply's
    // own finished signal.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(m_network->get(request),
                                                                   [](QNetworkReply* r) { r->deleteLater(); });
    QPointer self(this);
    ++m_runningRequests;
    {
        const platform::CancelRegistration abortOnStop(stop, [raw = reply.get()] { raw->abort(); });
        co_await reply.get();
    }
    if (!self) co_return QByteArray();
    --m_runningRequests;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means that the reply carries no HTTP status, as with a non-HTTP URL; error() alone
    // decides then.
    if (reply->error() != QNetworkReply::NoError || (status != 0 && (status < 200 || status >= 300))) {
        if (!stop.isCancelled()) {
            platform::logDebug(
                kTag, QStringLiteral("image request failed: status %1, %2").arg(status).arg(reply->errorString()));
        }
        co_return QByteArray();
    }
    co_return reply->readAll();
}

QCoro::Task<QImage> AppImageLoader::load(QString source, AppImageOrigin origin, QSize bound,
                                         platform::CancelToken cancel) {
    const QString key = cacheKey(source, bound);
    // Looked up before cancel is checked, so even a cancelled load gets a picture that is already
    // cached.
    if (const QImage* image = m_cache.object(key)) co_return QImage(*image);
    if (cancel.isCancelled()) co_return QImage();
    std::shared_ptr<Fetch> fetch;
    if (auto it = m_inFlight.find(key); it != m_inFlight.end()) {
        fetch = it->second;
    } else {
        fetch = std::make_shared<Fetch>();
        // Entered before run() starts, so that later loads can join it and finish() finds the
        // entry to remove.
        m_inFlight.emplace(key, fetch);
        ++m_fetchCount;
        run(key, source, origin, bound, fetch);
    }

    ++fetch->waiters;
    QPointer self(this);
    QImage image;
    bool cancelled = false;
    try {
        image = co_await fetch->done.wait(cancel);
    } catch (const platform::OperationCancelled&) {
        cancelled = true;
    }
    --fetch->waiters;
    // With two loads on one fetch, the first to cancel takes waiters from 2 to 1 and the fetch
    // goes on; the second takes it to 0 and ends it.
    if (cancelled && self && fetch->waiters == 0) leave(key, fetch);
    co_return image;
}

// Cancelling stop aborts a network request that is still running. An asset read or a decode does
// not look at it: that work runs to its end and still fills the cache.
void AppImageLoader::leave(const QString& key, const std::shared_ptr<Fetch>& fetch) {
    if (fetch->done.isDone()) return;
    // A later load of the same picture starts a fetch of its own rather than joining one that ends.
    if (auto it = m_inFlight.find(key); it != m_inFlight.end() && it->second == fetch) m_inFlight.erase(it);
    fetch->stop.cancel();
}

// The entry is erased only if it is this very fetch: after leave(), a newer fetch may hold the
// same key.
void AppImageLoader::finish(const QString& key, const std::shared_ptr<Fetch>& fetch, const QImage& image) {
    if (auto it = m_inFlight.find(key); it != m_inFlight.end() && it->second == fetch) m_inFlight.erase(it);
    fetch->done.complete(image);
}

// load() does not await this task; it runs on by itself and reports through the fetch. The
// parameters are taken by value because they must outlive the caller's frame.
QCoro::Task<void> AppImageLoader::run(QString key, QString source, AppImageOrigin origin, QSize bound,
                                      std::shared_ptr<Fetch> fetch) {
    QPointer self(this);
    QByteArray bytes;
    QStringList candidates;
    if (origin == AppImageOrigin::network) {
        bytes = co_await fetchNetwork(source, fetch->stop.token());
        if (!self || m_closing) co_return;
        if (bytes.isEmpty()) {
            finish(key, fetch, QImage());
            co_return;
        }
    } else {
        candidates = assetCandidates(source);
    }

    // Reading an asset and decoding run on a pool thread; the answer comes back on this one.
    platform::Completer<QImage> decoded;
    const quint64 decodeId = ++m_nextDecodeId;
    // Registered so that the destructor can complete it when the loader goes before the pool job
    // is done.
    m_decoding.emplace(decodeId, decoded);
    // The answer is posted to the application object, since the loader may be destroyed while the
    // job runs.
    QObject* receiver = QCoreApplication::instance();
    QThreadPool::globalInstance()->start([bytes, candidates, bound, decoded, receiver]() mutable {
        const QByteArray data = candidates.isEmpty() ? bytes : readFirstFile(candidates);
        QImage image = data.isEmpty() ? QImage() : decodeBounded(data, bound);
        QMetaObject::invokeMethod(
            receiver, [decoded, image = std::move(image)]() mutable { decoded.complete(std::move(image)); },
            Qt::QueuedConnection);
    });
    const QImage image = co_await decoded.wait();
    if (!self || m_closing) co_return;
    m_decoding.erase(decodeId);

    if (!image.isNull()) {
        // The cache owns the new copy and deletes it at once if it costs more than the whole
        // limit, so the code below uses the local image. Null pictures are not stored, so a failed
        // load is tried again next time.
        m_cache.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    }
    finish(key, fetch, image);
}

}  // namespace corvane
