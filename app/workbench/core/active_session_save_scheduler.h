#pragma once

#include "app/workbench/core/workbench_active_session.h"
#include "platform/clock.h"
#include "platform/completer.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

// Writes the active session of one target (user and session id) one second after its last
// change, or at once when asked; one write at a time. A new target or a reset moves the
// generation on, so timers and drains of an earlier target write nothing.
class ActiveSessionSaveScheduler : public std::enable_shared_from_this<ActiveSessionSaveScheduler> {
public:
    using Save = std::function<QCoro::Task<void>(QString userId, WorkbenchActiveSession session)>;
    static constexpr std::chrono::milliseconds kDelay{1000};

    ActiveSessionSaveScheduler(Save save, std::shared_ptr<platform::Clock> clock);

    void setTarget(const QString& sessionId, const QString& userId);
    void reset();
    // Once: no target from then on.
    void dispose();
    bool isTarget(const QString& userId, const WorkbenchActiveSession& session,
                  std::optional<std::int64_t> generation = std::nullopt) const;

    // Keeps the session as the pending record and writes it after the delay.
    void schedule(const WorkbenchActiveSession& session, const QString& userId);
    // Writes the session now, after a write in progress; raises the failure of the write.
    QCoro::Task<void> flushNow(WorkbenchActiveSession session, QString userId);
    // Writes the due pending record of the generation; one drain at a time.
    QCoro::Task<void> drain(std::int64_t generation);

    std::optional<QString> targetUserId() const { return m_targetUserId; }
    std::optional<QString> targetSessionId() const { return m_targetSessionId; }
    const std::optional<WorkbenchActiveSession>& pending() const { return m_pending; }
    bool isDue() const { return m_due; }
    bool hasTimer() const { return m_timer.isActive(); }
    std::int64_t generation() const { return m_generation; }
    bool isDisposed() const { return m_disposed; }

private:
    void clearWork();
    bool canWrite(std::int64_t generation) const;
    QCoro::Task<void> runDrain(std::int64_t generation, platform::Completer<void> flight);
    QCoro::Task<void> drainLoop(std::int64_t generation);
    static QCoro::Task<void> drainQuietly(std::shared_ptr<ActiveSessionSaveScheduler> self, std::int64_t generation);

    Save m_save;
    std::shared_ptr<platform::Clock> m_clock;
    std::optional<QString> m_targetUserId;
    std::optional<QString> m_targetSessionId;
    platform::ClockTimer m_timer;
    std::optional<WorkbenchActiveSession> m_pending;
    bool m_due = false;
    std::int64_t m_writeSequence = 0;
    std::optional<platform::Completer<void>> m_inFlight;
    std::int64_t m_inFlightGeneration = 0;
    std::int64_t m_generation = 0;
    bool m_disposed = false;
};

}  // namespace corvane
