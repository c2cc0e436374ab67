#pragma once

#include "platform/clock.h"

#include <chrono>
#include <functional>

namespace corvane {

// The slide index of the home carousel: it advances one slide 4 s after the last change,
// whatever caused the change. At most one timer is pending, and none with fewer than two slides.
class HeroCarouselController {
public:
    static constexpr std::chrono::milliseconds kAutoAdvance{4000};

    HeroCarouselController(platform::Clock& clock, int count, std::function<void()> onChange);
    ~HeroCarouselController();
    HeroCarouselController(const HeroCarouselController&) = delete;
    HeroCarouselController& operator=(const HeroCarouselController&) = delete;

    int count() const { return m_count; }
    int currentIndex() const { return m_current; }
    int timerGeneration() const { return m_generation; }
    bool isDisposed() const { return m_disposed; }
    bool hasPendingTimer() const { return m_timer.isActive(); }

    // The index is taken modulo the count, so previous from the first goes to the last.
    void goTo(int index, bool restart);
    void next() { goTo(m_current + 1, true); }
    void previous() { goTo(m_current - 1, true); }
    void select(int index) { goTo(index, true); }
    void updateCount(int count);
    void restartTimer();
    // While paused (the carousel is not on screen) no timer is pending; resuming starts the
    // countdown again from its full length.
    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }
    // Every later call does nothing and no timer fires again.
    void dispose();

private:
    platform::Clock& m_clock;
    int m_count = 0;
    int m_current = 0;
    int m_generation = 0;
    bool m_disposed = false;
    bool m_paused = false;
    std::function<void()> m_onChange;
    platform::ClockTimer m_timer;
};

}  // namespace corvane
