#pragma once

#include "platform/clock.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <unordered_map>

namespace corvane {

// The app's foreground state as the watchdog reads it: a suspended app makes no progress
// through no fault of a lane.
struct WorkbenchForegroundState final {
    bool foreground = true;
    int resumeCount = 0;  // raised each time the app comes back to the foreground
    bool operator==(const WorkbenchForegroundState&) const = default;
};
using WorkbenchForegroundProbe = std::function<WorkbenchForegroundState()>;

// Reports a busy lane that made no progress for the threshold (1500 s); one report per stall.
// It only reports: nothing is cancelled or restarted.
class WorkbenchLaneStallWatchdog final {
public:
    using StallCallback =
        std::function<void(const QString& laneKey, const QDateTime& lastProgressAt, const QDateTime& detectedAt)>;

    WorkbenchLaneStallWatchdog(platform::Clock& clock, std::chrono::milliseconds threshold, StallCallback onStall,
                               WorkbenchForegroundProbe foreground = {});
    WorkbenchLaneStallWatchdog(const WorkbenchLaneStallWatchdog&) = delete;
    WorkbenchLaneStallWatchdog& operator=(const WorkbenchLaneStallWatchdog&) = delete;

    // Progress in the lane: re-arms its timer. Throws ArgumentError for a blank key.
    void touch(const QString& laneKey);
    void forget(const QString& laneKey);
    void dispose();

    bool isStalled(const QString& laneKey) const;
    bool isWatching(const QString& laneKey) const { return m_records.contains(laneKey); }

private:
    struct Record {
        QDateTime lastProgressAt;
        int resumeCount = 0;
        platform::ClockTimer timer;
        bool stalled = false;
        quint64 id = 0;
    };

    void arm(const QString& laneKey, Record& record);
    void fired(const QString& laneKey, quint64 id);
    WorkbenchForegroundState foregroundState() const;

    platform::Clock& m_clock;
    std::chrono::milliseconds m_threshold;
    StallCallback m_onStall;
    WorkbenchForegroundProbe m_foreground;
    std::unordered_map<QString, Record> m_records;
    quint64 m_nextId = 1;
    bool m_disposed = false;
};

}  // namespace corvane
