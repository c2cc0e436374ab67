/*
 * Checks a hand-driven clock and the Qt-backed one through sleeps, one-shot timers and repeating
 * timers. In the fixture, callbacks from record() and coroutines from sleeper() append to one
 * shared list, so a test can compare the exact order and clock reading of the firings after
 * advance(). The manual tests wait for no real time, while the last test runs on the event loop. A
 * timer ends with its ClockTimer handle, so the tests keep handles they never use again.
 */
#include "platform/clock.h"
#include "platform/completer.h"
#include "platform/manual_clock.h"
#include "tests/support/await_task.h"
#include "tests/support/task_result.h"

#include <QObject>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

using namespace corvane::platform;
using corvane::testing::awaitTask;
using corvane::testing::finishedResult;
using namespace std::chrono_literals;

namespace {

// What fired, and the monotonic time it saw.
struct Firing {
    QString name;
    // Milliseconds of clock.elapsed(), which counts from the clock's start and ignores setNow().
    qint64 atMs = 0;
    bool operator==(const Firing&) const = default;
};

void PrintTo(const Firing& f, std::ostream* os) { *os << f.name.toStdString() << "@" << f.atMs; }

class ManualClockTest : public ::testing::Test {
protected:
    // The name is taken by value because the callback runs later, inside advance(); the time is
    // read on firing, not on arming.
    std::function<void()> record(QString name) {
        return [this, name] { fired.push_back({name, clock.elapsed().count()}); };
    }

    // The parameters are copied into the coroutine frame, so name survives the suspension. A QCoro
    // task starts at once, so the sleep is already pending when this call returns.
    QCoro::Task<void> sleeper(QString name, Clock::Duration duration) {
        co_await clock.sleep(duration);
        fired.push_back({name, clock.elapsed().count()});
    }

