#pragma once

#include "app/workbench/core/workbench_ai_task_types.h"
#include "app/workbench/core/workbench_command_outcome.h"
#include "app/workbench/core/workbench_records.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// The storyboard step's commands on its storyboards: deleting one, withdrawing a regeneration
// that still waits in the local scheduler, the two actions the service does not offer (cancelling
// a running generation, restoring an older version) and the style choice. Each takes a ticket of
// the page, commits only through it and answers an outcome instead of throwing.

namespace corvane {

class StoryboardTaskGateway;
class WorkbenchCommitTarget;
class WorkbenchStoryboardController;

inline constexpr char kStoryboardDeleteFailedNotice[] = "删除分镜失败，请稍后重试";
inline constexpr char kStoryboardRegenerationWithdrawnNotice[] = "分镜重新生成已取消";
inline constexpr char kStoryboardCancelUnsupportedNotice[] = "后端尚未提供取消分镜生成";
inline constexpr char kStoryboardRestoreUnsupportedNotice[] = "后端尚未提供恢复分镜版本";

class StoryboardController {
public:
    struct Dependencies {
        std::weak_ptr<WorkbenchCommitTarget> target;
        std::shared_ptr<StoryboardTaskGateway> gateway;
        // The list loads and the detail cache of the page.
        std::shared_ptr<WorkbenchStoryboardController> storyboards;
        // The supervised tasks of a project.
        std::function<std::vector<WorkbenchAiTaskSnapshot>(std::int64_t projectId)> projectTasks;
        // Removes a task still waiting in the local scheduler; true when it was cancelled.
        std::function<bool(const QString& taskId)> cancelQueuedTask;
        // Makes the project's storyboard data be read again.
        std::function<void(std::int64_t projectId)> refreshProject;
    };

    explicit StoryboardController(Dependencies dependencies);

    // blocked/validation without a project, a copy or a positive id (a placeholder is never
    // sent); failed/unknown with the notice kStoryboardDeleteFailedNotice when the deletion or
    // the reload after it fails.
    QCoro::Task<WorkbenchCommandOutcome<>> deleteStoryboard(StoryboardItem item);
    // Only a queued storyboard regeneration of the project is withdrawn; else blocked/unknown.
    WorkbenchCommandOutcome<> cancelQueuedRegeneration(const QString& taskId);
    // Always blocked/unknown; tells the user the service cannot do it yet.
    WorkbenchCommandOutcome<> cancelGeneration(const StoryboardItem& item);
    // The current item unchanged; tells the user the service cannot do it yet.
    StoryboardItem restoreStoryboardVersion(const StoryboardItem& current, const StoryboardItem& chosen);
    // The style for the next generation, with "已选择" + its name.
    WorkbenchCommandOutcome<> selectStoryboardStyle(const WorkbenchVisualStyle& style);
    // The storyboard data of the page's project is read again; nothing without a project.
    void refreshStoryboardProject();

private:
    std::shared_ptr<Dependencies> m_deps;
};

}  // namespace corvane
