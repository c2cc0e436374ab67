#pragma once

#include "platform/cancel_token.h"
#include "platform/clock.h"
#include "platform/video_playback.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class AppVideoController;

// Where one episode plays for now: the address of its play token and when that expires.
struct InspirationPlaybackSource final {
    QString url;
    qint64 expiresAt = 0;  // Unix seconds

    bool operator==(const InspirationPlaybackSource&) const = default;
};

// Issues a token for an episode; a failure throws a StateError with the user-facing text.
using InspirationPlaybackLoader = std::function<QCoro::Task<InspirationPlaybackSource>(qint64 episodeId)>;
// A platform player for an address (the player layer's createVideoPlayerController).
using InspirationPlayerFactory = std::function<std::shared_ptr<platform::VideoPlayerController>(const QString& url)>;

// The player pane of a work's detail: one episode at a time, each through a fresh play token,
// reloaded 30 s before the token expires. Only the newest load may change what is shown; a
// replaced or superseded controller is released at once.
class InspirationEpisodePlayer : public QObject {
    Q_OBJECT

public:
    static inline const QString kPlaybackFailedText = QStringLiteral("视频暂时无法播放，请稍后重试");
    static constexpr qint64 kRefreshLeadSeconds = 30;

    InspirationEpisodePlayer(QList<qint64> episodeIds, InspirationPlaybackLoader loader, platform::Clock* clock,
                             InspirationPlayerFactory factory, QObject* parent = nullptr);
    ~InspirationEpisodePlayer() override;

    int selectedEpisodeIndex() const { return m_selected; }
    void setSelectedEpisodeIndex(int index) { m_selected = index; }
    // Never throws; returns when this load is done or superseded.
    QCoro::Task<void> loadEpisode();

    AppVideoController* controller() const { return m_controller.get(); }
    const std::optional<QString>& errorText() const { return m_errorText; }
    bool hasRefreshTimer() const { return m_refreshTimer.isActive(); }
    int loadGeneration() const { return m_generation; }
    // Releases the controller, cancels the timer and drops loads still running.
    void dispose();

signals:
    void changed();

private:
    QCoro::Task<void> load(int generation);
    bool isNewest(int generation) const { return !m_disposed && generation == m_generation; }
    void setError(std::optional<QString> text);

    QList<qint64> m_episodeIds;
    InspirationPlaybackLoader m_loader;
    platform::Clock* m_clock;
    InspirationPlayerFactory m_factory;
    int m_selected = 0;
    int m_generation = 0;
    bool m_disposed = false;
    std::shared_ptr<AppVideoController> m_controller;
    std::optional<QString> m_errorText;
    platform::ClockTimer m_refreshTimer;
    platform::CancelSource m_cancel;
};

}  // namespace corvane
