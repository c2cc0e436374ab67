#include "platform/async_mutex.h"

namespace corvane::platform {

namespace {

void release(const std::shared_ptr<detail::AsyncMutexState>& state) {
    if (state->queue.empty()) {
        state->locked = false;
        return;
    }
    // The lock passes straight to the next waiter, so no newcomer can slip in between.
    auto next = state->queue.front();
    state->queue.pop_front();
    next.complete();
}

}  // namespace

AsyncMutex::Guard& AsyncMutex::Guard::operator=(Guard&& other) noexcept {
    if (this != &other) {
        unlock();
        m_state = std::move(other.m_state);
    }
    return *this;
}

void AsyncMutex::Guard::unlock() {
    if (!m_state) return;
    const auto state = std::move(m_state);
    m_state.reset();
    release(state);
}

AsyncMutex::AsyncMutex() : m_state(std::make_shared<detail::AsyncMutexState>()) {}

QCoro::Task<AsyncMutex::Guard> AsyncMutex::lock(CancelToken cancel) {
    if (cancel.isCancelled()) throw OperationCancelled(cancel.reason());
    auto state = m_state;
    if (!state->locked) {
        state->locked = true;
        co_return Guard(state);
    }
    AsyncEvent turn;
    const auto place = state->queue.insert(state->queue.end(), turn);
    try {
        co_await turn.wait(cancel);
    } catch (const OperationCancelled&) {
        // Still queued: only our place goes. Handed over already: pass the lock on.
        if (!turn.isDone()) state->queue.erase(place);
        else release(state);
        throw;
    }
    co_return Guard(state);
}

}  // namespace corvane::platform
