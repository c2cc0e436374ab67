/*
 * Wraps a shared player so that its reported value stays usable and its disposal happens once.
 * Initializing records the duration, size and aspect ratio; before each playback command, a value
 * that has lost its initialized flag is repaired from that record. Release is deferred to the
 * event loop, and its callers wait on one shared completer.
 */
#include "app/ui/media/app_video_controller.h"

#include "platform/logger.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Takes its arguments by value, so the coroutine itself keeps the player alive until disposal
// ends. A failure goes to those waiting on the completer.
QCoro::Task<void> disposeThenComplete(std::shared_ptr<platform::VideoPlayerController> controller,
                                      platform::Completer<void> done) {
    try {
        co_await controller->dispose();
        done.complete();
    } catch (...) {
        done.fail(std::current_exception());
    }
}

}  // namespace

AppVideoController::AppVideoController(std::shared_ptr<platform::VideoPlayerController> controller, QObject* parent)
    : QObject(parent), m_controller(std::move(controller)) {}

QCoro::Task<void> AppVideoController::initialize(platform::CancelToken cancel,
                                                 std::optional<platform::VideoOpenLimit> limit) {
    // This object may be destroyed during the wait. The local copy keeps the player alive, and
    // members are touched again only if the guarded pointer still holds.
    QPointer self(this);
    const auto controller = m_controller;
    co_await controller->initialize(std::move(cancel), limit);
    if (!self) co_return;
    const auto& value = controller->value();
    m_initialized = true;
    m_fallbackDuration = value.duration;
    m_fallbackSize = value.size;
    m_aspectRatio = value.aspectRatio();
    ensureValueInitialized();
}

// Does nothing before initialize() has finished, as there is no record to repair from. The busy
// flag turns away a nested call made while setValue() runs, and the guard clears it even on an
// exception.
void AppVideoController::ensureValueInitialized() {
    if (!m_initialized) return;
    const auto& value = m_controller->value();
    if (value.isInitialized || m_busy) return;
    m_busy = true;
    struct ClearBusy {
        bool& busy;
        ~ClearBusy() { busy = false; }
    } clear{m_busy};
    auto repaired = value;
    // Only missing parts are replaced: a zero duration with a 1280 by 720 size gets the recorded
    // duration and keeps its size.
    if (repaired.duration < std::chrono::microseconds{1}) repaired.duration = m_fallbackDuration;
    if (repaired.size == QSize(0, 0)) repaired.size = m_fallbackSize;
    repaired.isInitialized = true;
    m_controller->setValue(std::move(repaired));
}

QCoro::Task<void> AppVideoController::play() {
    ensureValueInitialized();
    const auto controller = m_controller;
    co_await controller->play();
}

QCoro::Task<void> AppVideoController::pause() {
    ensureValueInitialized();
    const auto controller = m_controller;
    co_await controller->pause();
}

QCoro::Task<void> AppVideoController::seekTo(std::chrono::microseconds position) {
    ensureValueInitialized();
    const auto controller = m_controller;
    co_await controller->seekTo(position);
}

QCoro::Task<void> AppVideoController::setVolume(double volume) {
    ensureValueInitialized();
    // NaN needs its own case because std::clamp would return it unchanged; 1.7 becomes 1.0.
    const double clamped = std::isnan(volume) ? 0.0 : std::clamp(volume, 0.0, 1.0);
    const auto controller = m_controller;
    co_await controller->setVolume(clamped);
}

// The first call schedules the disposal; later ones wait for the same result.
QCoro::Task<void> AppVideoController::release() {
    if (!m_released) {
        // The application is the timer's context and the player is captured by value, so disposal
        // still runs if this wrapper is destroyed first.
        m_released.emplace();
        // The current frame may still draw this player: it goes on the next turn of the loop.
        QTimer::singleShot(0, QCoreApplication::instance(), [controller = m_controller, done = *m_released] {
            [[maybe_unused]] auto running = disposeThenComplete(controller, done);
        });
    }
    const platform::Completer<void> done = *m_released;
    co_await done.wait();
}

QCoro::Task<void> pauseAndReleaseVideo(std::shared_ptr<AppVideoController> controller, QString tag) {
    if (!controller) co_return;
    try {
        co_await controller->pause();
    } catch (...) {
        // A player on its way out may refuse to pause; it is released all the same.
    }
    // Separate from the pause, so that a failed pause cannot skip the release.
    try {
        co_await controller->release();
    } catch (const std::exception& error) {
        platform::logWarning(tag, QStringLiteral("release failed: ") + QString::fromUtf8(error.what()));
    }
}

// Returns without waiting for the release; the coroutine holds the controller and tag it was
// given.
void releaseVideoInBackground(std::shared_ptr<AppVideoController> controller, QString tag) {
    if (controller) [[maybe_unused]] auto releasing = pauseAndReleaseVideo(std::move(controller), std::move(tag));
}

}  // namespace corvane
