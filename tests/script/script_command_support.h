#pragma once

#include "app/workbench/core/workbench_commit_target.h"
#include "app/workbench/script/script_step_context.h"
#include "app/workbench/script/script_step_controller.h"
#include "tests/script/script_test_support.h"
#include "tests/support/task_observer_harness.h"

#include "platform/manual_clock.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace corvane::testing {

// The script commands of one workbench page against the stand-in: the page's state behind a
// commit target (every notice it shows is logged), and the script step controller over it.
class ScriptCommandFixture : public ScriptCopyFixture {
public:
    ScriptCommandFixture();
    ~ScriptCommandFixture() override;

    // The page opened on the stored project at its current copy (none for a project without one),
    // with its input version, context and settings.
    void openProject(std::int64_t projectId);
    // The task clock (the client's task polling) and the stand-in's task machine move on together;
    // the HTTP client's own clock is left alone so no request in flight times out.
    void advanceClocks(std::chrono::milliseconds duration);
    // Runs the event loop and moves the clocks 30 s at a time until the task is done.
    template <typename T>
    T finish(QCoro::Task<T>& task);
    // Stand-in tasks end at their first poll.
    void makeTasksInstant();

    std::size_t taskPolls();

    platform::ManualClock taskClock;
    // Script tasks are followed by a task supervisor waiting on the task clock.
    TaskObserverHarness tasks{m_api, std::shared_ptr<platform::Clock>(std::shared_ptr<void>(), &taskClock)};
    WorkbenchState state;
    std::vector<QString> notices;  // every new notice the page showed, in order
    std::shared_ptr<WorkbenchCommitTarget> target;
    std::shared_ptr<ScriptStepCommandContext> context;
    std::unique_ptr<ScriptStepController> controller;
    int persistedDrafts = 0;
    std::function<QCoro::Task<void>(std::int64_t)> persistHook;  // runs inside each draft save
};

template <typename T>
T ScriptCommandFixture::finish(QCoro::Task<T>& task) {
    for (int round = 0; round < 200 && !task.isReady(); ++round) {
        (void)waitUntil([&task] { return task.isReady(); }, std::chrono::milliseconds(100));
        if (!task.isReady() && taskPolls() > 0) advanceClocks(std::chrono::seconds(30));
    }
    return awaitTask(task);
}

}  // namespace corvane::testing
