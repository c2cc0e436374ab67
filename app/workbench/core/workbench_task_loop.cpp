/*
 * Queues callbacks and empties the queue in one round, started by a timer shot or by the
 * destructor.
 */
#include "app/workbench/core/workbench_task_loop.h"

#include "app/core/app_exceptions.h"
#include "platform/logger.h"

namespace corvane {

WorkbenchTaskLoop::WorkbenchTaskLoop(platform::Clock& clock) : m_clock(clock), m_state(std::make_shared<State>()) {}

// If a callback destroys the loop, this drain returns at once and the round already running
// finishes the queue.
WorkbenchTaskLoop::~WorkbenchTaskLoop() {
    m_state->timer.cancel();
    drain(m_state);
}

void WorkbenchTaskLoop::post(std::function<void()> callback) {
    m_state->queue.push_back(std::move(callback));
    if (m_state->draining || m_state->timer.isActive()) return;
    // The state owns the timer, so a strong pointer in the timer's callback would be an ownership
    // cycle.
    std::weak_ptr<State> weak = m_state;
    m_state->timer = m_clock.singleShot(platform::Clock::Duration{0}, nullptr, [weak] {
        if (const auto state = weak.lock()) drain(state);
    });
}

std::size_t WorkbenchTaskLoop::pendingCount() const { return m_state->queue.size(); }

void WorkbenchTaskLoop::drain(const std::shared_ptr<State>& state) {
    if (state->draining) return;
    state->draining = true;
    // Callbacks posted while draining run in this same round, in order.
    while (!state->queue.empty()) {
        auto callback = std::move(state->queue.front());
        state->queue.pop_front();
        // An exception escaping here would leave draining set, and post would never arm the timer
        // again.
        try {
            callback();
        } catch (const std::exception& error) {
            platform::logError(QStringLiteral("WorkbenchTaskLoop.callback"), exceptionText(error));
        } catch (...) {
            platform::logError(QStringLiteral("WorkbenchTaskLoop.callback"), QStringLiteral("unknown error"));
        }
    }
    state->draining = false;
}

}  // namespace corvane
