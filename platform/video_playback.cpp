/*
 * Hands out video players through one process-wide service and tracks them by id with weak
 * references, so tracking never keeps a player alive. createPlayer checks the backend and the
 * address before it asks for a player, then ties the map entry to the player's disposed and
 * destroyed signals.
 */
#include "platform/video_playback.h"

namespace corvane::platform {

VideoPlaybackError::VideoPlaybackError(QString message)
    : m_message(std::move(message)), m_what(m_message.toStdString()) {}

double VideoPlayerValue::aspectRatio() const {
    // 1920x1080 gives about 1.78, while a negative side gives a negative ratio and falls back to
    // 1.0 below.
    if (!isInitialized || size.width() == 0 || size.height() == 0) return 1.0;
    const double ratio = double(size.width()) / double(size.height());
    return ratio > 0.0 ? ratio : 1.0;
}

void VideoPlayerController::setValue(VideoPlayerValue value) {
    if (value == m_value) return;
    m_value = std::move(value);
    // lock() yields null instead of throwing when no shared_ptr owns the object.
    const auto keep = weak_from_this().lock();
    emit valueChanged();
}

bool isNetworkVideoAddress(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    // A data: URL has no host, so it must pass before the host test.
    if (scheme == u"data") return true;
    return (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

VideoPlayback& VideoPlayback::instance() {
    static VideoPlayback playback;
    return playback;
}

void VideoPlayback::installBackend(std::shared_ptr<VideoPlayerBackend> backend) {
    m_backend = std::move(backend);
    // Drops weak references only: players already handed out live on but are no longer listed.
    m_players.clear();
}

QString VideoPlayback::backend() const { return m_backend ? m_backend->name() : QString(); }

std::shared_ptr<VideoPlayerController> VideoPlayback::createPlayer(const VideoSource& source) {
    if (!m_backend) throw VideoPlaybackError(QStringLiteral("No video playback backend is installed."));
    if (source.kind == VideoSource::Kind::Network && !isNetworkVideoAddress(QUrl(source.location))) {
        throw VideoPlaybackError(QStringLiteral("A network video source needs a network address."));
    }
    auto player = m_backend->createPlayer(source);
    if (!player) throw VideoPlaybackError(QStringLiteral("The video backend made no player."));
    // Copied now because id() is virtual and can no longer be asked when destroyed is emitted.
    const QString id = player->id();
    m_players[id] = player;
    QObject::connect(player.get(), &VideoPlayerController::disposed, [this, id] { forgetPlayer(id); });
    QObject::connect(player.get(), &QObject::destroyed, [this, id] { forgetPlayer(id); });
    return player;
}

void VideoPlayback::forgetPlayer(const QString& id) { m_players.erase(id); }

QStringList VideoPlayback::playerIds() const {
    QStringList ids;
    for (const auto& [id, player] : m_players) {
        if (const auto alive = player.lock(); alive && !alive->isDisposed()) ids.append(id);
    }
    return ids;
}

void VideoPlayback::resetForTesting() {
    m_backend.reset();
    m_players.clear();
}

}  // namespace corvane::platform
