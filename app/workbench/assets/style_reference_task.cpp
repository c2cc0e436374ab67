#include "app/workbench/assets/style_reference_task.h"

#include "app/core/api_client.h"
#include "app/core/api_envelope.h"
#include "app/core/api_request.h"
#include "platform/cancel_token.h"
#include "platform/clock.h"

#include <chrono>

namespace corvane {
namespace {

QCoro::Task<StyleReferenceObservation> poll(std::shared_ptr<ApiClient> api, std::shared_ptr<platform::Clock> clock,
                                            std::int64_t taskId, WorkbenchCancellationToken cancel) {
    const QString path = QStringLiteral("/api/mobile/v2/workbench/ai-tasks/") + QString::number(taskId);
    try {
        for (;;) {
            if (cancel.isCancelled()) co_return StyleReferenceObservation{.stoppedReason = cancel.reason()};
            const auto response = co_await guardApiRequest(QStringLiteral("Failed to load V2 workbench task"),
                                                           api->get(path, {}, {}, cancel));
            const auto record =
                parseWorkbenchTaskRecord(parseApiEnvelope(response.body, QStringLiteral("workbench task")));
            if (record.taskStatus != WorkbenchTaskStatus::queued && record.taskStatus != WorkbenchTaskStatus::running)
                co_return StyleReferenceObservation{.finalStatus = record.taskStatus};
            co_await clock->sleep(std::chrono::seconds(kStyleReferencePollSeconds), cancel);
        }
    } catch (const platform::OperationCancelled& stopped) {
        QString reason = !cancel.reason().isEmpty() ? cancel.reason() : stopped.reason();
        co_return StyleReferenceObservation{.stoppedReason = reason.isEmpty() ? QStringLiteral("cancelled") : reason};
    }
}

}  // namespace

StyleReferenceTaskObserver pollingStyleReferenceObserver(std::shared_ptr<ApiClient> api,
                                                         std::shared_ptr<platform::Clock> clock) {
    return [api, clock](std::int64_t taskId, WorkbenchCancellationToken cancel) {
        return poll(api, clock, taskId, std::move(cancel));
    };
}

}  // namespace corvane
