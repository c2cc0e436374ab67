/*
 * Keeps test time in a shared state whose elapsed time moves only in advance. schedule stores an
 * entry and queues its due time, and advance takes due entries from the front of the queue and
 * runs them. The backend handed out for a timer knows only a weak pointer and an id: destroying it
 * cancels the entry, and it may outlive the clock.
 */
#include "platform/manual_clock.h"

#include <QObject>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace corvane::platform {

namespace detail {

// entries holds the timers and queue orders them; a pair in the queue must carry its entry's
// current due time, so the two are changed together.
struct ManualClockState {
    using Duration = Clock::Duration;

    struct Entry {
        Duration due{0};
        Duration interval{0};
        QPointer<QObject> context;
        // Tells an entry that never had a context from one whose context has been destroyed, since
        // both leave the QPointer null.
        bool guarded = false;
        std::shared_ptr<std::function<void()>> callback;
        std::function<void()> abandoned;
        QMetaObject::Connection contextGone;
    };

    qint64 wallMs = 0;
    Duration elapsed{0};
    quint64 nextId = 1;
    bool closing = false;
    std::map<quint64, Entry> entries;
    // Due time, then id: ids grow with creation, so ties fire in creation order.
    std::set<std::pair<Duration, quint64>> queue;

    // An unknown id is ignored: a one-shot timer's entry is already gone when its backend is
    // destroyed after firing.
    void remove(quint64 id) {
        const auto it = entries.find(id);
        if (it == entries.end()) return;
        queue.erase({it->second.due, id});
        QObject::disconnect(it->second.contextGone);
        entries.erase(it);
    }

    void moveTo(Duration target) {
        // Time does not run backwards when a callback advances the clock itself: if an advance to
        // 100 runs a callback at 50 that advances by 100, time is at 150 and the outer move to 100
        // does nothing.
        if (target <= elapsed) return;
        wallMs += (target - elapsed).count();
        elapsed = target;
    }
};

}  // namespace detail

namespace {

class ManualTimerBackend final : public detail::TimerBackend {
public:
    ManualTimerBackend(std::weak_ptr<detail::ManualClockState> state, quint64 id)
        : m_state(std::move(state)), m_id(id) {}

    ~ManualTimerBackend() override {
        if (const auto state = m_state.lock()) state->remove(m_id);
    }

    bool isActive() const override {
        const auto state = m_state.lock();
        return state && state->entries.contains(m_id);
    }

private:
    std::weak_ptr<detail::ManualClockState> m_state;
    quint64 m_id;
};

}  // namespace

ManualClock::ManualClock(qint64 nowMs) : m_state(std::make_shared<detail::ManualClockState>()) {
    m_state->wallMs = nowMs;
}

ManualClock::~ManualClock() {
    const auto state = m_state;
    // Set before the loop, so that a resumed sleeper cannot add new entries and keep the loop from
    // ending.
    state->closing = true;
    // A resumed sleeper may arm or disarm timers; take one entry at a time.
    while (!state->entries.empty()) {
        const auto it = state->entries.begin();
        // Moved out because remove destroys the entry, and called only after the removal, when the
        // state is consistent again.
        auto abandoned = std::move(it->second.abandoned);
        state->remove(it->first);
        if (abandoned) abandoned();
    }
}

qint64 ManualClock::now() const { return m_state->wallMs; }

Clock::Duration ManualClock::elapsed() const { return m_state->elapsed; }

void ManualClock::advance(Duration duration) {
    // A callback may destroy this clock; work on the state only.
    const auto state = m_state;
    // A negative duration counts as zero. The target is fixed before any callback runs.
    const Duration target = state->elapsed + std::max(duration, Duration{0});
    while (!state->queue.empty()) {
        const auto [due, id] = *state->queue.begin();
        if (due > target) break;
        state->queue.erase(state->queue.begin());
        auto& entry = state->entries.at(id);
        state->moveTo(due);
        // Shares ownership of the callback, so it survives even if its entry is erased before or
        // during the call.
        const auto callback = entry.callback;
        const bool contextAlive = !entry.guarded || entry.context;
        if (entry.interval > Duration{0}) {
            // Counted from the due time, not from the target, so no firing is skipped: a delay of
            // 10 with an interval of 30, advanced by 100, fires at 10, 40, 70 and 100. Queued
            // again before the callback runs, so the callback can cancel its own timer.
            entry.due = due + entry.interval;
            state->queue.emplace(entry.due, id);
        } else {
            QObject::disconnect(entry.contextGone);
            state->entries.erase(id);
        }
        // The callback may resume coroutines that arm, cancel or destroy any timer, this one too.
        if (contextAlive) (*callback)();
    }
    state->moveTo(target);
}

void ManualClock::setNow(qint64 nowMs) { m_state->wallMs = nowMs; }

std::size_t ManualClock::pendingCount() const { return m_state->entries.size(); }

std::unique_ptr<detail::TimerBackend> ManualClock::schedule(TimerRequest request) {
    const auto& state = m_state;
    if (state->closing || (request.guarded && !request.context)) {
        // While the clock is closing, a sleeper is told at once, or it would wait for good.
        if (state->closing && request.abandoned) request.abandoned();
        // Ids start at 1, so a backend with id 0 matches no entry and is inactive.
        return std::make_unique<ManualTimerBackend>(state, 0);
    }
    const quint64 id = state->nextId++;
    detail::ManualClockState::Entry entry;
    entry.due = state->elapsed + request.delay;
    entry.interval = request.interval;
    entry.context = request.context;
    entry.guarded = request.guarded;
    entry.callback = std::make_shared<std::function<void()>>(std::move(request.callback));
    entry.abandoned = std::move(request.abandoned);
    if (request.guarded) {
        // Weak, so that a long-lived context object does not keep the state alive through its
        // connection.
        std::weak_ptr<detail::ManualClockState> weak = state;
        entry.contextGone = QObject::connect(request.context.data(), &QObject::destroyed, [weak, id] {
            if (const auto s = weak.lock()) s->remove(id);
        });
    }
    state->queue.emplace(entry.due, id);
    state->entries.emplace(id, std::move(entry));
    return std::make_unique<ManualTimerBackend>(state, id);
}

}  // namespace corvane::platform
