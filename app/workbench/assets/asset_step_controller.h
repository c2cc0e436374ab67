#pragma once

#include "app/core/uuid_v4.h"
#include "app/workbench/copy/workbench_asset_records.h"
#include "app/workbench/core/workbench_command_outcome.h"
#include "app/workbench/core/workbench_command_ticket.h"
#include "app/workbench/core/workbench_project_record.h"
#include "app/workbench/core/workbench_state.h"
#include "app/workbench/core/workbench_voice_option.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace corvane {

namespace platform {
class FilePicker;
}

class ProjectCommandQueue;
class WorkbenchCommitTarget;
class WorkbenchTaskObserver;
class WorkbenchTaskScheduler;
class WorkbenchTaskSupervisorState;
class WorkbenchV2AssetRepository;
class WorkbenchV2ScriptCopyRepository;

// The assets step's commands on the current script copy's characters, scenes and props. Every
// state goes through a command ticket, so a result that arrives after the user moved on is
// dropped; mutations of a copy run one at a time on its mutation queue.
class AssetStepController {
public:
    // Makes sure the page has a project on the service and yields a ticket for it; none when it
    // could not. The session plugs its project creation in here; by default the page's project
    // is used as it is.
    using EnsureProject =
        std::function<QCoro::Task<std::optional<WorkbenchCommandTicket>>(WorkbenchProjectCreateSource source)>;
    // The same for a keyed operation: its token is rebound to the project a draft became, so the
    // operation goes on (and is freed) under the project's key.
    using EnsureProjectForScope = std::function<QCoro::Task<std::optional<WorkbenchScopedProject>>(
        WorkbenchOperationTicket token, WorkbenchProjectCreateSource source)>;
    using VoiceLoader = std::function<QCoro::Task<std::vector<VoiceOption>>()>;
    // The storyboard's reference upload: file name, file path and the caller's asset value.
    using ReferenceUploadHandler =
        std::function<QCoro::Task<std::optional<QString>>(QString fileName, QString filePath, QString assetValue)>;

    struct Dependencies {
        std::weak_ptr<WorkbenchCommitTarget> target;
        std::shared_ptr<WorkbenchV2ScriptCopyRepository> copies;
        std::shared_ptr<WorkbenchV2AssetRepository> assets;
        // Image tasks are followed through the workbench task supervisor (awaitAssetImageGeneration);
        // none: they fail as without a supervisor.
        std::shared_ptr<const WorkbenchTaskObserver> taskObserver;
        std::shared_ptr<WorkbenchTaskScheduler> scheduler;
        std::weak_ptr<WorkbenchTaskSupervisorState> supervisor;
        EnsureProject ensureProject;                  // empty: the page's own project
        EnsureProjectForScope ensureProjectForScope;  // empty: the page's own project
        // The project command queue the asset commands wait their turn on, read at each command.
        std::function<std::shared_ptr<ProjectCommandQueue>()> projectQueue;
        // Keeps an asset whose images a command produced for the page's published states
        // (WorkbenchAssetItemCache::remember); may be empty.
        std::function<void(const WorkbenchAsset& asset, std::int64_t projectId)> rememberAsset;
        VoiceLoader voiceLoader;
        UuidGenerator uuid = &generateUuidV4;
        platform::FilePicker* filePicker = nullptr;
        ReferenceUploadHandler referenceUpload;
        // Asked after an extraction run to reload the step; its errors are ignored.
        std::function<QCoro::Task<void>()> reloadAssetsStep;
    };

    explicit AssetStepController(Dependencies dependencies);
    ~AssetStepController();
    AssetStepController(const AssetStepController&) = delete;
    AssetStepController& operator=(const AssetStepController&) = delete;

    // Lists.
    QCoro::Task<WorkbenchCommandOutcome<>> createScriptCopyAsset(WorkbenchAssetKind kind, QString name,
                                                                 QString description,
                                                                 QString referenceImageUrl = {});
    QCoro::Task<WorkbenchCommandOutcome<>> deleteScriptCopyAsset(WorkbenchAsset asset);

    // Images.
    QCoro::Task<WorkbenchCommandOutcome<>> generateAssetMainImage(WorkbenchAsset asset);
    QCoro::Task<std::optional<WorkbenchAsset>> regenerateAssetGridSlot(WorkbenchAsset asset, int grid);
    bool cancelQueuedGridRegeneration(const WorkbenchAsset& asset, int grid);
    bool cancelQueuedMainImageGeneration(const WorkbenchAsset& asset);
    QCoro::Task<std::optional<WorkbenchAsset>> uploadAssetImage(WorkbenchAsset asset, QByteArray bytes,
                                                                QString fileName, int grid);
    QCoro::Task<std::optional<WorkbenchAsset>> restoreAssetHistoryImage(WorkbenchAsset asset,
                                                                        std::int64_t historyImageId);
    QCoro::Task<WorkbenchCommandOutcome<WorkbenchAsset>> selectVideoReferenceImage(WorkbenchAsset asset, int grid);
    QCoro::Task<WorkbenchAsset> refreshAssetDetail(WorkbenchAsset asset);
    bool isAssetGenerating(const QString& assetId) const;
    QCoro::Task<std::optional<QString>> pickAndUploadReferenceImage(QString assetValue);

    // Extraction from the script: the whole script without a kind, else one kind.
    QCoro::Task<WorkbenchCommandOutcome<>> generateAssetsFromScript(std::optional<WorkbenchAssetKind> kind = {});
    // Runs a kind's batch main images on the copy's mutation queue, follows the parent task and
    // yields the copy's reloaded groups. A missing copy id or version is read from the state.
    QCoro::Task<WorkbenchAssetGroups> queueBatchMainImageGeneration(WorkbenchAssetKind kind,
                                                                    std::optional<std::int64_t> scriptCopyId,
                                                                    std::optional<std::int64_t> scriptVersion,
                                                                    QString operationId);
    // The copy's groups (the current copy's when none is given); empty without a project or a
    // copy, and nothing is sent. Groups of the copy the page shows are committed into its state.
    QCoro::Task<WorkbenchAssetGroups> loadWorkbenchAssetGroups(std::optional<std::int64_t> scriptCopyId = {});

    QCoro::Task<std::vector<VoiceOption>> fetchVoicesWithFallback(std::vector<VoiceOption> fallback);

    // Publishes through the context: counted, and refused once the ticket is not current.
    static void applyState(WorkbenchCommandContext& context, const WorkbenchStateUpdate& update);
    // Sets the busy marker back to none while the predicate holds, the state is the project's and
    // the marker is still the area.
    void releaseStaleBusyMarker(std::int64_t projectId, WorkbenchBusy area, const std::function<bool()>& stillOurs);

    const std::set<QString>& deletedAssetIds() const;

    struct Shared;
    // Another handle on the same commands (one command starting another).
    explicit AssetStepController(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

private:
    std::shared_ptr<Shared> m_shared;
};

// 场景, 角色, 道具.
QString assetKindLabel(WorkbenchAssetKind kind);

}  // namespace corvane
