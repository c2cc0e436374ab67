/*
 * Checks runScheduledTaskCommand, which puts a page command through the AI task scheduler and
 * turns the way the task ends into a WorkbenchCommandOutcome. A command carries a ticket; its task
 * is registered in the supervisor state, takes a scope entry under its dedupe key and runs a body,
 * which commits to the page through the ticket holder. The tests move a manual clock by hand:
 * settle lets a submitted task start, and runUntil carries it to its end before the result is
 * read. Refused submissions have their outcome ready without any clock movement.
 */
#include "app/workbench/core/workbench_scheduled_task_command.h"

#include "tests/support/task_result.h"
#include "tests/workbench/ai_task_scheduler_harness.h"
#include "tests/workbench/workbench_page_fixture.h"

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

using Outcome = WorkbenchCommandOutcome<int>;

// The target id follows the episode, so two calls with the same episode describe the same task and
// share a dedupe key, which the duplicate and scope tests rely on.
WorkbenchAiTaskRequest storyboardRequest(std::int64_t episode = 1) {
    return {.projectId = 12,
            .scriptCopyId = 3,
            .taskType = WorkbenchAiTaskType::storyboardGeneration,
            .targetType = WorkbenchAiTaskTargetType::episode,
            .targetId = QString::number(episode),
            .step = WorkbenchStep::storyboard,
            .episodeId = episode};
}

class ScheduledTaskCommandTest : public ::testing::Test {
public:
    ScheduledTaskCommandEnvironment environment() {
        return {.scheduler = harness.owner(),
                .supervisorState = registry,
                .nextCommandStamp = [this] { return page.target->nextCommandStamp(); }};
    }

    QCoro::Task<Outcome> run(ScheduledTaskCommandBody<int> body, WorkbenchAiTaskRequest request = storyboardRequest(),
                             std::optional<WorkbenchCommandTicket> ticket = std::nullopt, bool refresh = false) {
        // Without a ticket argument a fresh one is issued before the command function is entered;
        // passing one lets a test age it first.
        return runScheduledTaskCommand<int>(environment(), std::move(request),
                                            ticket ? *ticket : page.target->newCommandTicket(), std::move(body), refresh);
    }

    // Sleeps (honouring its token), then commits a title through the task's ticket.
    ScheduledTaskCommandBody<int> committingAfter(std::chrono::milliseconds duration) {
        return [this, duration](TaskExecutionContext context,
                                std::shared_ptr<WorkbenchTicketHolder> holder) -> QCoro::Task<Outcome> {
            // Counted before the sleep, so a body that is cancelled midway still shows as started.
            ++bodyCalls;
            co_await harness.clock.sleep(duration, context.cancellation);
            const auto committed = holder->ticket.commitOutcome<int>([](const WorkbenchState& state) {
                return state.copyWith({.projectTitle = QStringLiteral("generated")});
            });
            // A refused commit returns its own outcome, which is how staleness found at the end of
            // a body gets out; 7 marks the path where the title was written.
            if (!committed.isApplied()) co_return committed;
            co_return Outcome::appliedWith(7);
        };
    }

    template <typename E>
    ScheduledTaskCommandBody<int> failingWith(E error) {
        return [this, error](TaskExecutionContext, std::shared_ptr<WorkbenchTicketHolder>) -> QCoro::Task<Outcome> {
            ++bodyCalls;
            // The co_return below is never reached but makes the lambda a coroutine, so the error
            // is kept in the returned task and appears when that is awaited, not at the call.
            throw error;
            co_return Outcome::applied();
        };
    }

    TestWorkbenchPage page{TestWorkbenchPage::projectState()};
    std::shared_ptr<WorkbenchTaskSupervisorState> registry = std::make_shared<WorkbenchTaskSupervisorState>();
    // Declared after page and registry, which the commands it runs use, so it is destroyed before
    // them.
    SchedulerHarness harness;
    int bodyCalls = 0;
};

TEST_F(ScheduledTaskCommandTest, AppliesTheBodysOutcomeAndCleansUpAfterIt) {
    int notifications = 0;
    registry->addChangeListener([&] { ++notifications; });
    auto command = run(committingAfter(10s));
    harness.settle();

    const auto running = registry->tasksFor(12);
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(running[0].status, WorkbenchAiTaskStatus::running);
    EXPECT_TRUE(WorkbenchTaskSupervisorState::isScheduledTaskActive(running[0]));
    const QString dedupeKey = dedupeKeyOf(storyboardRequest());
    ASSERT_TRUE(page.target->scopes()->entry(dedupeKey).has_value());
    EXPECT_EQ(page.target->scopes()->entry(dedupeKey)->resource, running[0].taskId);

    harness.runUntil(10s);
    EXPECT_EQ(finishedResult(command), Outcome::appliedWith(7));
    EXPECT_EQ(page.state.projectTitle, QStringLiteral("generated"));
    EXPECT_FALSE(registry->contains(running[0].taskId));
    EXPECT_FALSE(page.target->scopes()->entry(dedupeKey).has_value());
    EXPECT_GE(notifications, 4) << "registered, started, completed, removed";
}

