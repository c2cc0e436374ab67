#pragma once

#include "app/workbench/core/workbench_task_governor.h"
#include "app/workbench/core/workbench_task_scheduler.h"
#include "platform/completer.h"
#include "platform/manual_clock.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

namespace corvane::testing {

using namespace std::chrono_literals;

// Task bodies of the scheduler tests. Each returns its own name when it ends normally.
using TestTaskBody = std::function<QCoro::Task<QString>(TaskExecutionContext)>;

// Ends after `duration`, or at once with OperationCancelled when its token fires.
inline TestTaskBody honoursToken(platform::Clock& clock, std::chrono::milliseconds duration) {
    return [&clock, duration](TaskExecutionContext context) -> QCoro::Task<QString> {
        co_await clock.sleep(duration, context.cancellation);
        co_return QStringLiteral("done");
    };
}

// Ends after `duration` whatever happens to its task: the kind of body the governor detaches.
inline TestTaskBody ignoresToken(platform::Clock& clock, std::chrono::milliseconds duration) {
    return [&clock, duration](TaskExecutionContext) -> QCoro::Task<QString> {
        co_await clock.sleep(duration);
        co_return QStringLiteral("done");
    };
}

// Ends only when the gate opens; ignores its token.
inline TestTaskBody waitsForGate(platform::AsyncEvent gate) {
    return [gate](TaskExecutionContext) -> QCoro::Task<QString> {
        co_await gate.wait();
        co_return QStringLiteral("done");
    };
}

// Requests by lane: "g" the owner-global lane, "e<N>" storyboard episode N of project 1,
// "v" the shot-video lane of project 1. The target id is the task's name, so no two collide.
WorkbenchAiTaskRequest laneRequest(const QString& lane, const QString& name);

// What happened to which task, in order: "t=<seconds> <start|finish|fail|cancel|detach> <name>".
class TaskEventLog {
public:
    explicit TaskEventLog(platform::ManualClock& clock) : m_clock(clock) {}

    template <typename T>
    void watch(const QString& ownerId, const TaskOperation<T>& operation, const QString& name) {
        m_names[ownerId + QLatin1Char('/') + operation.taskId()] = name;
        operation.subscribe([this, name](const WorkbenchAiTaskSnapshot& snapshot) { onSnapshot(name, snapshot); });
    }
    void watchGovernor(WorkbenchTaskGovernor& governor);

    const std::vector<QString>& entries() const { return m_entries; }
    void add(const QString& event, const QString& name);

private:
    void onSnapshot(const QString& name, const WorkbenchAiTaskSnapshot& snapshot);

    platform::ManualClock& m_clock;
    std::map<QString, QString> m_names;
    std::vector<QString> m_entries;
};

// A manual clock, the shared governor and one scheduler per owner ("owner-<i>:1").
class SchedulerHarness {
public:
    explicit SchedulerHarness(int ownerCount = 1, WorkbenchSchedulerDiagnostics diagnostics = {});
    // Opens the gates and lets every handler run before the schedulers go.
    ~SchedulerHarness();

    WorkbenchTaskScheduler& owner(int index = 0) { return *m_owners.at(std::size_t(index)); }
    // Destroys the owner's scheduler, as a sign-out does.
    void destroyOwner(int index) { m_owners.at(std::size_t(index)).reset(); }
    TaskSubmitResult<QString> submit(int ownerIndex, const QString& name, WorkbenchAiTaskRequest request,
                                     TestTaskBody body);
    TaskSubmitResult<QString> submit(const QString& name, const QString& lane, TestTaskBody body) {
        return submit(0, name, laneRequest(lane, name), std::move(body));
    }
    // Runs the clock forward until `sinceStart` has passed since the harness was made.
    void runUntil(std::chrono::milliseconds sinceStart);
    void settle() { clock.advance(0ms); }

    platform::ManualClock clock;
    WorkbenchTaskGovernor governor{clock};
    TaskEventLog log{clock};
    platform::AsyncEvent gate;  // opened at the end of the test

private:
    std::vector<std::unique_ptr<WorkbenchTaskScheduler>> m_owners;
};

}  // namespace corvane::testing
