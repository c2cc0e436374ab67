/*
 * Follows one service task by reading its status again and again, and turns the outcome into a
 * value or an exception. pollingAssetTaskWait hands out a function that starts poll, which
 * alternates readStatus with a sleep on the clock. A failed read and a cancel come back as an
 * AssetTaskEnd without a status, so a caller awaits that value and gives it to requireTaskSuccess,
 * which throws for anything but a success.
 */
#include "app/workbench/assets/asset_task_wait.h"

#include "app/core/api_client.h"
#include "app/core/api_envelope.h"
#include "app/core/api_request.h"
#include "app/core/app_error.h"
#include "app/core/json_validators.h"
#include "platform/clock.h"

namespace corvane {

namespace {

const QString kTaskLabel = QStringLiteral("workbench task");

QCoro::Task<QString> readStatus(std::shared_ptr<ApiClient> api, std::int64_t taskId, platform::CancelToken cancel) {
    const QString path = QStringLiteral("/api/mobile/v2/workbench/ai-tasks/") + QString::number(taskId);
    const auto response = co_await guardApiRequest(QStringLiteral("Failed to load V2 workbench task"),
                                                   api->get(path, {}, {}, cancel));
    const auto data = parseApiEnvelope(response.body, kTaskLabel);
    co_return requireStringField(data, "taskStatus", kTaskLabel);
}

// Only these two values keep the wait going; a status not known here, say "paused", ends it and is
// handed on as the final status.
bool isOpen(const QString& status) { return status == QLatin1String("queued") || status == QLatin1String("running"); }

QCoro::Task<AssetTaskEnd> poll(std::shared_ptr<ApiClient> api, platform::Clock* clock,
                               std::chrono::milliseconds interval, std::int64_t taskId, platform::CancelToken cancel) {
    while (true) {
        if (cancel.isCancelled()) co_return AssetTaskEnd{.status = std::nullopt, .stoppedReason = QStringLiteral("cancelled")};
        QString status;
        QString failure;
        try {
            status = co_await readStatus(api, taskId, cancel);
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        // Tested before the failure: a read cut short by the cancel may have thrown, and its error
        // text must not stand in for "cancelled".
        if (cancel.isCancelled()) co_return AssetTaskEnd{.status = std::nullopt, .stoppedReason = QStringLiteral("cancelled")};
        if (!failure.isEmpty()) co_return AssetTaskEnd{.status = std::nullopt, .stoppedReason = failure};
        if (!isOpen(status)) co_return AssetTaskEnd{.status = status, .stoppedReason = {}};
        try {
            co_await clock->sleep(interval, cancel);
        } catch (...) {
            co_return AssetTaskEnd{.status = std::nullopt, .stoppedReason = QStringLiteral("cancelled")};
        }
    }
}

}  // namespace

AssetTaskWait pollingAssetTaskWait(std::shared_ptr<ApiClient> api, platform::Clock& clock,
                                   std::chrono::milliseconds interval) {
    platform::Clock* clockPtr = &clock;
    // A plain lambda, not a coroutine: poll takes its arguments by value into its own frame, so a
    // running wait does not depend on this closure staying alive.
    return [api = std::move(api), clockPtr, interval](std::int64_t taskId, std::int64_t,
                                                       platform::CancelToken cancel) {
        return poll(api, clockPtr, interval, taskId, std::move(cancel));
    };
}

void requireTaskSuccess(const AssetTaskEnd& end, const QString& label) {
    if (end.succeeded()) return;
    // A status present means the service ended the task itself; without one, stoppedReason says
    // why the watching stopped.
    if (end.status)
        throw WorkbenchDataException(QStringLiteral("Mobile workbench ") + label +
                                     QStringLiteral(" did not finish successfully: ") + *end.status);
    throw WorkbenchDataException(QStringLiteral("Mobile workbench ") + label + QStringLiteral(" observation stopped: ") +
                                 end.stoppedReason);
}

}  // namespace corvane
