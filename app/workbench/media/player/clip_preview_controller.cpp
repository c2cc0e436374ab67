/*
 * Keeps one clip player current and swaps in another only when that one is ready to show. Each
 * load takes the next m_loadGeneration number and compares it with the live one after each wait;
 * reset and dispose raise the number too, so a load still under way finds itself overtaken and
 * gives its player up for release. State goes out through publish, which stores it and emits
 * changed; changes of the current player reuse that signal. Players are held by shared_ptr, so a
 * suspended coroutine keeps its own alive while the controller moves on or is destroyed.
 */
#include "app/workbench/media/player/clip_preview_controller.h"

#include "platform/logger.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

const QString kTag = QStringLiteral("clip_preview_controller");

// Pauses, then disposes; a failure is noted and goes no further.
QCoro::Task<void> releaseStandbyPlayer(std::shared_ptr<platform::VideoPlayerController> player) {
    if (!player) co_return;
    try {
        co_await player->pause();
    } catch (...) {
        // A player on its way out may refuse to pause; it is disposed all the same.
    }
    try {
        co_await player->dispose();
    } catch (const std::exception& error) {
        platform::logWarning(kTag, QStringLiteral("standby release failed: ") + QString::fromUtf8(error.what()));
    }
}

// A QCoro task starts when called and runs on after its handle is dropped, so the release finishes
// without anyone awaiting it. Being a free function, it also serves a load whose controller is
// gone.
void releaseInBackground(std::shared_ptr<AppVideoController> player) {
    if (player) [[maybe_unused]] auto releasing = releaseClipPlayer(std::move(player));
}

}  // namespace

QCoro::Task<void> releaseClipPlayer(std::shared_ptr<AppVideoController> player) {
    co_await pauseAndReleaseVideo(std::move(player), kTag);
}

ClipPreviewController::ClipPreviewController(PlayerFactory playerFactory, StandbyFactory standbyFactory,
                                             MediaUrlResolver resolver, platform::Clock& clock, QObject* parent)
    : QObject(parent),
      m_playerFactory(std::move(playerFactory)),
      m_standbyFactory(std::move(standbyFactory)),
      m_resolver(std::move(resolver)),
      m_clock(clock) {}

// Nobody can await here: dispose takes what it needs out of the members before its first
// suspension and touches only locals afterwards. Keep it that way, or it would resume on a
// destroyed object.
ClipPreviewController::~ClipPreviewController() { [[maybe_unused]] auto disposing = dispose(); }

QMetaObject::Connection ClipPreviewController::addListener(QObject* context, std::function<void()> listener) {
    // With a context the connection ends when that object is destroyed; without one it lasts as
    // long as the controller, or until dispose cuts it.
    return connect(this, &ClipPreviewController::changed, context ? context : this, std::move(listener));
}

void ClipPreviewController::removeListener(const QMetaObject::Connection& listener) { disconnect(listener); }

bool ClipPreviewController::isCurrentLoad(const AppVideoController* player, int generation) const {
    return !m_disposed && generation == m_loadGeneration && player && m_current.get() == player;
}

void ClipPreviewController::publish(ClipPreviewState state) {
    if (m_disposed) return;
    m_state = std::move(state);
    emit changed();
}

// The raw pointer is only compared, never followed; a shared_ptr in the lambda could keep the
// player alive through its own connection. With a player from load 1, starting load 2 raises the
// generation, so 1 != 2 and its changes are no longer forwarded although it is still current.
void ClipPreviewController::attachListener(const std::shared_ptr<AppVideoController>& player, int generation) {
    // A player on its way out must not rebuild the view: only the current load forwards.
    m_currentListener = connect(player->controller(), &platform::VideoPlayerController::valueChanged, this,
                                [this, raw = player.get(), generation] {
                                    if (isCurrentLoad(raw, generation)) emit changed();
                                });
}

std::shared_ptr<AppVideoController> ClipPreviewController::takeCurrent() {
    // The listener goes first, so the pause and release that follow cannot emit changed. The
    // caller now owns the player and has to release it.
    disconnect(std::exchange(m_currentListener, {}));
    return std::exchange(m_current, {});
}

