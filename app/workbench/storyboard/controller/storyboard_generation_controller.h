#pragma once

#include "app/workbench/core/workbench_ai_task_types.h"
#include "app/workbench/core/workbench_command_outcome.h"
#include "app/workbench/core/workbench_state.h"
#include "app/workbench/storyboard/controller/script_copy_content_controller.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

// Splitting a script copy into storyboards as an AI task of the page's scheduler: the task is
// submitted, followed to its end on the service and its storyboards brought into the state.
// While it runs the page shows busy `storyboard` with the generation overlay.

namespace corvane {

class StoryboardTaskGateway;
class WorkbenchCommitTarget;
class WorkbenchStoryboardController;
class WorkbenchTaskObserver;
class WorkbenchTaskScheduler;
class WorkbenchTaskSupervisorState;
class WorkbenchV2ScriptCopyRepository;

enum class StoryboardGenerationTrigger { primary, next };

inline constexpr char kStoryboardCreateType[] = "storyboard_create";
inline constexpr char kStoryboardRetryType[] = "storyboard_retry";
inline constexpr char kStoryboardEpisodeUnknownNotice[] = "无法确定待生成剧集，请刷新后重试";

// The scheduler request of a generation of the state's copy: payload {type, scriptCopyId,
// scriptVersion}, wire kind "storyboard_gen", target the copy's episode work, default lane.
// "storyboard_create" for the next trigger or a copy without storyboards, else "storyboard_retry".
// None without a project, a copy or its version.
std::optional<WorkbenchAiTaskRequest> buildStoryboardGenerationRequest(const WorkbenchState& state,
                                                                       std::optional<std::int64_t> projectId,
                                                                       StoryboardGenerationTrigger trigger);

class StoryboardGenerationController {
public:
    struct Dependencies {
        std::weak_ptr<WorkbenchCommitTarget> target;
        std::shared_ptr<StoryboardTaskGateway> gateway;
        std::shared_ptr<WorkbenchStoryboardController> storyboards;
        std::shared_ptr<WorkbenchV2ScriptCopyRepository> copies;
        std::shared_ptr<WorkbenchTaskScheduler> scheduler;
        std::weak_ptr<WorkbenchTaskSupervisorState> supervisor;
        std::shared_ptr<const WorkbenchTaskObserver> observer;
        // The copy read after the task is folded in with it, so the step rules see its storyboards.
        ScriptCopyDetailFold fold;
    };

    explicit StoryboardGenerationController(Dependencies dependencies);

    // follow: reload the list while the task runs. Ends applied when the storyboards arrived,
    // blocked/unknown without anything to generate, failed with the task's end otherwise.
    QCoro::Task<WorkbenchCommandOutcome<>> generate(StoryboardGenerationTrigger trigger, bool follow = true);

private:
    std::shared_ptr<Dependencies> m_deps;
};

}  // namespace corvane
