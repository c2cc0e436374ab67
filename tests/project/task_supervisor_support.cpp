#include "tests/project/task_supervisor_support.h"

#include "app/core/app_preferences.h"
#include "app/workbench/core/workbench_providers.h"

#include <algorithm>

namespace corvane::testing {

// No session counts as no reference, so a cleared save and a save without the task look alike.
bool holdsRef(const std::optional<WorkbenchActiveSession>& session, std::int64_t taskId) {
    return session && std::any_of(session->taskRefs.begin(), session->taskRefs.end(),
                                  [&](const WorkbenchTaskRef& ref) { return ref.taskId == taskId; });
}

QCoro::Task<WorkbenchTaskRecord> CountingTaskFetcher::fetchRecord(std::int64_t taskId,
                                                                  platform::CancelToken cancel) const {
    // This copy lives in the coroutine frame, so the count can still rise after the await without
    // reading the fetcher again.
    const auto answeredCount = answered;
    if (clock) startedAt->push_back(clock->now());
    std::optional<WorkbenchTaskRecord> record;
    // The failure is held back until the count has risen, so one increment serves both outcomes.
    std::exception_ptr failure;
    try {
        WorkbenchTaskRecord fetched = co_await WorkbenchTaskFetcher::fetchRecord(taskId, std::move(cancel));
        record = std::move(fetched);
    } catch (...) {
        failure = std::current_exception();
    }
    ++*answeredCount;
    if (failure) std::rethrow_exception(failure);
    co_return *record;
}

TaskSupervisorFixture::TaskSupervisorFixture() {
    // Both clocks start at the same time, and advance() then moves them by equal steps.
    standin::setAiTaskClock(standin(), m_clock.now());
    startApp();
}

void TaskSupervisorFixture::startApp(std::vector<platform::ProviderOverride> extra) {
    // The old scope goes first, since it was built from the harness parts that are replaced below.
    m_scope.reset();
    m_fetcher = std::make_shared<CountingTaskFetcher>(m_api);
    m_fetcher->clock = &m_clock;
    extra.push_back(workbenchTaskFetcherProvider.overrideWithValue(
        std::static_pointer_cast<const WorkbenchTaskFetcher>(m_fetcher)));
    m_harness.preferencesBackend = m_backend;
    m_harness.preferences = AppPreferences::create(m_backend);
    awaitTask(m_harness.preferences->instance());
    m_harness.context.container.reset();
    m_harness.context.container.emplace(m_harness.preferences, m_harness.context.flags,
                                        TokenStoreSources{.keychain = m_harness.keychain, .inMemory = m_harness.tokens});
    m_scope = std::make_unique<platform::ProviderScope>(m_harness.rootOverrides(workbenchOverrides(std::move(extra))));
    // Signing in works through the new scope, so it comes last; with nobody signed in,
    // supervisor() returns null.
    signInAs(scope(), m_user);
}

std::shared_ptr<WorkbenchTaskSupervisor> TaskSupervisorFixture::supervisor() {
    return scope().read(workbenchTaskSupervisorProvider)->supervisor;
}

ActiveWorkbenchSessionStore& TaskSupervisorFixture::store() { return *scope().read(activeWorkbenchSessionStoreProvider); }

std::optional<WorkbenchActiveSession> TaskSupervisorFixture::saved() {
    return awaitTask(scope().read(activeSessionPersistenceProvider)->load(m_user));
}

void TaskSupervisorFixture::advance(std::chrono::milliseconds duration) {
    // The service moves first, so a poll woken by the app's clock finds the task as it is at the
    // new time.
    standin::advanceAiTaskClock(standin(), duration.count());
    m_clock.advance(duration);
}

bool TaskSupervisorFixture::answered(int count) {
    return waitUntil([&] { return *m_fetcher->answered >= count; });
}

std::size_t TaskSupervisorFixture::taskFetches() {
    return standin().requestsMatching("GET", kTaskPattern).size();
}

std::int64_t TaskSupervisorFixture::openProject() {
    const auto projectId = seedProject();
    // Taking over a second project moves the session off the first one, which the release test
    // relies on.
    const auto result = awaitTask(store().takeOverProject(m_user, projectId));
    EXPECT_EQ(result.kind, WorkbenchSessionTakeoverResult::Kind::takenOver);
    return projectId;
}

std::int64_t TaskSupervisorFixture::startTask(std::int64_t projectId, std::chrono::milliseconds running,
                                              const std::string& endStatus, const std::string& type,
                                              std::optional<std::int64_t> scriptCopyId) {
    return standin::addMachineTask(standin(), standin::StandinMachineTask{.taskType = type,
                                                                          .projectId = projectId,
                                                                          .scriptCopyId = scriptCopyId,
                                                                          .queuedMs = 0,
                                                                          .runningMs = running.count(),
                                                                          .endStatus = endStatus});
}

}  // namespace corvane::testing
