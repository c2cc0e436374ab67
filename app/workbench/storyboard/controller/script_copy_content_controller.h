#pragma once

#include "app/workbench/copy/script_copy_detail.h"
#include "app/workbench/core/workbench_command_outcome.h"
#include "app/workbench/core/workbench_state.h"

#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The shot mutations of the current script copy as workbench commands: one project's mutations
// run one after another on the project command queue, each with the copy's version, and the copy
// read after it is folded into the page's state with the command's notice.

namespace corvane {

class ApiClient;
class ProjectCommandQueue;
class WorkbenchCommitTarget;
class WorkbenchStoryboardController;
class WorkbenchV2ScriptCopyRepository;

inline constexpr char kShotSavedNotice[] = "分镜已保存";
inline constexpr char kShotAddedNotice[] = "分镜已添加";
inline constexpr char kShotsReorderedNotice[] = "分镜顺序已更新";
inline constexpr char kShotDeletedNotice[] = "分镜已删除";
inline constexpr char kShotsDeletedNotice[] = "分镜已批量删除";

// What one send of a shot mutation is handed.
struct ShotMutationCall final {
    std::int64_t expectedVersion = 0;
    QString clientMutationId;
    std::int64_t projectId = 0;
    std::int64_t scriptCopyId = 0;
};
// Sends one mutation; answers the copy's new version.
using ShotMutationRequest = std::function<QCoro::Task<std::int64_t>(ShotMutationCall call)>;

// How a re-read copy reaches the state: its selection and its content (the script step owns both folds).
using ScriptCopyDetailFold = std::function<WorkbenchState(const WorkbenchState& state, const ScriptCopyDetail& detail)>;

class ScriptCopyContentController {
public:
    struct Dependencies {
        std::weak_ptr<WorkbenchCommitTarget> target;
        std::shared_ptr<WorkbenchV2ScriptCopyRepository> copies;
        std::shared_ptr<ProjectCommandQueue> queue;
        std::shared_ptr<WorkbenchStoryboardController> storyboards;
        ScriptCopyDetailFold fold;
    };

    explicit ScriptCopyContentController(Dependencies dependencies);

    // applied with the notice once the re-read copy is folded in; blocked/unknown without a
    // project, copy or version; stale when a newer entry of the key replaced it or the page moved
    // on; failed with the error's reason and table text when the service refused it.
    QCoro::Task<WorkbenchCommandOutcome<>> runShotMutation(QString commandKey, ShotMutationRequest mutation,
                                                           QString successNotice);
    // Key "update-shot-" + the shot id; the changed fields go with the shot's expected version.
    QCoro::Task<WorkbenchCommandOutcome<>> saveShot(nlohmann::json changedFields, std::int64_t expectedShotVersion,
                                                    std::int64_t shotId);
    // Keys "add-shot-" + the episode id, "reorder-shots-" + the episode id, "delete-shot-" + the
    // shot id and "batch-delete-shots-" + the ids joined with "-".
    QCoro::Task<WorkbenchCommandOutcome<>> addShot(std::int64_t episodeId, std::int64_t durationSeconds);
    QCoro::Task<WorkbenchCommandOutcome<>> reorderShots(std::int64_t episodeId, std::vector<std::int64_t> orderedShotIds);
    QCoro::Task<WorkbenchCommandOutcome<>> deleteShot(std::int64_t shotId);
    QCoro::Task<WorkbenchCommandOutcome<>> deleteShots(std::vector<std::int64_t> shotIds);

private:
    std::shared_ptr<Dependencies> m_deps;
};

}  // namespace corvane
