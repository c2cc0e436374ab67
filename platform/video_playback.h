#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

namespace corvane::platform {

// The implementation behind the app's video playback interface: which backend plays the
// videos, and the players of this process by id. Start-up installs the libmpv backend once.
class VideoPlayback {
public:
    static VideoPlayback& instance();

    // Makes backend the implementation and starts with an empty player registry.
    void installBackend(QString backend);
    bool hasBackend() const { return !m_backend.isEmpty(); }
    const QString& backend() const { return m_backend; }

    // Players register themselves while they live; screens look them up by id.
    void registerPlayer(const QString& id, std::shared_ptr<void> player);
    void unregisterPlayer(const QString& id);
    QStringList playerIds() const;

    // Forgets the backend and the players, so tests can start again.
    void resetForTesting();

private:
    VideoPlayback() = default;

    QString m_backend;
    std::map<QString, std::shared_ptr<void>> m_players;
};

}  // namespace corvane::platform
