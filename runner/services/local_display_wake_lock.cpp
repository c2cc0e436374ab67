/*
 * Makes the lock that only remembers the wish; compiled out on Apple platforms.
 */
#include "runner/services/local_display_wake_lock.h"

namespace corvane::runner {

#if !defined(__APPLE__)
std::shared_ptr<platform::DisplayWakeLock> createDisplayWakeLock() { return std::make_shared<LocalDisplayWakeLock>(); }
#endif

}  // namespace corvane::runner
