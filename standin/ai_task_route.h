#pragma once

#include "standin/standin_server.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane::standin {

// The service follows every kind of AI task through one route, and task ids are unique across
// kinds. Each store that starts tasks answers for the ids it owns (nothing for an id it does not
// know); the ids come from one sequence, so two stores never hand out the same one.
using AiTaskReader = std::function<std::optional<StandinResponse>(const StandinRequest&, std::int64_t taskId)>;
// The task records (as the task route answers them) a store holds for a project.
using AiTaskLister = std::function<std::vector<nlohmann::json>(std::int64_t projectId)>;

// A task of the generic AI task machine: queued for queuedMs, then running for runningMs, then it
// ends as endStatus ("success", "failed" or "cancelled"), all on the machine's clock.
struct StandinMachineTask {
    std::int64_t taskId = 0;  // given by addMachineTask
    std::string taskType = "storyboard_gen";
    std::int64_t projectId = 0;
    std::optional<std::int64_t> scriptCopyId;
    std::optional<std::int64_t> pendingCopyId;
    std::optional<std::int64_t> resultScriptCopyId;
    std::int64_t queuedMs = 1000;
    std::int64_t runningMs = 20000;
    std::string endStatus = "success";
    std::string runningStage = "generating";
    std::optional<std::string> errorCode;
    std::optional<std::string> errorMessage;
    std::int64_t createdAtMs = 0;  // set by addMachineTask
    std::optional<std::string> cancelledAt;  // set by cancelMachineTask: the status is then final
    // What the task's success does to the service's state; run once, under the state lock, when
    // the task is first read (or listed) as succeeded.
    std::function<void(StandinServer&)> onSuccess;
    bool settled = false;

    // The status where the clock stands: "queued", "running" or the end.
    std::string statusAt(std::int64_t nowMs) const;
    nlohmann::json toJson(std::int64_t nowMs) const;
};

struct StandinAiTasks {
    std::int64_t nextTaskId = 7001;
    std::vector<AiTaskReader> readers;
    std::vector<AiTaskLister> listers;
    std::map<std::int64_t, StandinMachineTask> machineTasks;
    // Real time, until a test takes the machine's clock over with setAiTaskClock.
    std::optional<std::int64_t> manualNowMs;
    std::int64_t nowMs() const;
};

// The next task id. In a handler, or under lockState().
std::int64_t nextAiTaskId(StandinServer& server);

// Adds a store's reader; the first call installs GET "/api/mobile/v2/workbench/ai-tasks/{id}".
void addAiTaskReader(StandinServer& server, AiTaskReader reader);
// Adds a store's tasks to the project listing GET "/api/mobile/v2/workbench/projects/{id}/ai-tasks".
void addAiTaskLister(StandinServer& server, AiTaskLister lister);

// The task machine and the project listing (filtered by the `status` query, a comma-separated
// list of statuses; only the caller's projects). Tests and the development seed start tasks with
// addMachineTask, in-process, as they seed projects.
void installAiTaskMachine(StandinServer& server);
// Takes the state lock. Returns the new task's id.
std::int64_t addMachineTask(StandinServer& server, StandinMachineTask task);
void cancelMachineTask(StandinServer& server, std::int64_t taskId);
void setAiTaskClock(StandinServer& server, std::int64_t nowMs);
void advanceAiTaskClock(StandinServer& server, std::int64_t ms);

}  // namespace corvane::standin
