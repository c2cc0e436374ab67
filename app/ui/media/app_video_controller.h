#pragma once

#include "platform/completer.h"
#include "platform/video_playback.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace corvane {

// One loaded clip's player as the app uses it: it repairs a platform value that lost its
// initialisation and disposes the platform player only after the current frame, so a view
// never draws a disposed player.
class AppVideoController : public QObject {
    Q_OBJECT

public:
    explicit AppVideoController(std::shared_ptr<platform::VideoPlayerController> controller,
                                QObject* parent = nullptr);

    // The platform player; it stays (disposed) after release, for a view still holding it.
    platform::VideoPlayerController* controller() const { return m_controller.get(); }
    const std::shared_ptr<platform::VideoPlayerController>& sharedController() const { return m_controller; }

    bool isInitialized() const { return m_initialized; }
    // The value's aspect ratio recorded at initialisation; 1 before.
    double aspectRatio() const { return m_aspectRatio; }
    std::chrono::microseconds fallbackDuration() const { return m_fallbackDuration; }
    QSize fallbackSize() const { return m_fallbackSize; }

    // Opens the platform player and records its duration, size and aspect ratio as fallbacks.
    QCoro::Task<void> initialize(platform::CancelToken cancel = {},
                                 std::optional<platform::VideoOpenLimit> limit = std::nullopt);
    // When the platform value no longer says it is initialised, puts it back: its own duration
    // and size where it reports them, the fallbacks where it reports 0.
    void ensureValueInitialized();

    QCoro::Task<void> play();
    QCoro::Task<void> pause();
    QCoro::Task<void> seekTo(std::chrono::microseconds position);
    QCoro::Task<void> setVolume(double volume);  // clamped to 0..1

    // Disposes the platform player on the next turn of the UI loop; every call awaits that one
    // disposal, and its failure.
    QCoro::Task<void> release();
    bool isReleased() const { return m_released.has_value(); }

private:
    std::shared_ptr<platform::VideoPlayerController> m_controller;
    std::optional<platform::Completer<void>> m_released;
    bool m_initialized = false;
    std::chrono::microseconds m_fallbackDuration{0};
    QSize m_fallbackSize{0, 0};
    double m_aspectRatio = 1.0;
    bool m_busy = false;
};

// Pauses (a refusal changes nothing), then releases; a failed release is logged under tag and
// goes no further.
QCoro::Task<void> pauseAndReleaseVideo(std::shared_ptr<AppVideoController> controller, QString tag);
// The same without waiting for it; nothing without a controller.
void releaseVideoInBackground(std::shared_ptr<AppVideoController> controller, QString tag);

}  // namespace corvane
