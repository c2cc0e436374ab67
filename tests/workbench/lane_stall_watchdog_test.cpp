/*
 * Checks when a lane counts as stalled, using a manual clock and a 1500 s limit. A touch starts
 * the wait for a lane, and when it runs out the foreground callback tells whether the app stayed
 * in front for that whole stretch. If it did, the stall is reported once; if not, another 1500 s
 * wait begins and the last progress time is kept.
 */
#include "app/workbench/core/workbench_lane_stall_watchdog.h"

#include "app/core/app_exceptions.h"
#include "platform/manual_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvane {
namespace {

using namespace std::chrono_literals;

TEST(LaneStallWatchdogTest, ReportsABusyLaneOncePerStall) {
    enum class Action { touch, forget, background, foreground };
    struct Step {
        int second;
        Action action;
        QString lane;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int until;
        std::vector<QString> expected;  // "<lane> last=<s> at=<s>"
    };
    const QString a = QStringLiteral("owner-global");
    const QString b = QStringLiteral("storyboard:1:episode:2");
    // In the background case the wait from 0 ends at 1500 while the app is away, so it is
    // re-armed; at 3000 the app is in front but resumeCount has moved, so it is re-armed again;
    // the report comes at 4500 with last still 0. In the first case, running on to 6000 shows that
    // no second report follows.
    const std::vector<Case> cases = {
        {"a lane without progress for 1500 s is reported once", {{0, Action::touch, a}}, 6000,
         {"owner-global last=0 at=1500"}},
        {"progress re-arms the lane", {{0, Action::touch, a}, {1000, Action::touch, a}}, 6000,
         {"owner-global last=1000 at=2500"}},
        {"time in the background only re-arms",
         {{0, Action::touch, a}, {100, Action::background, {}}, {2000, Action::foreground, {}}}, 6000,
         {"owner-global last=0 at=4500"}},
        {"a resume in between only re-arms",
         {{0, Action::touch, a}, {500, Action::background, {}}, {600, Action::foreground, {}}}, 6000,
         {"owner-global last=0 at=3000"}},
        {"a forgotten lane is not reported", {{0, Action::touch, a}, {100, Action::forget, a}}, 6000, {}},
        {"lanes are watched apart", {{0, Action::touch, a}, {1000, Action::touch, b}}, 2600,
         {"owner-global last=0 at=1500", "storyboard:1:episode:2 last=1000 at=2500"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ManualClock clock;
        // Reports carry times from this clock, so its start is subtracted to compare plain
        // seconds.
        const qint64 start = clock.now();
        WorkbenchForegroundState foreground;
        std::vector<QString> reports;
        WorkbenchLaneStallWatchdog watchdog(
            clock, 1500s,
            [&](const QString& lane, const QDateTime& last, const QDateTime& at) {
                reports.push_back(QStringLiteral("%1 last=%2 at=%3")
                                      .arg(lane)
                                      .arg((last.toMSecsSinceEpoch() - start) / 1000)
                                      .arg((at.toMSecsSinceEpoch() - start) / 1000));
            },
            [&] { return foreground; });
        for (const auto& step : c.steps) {
            // Turns the step's absolute second into the distance still to go, so steps must be
            // listed in rising time.
            clock.advance(std::chrono::seconds(step.second) - clock.elapsed());
            switch (step.action) {
            case Action::touch: watchdog.touch(step.lane); break;
            case Action::forget: watchdog.forget(step.lane); break;
            case Action::background: foreground.foreground = false; break;
            case Action::foreground:
                // resumeCount rises along with the flag, since a round trip between two checks,
                // such as 500 to 600 s, would otherwise leave no trace.
                foreground.foreground = true;
                ++foreground.resumeCount;
                break;
            }
        }
        clock.advance(std::chrono::seconds(c.until) - clock.elapsed());
        EXPECT_EQ(reports, c.expected);
    }
}

TEST(LaneStallWatchdogTest, RefusesABlankLaneAndIgnoresTouchesAfterDispose) {
    platform::ManualClock clock;
    int reports = 0;
    WorkbenchLaneStallWatchdog watchdog(clock, 1500s, [&](const QString&, const QDateTime&, const QDateTime&) { ++reports; });
    try {
        watchdog.touch(QStringLiteral("  "));
        ADD_FAILURE() << "a blank lane key was accepted";
    } catch (const ArgumentError& error) {
        EXPECT_EQ(error.name(), QStringLiteral("laneKey"));
        EXPECT_EQ(error.message(), QStringLiteral("Must not be blank."));
    }
    watchdog.touch(QStringLiteral("owner-global"));
    // Disposal comes after a lane was armed, so it must drop that timer as well as ignore new
    // touches; 3000 s is twice the limit, time enough for a report.
    watchdog.dispose();
    watchdog.touch(QStringLiteral("owner-global"));
    clock.advance(3000s);
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(clock.pendingCount(), 0u);
}

}  // namespace
}  // namespace corvane