    ManualClock clock;
    std::vector<Firing> fired;
};

TEST_F(ManualClockTest, FiresSleepersAndTimersInDueOrderWithTiesInCreationOrder) {
    const qint64 wallStart = clock.now();
    const auto first20 = clock.singleShot(20ms, nullptr, record("timer-20a"));
    auto sleep10 = sleeper("sleep-10", 10ms);
    auto sleep20 = sleeper("sleep-20", 20ms);
    const auto second20 = clock.singleShot(20ms, nullptr, record("timer-20b"));
    const auto tick = clock.repeating(15ms, nullptr, record("tick"));
    EXPECT_EQ(clock.pendingCount(), 5u);

    clock.advance(9ms);
    EXPECT_TRUE(fired.empty()) << "nothing may fire before it is due";

    clock.advance(21ms);
    // The three entries due at 20 ms come out in creation order, a sleep between two timers. The
    // tick is due at 15 and again at 30, which is exactly where 9 + 21 ends, so an advance
    // includes its last instant.
    const std::vector<Firing> expected{{"sleep-10", 10}, {"tick", 15},      {"timer-20a", 20},
                                       {"sleep-20", 20}, {"timer-20b", 20}, {"tick", 30}};
    EXPECT_EQ(fired, expected);
    EXPECT_TRUE(sleep10.isReady());
    EXPECT_TRUE(sleep20.isReady());
    EXPECT_FALSE(first20.isActive());
    EXPECT_TRUE(tick.isActive());
    EXPECT_EQ(clock.pendingCount(), 1u);  // the repeating tick only
    EXPECT_EQ(clock.now(), wallStart + 30);
}

TEST_F(ManualClockTest, TimersArmedDuringAnAdvanceFireWhenDueWithinIt) {
    std::vector<ClockTimer> armed;
    const auto first = clock.singleShot(4ms, nullptr, [this, &armed] {
        record("first")();
        // Stored in armed because a dropped handle would take its timer with it before it could
        // fire.
        armed.push_back(clock.singleShot(0ms, nullptr, record("zero")));
        armed.push_back(clock.singleShot(6ms, nullptr, record("six")));
        armed.push_back(clock.singleShot(7ms, nullptr, record("late")));
    });
    // A sleeper resumed inside advance sleeps again, re-entering the clock.
    auto again = [this]() -> QCoro::Task<void> {
        for (int i = 0; i < 3; ++i) co_await clock.sleep(3ms);
        record("slept-thrice")();
    };
    // The closure must stay alive while the task runs, since a coroutine lambda reaches its
    // captures through it; invoking a temporary lambda would leave them dangling.
    auto looping = again();

    clock.advance(10ms);
    // The callback runs at 4, so its timers fall due at 4 + 0, 4 + 6 = 10 and 4 + 7 = 11, the last
    // being outside this advance. The sleeps end at 3, 6 and 9. Both need the clock to read the
    // due instant during a callback, not the end of the advance.
    const std::vector<Firing> expected{{"first", 4}, {"zero", 4}, {"slept-thrice", 9}, {"six", 10}};
    EXPECT_EQ(fired, expected);
    EXPECT_TRUE(looping.isReady());
    EXPECT_EQ(clock.pendingCount(), 1u);

    clock.advance(1ms);
    EXPECT_EQ(fired.back(), (Firing{"late", 11}));
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST_F(ManualClockTest, RepeatingTimersFireOncePerIntervalOverALongAdvance) {
    int polls = 0;
    const auto poll = clock.repeating(30s, nullptr, [&] { ++polls; });
    // A countdown that stops itself from its own callback, like the SMS code button.
    int secondsLeft = 60;
    std::vector<qint64> countdownAt;
    // Declared before it is assigned so that the callback can reach its own handle and cancel it
    // while firing.
    ClockTimer countdown;
    countdown = clock.repeating(1s, nullptr, [&] {
        countdownAt.push_back(clock.elapsed().count());
        if (--secondsLeft == 0) countdown.cancel();
    });

    clock.advance(10min);
    // Ten minutes hold 600 / 30 = 20 polls, the last one exactly at the end. The countdown stops
    // after 60 ticks, although the same advance runs on for nine more minutes.
    EXPECT_EQ(polls, 20);
    ASSERT_EQ(countdownAt.size(), 60u);
    EXPECT_EQ(countdownAt.front(), 1000);
    EXPECT_EQ(countdownAt.back(), 60000);
    EXPECT_FALSE(countdown.isActive());
    EXPECT_EQ(clock.pendingCount(), 1u);
}

TEST_F(ManualClockTest, SettingTheWallClockMovesNoTimer) {
    const auto timer = clock.singleShot(1s, nullptr, record("timer"));
    clock.setNow(clock.now() + 3'600'000);
    EXPECT_EQ(clock.elapsed(), 0ms);
    clock.advance(999ms);
    EXPECT_TRUE(fired.empty());
    clock.advance(1ms);
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(ManualClockTest, CancelledSleepThrowsAndLeavesNothingPending) {
    struct Case {
        const char* name;
        bool cancelBeforeSleeping;
    };
    for (const Case& c : {Case{"already cancelled", true}, Case{"cancelled while sleeping", false}}) {
        SCOPED_TRACE(c.name);
        CancelSource source;
        if (c.cancelBeforeSleeping) source.cancel(QStringLiteral("closed"));
        auto sleeping = clock.sleep(1min, source.token());
        if (!c.cancelBeforeSleeping) {
            EXPECT_EQ(clock.pendingCount(), 1u);
            clock.advance(10s);
            EXPECT_FALSE(sleeping.isReady());
            source.cancel(QStringLiteral("closed"));
        }
        // Neither case needs a further advance: a token cancelled beforehand gives a task that is
        // finished when returned, and otherwise source.cancel() finishes it before returning.
        ASSERT_TRUE(sleeping.isReady());
        EXPECT_EQ(clock.pendingCount(), 0u);
        try {
            finishedResult(sleeping);
            ADD_FAILURE() << "the sleep ended without OperationCancelled";
        } catch (const OperationCancelled& e) {
            EXPECT_EQ(e.reason(), QStringLiteral("closed"));
        }
        clock.advance(2min);  // the disarmed sleep must not resume twice
    }
}

TEST_F(ManualClockTest, EveryWayOfStoppingATimerKeepsItsCallbackFromRunning) {
    using Stop = std::function<void(std::optional<ClockTimer>&, std::unique_ptr<QObject>&)>;
    struct Case {
        const char* name;
        Stop stop;
        bool expectFired;
    };
    const std::vector<Case> cases{
        {"left running", [](auto&, auto&) {}, true},
        {"handle destroyed", [](auto& timer, auto&) { timer.reset(); }, false},
        {"handle cancelled", [](auto& timer, auto&) { timer->cancel(); }, false},
        {"handle assigned over", [](auto& timer, auto&) { *timer = ClockTimer(); }, false},
        {"context destroyed", [](auto&, auto& context) { context.reset(); }, false},
    };
    for (const bool repeating : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (repeating ? " (repeating)" : " (single shot)"));
            ManualClock local;
            auto context = std::make_unique<QObject>();
            int calls = 0;
            std::optional<ClockTimer> timer;
            timer = repeating ? local.repeating(10ms, context.get(), [&] { ++calls; })
                              : local.singleShot(10ms, context.get(), [&] { ++calls; });
            local.advance(5ms);
            c.stop(timer, context);
            // The stop comes at 5 ms, halfway to the due time, and must remove the timer at once,
            // before the clock moves again.
            EXPECT_EQ(local.pendingCount(), c.expectFired ? 1u : 0u);
            if (timer) {
                EXPECT_EQ(timer->isActive(), c.expectFired);
            }
            local.advance(1s);
            // By 1005 ms the single shot has fired once and the repeating timer a hundred times,
            // so only whether any call happened is compared.
            EXPECT_EQ(calls > 0, c.expectFired);
        }
    }
}

TEST(ManualClock, DestroyingTheClockEndsSleepsAndDropsTimers) {
    int timerCalls = 0;
    // Declared outside the block, like the handle below, to outlive the clock. Destroying the
    // clock must finish the sleep, or its coroutine would stay suspended for good.
    std::optional<QCoro::Task<void>> sleeping;
    ClockTimer outlived;
    {
        ManualClock clock;
        sleeping.emplace(clock.sleep(1min));
        outlived = clock.singleShot(1h, nullptr, [&] { ++timerCalls; });
        clock.advance(10s);
    }
    ASSERT_TRUE(sleeping->isReady());
    try {
        finishedResult(*sleeping);
        ADD_FAILURE() << "the sleep outlived its clock";
    } catch (const OperationCancelled& e) {
        EXPECT_EQ(e.reason(), QString::fromLatin1(kClockStoppedReason));
    }
    EXPECT_EQ(timerCalls, 0);
    EXPECT_FALSE(outlived.isActive());
    outlived.cancel();  // a handle that outlives its clock is harmless
}

TEST(QtClock, SleepsFiresTimersAndHonoursCancellationOnTheEventLoop) {
    QtClock clock;
    const Clock::Duration startedAt = clock.elapsed();

    // A context destroyed before its timer is due: the callback never runs.
    int ghostCalls = 0;
    auto context = std::make_unique<QObject>();
    const auto ghost = clock.singleShot(1ms, context.get(), [&] { ++ghostCalls; });
    context.reset();
    EXPECT_FALSE(ghost.isActive());

    AsyncEvent thirdTick;
    int ticks = 0;
    ClockTimer tick;
    tick = clock.repeating(1ms, nullptr, [&] {
        // The timer is cancelled before the event completes, so it is already stopped if
        // completing resumes the waiter at once.
        if (++ticks == 3) {
            tick.cancel();
            thirdTick.complete();
        }
    });
    auto ticked = [&]() -> QCoro::Task<void> { co_await thirdTick.wait(); };
    awaitTask(ticked());
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(tick.isActive());

    CancelSource source;
    auto cancelLater = clock.singleShot(0ms, nullptr, [&] { source.cancel(QStringLiteral("stop")); });
    auto outcome = [&]() -> QCoro::Task<QString> {
        try {
            co_await clock.sleep(1h, source.token());
            co_return QStringLiteral("woke");
        } catch (const OperationCancelled& e) {
            co_return e.reason();
        }
    };
    EXPECT_EQ(awaitTask(outcome()), QStringLiteral("stop"));

    awaitTask(clock.sleep(5ms));
    EXPECT_GE(clock.elapsed() - startedAt, 5ms);
    // Checked last, once the event loop has run well past the 1 ms at which the ghost timer was
    // due.
    EXPECT_EQ(ghostCalls, 0);
    EXPECT_GT(clock.now(), ManualClock::kDefaultStart);
}

}  // namespace
