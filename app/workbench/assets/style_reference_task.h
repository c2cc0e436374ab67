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

class ApiClient;
namespace platform {
class Clock;
}

// How following a reference-image task ended: its final status, or why the following stopped.
struct StyleReferenceObservation final {
    std::optional<WorkbenchTaskStatus> finalStatus;
    QString stoppedReason;

    bool operator==(const StyleReferenceObservation&) const = default;
};

// Follows a style reference generation task until it ends.
using StyleReferenceTaskObserver =
    std::function<QCoro::Task<StyleReferenceObservation>(std::int64_t taskId, WorkbenchCancellationToken cancel)>;

inline constexpr std::int64_t kStyleReferencePollSeconds = 30;

// Reads the task "/api/mobile/v2/workbench/ai-tasks/" + id every 30 s on the clock until it is
// success, failed or cancelled; a cancelled token stops it with the token's reason.
StyleReferenceTaskObserver pollingStyleReferenceObserver(std::shared_ptr<ApiClient> api,
                                                         std::shared_ptr<platform::Clock> clock);

}  // namespace corvane
