#include "platform/video_playback.h"

namespace corvane::platform {

VideoPlayback& VideoPlayback::instance() {
    static VideoPlayback playback;
    return playback;
}

void VideoPlayback::installBackend(QString backend) {
    m_backend = std::move(backend);
    m_players.clear();
}

void VideoPlayback::registerPlayer(const QString& id, std::shared_ptr<void> player) {
    m_players[id] = std::move(player);
}

void VideoPlayback::unregisterPlayer(const QString& id) { m_players.erase(id); }

QStringList VideoPlayback::playerIds() const {
    QStringList ids;
    for (const auto& [id, player] : m_players) ids.append(id);
    return ids;
}

void VideoPlayback::resetForTesting() {
    m_backend.clear();
    m_players.clear();
}

}  // namespace corvane::platform
