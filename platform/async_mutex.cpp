/*
 * Wraps the semaphore's single permit in a Guard.
 */
#include "platform/async_mutex.h"

namespace corvane::platform {

AsyncMutex::AsyncMutex() = default;

QCoro::Task<AsyncMutex::Guard> AsyncMutex::lock(CancelToken cancel) {
    auto acquiring = m_permits.acquire(std::move(cancel));
    // A cancel throws here, before any Guard exists, leaving nothing to release.
    AsyncSemaphore::Permit permit = co_await std::move(acquiring);
    co_return Guard(std::move(permit));
}

}  // namespace corvane::platform
