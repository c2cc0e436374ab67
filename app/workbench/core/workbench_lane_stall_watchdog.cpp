/*
 * Watches lanes with one single-shot timer each and reports a lane whose timer runs out while the
 * app has stayed in the foreground. A touch replaces the lane's timer and clears its stalled mark;
 * a firing either starts a new window or marks the lane stalled and calls back. After a report the
 * lane stays quiet until it is touched again.
 */
#include "app/workbench/core/workbench_lane_stall_watchdog.h"

#include "app/core/app_exceptions.h"

namespace corvane {

WorkbenchLaneStallWatchdog::WorkbenchLaneStallWatchdog(platform::Clock& clock, std::chrono::milliseconds threshold,
                                                       StallCallback onStall, WorkbenchForegroundProbe foreground)
    : m_clock(clock), m_threshold(threshold), m_onStall(std::move(onStall)), m_foreground(std::move(foreground)) {}

void WorkbenchLaneStallWatchdog::touch(const QString& laneKey) {
    if (laneKey.trimmed().isEmpty()) throw ArgumentError(QStringLiteral("laneKey"), QStringLiteral("Must not be blank."));
    if (m_disposed) return;
    auto& record = m_records[laneKey];
    // A fresh id for each touch lets fired() ignore a timer armed before it, even if the lane was
    // forgotten and added again in between.
    record.id = m_nextId++;
    record.lastProgressAt = QDateTime::fromMSecsSinceEpoch(m_clock.now(), Qt::UTC);
    record.resumeCount = foregroundState().resumeCount;
    record.stalled = false;
    arm(laneKey, record);
}

void WorkbenchLaneStallWatchdog::forget(const QString& laneKey) { m_records.erase(laneKey); }

void WorkbenchLaneStallWatchdog::dispose() {
    m_disposed = true;
    m_records.clear();
}

bool WorkbenchLaneStallWatchdog::isStalled(const QString& laneKey) const {
    const auto it = m_records.find(laneKey);
    return it != m_records.end() && it->second.stalled;
}

void WorkbenchLaneStallWatchdog::arm(const QString& laneKey, Record& record) {
    // The timer lives in the record: dropping the record or the watchdog disarms it.
    record.timer = m_clock.singleShot(m_threshold, nullptr, [this, laneKey, id = record.id] { fired(laneKey, id); });
}

void WorkbenchLaneStallWatchdog::fired(const QString& laneKey, quint64 id) {
    if (m_disposed) return;
    const auto it = m_records.find(laneKey);
    if (it == m_records.end() || it->second.id != id || it->second.stalled) return;
    auto& record = it->second;
    const auto state = foregroundState();
    // With a threshold of 1500 s, a lane touched at 0 s and an app resumed at 1000 s, the firing
    // at 1500 s sees a changed resumeCount and re-arms, so the earliest report comes at 3000 s.
    // lastProgressAt still says 0 s.
    if (!state.foreground || state.resumeCount != record.resumeCount) {
        // A background spell or a resume is no stall of the lane: watch a fresh window.
        record.resumeCount = state.resumeCount;
        arm(laneKey, record);
        return;
    }
    record.stalled = true;
    // Copied out before the callback, which may forget the lane and so destroy the record.
    const QDateTime lastProgressAt = record.lastProgressAt;
    if (m_onStall) m_onStall(laneKey, lastProgressAt, QDateTime::fromMSecsSinceEpoch(m_clock.now(), Qt::UTC));
}

WorkbenchForegroundState WorkbenchLaneStallWatchdog::foregroundState() const {
    return m_foreground ? m_foreground() : WorkbenchForegroundState{};
}

}  // namespace corvane
