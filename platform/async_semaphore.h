#pragma once

#include "platform/cancel_token.h"
#include "platform/completer.h"

#include <QCoroTask>

#include <cstddef>
#include <list>
#include <memory>

namespace corvane::platform {

namespace detail {
struct AsyncSemaphoreState {
    std::size_t free = 0;
    std::list<AsyncEvent> queue;  // one turn per waiter, in arrival order
};
}  // namespace detail

// AsyncMutex's counting sibling: at most `permits` holders at a time, the others waiting their
// turn in the order they asked. For coroutines on one thread; nothing blocks the event loop.
class AsyncSemaphore {
public:
    // Holds one permit until destroyed, moved from or release()-d.
    class Permit {
    public:
        Permit() = default;
        Permit(Permit&& other) noexcept : m_state(std::move(other.m_state)) {}
        Permit& operator=(Permit&& other) noexcept;
        ~Permit() { release(); }

        void release();
        bool holds() const { return static_cast<bool>(m_state); }

    private:
        friend class AsyncSemaphore;
        explicit Permit(std::shared_ptr<detail::AsyncSemaphoreState> state) : m_state(std::move(state)) {}
        std::shared_ptr<detail::AsyncSemaphoreState> m_state;
    };

    explicit AsyncSemaphore(std::size_t permits);
    AsyncSemaphore(const AsyncSemaphore&) = delete;
    AsyncSemaphore& operator=(const AsyncSemaphore&) = delete;

    // Resolves with a permit. A cancel while waiting throws OperationCancelled and gives up the
    // place in the queue.
    QCoro::Task<Permit> acquire(CancelToken cancel = {});

    std::size_t available() const { return m_state->free; }
    std::size_t waitingCount() const { return m_state->queue.size(); }

private:
    std::shared_ptr<detail::AsyncSemaphoreState> m_state;
};

}  // namespace corvane::platform