QCoro::Task<bool> ClipPreviewController::load(ClipSourceKey source, std::chrono::microseconds start, bool autoplay) {
    if (m_disposed || source.videoUrl.trimmed().isEmpty()) co_return false;
    if (m_state.ready && !m_state.loading && m_state.loadedClip == source) co_return false;
    // A repeat of the load in progress is dropped, along with its start and autoplay.
    if (m_state.loadingClip == source) co_return false;

    const int generation = ++m_loadGeneration;
    // loadedClip, ready and playing are kept, so the old clip can still be paused or sought while
    // the new one opens.
    publish(m_state.copyWith({.loadingClip = source, .loading = true, .clearFailedClip = true}));

    // The controller may be destroyed during any wait below, so overtaken checks self before it
    // reads a member.
    QPointer self(this);
    const auto overtaken = [&self, generation] {
        return !self || self->m_disposed || generation != self->m_loadGeneration;
    };
    std::shared_ptr<AppVideoController> player;
    bool failed = false;
    try {
        // The local copy keeps the callable alive while its coroutine is suspended, even if the
        // controller goes.
        const MediaUrlResolver resolver = m_resolver;
        const QString url = co_await resolver(source.videoUrl);
        if (overtaken()) co_return false;
        player = m_playerFactory(url);
        const platform::VideoOpenLimit limit{.clock = &m_clock, .within = kLoadTimeout};
        co_await player->initialize({}, limit);
        if (overtaken()) {
            releaseInBackground(player);
            co_return false;
        }
        co_await player->seekTo(start);
        if (overtaken()) {
            releaseInBackground(player);
            co_return false;
        }
        co_await player->setVolume(m_volume);
        if (overtaken()) {
            releaseInBackground(player);
            co_return false;
        }
        if (autoplay) {
            co_await player->play();
            if (overtaken()) {
                releaseInBackground(player);
                co_return false;
            }
        }
        auto old = takeCurrent();
        m_current = player;
        attachListener(player, generation);
        // A fresh state drops loadingClip and any failure in one step. It is published with the
        // new player already current, and the old one is released only after the listeners have
        // run.
        publish(ClipPreviewState{.loadedClip = source, .ready = true, .playing = autoplay});
        releaseInBackground(std::move(old));
        // A listener run by publish may have started another load or called reset, so the outcome
        // is checked again.
        co_return isCurrentLoad(player.get(), generation);
    } catch (const std::exception& error) {
        platform::logDebug(kTag, QStringLiteral("load failed: ") + QString::fromUtf8(error.what()));
        failed = true;
    } catch (...) {
        failed = true;
    }
    if (failed) {
        releaseInBackground(player);
        if (overtaken()) co_return false;
        auto old = takeCurrent();
        // A failed load also drops the clip that was playing. loadingClip has to be cleared, or
        // the check at the top would refuse a retry of the same source.
        publish(m_state.copyWith({.failedClip = source,
                                  .loading = false,
                                  .ready = false,
                                  .playing = false,
                                  .clearLoadedClip = true,
                                  .clearLoadingClip = true}));
        releaseInBackground(std::move(old));
    }
    co_return false;
}

void ClipPreviewController::reset() {
    if (m_disposed) return;
    ++m_loadGeneration;
    auto old = takeCurrent();
    publish(ClipPreviewState{});
    releaseInBackground(std::move(old));
}

QCoro::Task<void> ClipPreviewController::dispose() {
    if (m_disposed) co_return;
    // Set before anything else: a second call returns at once, without waiting for the release,
    // and publish stays silent from here on.
    m_disposed = true;
    ++m_loadGeneration;
    ++m_standbyGeneration;
    auto current = takeCurrent();
    auto standby = std::exchange(m_standby, {});
    m_standbySource.clear();
    disconnect(this, &ClipPreviewController::changed, nullptr, nullptr);
    // Both start now and run side by side.
    auto releasingCurrent = releaseClipPlayer(std::move(current));
    auto releasingStandby = releaseStandbyPlayer(std::move(standby));
    co_await releasingCurrent;
    co_await releasingStandby;
}

QCoro::Task<void> ClipPreviewController::setPlaying(bool playing) {
    if (m_disposed || !m_current || !m_state.ready) co_return;
    QPointer self(this);
    // The copy keeps the player alive across the waits and shows afterwards whether another one
    // has replaced it.
    const auto player = m_current;
    const auto standby = m_standby;
    try {
        if (playing) {
            co_await player->play();
        } else {
            co_await player->pause();
        }
        if (standby && standby->value().isInitialized) {
            if (playing) {
                co_await standby->play();
            } else {
                co_await standby->pause();
            }
        }
    } catch (...) {
        co_return;  // the state stays as it was
    }
    if (!self || m_disposed || m_current != player) co_return;
    publish(m_state.copyWith({.playing = playing}));
}

QCoro::Task<bool> ClipPreviewController::seek(std::chrono::microseconds position) {
    if (m_disposed || !m_current || !m_state.ready) co_return false;
    QPointer self(this);
    const auto player = m_current;
    try {
        co_await player->seekTo(position);
    } catch (...) {
        co_return false;
    }
    co_return self && !m_disposed && m_current == player;
}

QCoro::Task<void> ClipPreviewController::setVolume(double volume) {
    // clamp would pass NaN through, so NaN becomes 0; 1.7 becomes 1.0. The value is stored before
    // the checks, so it is kept even with no clip loaded.
    m_volume = std::isnan(volume) ? 0.0 : std::clamp(volume, 0.0, 1.0);
    if (m_disposed || !m_current || !m_state.ready) co_return;
    const auto player = m_current;
    try {
        co_await player->setVolume(m_volume);
    } catch (...) {
        // The stored volume still applies to the next load.
    }
}

QCoro::Task<void> ClipPreviewController::switchStandby(std::chrono::microseconds, bool) {
    if (m_disposed) co_return;
    ++m_standbyGeneration;
    co_await releaseStandby();
}

QCoro::Task<void> ClipPreviewController::releaseStandby() {
    auto standby = std::exchange(m_standby, {});
    m_standbySource.clear();
    co_await releaseStandbyPlayer(std::move(standby));
}

}  // namespace corvane
