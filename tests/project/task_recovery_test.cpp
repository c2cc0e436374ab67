#include "app/core/app_exceptions.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_project_opening.h"
#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/core/workbench_task_recovery.h"
#include "standin/fault.h"
#include "standin/standin_response.h"
#include "tests/project/task_supervisor_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane::testing {
namespace {

using namespace std::chrono_literals;
using Reason = WorkbenchTaskObservationStopReason;

// Builds one item of a task listing for the tests that answer the listing route themselves; the
// id, project, status and type are what they vary.
nlohmann::json taskJson(std::int64_t taskId, std::int64_t projectId, const std::string& status = "running",
                        const std::string& type = "storyboard_gen") {
    return {{"taskId", taskId},         {"taskType", type},     {"taskStatus", status}, {"stage", "generating"},
            {"progress", 10},           {"projectId", projectId}, {"createdAt", 1'700'000'000}};
}

// Recovery in a restarted app: the saved session of the first run, read by a new scope.
class TaskRecoveryTest : public TaskSupervisorFixture {
protected:
    // The first start uses the same path as a later restart, so both apps run with the noting
    // appliers.
    TaskRecoveryTest() { restart(); }

    void restart() {
        // The closures write to members of the fixture, which outlive the app. The notes therefore
        // add up over a restart, and a result applied twice would show as two entries.
        auto appliers = std::make_shared<WorkbenchRecoveredTaskAppliers>();
        appliers->reloadStoryboards = [this](platform::ProviderRef, std::int64_t projectId, std::int64_t copyId,
                                             bool isCurrentCopy) -> QCoro::Task<void> {
            applied.push_back({projectId, copyId, isCurrentCopy});
            co_return;
        };
        appliers->loadExports = [this](platform::ProviderRef, std::int64_t projectId) -> QCoro::Task<void> {
            exportLoads.push_back(projectId);
            co_return;
        };
        startApp({workbenchRecoveredTaskAppliersProvider.overrideWithValue(
            std::static_pointer_cast<const WorkbenchRecoveredTaskAppliers>(appliers))});
    }

    // Follows the task in the running app until its reference is saved.
    void followUntilSaved(const WorkbenchTaskKey& key, std::int64_t taskId) {
        // The handle is kept until the reference is saved. A failed ASSERT leaves just this helper
        // and not the calling test, so tests check the session again after the restart.
        const auto handle = supervisor()->watchTask(key, clockDelay(m_clock), taskId);
        ASSERT_TRUE(waitUntil([&] { return holdsRef(saved(), taskId); }));
    }

    // The restored session of the user, current again after the restart.
    WorkbenchActiveSession resume() {
        // Makes the stored session current in the new app; the state can be dereferenced below
        // because a take-over that succeeds leaves one.
        const auto result = awaitTask(store().resumeActiveSession(m_user));
        EXPECT_EQ(result.kind, WorkbenchSessionTakeoverResult::Kind::takenOver);
        return *scope().read(activeWorkbenchSessionStateProvider)->state();
    }

    // Reading the provider starts the recovery. The session is part of the key, so a second run
    // for the same session needs an invalidate first.
    std::shared_ptr<const WorkbenchTaskRecoveryRun> recover(const WorkbenchActiveSession& session) {
        return scope().read(workbenchTaskRecoveryProvider, WorkbenchTaskRecoveryKey{session});
    }

    WorkbenchState stateOf(std::int64_t projectId) { return controller(projectId)->currentState(); }

    struct Applied {
        std::int64_t projectId;
        std::int64_t copyId;
        bool isCurrentCopy;
        bool operator==(const Applied&) const = default;
    };
    std::vector<Applied> applied;
    std::vector<std::int64_t> exportLoads;
};

TEST_F(TaskRecoveryTest, ARestartFollowsARunningTaskAgainAndAppliesItsResultOnce) {
    const auto projectId = openProject();
    // The task takes 5 s: the fetch at 1 + 2 = 3 s still finds it running, and the one at 3 + 4 =
    // 7 s finds it ended, which makes five fetches.
    const auto taskId = startTask(projectId, 5s, "success", "storyboard_gen", 77);
    followUntilSaved({.target = WorkbenchTaskTarget::copy(projectId, 77),
                      .type = WorkbenchRecoverableTaskType::storyboardGeneration},
                     taskId);

    restart();
    const auto session = resume();
    ASSERT_TRUE(holdsRef(session, taskId));
    const auto run = recover(session);
    // The recovery's own fetch, then the retry's first: still running. Then 1 s, 2 s, 4 s apart.
    ASSERT_TRUE(answered(2));
    advance(1s);
    ASSERT_TRUE(answered(3));
    advance(2s);
    ASSERT_TRUE(answered(4));
    advance(4s);
    ASSERT_TRUE(answered(5));
    ASSERT_TRUE(waitUntil([&] { return run->isFinished(); }));
    EXPECT_EQ(applied, (std::vector<Applied>{{projectId, 77, false}}));
    EXPECT_FALSE(holdsRef(saved(), taskId)) << "a recovered task leaves the session";
    EXPECT_FALSE(holdsRef(scope().read(activeWorkbenchSessionStateProvider)->state(), taskId));

    // The same saved record again: the finished task is fetched, but not applied a second time.
    scope().invalidate(workbenchTaskRecoveryProvider, WorkbenchTaskRecoveryKey{session});
    // The session used here is the copy taken before the first recovery, so it still lists the
    // task although the saved record has dropped it.
    const auto again = recover(session);
    ASSERT_TRUE(waitUntil([&] { return again->isFinished(); }));
    EXPECT_EQ(applied.size(), 1u);
}

TEST_F(TaskRecoveryTest, EndedTasksAreReportedOrAppliedAndAnOldOneIsNotFollowed) {
    struct Case {
        const char* name;
        std::string endStatus;  // "" while still running
        std::chrono::hours age;
        QString notice;
        bool uncertain;
        bool refKept;
        int fetches;
    };
    // The old task shows the age rule: it really is still running, yet it gets one fetch, is
    // reported as uncertain and keeps its reference.
    const Case cases[] = {
        {"failed while closed", "failed", 0h, QStringLiteral("视频导出失败，请稍后重试"), false, false, 1},
        {"succeeded while closed", "success", 0h, QString(), false, false, 1},
        {"running for 25 hours", "", 25h, QStringLiteral("任务恢复状态暂时无法确认，请稍后重试"), true, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto projectId = openProject();
        // The running case lasts 48 h, so it cannot end during the test. The others last 1 s and
        // are over after the 2 s advance below.
        const auto taskId = startTask(projectId, c.endStatus.empty() ? 48h : 1s, c.endStatus.empty() ? "success" : c.endStatus,
                                      "export_merge");
        // The project's controller must be loaded before the recovery, because the notice and the
        // uncertain mark are read from its state.
        hydrate(projectId);
        const QDateTime started = m_clock.currentDateTime().toUTC().addSecs(-3600 * c.age.count());
        const WorkbenchTaskRef ref{.taskId = taskId,
                                   .scopeKind = WorkbenchTaskScopeKind::copy,
                                   .projectId = projectId,
                                   .scriptCopyId = 77,
                                   .type = WorkbenchRecoverableTaskType::export_,
                                   .startedAt = started};
        const auto session = awaitTask(store().updateStoredSession(m_user, [ref](const WorkbenchActiveSession& s) {
            // The list is replaced and not added to, so the recovery has exactly this one
            // reference to deal with.
            return s.copyWith({.taskRefs = std::vector<WorkbenchTaskRef>{ref}});
        }));
        ASSERT_TRUE(session);
        advance(2s);
        // The count runs on through the cases, so the fetches of this recovery are taken as a
        // difference.
        const int before = answeredCount();
        const auto run = recover(*session);
        ASSERT_TRUE(waitUntil([&] { return run->isFinished(); }));
        EXPECT_EQ(answeredCount() - before, c.fetches);
        const auto state = stateOf(projectId);
        EXPECT_EQ(state.notice, c.notice);
        EXPECT_EQ(state.taskRecoveryUncertain, c.uncertain);
        EXPECT_EQ(holdsRef(saved(), taskId), c.refKept);
        EXPECT_EQ(exportLoads, c.endStatus == "success" ? std::vector<std::int64_t>{projectId} : std::vector<std::int64_t>{});
        // Cleared for the next case, which compares the whole list.
        exportLoads.clear();
    }
}

TEST_F(TaskRecoveryTest, TheProjectListingGivesOpenTasksThatRecoverySavesAndFollows) {
    const auto projectId = openProject();
    const auto running = startTask(projectId, 1h, "success", "storyboard_gen", 77);
    startTask(projectId, 0s, "success", "storyboard_gen", 77);  // already ended: not listed as open
    const auto records = awaitTask(loadProjectTasks(m_api, projectId));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].taskId, running);
    const auto requests = standin().requestsMatching("GET", kProjectTasksPattern);
    ASSERT_EQ(requests.size(), 1u);
    // The comma is sent percent-encoded, so both statuses travel as the value of one parameter.
    EXPECT_EQ(requests[0].rawQuery, "status=queued%2Crunning");

    // The recovery of a session without references finds the running task, saves it and follows it.
    const auto session = *scope().read(activeWorkbenchSessionStateProvider)->state();
    // Makes sure the reference found at the end came from the listing and was not in the session
    // before.
    ASSERT_TRUE(session.taskRefs.empty());
    hydrate(projectId);
    const auto run = recover(session);
    ASSERT_TRUE(answered(2));  // its own fetch and the first of the retry
    // The waits add up to 15 s while the task runs for 1 h, so the retries are used up with the
    // task still open. That makes six fetches: the recovery's own, the first of the retry and one
    // after each wait.
    for (const auto wait : {1s, 2s, 4s, 8s}) {
        const int before = answeredCount();
        advance(wait);
        ASSERT_TRUE(answered(before + 1));
    }
    ASSERT_TRUE(waitUntil([&] { return run->isFinished(); }));
    EXPECT_TRUE(holdsRef(saved(), running)) << "still running: kept for the next recovery";
    EXPECT_EQ(stateOf(projectId).notice, QStringLiteral("任务恢复状态暂时无法确认，请稍后重试"));
}

TEST_F(TaskRecoveryTest, AListingThatDoesNotReadFailsWhole) {
    struct Case {
        const char* name;
        nlohmann::json list;
        QString message;
    };
    const std::int64_t projectId = seedProject();
    // The first item of the two arrays is valid on its own, and still no record is returned: one
    // bad item fails the listing. The index in the message counts from zero, so [1] is the second
    // item.
    const Case cases[] = {
        {"a task of another project", nlohmann::json::array({taskJson(9001, projectId), taskJson(9002, projectId + 1)}),
         QStringLiteral("workbench project tasks returned a task for another project")},
        {"an item that is no object", nlohmann::json::array({taskJson(9001, projectId), 5}),
         QStringLiteral("workbench project tasks[1] returned invalid object field task")},
        {"no list", nlohmann::json("x"), QStringLiteral("workbench project tasks returned invalid list field list")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Registered again in each round, with the list copied into the handler, so the loader
        // meets this case's answer.
        standin().route("GET", kProjectTasksPattern,
                        [list = c.list](const standin::StandinRequest&) { return standin::ok({{"list", list}}); },
                        standin::StandinServer::Access::Bearer);
        EXPECT_EQ(messageOf(failureOf(loadProjectTasks(m_api, projectId))), c.message);
    }
    standin().route("GET", kProjectTasksPattern,
                    [projectId](const standin::StandinRequest&) {
                        // The two items differ in status so that the result shows which one is
                        // kept: the first, running, and not the later queued one.
                        auto first = taskJson(9001, projectId, "running");
                        auto second = taskJson(9001, projectId, "queued");
                        return standin::ok({{"list", nlohmann::json::array({first, second})}});
                    },
                    standin::StandinServer::Access::Bearer);
    const auto records = awaitTask(loadProjectTasks(m_api, projectId));
    ASSERT_EQ(records.size(), 1u) << "a task id listed twice is one task";
    EXPECT_EQ(records[0].taskStatus, WorkbenchTaskStatus::running);
}

TEST_F(TaskRecoveryTest, RetriesBackOffOnAShortScheduleAndGiveUpAfterThirtySeconds) {
    struct Backoff {
        int attempt;
        double fraction;
        int ms;
    };
    // The base is 1000 ms doubled per attempt, with the attempt held between 0 and 3, so attempt 9
    // waits 8000 ms like attempt 3. The fraction is held between 0 and 1 and adds up to a fifth:
    // attempt 2 with fraction 7 gives 4000 + 800 = 4800, and attempt 1 with -3 stays at 2000.
    const Backoff table[] = {{-1, 0, 1000}, {0, 0, 1000}, {1, 0, 2000}, {2, 0, 4000}, {3, 0, 8000},
                             {4, 0, 8000},  {9, 1, 9600}, {0, 0.5, 1100}, {2, 1, 4800}, {2, 7, 4800}, {1, -3, 2000}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.attempt);
        EXPECT_EQ(taskRetryBackoff(row.attempt, row.fraction), std::chrono::milliseconds(row.ms));
    }
    // The fraction comes from the last three digits of the microseconds, 456 of 1000. A clock that
    // stands on a whole millisecond therefore gives 0.
    EXPECT_DOUBLE_EQ(taskRetryJitterFraction(1'700'000'000'123'456), 0.456);

    const auto projectId = openProject();
    const auto taskId = startTask(projectId, 1h, "success", "storyboard_gen", 77);
    const WorkbenchTaskRef ref{.taskId = taskId,
                               .scopeKind = WorkbenchTaskScopeKind::copy,
                               .projectId = projectId,
                               .scriptCopyId = 77,
                               .type = WorkbenchRecoverableTaskType::storyboardGeneration,
                               .startedAt = m_clock.currentDateTime().toUTC()};
    const auto clock = scope().read(workbenchClockProvider);
    // Five fetches, 1 + 2 + 4 + 8 s apart, and no wait after the last.
    auto rounds = runWithTaskRetry(supervisor(), clock, ref);
    ASSERT_TRUE(answered(1));
    for (const auto wait : {1s, 2s, 4s, 8s}) {
        const int before = answeredCount();
        advance(wait);
        ASSERT_TRUE(answered(before + 1));
    }
    // The schedule ends after 15 s, well inside the 30 s bound, so it is the used-up attempts that
    // stop this run; they give the same reason as the bound does below.
    EXPECT_EQ(awaitTask(rounds), TaskObservationResult::stopped(Reason::timedOut));
    const auto& started = *m_fetcher->startedAt;
    // Exactly five, so a further fetch after the last wait would fail here before the gaps are
    // compared.
    ASSERT_EQ(started.size(), 5u);
    std::vector<qint64> gaps;
    for (std::size_t i = 1; i < started.size(); ++i) gaps.push_back(started[i] - started[i - 1]);
    EXPECT_EQ(gaps, (std::vector<qint64>{1000, 2000, 4000, 8000})) << "the manual clock gives no jitter";

    // A fetch that never answers: the 30 s bound ends the follow.
    standin().injectFault("GET", kTaskPattern, standin::Fault::hold(), standin::StandinServer::kUnlimited);
    auto held = runWithTaskRetry(supervisor(), clock, ref);
    // The clock may move only once the request is held; the bound is then measured with the fetch
    // already open.
    ASSERT_TRUE(waitUntilHeld(standin(), 1));
    // Tested on both sides of the bound: at 29 s the follow is still open, at 30 s it ends
    // although the fetch has not answered.
    advance(29s);
    EXPECT_FALSE(held.isReady());
    advance(1s);
    EXPECT_EQ(awaitTask(held), TaskObservationResult::stopped(Reason::timedOut));
    // The fault is taken away before the held request is let go, so nothing stays parked when the
    // test ends.
    standin().clearFaults();
    standin().releaseHeldRequests();
    // A missing supervisor is an ordinary result with its own reason, not an exception.
    EXPECT_EQ(awaitTask(runWithTaskRetry(nullptr, clock, ref)), TaskObservationResult::stopped(Reason::supervisorUnavailable));
}

TEST(AppendOpenProjectTasksTest, AddsOpenRecoverableTasksItDoesNotKnowYet) {
    // The two optional ids matter most here: copy is the task's own script copy and pending the
    // one it falls back to, and {} stands for none.
    auto record = [](std::int64_t taskId, std::int64_t projectId, WorkbenchTaskStatus status, const char* type,
                     std::optional<std::int64_t> copy, std::optional<std::int64_t> pending) {
        return WorkbenchTaskRecord{.taskId = taskId,
                                   .taskType = QString::fromLatin1(type),
                                   .taskStatus = status,
                                   .stage = QStringLiteral("generating"),
                                   .projectId = projectId,
                                   .scriptCopyId = copy,
                                   .pendingCopyId = pending,
                                   .createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC)};
    };
    // Its start time differs from the createdAt of the records, so the comparison with known below
    // would notice if the listed task 1 had replaced the stored reference.
    const WorkbenchTaskRef known{.taskId = 1,
                                 .scopeKind = WorkbenchTaskScopeKind::project,
                                 .projectId = 5,
                                 .type = WorkbenchRecoverableTaskType::scriptGeneration,
                                 .startedAt = QDateTime::fromSecsSinceEpoch(1'600'000'000, Qt::UTC)};
    const WorkbenchActiveSession session{.sessionId = QStringLiteral("s"), .projectId = 5, .taskRefs = {known}};
    using S = WorkbenchTaskStatus;
    const std::vector<WorkbenchTaskRecord> records = {
        record(1, 5, S::running, "script_gen", {}, {}),                 // known already
        record(2, 5, S::running, "storyboard_gen", {}, 31),             // copy from the pending copy
        record(3, 5, S::queued, "storyboard_video", {}, {}),            // copy-bound without copy: skipped
        record(4, 5, S::success, "script_gen", {}, {}),                 // ended
        record(5, 6, S::running, "script_gen", {}, {}),                 // another project
        record(6, 5, S::running, "scene_gen", {}, {}),                  // not recoverable
        record(7, 5, S::queued, "asset_image_generation", 40, 41),      // the copy wins over the pending one
        record(8, 5, S::running, "script_generation", 40, {}),          // project-scoped, no copy kept
        record(2, 5, S::running, "storyboard_gen", {}, 99),             // the same task again
    };
    const auto next = appendOpenProjectTasks(session, records);
    // Four are left: the known task 1, then tasks 2, 7 and 8 in the order of the listing.
    ASSERT_EQ(next.taskRefs.size(), 4u);
    EXPECT_EQ(next.taskRefs[0], known);
    const auto& storyboard = next.taskRefs[1];
    EXPECT_EQ(storyboard.taskId, 2);
    EXPECT_EQ(storyboard.scopeKind, WorkbenchTaskScopeKind::copy);
    // The pending copy 31 fills in for the absent copy. The later record of task 2 with 99 changes
    // nothing, since the task is known by then.
    EXPECT_EQ(storyboard.scriptCopyId, 31);
    EXPECT_EQ(storyboard.type, WorkbenchRecoverableTaskType::storyboardGeneration);
    EXPECT_EQ(storyboard.startedAt, QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));
    // Task 7 names copy 40 and pending copy 41, and 40 is taken.
    EXPECT_EQ(next.taskRefs[2].scriptCopyId, 40);
    EXPECT_EQ(next.taskRefs[2].type, WorkbenchRecoverableTaskType::assetImageGeneration);
    EXPECT_EQ(next.taskRefs[3].scopeKind, WorkbenchTaskScopeKind::project);
    EXPECT_EQ(next.taskRefs[3].scriptCopyId, std::nullopt);
    // With one known and one ended task there is nothing to add, and the session comes back equal
    // to the one given.
    EXPECT_EQ(appendOpenProjectTasks(session, {records[0], records[3]}), session);
    const WorkbenchActiveSession draft{.sessionId = QStringLiteral("d")};
    // A session without a project takes up no tasks, whatever the listing holds.
    EXPECT_EQ(appendOpenProjectTasks(draft, records), draft);
}

TEST(TaskRecoveryCacheTest, RunsOneApplicationPerTaskAndKeyAndKeepsTheNewest256) {
    TaskRecoveryCache cache;
    int runs = 0;
    auto step = [&]() -> QCoro::Task<void> {
        ++runs;
        co_return;
    };
    // An entry is told apart by the task id and this key together; the key holds the user's
    // identity, the kind, the project and the copy.
    const auto key = TaskRecoveryKey::make(QStringLiteral("7001"), TaskRecoveryKey::Kind::copyBound, 5, 40);
    awaitTask(cache.run(1, key, step));
    awaitTask(cache.run(1, key, step));
    EXPECT_EQ(runs, 1);
    awaitTask(cache.run(1, TaskRecoveryKey::make(QStringLiteral("7002"), TaskRecoveryKey::Kind::copyBound, 5, 40), step));
    EXPECT_EQ(runs, 2) << "another identity is another key";
    // Task 1 is already in under two keys, and ids 2 to 300 add 299 more, 301 in all. With room
    // for 256 the oldest 45 go: both entries of task 1 and ids 2 to 44.
    for (std::int64_t id = 2; id <= 300; ++id) awaitTask(cache.run(id, key, step));
    EXPECT_EQ(cache.completedCount(), TaskRecoveryCache::kMaxCompleted);
    EXPECT_FALSE(cache.isCompleted(1, key)) << "the oldest went first";
    EXPECT_TRUE(cache.isCompleted(300, key));
    // Project id 0 is refused when the key is made, so no result can be noted under a key without
    // a project.
    EXPECT_THROW(TaskRecoveryKey::make(QStringLiteral("u"), TaskRecoveryKey::Kind::project, 0, std::nullopt),
                 ArgumentError);
}

}  // namespace
}  // namespace corvane::testing
