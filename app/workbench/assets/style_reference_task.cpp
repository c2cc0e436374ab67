#include "app/workbench/assets/style_reference_task.h"

#include "app/workbench/core/workbench_task_observer.h"

namespace corvane {
namespace {

std::optional<WorkbenchTaskStatus> serviceStatusOf(SupervisedTaskStatus status) {
    switch (status) {
    case SupervisedTaskStatus::success: return WorkbenchTaskStatus::success;
    case SupervisedTaskStatus::failure: return WorkbenchTaskStatus::failed;
    case SupervisedTaskStatus::cancelled: return WorkbenchTaskStatus::cancelled;
    case SupervisedTaskStatus::pending:
    case SupervisedTaskStatus::running:
    case SupervisedTaskStatus::unknown: break;
    }
    return std::nullopt;
}

QCoro::Task<StyleReferenceObservation> follow(std::shared_ptr<const WorkbenchTaskObserver> observer,
                                              WorkbenchTaskTarget target, std::int64_t taskId,
                                              WorkbenchCancellationToken cancel) {
    using Reason = WorkbenchTaskObservationStopReason;
    if (!observer || !observer->supervisor())
        co_return StyleReferenceObservation{.finalStatus = std::nullopt, .stoppedReason = toString(Reason::supervisorUnavailable)};
    QString stopped;
    std::optional<TaskObservationResult> result;
    try {
        TaskObservationResult observed = co_await observer->observe(
            target, taskId, WorkbenchRecoverableTaskType::styleReferenceGeneration, cancel);
        result = std::move(observed);
    } catch (const WorkbenchTaskObservationStoppedError& error) {
        stopped = error.reasonName();
    }
    if (!result) co_return StyleReferenceObservation{.finalStatus = std::nullopt, .stoppedReason = stopped};
    if (const auto* snapshot = result->snapshot()) {
        co_return StyleReferenceObservation{.finalStatus = serviceStatusOf(snapshot->status), .stoppedReason = {}};
    }
    co_return StyleReferenceObservation{.finalStatus = std::nullopt, .stoppedReason = toString(*result->stopReason())};
}

}  // namespace

StyleReferenceTaskObserver supervisedStyleReferenceObserver(
    std::function<std::shared_ptr<const WorkbenchTaskObserver>()> observer) {
    return [observer](std::int64_t taskId, WorkbenchCancellationToken cancel) {
        return follow(observer ? observer() : nullptr, WorkbenchTaskTarget::user(), taskId, std::move(cancel));
    };
}

}  // namespace corvane
