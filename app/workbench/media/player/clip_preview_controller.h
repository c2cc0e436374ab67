#pragma once

#include "app/ui/media/app_video_controller.h"
#include "app/ui/media/video_player_factory.h"
#include "app/workbench/media/player/clip_preview_state.h"
#include "platform/clock.h"

#include <QMetaObject>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace corvane {

// Plays the preview step's clips one at a time. A new clip loads beside the one playing, which
// stays until the new one has opened, sought and started; a load overtaken by a later one, or
// finished after dispose, never becomes current and its player is released.
class ClipPreviewController : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kLoadTimeout{15};

    using PlayerFactory = std::function<std::shared_ptr<AppVideoController>(const QString& url)>;
    using StandbyFactory = std::function<std::shared_ptr<platform::VideoPlayerController>(const QString& url)>;

    // clock runs the load time-out and must outlive the controller.
    ClipPreviewController(PlayerFactory playerFactory, StandbyFactory standbyFactory, MediaUrlResolver resolver,
                          platform::Clock& clock, QObject* parent = nullptr);
    ~ClipPreviewController() override;

    // Listeners run after every published state and, while a player is current, on its changes.
    QMetaObject::Connection addListener(QObject* context, std::function<void()> listener);
    void removeListener(const QMetaObject::Connection& listener);

    const ClipPreviewState& state() const { return m_state; }
    // The player of the loaded clip, or null.
    AppVideoController* currentPlayer() const { return m_current.get(); }
    double volume() const { return m_volume; }
    bool isDisposed() const { return m_disposed; }
    int loadGeneration() const { return m_loadGeneration; }

    // Loads source and, once it opened, seeks to start and plays when autoplay is set. True when
    // the player it loaded is current at the end.
    QCoro::Task<bool> load(ClipSourceKey source, std::chrono::microseconds start, bool autoplay);
    void reset();
    QCoro::Task<void> dispose();
    QCoro::Task<void> setPlaying(bool playing);
    QCoro::Task<bool> seek(std::chrono::microseconds position);
    // Clamped to 0..1 and kept for every later load.
    QCoro::Task<void> setVolume(double volume);
    // The clip player runs it with an empty source: the standby slot stays empty.
    QCoro::Task<void> switchStandby(std::chrono::microseconds position, bool paused);

    bool isCurrentLoad(const AppVideoController* player, int generation) const;
    void publish(ClipPreviewState state);

signals:
    void changed();

private:
    void attachListener(const std::shared_ptr<AppVideoController>& player, int generation);
    // Takes and clears the current player and its listener.
    std::shared_ptr<AppVideoController> takeCurrent();
    QCoro::Task<void> releaseStandby();

    PlayerFactory m_playerFactory;
    StandbyFactory m_standbyFactory;
    MediaUrlResolver m_resolver;
    platform::Clock& m_clock;
    ClipPreviewState m_state;
    std::shared_ptr<AppVideoController> m_current;
    QMetaObject::Connection m_currentListener;
    std::shared_ptr<platform::VideoPlayerController> m_standby;
    QString m_standbySource;
    int m_loadGeneration = 0;
    int m_standbyGeneration = 0;
    bool m_disposed = false;
    double m_volume = 1.0;
};

// Detaches nothing (the caller did), pauses the player ignoring failures, then awaits its
// release after the current frame.
QCoro::Task<void> releaseClipPlayer(std::shared_ptr<AppVideoController> player);

}  // namespace corvane
