/*
 * Checks the limits and event order of WorkbenchTaskGovernor with bodies that ignore cancellation
 * until a gate opens. A running body becomes cancelling when its signal fires, detached after a 5
 * s grace, and settled once it really ends. Four may be active and four detached; a body that
 * finds the detached places full waits in a drain queue and keeps its active slot. Results,
 * release and settlement reach callbacks attached to the lease as the clock is advanced, even by 0
 * ms.
 */
#include "app/workbench/core/workbench_task_governor.h"

#include "app/core/app_exceptions.h"
#include "platform/manual_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvane {
namespace {

using namespace std::chrono_literals;

// Bodies that end only when their own gate opens, whatever their token says.
class GovernorFixture : public ::testing::Test {
protected:
    // Opens the gates and advances once so that suspended bodies finish while the governor and
    // clock still exist; members are destroyed after this body.
    ~GovernorFixture() override {
        for (auto& gate : gates) gate.complete();
        clock.advance(0ms);
    }

    std::optional<ExecutionLease> acquire(const QString& owner = QStringLiteral("owner:1")) {
        gates.emplace_back();
        cancelSignals.emplace_back();
        // The copy shares its state with the stored gate, so completing gates[i] releases the body
        // even if the vector has since grown.
        auto gate = gates.back();
        return governor.acquire(
            owner,
            [gate]() -> QCoro::Task<std::any> {
                co_await gate.wait();
                co_return std::any(1);
            },
            cancelSignals.back(), QStringLiteral("body-%1").arg(cancelSignals.size() - 1));
    }

    void cancel(std::size_t index) {
        cancelSignals.at(index).request(std::make_shared<const AppCancelledError>(QStringLiteral("Workbench AI task cancelled.")));
    }

    platform::ManualClock clock;
    WorkbenchTaskGovernor governor{clock};
    std::vector<platform::AsyncEvent> gates;
    std::vector<TaskCancellationSignal> cancelSignals;
};

TEST_F(GovernorFixture, KeepsAtMostFourDetachedBodiesAndQueuesTheFifth) {
    std::vector<ExecutionLease> leases;
    for (int i = 0; i < 4; ++i) leases.push_back(*acquire());
    clock.advance(0ms);
    EXPECT_FALSE(acquire().has_value()) << "four bodies run already";
    // The refused call had already added a gate and a signal; dropping them keeps index i of
    // gates, signals and leases on the same body.
    gates.pop_back();
    cancelSignals.pop_back();

    cancel(0);
    EXPECT_EQ(leases[0].state(), PhysicalExecutionState::cancelling);
    EXPECT_EQ(governor.activeCount(), 4) << "a cancelled body keeps its slot for the grace";
    clock.advance(5s);
    EXPECT_EQ(leases[0].state(), PhysicalExecutionState::detached);
    EXPECT_EQ(governor.activeCount(), 3);
    EXPECT_EQ(governor.detachedCount(), 1);

    leases.push_back(*acquire());
    clock.advance(0ms);
    // Bodies 1 to 3 join body 0 as detached, four in all, leaving body 4 as the one active. Three
    // active slots are free, but the detached limit alone refuses new work.
    for (std::size_t i = 1; i <= 3; ++i) cancel(i);
    clock.advance(5s);
    EXPECT_EQ(governor.detachedCount(), 4);
    EXPECT_EQ(governor.activeCount(), 1);
    EXPECT_FALSE(acquire().has_value()) << "four detached bodies stop new work";
    gates.pop_back();
    cancelSignals.pop_back();

    cancel(4);
    clock.advance(5s);
    EXPECT_EQ(leases[4].state(), PhysicalExecutionState::cancelling);
    EXPECT_EQ(governor.drainQueueLength(), 1);
    EXPECT_EQ(governor.activeCount(), 1) << "the fifth keeps its active slot while it waits to be detached";
    EXPECT_EQ(governor.ownerCount(QStringLiteral("owner:1")), 5);

    // Ending body 0 frees a detached place, which body 4 takes from the drain queue without a
    // further grace: detached stays 4, active drops to 0.
    gates[0].complete();
    clock.advance(0ms);
    EXPECT_EQ(leases[0].state(), PhysicalExecutionState::settled);
    EXPECT_EQ(leases[4].state(), PhysicalExecutionState::detached);
    EXPECT_EQ(governor.detachedCount(), 4);
    EXPECT_EQ(governor.activeCount(), 0);
    EXPECT_EQ(governor.drainQueueLength(), 0);
    EXPECT_EQ(governor.ownerCount(QStringLiteral("owner:1")), 4) << "a detached body stays counted for its owner";

    // Asked for while four bodies still count for the owner, so it becomes done through their
    // ending.
    auto idle = governor.ownerIdle(QStringLiteral("owner:1"));
    for (auto& gate : gates) gate.complete();
    clock.advance(0ms);
    EXPECT_TRUE(idle.isDone());
    EXPECT_EQ(governor.detachedCount(), 0);
    EXPECT_EQ(governor.ownerCount(QStringLiteral("owner:1")), 0);
}

TEST_F(GovernorFixture, ReportsEachCompletionOnceAndLater) {
    struct Case {
        const char* name;
        bool cancelBeforeStart;
        bool cancelWhileRunning;
        std::vector<QString> expected;
    };
    // The task's answer and the end of its body are separate: a cancelled task reports an error,
    // and the 7 its body returns later is not reported as a value.
    const std::vector<Case> cases = {
        {"a body that ends", false, false, {"value", "released", "settled"}},
        {"cancelled before its start: the body never runs", true, false, {"error", "released", "settled"}},
        {"cancelled while it runs: the result at once, the slot when it ends", false, true,
         {"error", "released", "settled"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QString> events;
        bool started = false;
        TaskCancellationSignal signal;
        platform::AsyncEvent gate;
        auto lease = governor.acquire(
            QStringLiteral("owner:2"),
            [&started, gate]() -> QCoro::Task<std::any> {
                started = true;
                co_await gate.wait();
                co_return std::any(7);
            },
            signal);
        ASSERT_TRUE(lease.has_value());
        // Attached before the clock moves, since the body starts on the next advance; no event can
        // be missed.
        lease->attach({.onValue = [&](std::any) { events.push_back("value"); },
                       .onError = [&](std::exception_ptr) { events.push_back("error"); },
                       .onReleased = [&] { events.push_back("released"); },
                       .onSettled = [&] { events.push_back("settled"); }});
        const auto reason = std::make_shared<const AppCancelledError>(QStringLiteral("stop"));
        if (c.cancelBeforeStart) signal.request(reason);
        clock.advance(0ms);
        EXPECT_EQ(started, !c.cancelBeforeStart);
        if (c.cancelWhileRunning) {
            signal.request(reason);
            clock.advance(0ms);
            EXPECT_EQ(events, std::vector<QString>{"error"}) << "the task ends before its body does";
        }
        gate.complete();
        clock.advance(0ms);
        EXPECT_EQ(events, c.expected);
        EXPECT_EQ(lease->state(), PhysicalExecutionState::settled);
    }
}

TEST_F(GovernorFixture, RefusesABlankOwner) {
    try {
        governor.acquire(QStringLiteral(" "), [] { return QCoro::Task<std::any>(); }, TaskCancellationSignal());
        ADD_FAILURE() << "a blank owner was accepted";
    } catch (const ArgumentError& error) {
        EXPECT_EQ(error.name(), QStringLiteral("ownerId"));
        EXPECT_EQ(error.message(), QStringLiteral("Must not be blank."));
    }
}

}  // namespace
}  // namespace corvane
