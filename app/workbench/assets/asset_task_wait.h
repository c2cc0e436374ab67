#pragma once

#include "platform/cancel_token.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class ApiClient;

namespace platform {
class Clock;
}

// How an asset image task ended: the service's terminal status ("success", "failed",
// "cancelled"), or the reason the wait stopped before it saw one.
struct AssetTaskEnd final {
    std::optional<QString> status;
    QString stoppedReason;

    bool succeeded() const { return status == QLatin1String("success"); }
    bool operator==(const AssetTaskEnd&) const = default;
};

// Follows one service task of a project until it ends: the polling wait below, unless the
// caller hands in another.
using AssetTaskWait =
    std::function<QCoro::Task<AssetTaskEnd>(std::int64_t taskId, std::int64_t projectId, platform::CancelToken cancel)>;

// Reads GET "/api/mobile/v2/workbench/ai-tasks/{id}" at once and then every interval on the clock
// until the task is no longer queued or running. A failed read stops the wait with its text; a
// cancellation stops it with "cancelled". The clock must outlive every wait.
AssetTaskWait pollingAssetTaskWait(std::shared_ptr<ApiClient> api, platform::Clock& clock,
                                   std::chrono::milliseconds interval = std::chrono::seconds(30));

// "Mobile workbench <label> did not finish successfully: <status>", or "... observation stopped:
// <reason>", as WorkbenchDataException; nothing for a success.
void requireTaskSuccess(const AssetTaskEnd& end, const QString& label);

}  // namespace corvane
