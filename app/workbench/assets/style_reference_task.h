#pragma once

#include "app/workbench/core/workbench_cancellation_token.h"
#include "app/workbench/core/workbench_task_record.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class WorkbenchTaskObserver;

// How following a reference-image task ended: its final status, or why the following stopped.
struct StyleReferenceObservation final {
    std::optional<WorkbenchTaskStatus> finalStatus;
    QString stoppedReason;

    bool operator==(const StyleReferenceObservation&) const = default;
};

// Follows a style reference generation task until it ends.
using StyleReferenceTaskObserver =
    std::function<QCoro::Task<StyleReferenceObservation>(std::int64_t taskId, WorkbenchCancellationToken cancel)>;

// Follows the task through the workbench task supervisor, as the user's style reference
// generation: the service runs it for the user's custom style, outside any project (its task
// answers project 0), so no project's session keeps its reference. The observer is read when the
// task starts; none stops the following with "supervisorUnavailable". A stop names the
// supervisor's reason.
StyleReferenceTaskObserver supervisedStyleReferenceObserver(
    std::function<std::shared_ptr<const WorkbenchTaskObserver>()> observer);

}  // namespace corvane
