/*
 * Builds the requests, the event log and the rig that the scheduler tests share. A submit goes to
 * one owner's scheduler, and the log subscribes to any operation that comes back; detaches reach
 * the same log through the governor's observer. Log times come from the manual clock, so they show
 * test time, not real time.
 */
#include "tests/workbench/ai_task_scheduler_harness.h"

namespace corvane::testing {

WorkbenchAiTaskRequest laneRequest(const QString& lane, const QString& name) {
    WorkbenchAiTaskRequest request{.projectId = 1, .targetId = name};
    if (lane == QLatin1String("v")) {
        request.taskType = WorkbenchAiTaskType::assetRegeneration;
        request.targetType = WorkbenchAiTaskTargetType::storyboard;
        request.lane = WorkbenchAiTaskQueueLane::storyboardVideo;
    } else if (lane.startsWith(QLatin1Char('e'))) {
        request.taskType = WorkbenchAiTaskType::storyboardGeneration;
        request.targetType = WorkbenchAiTaskTargetType::episode;
        // The digits after the "e" become the episode, so "e12" gives 12; text that is not a
        // number gives 0.
        request.episodeId = lane.mid(1).toLongLong();
    } else {
        request.taskType = WorkbenchAiTaskType::assetImageGeneration;
        request.targetType = WorkbenchAiTaskTargetType::asset;
    }
    return request;
}

void TaskEventLog::watchGovernor(WorkbenchTaskGovernor& governor) {
    governor.setExecutionObserver([this](const QString& ownerId, const QString& taskId, PhysicalExecutionState state) {
        if (state != PhysicalExecutionState::detached) return;
        // The key must be joined exactly as watch() joins it. A task that was never watched is
        // logged under its raw id.
        const auto it = m_names.find(ownerId + QLatin1Char('/') + taskId);
        add(QStringLiteral("detach"), it == m_names.end() ? taskId : it->second);
    });
}

void TaskEventLog::add(const QString& event, const QString& name) {
    // The cast drops fractions: 1999 ms is logged as t=1.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(m_clock.elapsed()).count();
    m_entries.push_back(QStringLiteral("t=%1 %2 %3").arg(seconds).arg(event, name));
}

void TaskEventLog::onSnapshot(const QString& name, const WorkbenchAiTaskSnapshot& snapshot) {
    switch (snapshot.status) {
        case WorkbenchAiTaskStatus::queued: return;
        case WorkbenchAiTaskStatus::running: add(QStringLiteral("start"), name); return;
        case WorkbenchAiTaskStatus::completed: add(QStringLiteral("finish"), name); return;
        case WorkbenchAiTaskStatus::failed: add(QStringLiteral("fail"), name); return;
        case WorkbenchAiTaskStatus::cancelled: add(QStringLiteral("cancel"), name); return;
    }
}

SchedulerHarness::SchedulerHarness(int ownerCount, WorkbenchSchedulerDiagnostics diagnostics) {
    log.watchGovernor(governor);
    for (int i = 0; i < ownerCount; ++i) {
        m_owners.push_back(std::make_unique<WorkbenchTaskScheduler>(
            QStringLiteral("owner-%1:1").arg(i),
            OwnerScope{.userId = QStringLiteral("owner-%1").arg(i), .sessionEpoch = 1}, governor,
            WorkbenchForegroundProbe{}, diagnostics));
    }
}

SchedulerHarness::~SchedulerHarness() {
    // The observer holds a pointer to the log, which is destroyed before the governor, so it is
    // removed first. The schedulers go while the governor still exists.
    governor.setExecutionObserver({});
    gate.complete();
    settle();
    m_owners.clear();
    settle();
}

TaskSubmitResult<QString> SchedulerHarness::submit(int ownerIndex, const QString& name, WorkbenchAiTaskRequest request,
                                                   TestTaskBody body) {
    auto& scheduler = owner(ownerIndex);
    auto result = scheduler.submit(std::move(request), std::move(body));
    if (result.operation) log.watch(scheduler.ownerId(), *result.operation, name);
    return result;
}

void SchedulerHarness::runUntil(std::chrono::milliseconds sinceStart) {
    // A time already passed becomes a zero step, so the clock never goes back but due work still
    // runs.
    clock.advance(std::max(sinceStart - clock.elapsed(), 0ms));
}

}  // namespace corvane::testing