TEST_F(ScheduledTaskCommandTest, MapsEachWayATaskEndsToAnOutcome) {
    struct Case {
        const char* name;
        std::function<ScheduledTaskCommandBody<int>(ScheduledTaskCommandTest&)> body;
        Outcome expected;
        std::optional<QString> shown;  // the toast text of the outcome
    };
    using R = WorkbenchCommandReason;
    // The reason and the toast text vary separately: a full queue is overloaded but shows the
    // network text, while a business failure and a foreign exception are both unknown with
    // different texts.
    const std::vector<Case> cases = {
        {"a 409 conflict", [](auto& t) { return t.failingWith(ConflictError(QStringLiteral("409"))); },
         Outcome::failed(R::conflict, QStringLiteral("内容已更新，请刷新后重试")), QStringLiteral("内容已更新，请刷新后重试")},
        {"a 422 validation", [](auto& t) { return t.failingWith(ValidationError(QStringLiteral("422"))); },
         Outcome::failed(R::validation, QStringLiteral("请检查填写内容后重试")), QStringLiteral("请检查填写内容后重试")},
        {"a malformed answer", [](auto& t) { return t.failingWith(WorkbenchDataException(QStringLiteral("bad"))); },
         Outcome::failed(R::malformedResponse, QStringLiteral("发生异常，请稍后重试")), QStringLiteral("发生异常，请稍后重试")},
        {"a network failure", [](auto& t) { return t.failingWith(NetworkError(QStringLiteral("down"))); },
         Outcome::failed(R::network, QStringLiteral("网络连接失败，请检查网络后重试")),
         QStringLiteral("网络连接失败，请检查网络后重试")},
        {"a full command queue", [](auto& t) { return t.failingWith(AppOverloadedError(QStringLiteral("full"))); },
         Outcome::failed(R::overloaded, QStringLiteral("网络连接失败，请检查网络后重试")),
         QStringLiteral("网络连接失败，请检查网络后重试")},
        {"a stopped observation", [](auto& t) { return t.failingWith(ServiceUnavailableError(QStringLiteral("stop"))); },
         Outcome::failed(R::network, QStringLiteral("网络连接失败，请检查网络后重试")),
         QStringLiteral("网络连接失败，请检查网络后重试")},
        {"a business failure", [](auto& t) { return t.failingWith(BusinessRuleError("QUOTA", QStringLiteral("no"))); },
         Outcome::failed(R::unknown, QStringLiteral("操作未完成，请稍后重试")), QStringLiteral("操作未完成，请稍后重试")},
        {"an error outside the app's family", [](auto& t) { return t.failingWith(std::runtime_error("boom")); },
         Outcome::failed(R::unknown, QStringLiteral("发生异常，请稍后重试")), QStringLiteral("发生异常，请稍后重试")},
        {"the run deadline", [](auto& t) { return t.committingAfter(std::chrono::seconds(1300)); },
         [] {
             // The deadline strikes inside the 1300 s sleep, so the body never gets to its commit.
             // The outcome carries a message, yet being cancelled it shows no toast, hence the
             // nullopt.
             auto o = Outcome::cancelled();
             o.message = QStringLiteral("发生异常，请稍后重试");
             return o;
         }(),
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto command = run(c.body(*this));
        // The clock is shared by the cases and keeps running, so the limit is set from the time
        // already elapsed.
        harness.runUntil(harness.clock.elapsed() + std::chrono::seconds(1300));
        const auto outcome = finishedResult(command);
        EXPECT_EQ(outcome, c.expected);
        EXPECT_EQ(commandOutcomeMessage(outcome), c.shown);
        EXPECT_TRUE(registry->tasksFor(12).empty());
    }
}

TEST_F(ScheduledTaskCommandTest, RefusedTasksAreBlockedWithTheirReason) {
    auto first = run(committingAfter(10s));
    auto second = run(committingAfter(10s));
    // A duplicate is decided at submission, so the result is ready although the first task has not
    // been given any clock time.
    EXPECT_EQ(finishedResult(second), Outcome::blocked(WorkbenchCommandReason::duplicate));
    EXPECT_EQ(commandOutcomeMessage(finishedResult(second)), QStringLiteral("相同的 AI 任务正在处理中，请稍候"));

    harness.owner().dispose();
    // Episode 2 makes this a different task, so the refusal comes from the disposed owner and not
    // from the duplicate check.
    auto third = run(committingAfter(10s), storyboardRequest(2));
    EXPECT_EQ(finishedResult(third), Outcome::blocked(WorkbenchCommandReason::saturated));
    EXPECT_EQ(commandOutcomeMessage(finishedResult(third)), QStringLiteral("AI 任务队列已满，请稍后重试"));
    // Disposal also ends the first command; the settle gives its coroutine the chance to deliver
    // the cancelled outcome.
    harness.settle();
    EXPECT_EQ(finishedResult(first).status, WorkbenchCommandStatus::cancelled);
}

TEST_F(ScheduledTaskCommandTest, AStaleTicketNeverReachesTheService) {
    struct Case {
        const char* name;
        std::function<void(ScheduledTaskCommandTest&)> whileQueued;  // none: stale before submission
        Outcome expected;
    };
    const std::vector<Case> cases = {
        {"stale before it was submitted", {}, Outcome::stale()},
        {"a newer command while it waited in its lane",
         [](ScheduledTaskCommandTest& t) { t.page.target->nextCommandStamp(); }, Outcome::stale()},
        {"the user signed in again while it waited",
         [](ScheduledTaskCommandTest& t) { t.page.signedIn->sessionEpoch = 2; }, Outcome::stale()},
        {"the controller went away while it waited", [](ScheduledTaskCommandTest& t) { t.page.target->markDisposed(); },
         Outcome::cancelled()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Session and epoch are set again before the ticket is taken, because a case may have
        // changed them and a ticket goes stale when the session it was issued under changes.
        page.signedIn = SessionIdentity{.subject = QStringLiteral("u-1"), .sessionEpoch = 1};
        page.target->beginEpoch();
        bodyCalls = 0;
        auto ticket = page.target->newCommandTicket();
        // A first task holds the lane so that the command waits behind it.
        auto blocker = run(committingAfter(10s), storyboardRequest(1));
        harness.settle();
        if (!c.whileQueued) page.target->nextCommandStamp();
        auto command = run(committingAfter(1s), [] {
            auto request = storyboardRequest(1);
            // A different target id avoids the duplicate refusal while the task still waits in the
            // blocker's lane.
            request.targetId = QStringLiteral("second");
            return request;
        }(), ticket);
        if (c.whileQueued) c.whileQueued(*this);
        // 20 s covers the blocker's 10 s and the 1 s body, which would run if the ticket check let
        // it through.
        harness.runUntil(harness.clock.elapsed() + 20s);
        EXPECT_EQ(finishedResult(command), c.expected);
        EXPECT_EQ(bodyCalls, 1) << "only the blocker's body ran";
    }
}

TEST_F(ScheduledTaskCommandTest, ANewerCommandForTheSameScopeKeepsItsEntry) {
    auto command = run(committingAfter(10s));
    harness.settle();
    const QString dedupeKey = dedupeKeyOf(storyboardRequest());
    // Takes over the scope while the task sleeps; the later commit is then refused, and cleanup
    // must leave this entry because its resource is not the finished task's id.
    page.target->scopes()->issue(dedupeKey, QStringLiteral("ai-task-99"));
    harness.runUntil(10s);
    EXPECT_EQ(finishedResult(command), Outcome::stale()) << "its task scope was taken over";
    ASSERT_TRUE(page.target->scopes()->entry(dedupeKey).has_value());
    EXPECT_EQ(page.target->scopes()->entry(dedupeKey)->resource, QStringLiteral("ai-task-99"));
    EXPECT_EQ(page.state.projectTitle, QString()) << "a stale result never reaches the page";
}

TEST_F(ScheduledTaskCommandTest, RefreshMakesTheCommandTheNewest) {
    const auto earlier = page.target->newCommandTicket();
    auto command = run(committingAfter(1s), storyboardRequest(), std::nullopt, true);
    // Already stale before the clock moves. The command's own ticket was issued before the refresh
    // too, yet it must still apply.
    EXPECT_EQ(earlier.state(), WorkbenchCommitStatus::stale);
    harness.runUntil(1s);
    EXPECT_EQ(finishedResult(command), Outcome::appliedWith(7));
}

TEST_F(ScheduledTaskCommandTest, ARefusedPayloadFailsTheCommandInsteadOfThrowing) {
    auto root = std::make_shared<WorkbenchTaskPayloadMap>();
    // Written to entries directly to get an integer key, which freezing refuses.
    root->entries.emplace_back(WorkbenchTaskPayloadValue(1), WorkbenchTaskPayloadValue("one"));
    auto request = storyboardRequest();
    request.payload = WorkbenchTaskPayloadValue(root);
    auto command = run(committingAfter(1s), request);
    // Ready without settling; nothing was queued, and unlike the 422 case the outcome carries no
    // message.
    EXPECT_EQ(finishedResult(command), Outcome::failed(WorkbenchCommandReason::validation));
    EXPECT_EQ(harness.owner().taskCount(), 0);
}

}  // namespace
}  // namespace corvane::testing
