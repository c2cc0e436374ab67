#pragma once

#include "platform/cancel_token.h"

#include <QCoroTask>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

class QObject;

namespace corvane::platform {

// Reason carried by the OperationCancelled of a sleep whose clock went away first.
inline constexpr char kClockStoppedReason[] = "clock stopped";

namespace detail {

// What a clock implementation keeps per armed timer; destroying it disarms the timer.
class TimerBackend {
public:
    virtual ~TimerBackend() = default;
    virtual bool isActive() const = 0;
};

}  // namespace detail

// Handle of a single-shot or repeating timer. Destroying it, assigning over it or cancel()
// stops the timer; the callback never runs afterwards.
class ClockTimer {
public:
    ClockTimer() = default;
    explicit ClockTimer(std::unique_ptr<detail::TimerBackend> backend) : m_backend(std::move(backend)) {}
    ClockTimer(ClockTimer&&) noexcept = default;
    ClockTimer& operator=(ClockTimer&&) noexcept = default;
    ~ClockTimer() = default;

    void cancel() { m_backend.reset(); }
    // False once a single-shot timer fired, after cancel(), and once its context is gone.
    bool isActive() const { return m_backend && m_backend->isActive(); }

private:
    std::unique_ptr<detail::TimerBackend> m_backend;
};

// The one source of time for code that waits or reads the time. Production uses QtClock;
// tests use ManualClock and advance it.
class Clock {
public:
    using Duration = std::chrono::milliseconds;

    virtual ~Clock() = default;

    // Wall-clock time in milliseconds since the epoch.
    virtual qint64 now() const = 0;
    QDateTime currentDateTime() const { return QDateTime::fromMSecsSinceEpoch(now()); }

    // Monotonic time since the clock was made; unaffected by wall-clock changes. Timers run on it.
    virtual Duration elapsed() const = 0;

    // Resumes after duration. Throws OperationCancelled when cancel fires during the wait,
    // at once when it already has, and when the clock itself goes away first.
    QCoro::Task<void> sleep(Duration duration, CancelToken cancel = {});

    // Runs callback once after delay. With a context, the callback never runs once the
    // context is destroyed; a null context leaves the handle alone in charge.
    [[nodiscard]] ClockTimer singleShot(Duration delay, QObject* context, std::function<void()> callback);

    // Runs callback every interval (at least 1 ms), the first time one interval from now.
    [[nodiscard]] ClockTimer repeating(Duration interval, QObject* context, std::function<void()> callback);

protected:
    struct TimerRequest {
        Duration delay{0};
        Duration interval{0};  // zero for a single shot
        QPointer<QObject> context;
        bool guarded = false;  // a context was given; a null QPointer then means it died
        std::function<void()> callback;
        // Called instead of the callback when the clock stops before the timer fires.
        std::function<void()> abandoned;
    };

    virtual std::unique_ptr<detail::TimerBackend> schedule(TimerRequest request) = 0;
};

// Qt timers and the system clock.
class QtClock final : public Clock {
public:
    QtClock();

    qint64 now() const override;
    Duration elapsed() const override;

protected:
    std::unique_ptr<detail::TimerBackend> schedule(TimerRequest request) override;

private:
    QElapsedTimer m_elapsed;
};

}  // namespace corvane::platform
