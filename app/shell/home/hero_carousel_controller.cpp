#include "app/shell/home/hero_carousel_controller.h"

#include <algorithm>

namespace corvane {

HeroCarouselController::HeroCarouselController(platform::Clock& clock, int count, std::function<void()> onChange)
    : m_clock(clock), m_count(std::max(count, 0)), m_onChange(std::move(onChange)) {
    restartTimer();
}

HeroCarouselController::~HeroCarouselController() { dispose(); }

void HeroCarouselController::goTo(int index, bool restart) {
    if (m_disposed || m_count == 0) return;
    const int wrapped = ((index % m_count) + m_count) % m_count;
    if (wrapped != m_current) {
        m_current = wrapped;
        if (m_onChange) m_onChange();
    }
    if (restart) restartTimer();
}

void HeroCarouselController::updateCount(int count) {
    if (m_disposed) return;
    m_count = std::max(count, 0);
    if (m_count > 0) {
        goTo(m_current, false);
    } else if (m_current != 0) {
        m_current = 0;
        if (m_onChange) m_onChange();
    }
    restartTimer();
}

void HeroCarouselController::restartTimer() {
    ++m_generation;
    m_timer.cancel();
    // A single slide has nowhere to advance to, so it keeps no timer.
    if (m_disposed || m_paused || m_count < 2) return;
    const int generation = m_generation;
    // The handle is ours, so the timer cannot outlive the controller; the generation drops a
    // timer that a later restart replaced.
    m_timer = m_clock.singleShot(kAutoAdvance, nullptr, [this, generation] {
        if (m_disposed || m_count < 2 || generation != m_generation) return;
        goTo(m_current + 1, true);
    });
}

void HeroCarouselController::setPaused(bool paused) {
    if (m_disposed || paused == m_paused) return;
    m_paused = paused;
    restartTimer();
}

void HeroCarouselController::dispose() {
    if (m_disposed) return;
    m_disposed = true;
    ++m_generation;
    m_timer.cancel();
}

}  // namespace corvane
