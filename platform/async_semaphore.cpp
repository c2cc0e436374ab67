#include "platform/async_semaphore.h"

namespace corvane::platform {

namespace {

void giveBack(const std::shared_ptr<detail::AsyncSemaphoreState>& state) {
    if (state->queue.empty()) {
        ++state->free;
        return;
    }
    // The permit passes straight to the next waiter, so no newcomer can slip in between.
    auto next = state->queue.front();
    state->queue.pop_front();
    next.complete();
}

}  // namespace

AsyncSemaphore::Permit& AsyncSemaphore::Permit::operator=(Permit&& other) noexcept {
    if (this != &other) {
        release();
        m_state = std::move(other.m_state);
    }
    return *this;
}

void AsyncSemaphore::Permit::release() {
    if (!m_state) return;
    const auto state = std::move(m_state);
    m_state.reset();
    giveBack(state);
}

AsyncSemaphore::AsyncSemaphore(std::size_t permits) : m_state(std::make_shared<detail::AsyncSemaphoreState>()) {
    m_state->free = permits;
}

QCoro::Task<AsyncSemaphore::Permit> AsyncSemaphore::acquire(CancelToken cancel) {
    if (cancel.isCancelled()) throw OperationCancelled(cancel.reason());
    auto state = m_state;
    if (state->free > 0) {
        --state->free;
        co_return Permit(state);
    }
    AsyncEvent turn;
    const auto place = state->queue.insert(state->queue.end(), turn);
    try {
        co_await turn.wait(cancel);
    } catch (const OperationCancelled&) {
        // Still queued: only our place goes. Handed a permit already: pass it on.
        if (!turn.isDone()) state->queue.erase(place);
        else giveBack(state);
        throw;
    }
    co_return Permit(state);
}

}  // namespace corvane::platform
