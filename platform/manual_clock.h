#pragma once

#include "platform/clock.h"

#include <cstddef>
#include <memory>

namespace corvane::platform {

namespace detail {
struct ManualClockState;
}

// A clock that moves only when told, for tests: a 30 s poll or a 10 min idle runs in
// microseconds and always in the same order.
class ManualClock final : public Clock {
public:
    static constexpr qint64 kDefaultStart = 1'700'000'000'000;  // 2023-11-14T22:13:20Z

    explicit ManualClock(qint64 nowMs = kDefaultStart);
    // Sleepers still waiting resume with OperationCancelled; armed timers are dropped.
    ~ManualClock() override;
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    qint64 now() const override;
    Duration elapsed() const override;

    // Moves time forward by duration and fires everything due on the way, in due-time order
    // (ties in the order the timers were made), with now() reading each one's due time.
    // Timers armed by callbacks during the advance fire too if they fall due within it.
    // advance(0ms) fires what is due now.
    void advance(Duration duration);

    // Sets the wall clock only; timers run on elapsed() and do not fire.
    void setNow(qint64 nowMs);

    // Armed sleepers and timers.
    std::size_t pendingCount() const;

protected:
    std::unique_ptr<detail::TimerBackend> schedule(TimerRequest request) override;

private:
    std::shared_ptr<detail::ManualClockState> m_state;
};

}  // namespace corvane::platform
