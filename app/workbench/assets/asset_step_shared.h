#pragma once

#include "app/workbench/assets/asset_step_controller.h"
#include "app/core/app_exceptions.h"
#include "app/workbench/core/project_command_queue.h"
#include "app/workbench/core/workbench_cancellation_token.h"
#include "app/workbench/core/workbench_commit_target.h"

#include <QDateTime>

#include <optional>

// What the asset step's commands share; kept alive by every command under way, so a command that
// outlives its controller still ends safely.

namespace corvane {

struct AssetStepController::Shared {
    Dependencies deps;
    std::set<QString> deleted;

    std::shared_ptr<WorkbenchCommitTarget> target() const { return deps.target.lock(); }
    // The page's state; the default state once the page is gone.
    WorkbenchState state() const;
    bool isDisposed() const;
    // The project's ticket, through the session's hook when there is one.
    QCoro::Task<std::optional<WorkbenchCommandTicket>> ensureProject(WorkbenchProjectCreateSource source);
    // The project of a keyed operation's scope, its token rebound to it; through the session's
    // hook when there is one.
    QCoro::Task<std::optional<WorkbenchScopedProject>> ensureProjectForScope(WorkbenchOperationTicket token,
                                                                             WorkbenchProjectCreateSource source);
    // The asset produced for the project is kept for the page's next published state.
    void remember(const WorkbenchAsset& asset, std::int64_t projectId) const;
    std::shared_ptr<ProjectCommandQueue> projectQueue() const;
    // The state's record of the asset's id in its kind's list; none when absent or deleted here.
    std::optional<WorkbenchAsset> lookUp(const WorkbenchAsset& asset) const;
    // Still in its list, of the same copy, and equal apart from versions, status and busy flag.
    bool isUnchanged(const WorkbenchAsset& asset) const;
    // Busy marker back to none while the state is the project's and shows the area.
    void clearMarker(std::int64_t projectId, WorkbenchBusy area);
    QString newMutationId() const;
};

// Follows an image task of the copy through the workbench task supervisor until it succeeded
// (awaitAssetImageGeneration with subject "asset image generation" or "batch main image
// generation"). Any other end is an app error with the supervisor's text, so that it reaches the
// command's caller; a cancelled token ends it with OperationCancelled.
QCoro::Task<void> followImageTask(std::shared_ptr<const WorkbenchTaskObserver> observer,
                                  WorkbenchCancellationToken cancel, QString subject, std::int64_t projectId,
                                  std::int64_t scriptCopyId, std::int64_t taskId, std::optional<QDateTime> deadline);

// Runs body in its turn on the project's command queue under key. With replaceWaiting a newer
// entry of the key takes the place of one still waiting, whose caller gets
// ProjectCommandSuperseded.
template <typename T>
QCoro::Task<T> runOnProjectQueue(std::shared_ptr<ProjectCommandQueue> queue, std::int64_t projectId, QString key,
                                 std::function<QCoro::Task<T>()> body, bool replaceWaiting = false) {
    if (!queue) throw StateError(QStringLiteral("Project command queue is not composed."));
    std::function<QCoro::Task<T>(ProjectCommandHandle)> entry = [body](ProjectCommandHandle) { return body(); };
    const std::optional<QString> entryId = replaceWaiting ? std::optional(key) : std::nullopt;
    auto queued = queue->enqueue<T>(std::move(entry), std::move(key), projectId, entryId);
    if constexpr (std::is_void_v<T>) {
        co_await std::move(queued);
    } else {
        T value = co_await std::move(queued);
        co_return value;
    }
}

// A waiting command that a newer one of its key replaced.
bool isSupersededCommand(const std::exception_ptr& error);

// The kind's list and total of a state.
const std::vector<WorkbenchAsset>& assetsOfKind(const WorkbenchState& state, WorkbenchAssetKind kind);
// The state without the asset of that id; the kind's total drops by one while above the list.
WorkbenchState removeAssetFromState(const WorkbenchState& state, WorkbenchAssetKind kind, const QString& id);
// The id of a stored asset, none for a pending, personal or malformed one.
std::optional<std::int64_t> numericAssetId(const QString& id);

}  // namespace corvane
