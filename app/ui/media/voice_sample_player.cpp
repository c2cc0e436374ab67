/*
 * Plays one sample at a time through a platform player that is made for each toggle and disposed
 * afterwards. Toggle, stop, abandonLoad and release each raise m_generation, and a toggle that
 * wakes from a wait compares its own number to learn whether it was overtaken. The platform
 * player's valueChanged signal ends the sample when its position reaches the duration.
 */
#include "app/ui/media/voice_sample_player.h"

#include <QPointer>

namespace corvane {

namespace {

// Pauses, then disposes; a failure on the way leaves the player to be freed with its object.
QCoro::Task<void> pauseThenDispose(std::shared_ptr<platform::VideoPlayerController> controller, bool pauseFirst) {
    try {
        if (pauseFirst) co_await controller->pause();
        co_await controller->dispose();
    } catch (...) {
        // Nothing is shown for a sample; the native player goes with the last reference.
    }
}

}  // namespace

VoiceSamplePlayer::VoiceSamplePlayer(VideoPlayerFactory factory, QObject* parent)
    : QObject(parent), m_factory(std::move(factory)) {}

VoiceSamplePlayer::~VoiceSamplePlayer() { release(); }

bool VoiceSamplePlayer::isCurrentLoad(const std::shared_ptr<platform::VideoPlayerController>& controller,
                                      int generation) const {
    return !m_released && generation == m_generation && controller && m_current == controller;
}

void VoiceSamplePlayer::notify() {
    if (!m_released) emit changed();
}

QCoro::Task<void> VoiceSamplePlayer::toggle(QString voiceId, QString audioUrl) {
    const QString url = audioUrl.trimmed();
    if (m_released || url.isEmpty()) co_return;
    if (m_playingVoiceId == voiceId) {
        co_await stop();
        co_return;
    }
    QPointer self(this);
    // Toggle A takes 1 and toggle B takes 2 while A still waits: A wakes, finds 1 against 2 and
    // leaves without creating a player. The object may be gone after a wait, so self is tested
    // before any member.
    const int generation = ++m_generation;
    co_await releaseCurrent();
    if (!self || m_released || generation != m_generation) co_return;

    std::shared_ptr<platform::VideoPlayerController> controller;
    try {
        controller = m_factory.createVideoPlayerController(url);
    } catch (...) {
        co_return;  // an unplayable sample stays silent
    }
    if (m_released || generation != m_generation) {
        [[maybe_unused]] auto disposing = pauseThenDispose(controller, false);
        co_return;
    }
    m_current = controller;
    // The listener holds the player weakly; a shared pointer kept in the player's own connection
    // would keep it alive.
    m_completionListener = connect(controller.get(), &platform::VideoPlayerController::valueChanged, this,
                                   [this, weak = std::weak_ptr(controller), generation] {
                                       const auto sample = weak.lock();
                                       if (!sample || !isCurrentLoad(sample, generation)) return;
                                       const auto& value = sample->value();
                                       if (value.isInitialized && value.position >= value.duration) {
                                           abandonLoad(sample, generation);
                                       }
                                   });
    // Set before the player opens, so a second toggle of the same voice stops it while it is still
    // loading.
    m_playingVoiceId = voiceId;
    notify();

    try {
        co_await controller->initialize();
        if (!self || !isCurrentLoad(controller, generation)) co_return;
        co_await controller->play();
    } catch (...) {
        if (self) abandonLoad(controller, generation, false);
    }
}

void VoiceSamplePlayer::abandonLoad(const std::shared_ptr<platform::VideoPlayerController>& controller,
                                    int generation, bool pauseFirst) {
    if (!isCurrentLoad(controller, generation)) return;
    ++m_generation;
    // This copy keeps the player for disposal. The state is cleared before notify, so a listener
    // that starts another sample from changed() finds the player idle.
    const auto abandoned = m_current;
    m_current.reset();
    disconnect(std::exchange(m_completionListener, {}));
    m_playingVoiceId.reset();
    notify();
    [[maybe_unused]] auto disposing = pauseThenDispose(abandoned, pauseFirst);
}

QCoro::Task<void> VoiceSamplePlayer::stop() {
    if (m_released) co_return;
    ++m_generation;
    if (m_playingVoiceId) {
        m_playingVoiceId.reset();
        notify();
    }
    co_await releaseCurrent();
}

QCoro::Task<void> VoiceSamplePlayer::releaseCurrent() {
    // Emptied before the wait, so an overlapping toggle or stop finds no player and does not
    // dispose this one twice.
    const auto controller = std::exchange(m_current, {});
    disconnect(std::exchange(m_completionListener, {}));
    if (!controller) co_return;
    co_await pauseThenDispose(controller, true);
}

void VoiceSamplePlayer::release() {
    if (m_released) return;
    m_released = true;
    ++m_generation;
    m_playingVoiceId.reset();
    // Nobody awaits this task. releaseCurrent touches no member after its wait, so it may finish
    // after the destructor.
    [[maybe_unused]] auto releasing = releaseCurrent();
    disconnect(this, &VoiceSamplePlayer::changed, nullptr, nullptr);
}

}  // namespace corvane
