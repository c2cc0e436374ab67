#pragma once

#include "platform/clock.h"

#include <deque>
#include <functional>
#include <memory>

namespace corvane {

// "Right after the current event-loop task" for the scheduler and the governor: callbacks run
// in posting order from one zero-delay timer of the clock, so completion handlers never run
// inside the code that completed them, and the manual clock drives them in tests.
class WorkbenchTaskLoop final {
public:
    explicit WorkbenchTaskLoop(platform::Clock& clock);
    // Runs what is still queued: a waiter must not be left suspended for good.
    ~WorkbenchTaskLoop();
    WorkbenchTaskLoop(const WorkbenchTaskLoop&) = delete;
    WorkbenchTaskLoop& operator=(const WorkbenchTaskLoop&) = delete;

    void post(std::function<void()> callback);
    platform::Clock& clock() const { return m_clock; }
    std::size_t pendingCount() const;

private:
    struct State {
        std::deque<std::function<void()>> queue;
        platform::ClockTimer timer;
        bool draining = false;
    };
    static void drain(const std::shared_ptr<State>& state);

    platform::Clock& m_clock;
    std::shared_ptr<State> m_state;
};

}  // namespace corvane
