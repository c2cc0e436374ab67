/*
 * Pins down how the coroutine helpers order, share, fail and cancel their waits: Completer,
 * AsyncMutex, SingleFlight and awaitSignal. Tasks begin running when they are created, so calling
 * a coroutine already puts it in the queue. The tests then complete, cancel, unlock or emit by
 * hand and often check the outcome on the next line, which relies on waiters being resumed inside
 * that very call. Making a helper resume them later would break these checks.
 */
#include "platform/async_mutex.h"
#include "platform/await_signal.h"
#include "platform/completer.h"
#include "platform/single_flight.h"
#include "tests/support/task_result.h"

#include <QAbstractButton>
#include <QObject>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <vector>

using namespace corvane::platform;
using corvane::testing::finishedResult;

namespace {

// The reason of the OperationCancelled a finished task threw, or a failure.
template <typename T>
QString cancelReason(QCoro::Task<T>& task) {
    // finishedResult rethrows what ended the task. Another std::exception is recorded as a failure
    // with its text, and the empty reason returned then won't match an expected one.
    try {
        finishedResult(task);
    } catch (const OperationCancelled& e) {
        return e.reason();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "threw something else: " << e.what();
        return {};
    }
    ADD_FAILURE() << "finished without OperationCancelled";
    return {};
}

template <typename T>
std::string failureText(QCoro::Task<T>& task) {
    // Only a runtime_error is turned into text. A normal finish gives the marker below, and an
    // exception of another type goes on to fail the test itself.
    try {
        finishedResult(task);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no runtime_error";
}

}  // namespace

// Offers a signal without arguments and one with two, as awaitSignal returns them differently. A
// Q_OBJECT class in a .cpp needs its moc output included, which the last line of the file does.
class Emitter : public QObject {
    Q_OBJECT
signals:
    void ping();
    void progress(int done, const QString& stage);
};

namespace {

TEST(Completer, ResumesEveryWaiterInArrivalOrderWithTheFirstResult) {
    Completer<int> result;
    std::vector<QString> order;
    // The name is taken by value so that it lives in the coroutine's frame; a reference to the
    // caller's temporary would dangle once the coroutine is suspended.
    auto waiter = [&](QString name) -> QCoro::Task<int> {
        const int value = co_await result.wait();
        order.push_back(name);
        co_return value;
    };
    auto a = waiter(QStringLiteral("a"));
    auto b = waiter(QStringLiteral("b"));
    EXPECT_FALSE(a.isReady());

    // The first call settles the result and returns true. The 8 and the failure after it return
    // false and change nothing, so both waiters get 7.
    EXPECT_TRUE(result.complete(7));
    EXPECT_FALSE(result.complete(8));
    EXPECT_FALSE(result.fail(std::runtime_error("late")));
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(finishedResult(a), 7);
    EXPECT_EQ(finishedResult(b), 7);

    auto late = waiter(QStringLiteral("late"));  // after the result: no suspension at all
    EXPECT_EQ(finishedResult(late), 7);
}

TEST(Completer, ACancelledWaiterLeavesAndTheFailureReachesTheRest) {
    Completer<QString> result;
    CancelSource leave;
    auto staying = [&]() -> QCoro::Task<QString> { co_return co_await result.wait(); };
    // Only this wait is given the token. Cancelling it takes one waiter out and leaves the
    // completer open for the other.
    auto leaving = [&]() -> QCoro::Task<QString> { co_return co_await result.wait(leave.token()); };
    auto stays = staying();
    auto leaves = leaving();

    leave.cancel(QStringLiteral("left"));
    EXPECT_EQ(cancelReason(leaves), QStringLiteral("left"));
    EXPECT_FALSE(stays.isReady());

    result.fail(std::runtime_error("boom"));
    EXPECT_EQ(failureText(stays), "boom");
}

TEST(AsyncMutex, HoldersRunStrictlyOneAfterAnotherInCallOrder) {
    AsyncMutex mutex;
    std::vector<QString> log;
    // One gate per holder keeps it inside the lock until the test lets it go.
    AsyncEvent gates[3];
    auto holder = [&](int id) -> QCoro::Task<void> {
        // The guard lives in the coroutine's frame and gives the lock back when the body ends,
        // after the "end" entry is logged.
        auto guard = co_await mutex.lock();
        log.push_back(QStringLiteral("start %1").arg(id));
        co_await gates[id].wait();
        log.push_back(QStringLiteral("end %1").arg(id));
    };
    auto first = holder(0);
    auto second = holder(1);
    auto third = mutex.run([&]() -> QCoro::Task<void> {
        log.push_back(QStringLiteral("start 2"));
        co_await gates[2].wait();
        log.push_back(QStringLiteral("end 2"));
    });
    // Holder 0 got the free lock at once, so the other two are queued; lock and run share one
    // queue.
    EXPECT_EQ(mutex.waitingCount(), 2u);

    // Later holders being ready first must not let them in.
    gates[2].complete();
    gates[1].complete();
    EXPECT_EQ(log, std::vector<QString>{QStringLiteral("start 0")});

    // Sets off the whole chain: 0 ends and passes the lock on, 1 enters and finds its gate already
    // open, then 2 does the same. All six entries are logged before this call returns.
    gates[0].complete();
    const std::vector<QString> expected{QStringLiteral("start 0"), QStringLiteral("end 0"), QStringLiteral("start 1"),
                                        QStringLiteral("end 1"),   QStringLiteral("start 2"), QStringLiteral("end 2")};
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(third.isReady());
    EXPECT_FALSE(mutex.isLocked());
}

// The lock must not get stuck when a holder throws or when a waiter at the head of the queue gives
// up.
TEST(AsyncMutex, AThrowingHolderAndACancelledWaiterPassTheLockOn) {
    AsyncMutex mutex;
    AsyncEvent failNow;
    auto failing = mutex.run([&]() -> QCoro::Task<int> {
        co_await failNow.wait();
        throw std::runtime_error("holder failed");
    });
    CancelSource giveUp;
    auto quitter = mutex.lock(giveUp.token());
    auto next = mutex.run([&]() -> QCoro::Task<int> { co_return 42; });
    EXPECT_EQ(mutex.waitingCount(), 2u);

    // Takes the quitter out of the queue, from 2 waiting to 1, while the failing holder still has
    // the lock. So next moves up but doesn't run.
    giveUp.cancel(QStringLiteral("gave up"));
    EXPECT_EQ(cancelReason(quitter), QStringLiteral("gave up"));
    EXPECT_EQ(mutex.waitingCount(), 1u);
    EXPECT_FALSE(next.isReady());

    // The exception unwinds through run, which has to release the lock on the way for next to
    // return 42.
    failNow.complete();
    EXPECT_EQ(failureText(failing), "holder failed");
    EXPECT_EQ(finishedResult(next), 42);
    EXPECT_FALSE(mutex.isLocked());

    // A guard released early lets the next one in before its holder ends.
    auto held = mutex.lock();
    auto guard = finishedResult(held);
    auto waiting = mutex.lock();
    EXPECT_FALSE(waiting.isReady());
    guard.unlock();
    // The guard returned here is a temporary that is gone at the end of the statement, which is
    // why the mutex is free on the next line.
    EXPECT_TRUE(finishedResult(waiting).ownsLock());
    EXPECT_FALSE(mutex.isLocked());
}

TEST(SingleFlight, ConcurrentCallersShareOneFlightAndTheKeyIsFreedWhenItSettles) {
    SingleFlight<QString, int> flights;
    int starts = 0;
    Completer<int> server;
    // The count shows how many flights really started; callers that join an existing one don't
    // raise it.
    auto refresh = [&]() -> QCoro::Task<int> {
        ++starts;
        co_return co_await server.wait();
    };
    const auto token = QStringLiteral("token");
    auto first = flights.run(token, refresh);
    auto second = flights.run(token, refresh);
    CancelSource impatient;
    auto third = flights.run(token, refresh, impatient.token());
    // Another key has a flight of its own and ends at once although "token" is still waiting.
    auto other = flights.run(QStringLiteral("other"), [] () -> QCoro::Task<int> { co_return 5; });
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(finishedResult(other), 5);
    EXPECT_TRUE(flights.isInFlight(token));

    // The token belongs to the third caller's wait and not to the shared work, which goes on for
    // the first two.
    impatient.cancel(QStringLiteral("closed"));
    EXPECT_EQ(cancelReason(third), QStringLiteral("closed"));
    EXPECT_FALSE(first.isReady()) << "one caller leaving must not end the flight";

    server.complete(41);
    EXPECT_EQ(finishedResult(first), 41);
    EXPECT_EQ(finishedResult(second), 41);
    EXPECT_FALSE(flights.isInFlight(token));
    EXPECT_EQ(flights.inFlightCount(), 0u);

    // The server is already completed, so this flight ends immediately with the same 41. The
    // second start is what tells it from a remembered result.
    auto later = flights.run(token, refresh);
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(finishedResult(later), 41);
}

TEST(SingleFlight, AFailureReachesEveryCallerAndAWaiterCallingAgainStartsAFreshFlight) {
    SingleFlight<int, int> flights;
    int starts = 0;
    Completer<int> firstAttempt;
    auto start = [&]() -> QCoro::Task<int> {
        // The first flight waits for the test, later ones return 2, so the value reveals which
        // flight a caller was in.
        if (++starts == 1) co_return co_await firstAttempt.wait();
        co_return 2;
    };
    // Kept outside the coroutine, because co_await isn't allowed in a catch block: the retry is
    // only started there and its result is read later.
    std::optional<QCoro::Task<int>> retry;
    auto retryOnFailure = [&]() -> QCoro::Task<int> {
        try {
            co_return co_await flights.run(1, start);
        } catch (const std::runtime_error&) {
            retry.emplace(flights.run(1, start));  // resumed as the flight fails
            throw;
        }
    };
    auto first = flights.run(1, start);
    auto second = retryOnFailure();

    // Waiters resume inside this call, and the retry runs as part of it. The key must be free
    // before they are told; if it weren't, the retry would join the failed flight and starts would
    // stay at 1.
    firstAttempt.fail(std::runtime_error("refresh failed"));
    EXPECT_EQ(failureText(first), "refresh failed");
    EXPECT_EQ(failureText(second), "refresh failed");
    ASSERT_TRUE(retry.has_value());
    EXPECT_EQ(starts, 2) << "the retry must not join the failed flight";
    EXPECT_EQ(finishedResult(*retry), 2);

    // A start that throws before it returns a task fails the flight the same way.
    SingleFlight<int, void> broken;
    // Without co_await or co_return this lambda is a plain function, so it throws while run is
    // calling it. The caller must still get the error through its task, and the key must be freed.
    auto thrown = broken.run(1, []() -> QCoro::Task<void> { throw std::runtime_error("no task"); });
    EXPECT_EQ(failureText(thrown), "no task");
    EXPECT_FALSE(broken.isInFlight(1));
}

TEST(AwaitSignal, ReturnsTheSignalArguments) {
    Emitter emitter;
    // The waits are set up before the emissions below, as a signal emitted earlier would be
    // missed.
    auto progress = awaitSignal(&emitter, &Emitter::progress);
    auto ping = awaitSignal(&emitter, &Emitter::ping);
    QPushButton button;
    button.setCheckable(true);
    auto toggled = awaitSignal(&button, &QAbstractButton::toggled);  // a signal of a base class

    emit emitter.progress(3, QStringLiteral("render"));
    emit emitter.progress(4, QStringLiteral("ignored: the first emission won"));
    emit emitter.ping();
    button.setChecked(true);

    // The result depends on the signal: two arguments come as a tuple, none as void and a single
    // one as the bare value.
    EXPECT_EQ(finishedResult(progress), std::make_tuple(3, QStringLiteral("render")));
    EXPECT_NO_THROW(finishedResult(ping));
    EXPECT_TRUE(finishedResult(toggled));
}

TEST(AwaitSignal, ResumesWithOperationCancelledWhenTheSenderDiesOrTheTokenCancels) {
    struct Case {
        const char* name;
        bool cancelFirst;
        // Takes the owning pointer by reference, so that a case can destroy the sender during the
        // wait.
        std::function<void(std::unique_ptr<Emitter>&, CancelSource&)> end;
        QString reason;
    };
    const std::vector<Case> cases{
        {"sender destroyed", false, [](auto& emitter, auto&) { emitter.reset(); },
         QString::fromLatin1(kSenderDestroyedReason)},
        {"token cancelled", false, [](auto&, auto& source) { source.cancel(QStringLiteral("closed")); },
         QStringLiteral("closed")},
        {"token cancelled before", true, [](auto&, auto&) {}, QStringLiteral("closed")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto emitter = std::make_unique<Emitter>();
        CancelSource source;
        // Covers a token that is cancelled before the wait begins; the wait must end with that
        // reason without any signal.
        if (c.cancelFirst) source.cancel(QStringLiteral("closed"));
        auto waiting = awaitSignal(emitter.get(), &Emitter::progress, source.token());
        c.end(emitter, source);
        EXPECT_EQ(cancelReason(waiting), c.reason);
        // The pointer is null in the case that destroyed the sender. In the others the sender
        // outlives the wait, so a connection left behind would show up here.
        if (emitter) emit emitter->progress(1, QStringLiteral("after the wait ended"));  // must reach nobody
    }
}

}  // namespace

#include "async_test.moc"
