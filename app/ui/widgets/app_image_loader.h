#pragma once

#include "platform/cancel_token.h"
#include "platform/completer.h"

#include <QCache>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QStringList>

#include <QCoroTask>

#include <map>
#include <memory>

class QNetworkAccessManager;

namespace corvane {

// Where an image comes from.
enum class AppImageOrigin { network, asset };

// Loads network images and app assets for AppImage, decodes them off the UI thread at no more
// than the size the view needs, and keeps the decoded pictures in a memory cache. Loads of the
// same picture at the same size share one fetch; a fetch that no load waits for any more ends.
class AppImageLoader : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kDefaultCacheBytes = 96LL * 1024 * 1024;

    explicit AppImageLoader(QObject* parent = nullptr);
    ~AppImageLoader() override;

    // The loader every AppImage uses; made on first use, owned by the application object.
    static AppImageLoader& shared();

    // Folders searched for app assets after the bundled resources (":/<path>").
    void setAssetRoots(QStringList roots);
    const QStringList& assetRoots() const { return m_assetRoots; }

    // The picture, decoded so that it still covers bound (an empty bound: full size, and a bound
    // with one side 0: that side free), never enlarged. A null image when it cannot be had, and
    // at once when cancel fires: a view that goes away cancels its loads.
    QCoro::Task<QImage> load(QString source, AppImageOrigin origin, QSize bound, platform::CancelToken cancel = {});
    // The cached picture, if any.
    std::optional<QImage> cached(const QString& source, QSize bound) const;

    void clearCache();
    void setCacheLimit(qint64 bytes);
    // Fetches started (network requests and asset reads), for diagnostics and tests.
    int fetchCount() const { return m_fetchCount; }
    // Network requests not yet answered or aborted.
    int runningRequestCount() const { return m_runningRequests; }

private:
    // One picture on its way, shared by every load of the same source and size.
    struct Fetch {
        platform::Completer<QImage> done;
        platform::CancelSource stop;
        int waiters = 0;
    };

    static QString cacheKey(const QString& source, QSize bound);
    QCoro::Task<void> run(QString key, QString source, AppImageOrigin origin, QSize bound,
                          std::shared_ptr<Fetch> fetch);
    QCoro::Task<QByteArray> fetchNetwork(QString url, platform::CancelToken stop);
    void leave(const QString& key, const std::shared_ptr<Fetch>& fetch);
    void finish(const QString& key, const std::shared_ptr<Fetch>& fetch, const QImage& image);
    QStringList assetCandidates(const QString& path) const;

    QNetworkAccessManager* m_network;
    QStringList m_assetRoots;
    mutable QCache<QString, QImage> m_cache;
    std::map<QString, std::shared_ptr<Fetch>> m_inFlight;
    std::map<quint64, platform::Completer<QImage>> m_decoding;
    quint64 m_nextDecodeId = 0;
    int m_fetchCount = 0;
    int m_runningRequests = 0;
    bool m_closing = false;
};

// The size a picture of `original` size is decoded at so that it still covers `bound`.
QSize appImageDecodeSize(QSize original, QSize bound);

// A PNG the app ships (a resource path), read as the PNG it is: asking the image plug-ins first
// whether they read it would load every one of them, QtSvg with them, on the first picture.
QImage readShippedPng(const QString& path);

}  // namespace corvane
