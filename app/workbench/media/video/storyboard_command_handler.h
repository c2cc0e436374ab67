#pragma once

#include "app/workbench/core/workbench_command_outcome.h"
#include "app/workbench/core/workbench_command_ticket.h"
#include "app/workbench/core/workbench_records.h"
#include "app/workbench/media/video/storyboard_video_request.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// The shot commands of a workbench page that run as AI tasks: a shot's video, generated one at a
// time per project in the project's shot-video lane, followed to its end on the service and then
// read back into the storyboard list; and the dialogue regeneration the service does not offer.

namespace corvane {

class ApiClient;
class WorkbenchCommitTarget;
class WorkbenchTaskObserver;
class WorkbenchTaskScheduler;
class WorkbenchTaskSupervisorState;

inline constexpr char kShotVideoConfigIncompleteMessage[] = "当前分镜视频配置版本不完整，请刷新后重试";
inline constexpr char kShotDialogueRegenerationUnsupportedNotice[] = "后端尚未提供分镜编辑重生成";

// What the command needs of the storyboard step's list and detail cache; the page binds them.
struct StoryboardVideoHooks {
    // The shot's cached detail is read afresh next time: its video and versions change.
    std::function<void(std::int64_t projectId, std::int64_t scriptCopyId, std::int64_t storyboardId)> forgetDetail;
    // Reads the copy's storyboard list into the page through the ticket; a failed read leaves it.
    std::function<QCoro::Task<void>(std::int64_t projectId, WorkbenchCommandTicket ticket, std::int64_t scriptCopyId)>
        reloadStoryboards;
};

class StoryboardCommandHandler {
public:
    struct Dependencies {
        std::weak_ptr<WorkbenchCommitTarget> target;
        std::shared_ptr<ApiClient> api;
        std::shared_ptr<WorkbenchTaskScheduler> scheduler;
        std::weak_ptr<WorkbenchTaskSupervisorState> supervisor;
        std::shared_ptr<const WorkbenchTaskObserver> observer;
        StoryboardVideoHooks hooks;
    };

    explicit StoryboardCommandHandler(Dependencies dependencies);

    // The shot's video from the request the generate-video action prepared, else from the shot's
    // draft in the state. blocked/validation when the page's copy, the shot's versions or its
    // hash do not let it be sent, or the request no longer matches the shot as the page holds it
    // (a draft whose references changed must be saved first); failed when the service refuses it
    // or the task does not succeed; applied once the list was read again after the task.
    QCoro::Task<WorkbenchCommandOutcome<>> generateShotVideo(StoryboardItem storyboard,
                                                             std::optional<StoryboardVideoRequest> request);

    // Tells the user the service cannot regenerate a shot's dialogue yet; always blocked.
    QCoro::Task<WorkbenchCommandOutcome<>> regenerateShotDialogue(StoryboardItem storyboard, QString dialogue);

private:
    std::shared_ptr<Dependencies> m_deps;
};

}  // namespace corvane
