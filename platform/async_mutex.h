#pragma once

#include "platform/cancel_token.h"
#include "platform/completer.h"

#include <QCoroTask>

#include <cstddef>
#include <list>
#include <memory>
#include <type_traits>

namespace corvane::platform {

namespace detail {
struct AsyncMutexState {
    bool locked = false;
    std::list<AsyncEvent> queue;  // one turn per waiter, in arrival order
};
}  // namespace detail

// A lock for coroutines on one thread: holders run one after another in the order they asked,
// each starting only once the previous one released. Nothing blocks the event loop.
class AsyncMutex {
public:
    // Holds the lock until destroyed, moved from or unlock()-ed.
    class Guard {
    public:
        Guard() = default;
        Guard(Guard&& other) noexcept : m_state(std::move(other.m_state)) {}
        Guard& operator=(Guard&& other) noexcept;
        ~Guard() { unlock(); }

        void unlock();
        bool ownsLock() const { return static_cast<bool>(m_state); }

    private:
        friend class AsyncMutex;
        explicit Guard(std::shared_ptr<detail::AsyncMutexState> state) : m_state(std::move(state)) {}
        std::shared_ptr<detail::AsyncMutexState> m_state;
    };

    AsyncMutex();
    AsyncMutex(const AsyncMutex&) = delete;
    AsyncMutex& operator=(const AsyncMutex&) = delete;

    // Resolves when the lock is ours. A cancel while waiting throws OperationCancelled and
    // gives up the place in the queue.
    QCoro::Task<Guard> lock(CancelToken cancel = {});

    // Runs action() (returning a QCoro::Task) under the lock; the lock is released when it
    // finishes, also when it throws.
    template <typename Action>
    auto run(Action action, CancelToken cancel = {}) -> std::invoke_result_t<Action&> {
        auto guard = co_await lock(std::move(cancel));
        co_return co_await action();
    }

    bool isLocked() const { return m_state->locked; }
    std::size_t waitingCount() const { return m_state->queue.size(); }

private:
    std::shared_ptr<detail::AsyncMutexState> m_state;
};

}  // namespace corvane::platform
