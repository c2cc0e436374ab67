/*
 * Delays and merges session saves, with at most one write loop running at a time. The newest
 * record sits in a single pending slot until the timer or a flush marks it due and a drain writes
 * it. A target must be set first, or records are ignored. The generation counter outdates work
 * begun for an earlier target; the write sequence outdates a timer overtaken by a later schedule
 * or flush.
 */
#include "app/workbench/core/active_session_save_scheduler.h"

namespace corvane {

ActiveSessionSaveScheduler::ActiveSessionSaveScheduler(Save save, std::shared_ptr<platform::Clock> clock)
    : m_save(std::move(save)), m_clock(std::move(clock)) {}

void ActiveSessionSaveScheduler::clearWork() {
    ++m_generation;
    m_timer.cancel();
    m_pending.reset();
    m_due = false;
    ++m_writeSequence;
}

// Drops a record not yet written, even when the same target is set again; a write already under
// way is left to finish.
void ActiveSessionSaveScheduler::setTarget(const QString& sessionId, const QString& userId) {
    if (m_disposed) return;
    clearWork();
    m_targetUserId = userId;
    m_targetSessionId = sessionId;
}

void ActiveSessionSaveScheduler::reset() {
    clearWork();
    m_targetUserId.reset();
    m_targetSessionId.reset();
}

void ActiveSessionSaveScheduler::dispose() {
    if (m_disposed) return;
    m_disposed = true;
    reset();
}

bool ActiveSessionSaveScheduler::isTarget(const QString& userId, const WorkbenchActiveSession& session,
                                          std::optional<std::int64_t> generation) const {
    return !m_disposed && (!generation || *generation == m_generation) && m_targetUserId == userId &&
           m_targetSessionId == session.sessionId;
}

void ActiveSessionSaveScheduler::schedule(const WorkbenchActiveSession& session, const QString& userId) {
    if (!isTarget(userId, session)) return;
    m_pending = session;
    // Not due until the timer fires, so a loop already writing leaves this record in the slot.
    m_due = false;
    const std::int64_t sequence = ++m_writeSequence;
    const std::int64_t generation = m_generation;
    m_timer.cancel();
    std::weak_ptr<ActiveSessionSaveScheduler> weak = weak_from_this();
    m_timer = m_clock->singleShot(kDelay, nullptr, [weak, session, userId, sequence, generation] {
        const auto self = weak.lock();
        // If sequence 5 is scheduled and then 6, callback 5 finds the counter at 6 and does
        // nothing, even if it was no longer cancellable.
        if (!self || !self->isTarget(userId, session, generation) || self->m_writeSequence != sequence) return;
        self->m_timer = {};
        self->m_due = true;
        drainQuietly(self, generation);
    });
}

QCoro::Task<void> ActiveSessionSaveScheduler::flushNow(WorkbenchActiveSession session, QString userId) {
    auto self = shared_from_this();
    if (!self->isTarget(userId, session)) co_return;
    self->m_pending = std::move(session);
    self->m_due = true;
    ++self->m_writeSequence;
    self->m_timer.cancel();
    co_await self->drain(self->m_generation);
}

QCoro::Task<void> ActiveSessionSaveScheduler::drain(std::int64_t generation) {
    auto self = shared_from_this();
    if (!self->m_inFlight) {
        platform::Completer<void> flight;
        // Stored before runDrain() starts, as that may finish at once and clear the slot again.
        self->m_inFlight = flight;
        self->m_inFlightGeneration = generation;
        self->runDrain(generation, flight);  // runs on by itself; the completer carries its end
        co_await flight.wait();
        co_return;
    }
    if (self->m_inFlightGeneration == generation) {
        const platform::Completer<void> flight = *self->m_inFlight;
        co_await flight.wait();
        co_return;
    }
    // A loop of another generation can't write this one's record, so wait for its end and try
    // again.
    const platform::Completer<void> other = *self->m_inFlight;
    try {
        co_await other.wait();
    } catch (...) {
        // That drain's failure belongs to its own callers.
    }
    co_await self->drain(generation);
}

QCoro::Task<void> ActiveSessionSaveScheduler::runDrain(std::int64_t generation, platform::Completer<void> flight) {
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        co_await self->drainLoop(generation);
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared before the completer settles: a waiter resumed by it may call drain() again and must
    // not find the finished flight.
    if (self->m_inFlight && self->m_inFlight->sharesStateWith(flight)) self->m_inFlight.reset();
    if (failure) {
        flight.fail(failure);
        co_return;
    }
    flight.complete();
    // Picks up a record the loop left behind, such as one flushed for a new target during the old
    // target's write. A failure returns earlier, so a failing save isn't repeated in a tight loop.
    if (self->m_pending && self->m_due && !self->m_timer.isActive() && !self->m_disposed) {
        drainQuietly(self, self->m_generation);
    }
}

bool ActiveSessionSaveScheduler::canWrite(std::int64_t generation) const {
    return m_targetUserId && !m_disposed && generation == m_generation && m_pending &&
           m_pending->sessionId == m_targetSessionId;
}

QCoro::Task<void> ActiveSessionSaveScheduler::drainLoop(std::int64_t generation) {
    auto self = shared_from_this();
    while (self->m_pending && self->m_due && self->canWrite(generation)) {
        const WorkbenchActiveSession record = *self->m_pending;
        const QString userId = *self->m_targetUserId;
        // Taken out before the save, so whatever is in the slot afterwards is newer than this
        // record.
        self->m_pending.reset();
        self->m_due = false;
        std::exception_ptr failure;
        try {
            co_await self->m_save(userId, record);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) continue;
        const bool superseded = self->m_pending && self->m_due && self->isTarget(userId, *self->m_pending, generation);
        if (superseded) continue;
        // With the slot empty and the target unchanged, the record goes back for a later drain and
        // the waiters get the failure. Otherwise a newer record awaits its timer or the target has
        // changed, and the loop ends quietly.
        if (self->isTarget(userId, record, generation) && !self->m_pending) {
            self->m_pending = record;
            self->m_due = true;
            std::rethrow_exception(failure);
        }
        co_return;
    }
}

QCoro::Task<void> ActiveSessionSaveScheduler::drainQuietly(std::shared_ptr<ActiveSessionSaveScheduler> self,
                                                           std::int64_t generation) {
    try {
        co_await self->drain(generation);
    } catch (...) {
        // A failed scheduled write stays pending and due; the next drain writes it.
    }
}

}  // namespace corvane
