#pragma once

#include "app/workbench/core/active_session_providers.h"
#include "app/workbench/core/workbench_task_supervisor.h"
#include "app/workbench/core/workbench_task_supervisor_providers.h"
#include "standin/ai_task_route.h"
#include "tests/project/workbench_scope_support.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace corvane::testing {

inline const std::string kTaskPattern = "/api/mobile/v2/workbench/ai-tasks/{id}";
inline const std::string kProjectTasksPattern = "/api/mobile/v2/workbench/projects/{id}/ai-tasks";

// True when the session holds a reference to the task.
bool holdsRef(const std::optional<WorkbenchActiveSession>& session, std::int64_t taskId);

// The task fetcher of the scope, counting the fetches it has answered (also failed ones). The
// count rises just before the supervisor handles the answer, in the same turn of the loop, so a
// wait for it also waits for the polling that follows.
class CountingTaskFetcher : public WorkbenchTaskFetcher {
public:
    using WorkbenchTaskFetcher::WorkbenchTaskFetcher;
    QCoro::Task<WorkbenchTaskRecord> fetchRecord(std::int64_t taskId, platform::CancelToken cancel = {}) const override;
    std::shared_ptr<int> answered = std::make_shared<int>(0);
    // When each fetch started, on the clock given (none: not recorded).
    platform::Clock* clock = nullptr;
    std::shared_ptr<std::vector<qint64>> startedAt = std::make_shared<std::vector<qint64>>();
};

// A signed-in root scope over the stand-in's task machine; the machine's clock moves with the
// app's manual clock.
class TaskSupervisorFixture : public WorkbenchScopeFixture {
protected:
    TaskSupervisorFixture();
    // Builds the root scope over these preferences (a restart reuses them); extra overrides too.
    void startApp(std::vector<platform::ProviderOverride> extra = {});

    std::shared_ptr<WorkbenchTaskSupervisor> supervisor();
    ActiveWorkbenchSessionStore& store();
    std::optional<WorkbenchActiveSession> saved();
    // Moves the app's clock and the task machine's clock on together.
    void advance(std::chrono::milliseconds duration);
    // Waits until the fetcher has answered `count` fetches in all.
    [[nodiscard]] bool answered(int count);
    int answeredCount() const { return *m_fetcher->answered; }
    std::size_t taskFetches();

    // A project of the user made the active session's project.
    std::int64_t openProject();
    std::int64_t startTask(std::int64_t projectId, std::chrono::milliseconds running,
                           const std::string& endStatus = "success", const std::string& type = "storyboard_gen",
                           std::optional<std::int64_t> scriptCopyId = std::nullopt);

    std::shared_ptr<platform::InMemoryPreferencesBackend> m_backend =
        std::make_shared<platform::InMemoryPreferencesBackend>();
    std::shared_ptr<CountingTaskFetcher> m_fetcher;
    QString m_user = QString::fromLatin1(kUserId);
};

}  // namespace corvane::testing
