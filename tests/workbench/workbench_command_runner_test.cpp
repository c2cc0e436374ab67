/*
 * Runs command bodies through every entry point of the command runner and compares the outcomes. A
 * Behaviour describes what a body does, actFor() turns it into a coroutine, runVariant() adapts
 * that to the signature of the chosen entry point, and runToEnd() waits for the end and catches
 * what escapes. Results are reduced to a Summary so that outcomes with different value types fit
 * in one table. The ticket is taken before the body starts, and the tests then outdate it or
 * dispose the controller at chosen moments.
 */
#include "app/workbench/core/workbench_command_runner.h"
#include "app/core/app_error.h"
#include "platform/cancel_token.h"
#include "tests/support/await_task.h"
#include "tests/workbench/workbench_page_fixture.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <stdexcept>

namespace corvane {
namespace {

using testing::TestWorkbenchPage;
using Status = WorkbenchCommandStatus;
using Reason = WorkbenchCommandReason;

// What a body does, in this order: beforeCommit, an optional commit, meanwhile, fail, then
// it answers 7 or no value.
struct Behaviour {
    // The defaults do nothing, so a case states only where it departs from a body that commits and
    // answers 7. A change made here comes before the commit and shows in the commit's result; one
    // made in meanwhile comes after a commit that was applied.
    std::function<void(TestWorkbenchPage&)> beforeCommit = [](TestWorkbenchPage&) {};
    bool commit = true;
    std::function<void(TestWorkbenchPage&)> meanwhile = [](TestWorkbenchPage&) {};
    // Meant to throw. It runs after the commit and meanwhile, so an error can meet a ticket that
    // is already stale or disposed.
    std::function<void()> fail = [] {};
    bool returnsValue = true;
};

// Leaves out the message and the value itself, keeping only whether a value is present. The
// normalising test at the end compares whole outcomes.
struct Summary {
    Status status = Status::applied;
    std::optional<Reason> reason;
    bool hasValue = false;
    bool operator==(const Summary&) const = default;
};

template <typename T>
Summary summarize(const WorkbenchCommandOutcome<T>& outcome) {
    return {.status = outcome.status, .reason = outcome.reason, .hasValue = outcome.value.has_value()};
}

// Resumes on the event loop once, so the body really waits like a command awaiting the network.
QCoro::Task<void> nextLoopTurn() {
    // The timer lives in the coroutine's frame, so it exists until the wait is over.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
}

using Act = std::function<QCoro::Task<std::optional<int>>(std::shared_ptr<WorkbenchCommandContext>)>;

// The page and the counter are captured by reference and must outlive the coroutine, which holds
// because runToEnd() returns only after the task has ended. The behaviour is copied, as callers
// pass temporaries.
Act actFor(TestWorkbenchPage& page, Behaviour behaviour, int& calls) {
    return [&page, behaviour,
            &calls](std::shared_ptr<WorkbenchCommandContext> context) -> QCoro::Task<std::optional<int>> {
        // Counted before the first wait, so even a body that later throws is counted.
        ++calls;
        co_await nextLoopTurn();
        behaviour.beforeCommit(page);
        // The commit's result is ignored here. A stale or disposed commit must therefore reach the
        // outcome through the runner itself, even when the body goes on and answers 7.
        if (behaviour.commit)
            context->commit([](const WorkbenchState& s) { return s.copyWith({.notice = QStringLiteral("完成")}); });
        behaviour.meanwhile(page);
        behaviour.fail();
        if (!behaviour.returnsValue) co_return std::nullopt;
        co_return 7;
    };
}

// Differs from Reason::unknown, so the expected tables show which entry points use the given
// default and which fall back to unknown.
constexpr Reason kDefaultReason = Reason::network;

// kVariants is the count and not an entry point. The order here must match kVariantNames and the
// expected arrays, as all of them are indexed by the same number.
enum Variant { withOutcome, run, runVoid, runScoped, optionalCommit, requiredCommit, kVariants };
constexpr std::array<const char*, kVariants> kVariantNames = {
    "runWithOutcome", "run", "runVoid", "runScoped", "runVoidOptionalCommit", "runVoidOptionalCommit(required)"};

// The ticket and the body are taken by value, so they live in this coroutine's frame across its
// waits; a reference could dangle after the first one.
QCoro::Task<Summary> runVariant(Variant variant, WorkbenchCommandTicket ticket, Act act) {
    const WorkbenchCommandRunner runner;
    // For entry points whose body must answer a plain int. A missing value becomes 0, which the
    // check v > 0 below refuses, so "no value" can be expressed there as well.
    const auto valueOf = [act](std::shared_ptr<WorkbenchCommandContext> c) -> QCoro::Task<int> {
        co_return (co_await act(std::move(c))).value_or(0);
    };
    // For the void entry points. The answer is dropped, so a body with no value looks the same to
    // them as one answering 7.
    const auto discard = [act](std::shared_ptr<WorkbenchCommandContext> c) -> QCoro::Task<void> {
        co_await act(std::move(c));
    };
    switch (variant) {
        case withOutcome:
            // This one is given the default reason for a refused value, while runScoped below gets
            // none. The same body answering no value thus ends as failed with network here and
            // failed with unknown there.
            co_return summarize(co_await runner.runWithOutcome<int>(
                ticket, valueOf, [](const int& v) { return v > 0; }, kDefaultReason));
        case run: co_return summarize(co_await runner.run<int>(ticket, act, kDefaultReason));
        case runVoid: co_return summarize(co_await runner.runVoid(ticket, discard));
        case runScoped:
            co_return summarize(co_await runner.runScoped<int>(ticket, valueOf, [](const int& v) { return v > 0; }));
        case optionalCommit: co_return summarize(co_await runner.runVoidOptionalCommit(ticket, discard));
        // The last argument makes the commit compulsory: a body that does not commit ends as
        // blocked instead of applied.
        case requiredCommit: co_return summarize(co_await runner.runVoidOptionalCommit(ticket, discard, true));
        case kVariants: break;
    }
    co_return Summary{};
}

// Runs a variant to its end; an exception that leaves the runner is handed back instead of an outcome.
std::pair<Summary, std::exception_ptr> runToEnd(Variant variant, WorkbenchCommandTicket ticket, Act act) {
    // Captures nothing and takes its inputs as parameters, which are copied into the coroutine's
    // frame and so last through its waits.
    auto guarded = [](Variant v, WorkbenchCommandTicket t,
                      Act a) -> QCoro::Task<std::pair<Summary, std::exception_ptr>> {
        try {
            co_return std::pair{co_await runVariant(v, std::move(t), std::move(a)), std::exception_ptr{}};
        } catch (...) {
            // The exception pointer keeps the error alive after the catch block ends, so the
            // caller can rethrow it and look at its type. The Summary beside it is a mere filler.
            co_return std::pair{Summary{}, std::current_exception()};
        }
    };
    auto task = guarded(variant, std::move(ticket), std::move(act));
    return testing::awaitTask(task);
}

const Summary kApplied{.status = Status::applied};
const Summary kAppliedValue{.status = Status::applied, .hasValue = true};
const Summary kStale{.status = Status::stale};
const Summary kCancelled{.status = Status::cancelled, .reason = Reason::cancelled};
const Summary kFailedDefault{.status = Status::failed, .reason = kDefaultReason};
const Summary kFailedUnknown{.status = Status::failed, .reason = Reason::unknown};
const Summary kBlockedUnknown{.status = Status::blocked, .reason = Reason::unknown};

TEST(WorkbenchCommandRunnerTest, EachVariantMapsTheBodysEndToAnOutcome) {
    struct Case {
        const char* name;
        Behaviour behaviour;
        std::array<Summary, kVariants> expected;  // in Variant order
    };
    // Issuing another stamp outdates tickets taken earlier, and disposing ends the controller. The
    // runner must report these two differently: stale for the first, cancelled for the second.
    const auto stamp = [](TestWorkbenchPage& p) { p.target->nextCommandStamp(); };
    const auto dispose = [](TestWorkbenchPage& p) { p.target->markDisposed(); };
    // The state of the ticket outranks the body's end: the same runtime_error gives failed while
    // the ticket is current, stale after a new stamp and cancelled after disposal. A body that
    // skips its commit is blocked only under runVoid and the compulsory variant; the entry points
    // with a value accept the 7 and the optional one needs no commit. Going stale after an applied
    // commit still ends as stale, although the write has happened.
    const std::vector<Case> cases = {
        {"commits and answers a value",
         {},
         {kAppliedValue, kAppliedValue, kApplied, kAppliedValue, kApplied, kApplied}},
        {"answers a value without committing",
         {.commit = false},
         {kAppliedValue, kAppliedValue, kBlockedUnknown, kAppliedValue, kApplied, kBlockedUnknown}},
        {"commits but answers no value",
         {.returnsValue = false},
         {kFailedDefault, kFailedDefault, kApplied, kFailedUnknown, kApplied, kApplied}},
        {"throws a plain error while the ticket is current",
         {.fail = [] { throw std::runtime_error("boom"); }},
         {kFailedDefault, kFailedDefault, kFailedUnknown, kFailedUnknown, kFailedUnknown, kFailedUnknown}},
        {"throws a plain error after the ticket went stale",
         {.meanwhile = stamp, .fail = [] { throw std::runtime_error("boom"); }},
         {kStale, kStale, kStale, kStale, kStale, kStale}},
        {"throws a plain error after the controller was disposed",
         {.meanwhile = dispose, .fail = [] { throw std::runtime_error("boom"); }},
         {kCancelled, kCancelled, kCancelled, kCancelled, kCancelled, kCancelled}},
        {"a wait inside the body was cancelled",
         {.fail = [] { throw platform::OperationCancelled(QStringLiteral("closed")); }},
         {kCancelled, kCancelled, kCancelled, kCancelled, kCancelled, kCancelled}},
        {"its commit came back disposed, though it answers a value",
         {.beforeCommit = dispose},
         {kCancelled, kCancelled, kCancelled, kCancelled, kCancelled, kCancelled}},
        {"its commit came back stale", {.beforeCommit = stamp}, {kStale, kStale, kStale, kStale, kStale, kStale}},
        {"the ticket went stale after its commit",
         {.meanwhile = stamp},
         {kStale, kStale, kStale, kStale, kStale, kStale}},
    };
    for (const auto& c : cases) {
        for (int v = 0; v < kVariants; ++v) {
            SCOPED_TRACE(std::string(c.name) + " / " + kVariantNames[v]);
            // A new page per variant, because a stamp or a disposal would carry over and spoil the
            // next run.
            TestWorkbenchPage page(TestWorkbenchPage::projectState());
            int calls = 0;
            const auto [summary, error] =
                runToEnd(Variant(v), page.target->newCommandTicket(), actFor(page, c.behaviour, calls));
            // Plain errors and cancelled waits must be turned into outcomes, so nothing may leave
            // the runner in this table.
            EXPECT_FALSE(error);
            EXPECT_EQ(summary, c.expected[v]);
            // Exactly one call also rules out a retry after a failure.
            EXPECT_EQ(calls, 1);
        }
    }
}

TEST(WorkbenchCommandRunnerTest, TicketNotCurrentAtTheStartNeverRunsTheBody) {
    struct Case {
        const char* name;
        std::function<void(TestWorkbenchPage&)> change;
        Summary expected;
    };
    const std::vector<Case> cases = {
        {"stale", [](TestWorkbenchPage& p) { p.target->nextCommandStamp(); }, kStale},
        {"disposed", [](TestWorkbenchPage& p) { p.target->markDisposed(); }, kCancelled},
    };
    for (const auto& c : cases) {
        for (int v = 0; v < kVariants; ++v) {
            SCOPED_TRACE(std::string(c.name) + " / " + kVariantNames[v]);
            TestWorkbenchPage page(TestWorkbenchPage::projectState());
            // Taken before the change, since the change is what makes this ticket stale or
            // disposed.
            const auto ticket = page.target->newCommandTicket();
            c.change(page);
            int calls = 0;
            // The default behaviour would commit and answer 7, so a body run by mistake would show
            // in both the counter and the page's writes.
            const auto [summary, error] = runToEnd(Variant(v), ticket, actFor(page, {}, calls));
            EXPECT_EQ(summary, c.expected);
            EXPECT_EQ(calls, 0);
            EXPECT_EQ(page.writes, 0);
        }
    }
}

// The counterpart of the plain errors above: a ConflictError thrown under a current ticket is not
// turned into a failed outcome by any entry point, so callers still see its type and message.
TEST(WorkbenchCommandRunnerTest, AppErrorsReachTheCallerUnchanged) {
    for (int v = 0; v < kVariants; ++v) {
        SCOPED_TRACE(kVariantNames[v]);
        TestWorkbenchPage page(TestWorkbenchPage::projectState());
        int calls = 0;
        const Behaviour conflict{.fail = [] { throw ConflictError(QStringLiteral("version 3 expected")); }};
        const auto [summary, error] =
            runToEnd(Variant(v), page.target->newCommandTicket(), actFor(page, conflict, calls));
        // Must stop the test when nothing was thrown, because rethrowing an empty exception
        // pointer is undefined behaviour.
        ASSERT_TRUE(error);
        try {
            std::rethrow_exception(error);
        } catch (const ConflictError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("version 3 expected"));
        } catch (...) {
            // Catches the case where the runner wraps or replaces the error, which would otherwise
            // end the loop before the remaining variants run.
            ADD_FAILURE() << "another error left the runner";
        }
    }
}

// Calls the normalising step directly, without a ticket or a coroutine. It takes an outcome whose
// value is itself optional, so an applied one can lack a value in two ways: no value at all, or a
// value that is an empty optional. Both must become failed, since the result type promises an int.
TEST(WorkbenchCommandRunnerTest, RunNormalisesOutcomesToAValue) {
    using Optional = WorkbenchCommandOutcome<std::optional<int>>;
    struct Case {
        const char* name;
        Optional outcome;
        WorkbenchCommandOutcome<int> expected;
    };
    // The default reason fills a gap only: blocked with duplicate keeps duplicate, while blocked
    // or failed without a reason becomes network. A message is kept in either case, and stale
    // passes through without gaining a reason.
    const std::vector<Case> cases = {
        {"applied with a value", Optional::appliedWith(5), WorkbenchCommandOutcome<int>::appliedWith(5)},
        {"applied with an empty value", Optional::appliedWith(std::nullopt),
         WorkbenchCommandOutcome<int>::failed(kDefaultReason)},
        {"applied without value", Optional::applied(), WorkbenchCommandOutcome<int>::failed(kDefaultReason)},
        {"blocked keeps reason and message", Optional::blocked(Reason::duplicate, QStringLiteral("正在处理")),
         WorkbenchCommandOutcome<int>::blocked(Reason::duplicate, QStringLiteral("正在处理"))},
        {"blocked without reason takes the default",
         {.status = Status::blocked},
         WorkbenchCommandOutcome<int>::blocked(kDefaultReason)},
        {"failed keeps its message",
         {.status = Status::failed, .message = QStringLiteral("剧本保存失败，请重试")},
         WorkbenchCommandOutcome<int>::failed(kDefaultReason, QStringLiteral("剧本保存失败，请重试"))},
        {"stale", Optional::stale(), WorkbenchCommandOutcome<int>::stale()},
        {"cancelled without reason", {.status = Status::cancelled}, WorkbenchCommandOutcome<int>::cancelled()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WorkbenchCommandRunner::normalizeRunOutcome<int>(c.outcome, kDefaultReason), c.expected);
    }
}

}  // namespace
}  // namespace corvane
