#pragma once

#include "platform/async_semaphore.h"
#include "platform/cancel_token.h"

#include <QCoroTask>

#include <cstddef>
#include <list>
#include <memory>
#include <type_traits>

namespace corvane::platform {

// A lock for coroutines on one thread: holders run one after another in the order they asked,
// each starting only once the previous one released. Nothing blocks the event loop.
class AsyncMutex {
public:
    // Holds the lock until destroyed, moved from or unlock()-ed.
    class Guard {
    public:
        Guard() = default;
        Guard(Guard&& other) noexcept = default;
        Guard& operator=(Guard&& other) noexcept = default;
        ~Guard() = default;

        void unlock() { m_permit.release(); }
        bool ownsLock() const { return m_permit.holds(); }

    private:
        friend class AsyncMutex;
        explicit Guard(AsyncSemaphore::Permit permit) : m_permit(std::move(permit)) {}
        AsyncSemaphore::Permit m_permit;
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

    bool isLocked() const { return m_permits.available() == 0; }
    std::size_t waitingCount() const { return m_permits.waitingCount(); }

private:
    // One permit: the lock is the semaphore's, handed straight to the next waiter.
    AsyncSemaphore m_permits{1};
};

}  // namespace corvane::platform
