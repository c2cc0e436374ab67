/*
 * Turns sleeps, single shots and repeating timers into one form of request that a concrete clock
 * arms through schedule(). The returned backend owns the timer, so dropping the handle disarms it.
 * A sleep is a timer whose callback completes an event the coroutine awaits. The Qt clock arms one
 * QTimer per request and needs a running event loop for it to fire.
 */
#include "platform/clock.h"

#include "platform/completer.h"

#include <QObject>
#include <QTimer>

#include <algorithm>

namespace corvane::platform {

namespace {

Clock::Duration atLeast(Clock::Duration value, Clock::Duration floor) { return std::max(value, floor); }

class QtTimerBackend final : public detail::TimerBackend {
public:
    explicit QtTimerBackend(std::unique_ptr<QTimer> timer) : m_timer(std::move(timer)) {}
    bool isActive() const override { return m_timer->isActive(); }

private:
    std::unique_ptr<QTimer> m_timer;
};

}  // namespace

QCoro::Task<void> Clock::sleep(Duration duration, CancelToken cancel) {
    if (cancel.isCancelled()) throw OperationCancelled(cancel.reason());
    AsyncEvent woke;
    TimerRequest request;
    // A negative duration is raised to zero: -5 ms is armed as 0 ms.
    request.delay = atLeast(duration, Duration{0});
    request.callback = [woke]() mutable { woke.complete(); };
    request.abandoned = [woke]() mutable { woke.fail(OperationCancelled(QString::fromLatin1(kClockStoppedReason))); };
    // Leaving this frame, by waking or by cancellation, disarms the timer.
    const ClockTimer timer(schedule(std::move(request)));
    co_await woke.wait(cancel);
}

ClockTimer Clock::singleShot(Duration delay, QObject* context, std::function<void()> callback) {
    TimerRequest request;
    request.delay = atLeast(delay, Duration{0});
    request.context = context;
    request.guarded = context != nullptr;
    request.callback = std::move(callback);
    return ClockTimer(schedule(std::move(request)));
}

ClockTimer Clock::repeating(Duration interval, QObject* context, std::function<void()> callback) {
    TimerRequest request;
    // A zero interval would fire without end inside a manual advance.
    request.interval = atLeast(interval, Duration{1});
    request.delay = request.interval;
    request.context = context;
    request.guarded = context != nullptr;
    request.callback = std::move(callback);
    return ClockTimer(schedule(std::move(request)));
}

QtClock::QtClock() { m_elapsed.start(); }

qint64 QtClock::now() const { return QDateTime::currentMSecsSinceEpoch(); }

Clock::Duration QtClock::elapsed() const { return Duration{m_elapsed.elapsed()}; }

std::unique_ptr<detail::TimerBackend> QtClock::schedule(TimerRequest request) {
    auto timer = std::make_unique<QTimer>();
    // Only a single shot has a zero interval, since repeating() raises its own to at least 1 ms.
    const bool single = request.interval == Duration{0};
    timer->setSingleShot(single);
    timer->setTimerType(Qt::PreciseTimer);
    // The callback may destroy its own handle (and so this QTimer); keep it alive for the call.
    auto callback = std::make_shared<std::function<void()>>(std::move(request.callback));
    QObject* receiver = timer.get();
    if (request.guarded) {
        // The timer is handed back unstarted, so the handle reports inactive and the callback
        // never runs.
        if (!request.context) return std::make_unique<QtTimerBackend>(std::move(timer));  // already gone
        receiver = request.context.data();
        // The connection below already ends with the context; stopping the timer too makes
        // isActive() turn false.
        QObject::connect(receiver, &QObject::destroyed, timer.get(), &QTimer::stop);
    }
    QObject::connect(timer.get(), &QTimer::timeout, receiver, [callback] {
        const auto keep = callback;
        (*keep)();
    });
    // A repeating request has equal delay and interval, so starting with the interval also times
    // the first tick: 0 passed to repeating() gives 1 ms for both.
    timer->start(single ? request.delay : request.interval);
    return std::make_unique<QtTimerBackend>(std::move(timer));
}

}  // namespace corvane::platform
