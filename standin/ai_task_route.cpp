/*
 * Simulates AI tasks whose progress follows from a clock and serves them over two routes. Nothing
 * runs in the background: a machine task's status is worked out from its creation time at each
 * read, and its success effect runs at the first read that finds it succeeded. The detail route
 * asks the registered readers in turn, while the project route gathers from the listers.
 * installAiTaskMachine registers the machine tasks with both, and other sources can join in the
 * same way.
 */
#include "standin/ai_task_route.h"

#include "standin/standin_response.h"
#include "standin/workbench_project_endpoints.h"

#include <chrono>
#include <charconv>
#include <set>
#include <sstream>
#include <string>

namespace corvane::standin {

namespace {

// The whole text must be a number above zero: "12" gives 12, while "", "0", "-3", "12a" and a
// number too large for 64 bits give nothing.
std::optional<std::int64_t> positiveId(const std::string& text) {
    std::int64_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (error != std::errc() || end != text.data() + text.size() || id <= 0) return std::nullopt;
    return id;
}

// A missing value becomes JSON null, so its key stays in the answer.
nlohmann::json nullable(const std::optional<std::int64_t>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// Runs the task's success effect the first time it is seen succeeded.
void settle(StandinServer& server, StandinMachineTask& task, std::int64_t nowMs) {
    if (task.settled || !task.onSuccess || task.statusAt(nowMs) != "success") return;
    // Set before the effect runs, so an effect that reads the task again does not start it twice.
    task.settled = true;
    task.onSuccess(server);
}

void installTaskRoute(StandinServer& server) {
    server.route(
        "GET", "/api/mobile/v2/workbench/ai-tasks/{id}",
        [&server](const StandinRequest& request) {
            if (const auto id = positiveId(request.pathParam("id"))) {
                // Copied, so a reader may start further tasks without invalidating the loop.
                const auto readers = server.state<StandinAiTasks>().readers;
                for (const auto& read : readers) {
                    // The first reader that knows the id answers; an empty result passes the id on
                    // to the next.
                    if (auto answer = read(request, *id)) return std::move(*answer);
                }
            }
            return httpError(404, "任务不存在");
        },
        StandinServer::Access::Bearer);
}

}  // namespace

// Cancellation outranks the clock. Created at 1000 with 500 ms queued and 2000 ms running, a task
// is queued up to 1499, running from 1500 to 3499 and has its end status from 3500 on.
std::string StandinMachineTask::statusAt(std::int64_t nowMs) const {
    if (cancelledAt) return "cancelled";
    if (nowMs < createdAtMs + queuedMs) return "queued";
    if (nowMs < createdAtMs + queuedMs + runningMs) return "running";
    return endStatus;
}

nlohmann::json StandinMachineTask::toJson(std::int64_t nowMs) const {
    const std::string status = statusAt(nowMs);
    const bool ended = status != "queued" && status != "running";
    int progress = 0;
    if (status == "success") {
        progress = 100;
    } else if (status == "running" && runningMs > 0) {
        // The share of the running time gone by, kept within 1 to 99 so that 100 is left to
        // success: 500 ms into 2000 ms gives 25, and the very start gives 1.
        progress = static_cast<int>(std::clamp<std::int64_t>((nowMs - createdAtMs - queuedMs) * 100 / runningMs, 1, 99));
    }
    const std::int64_t endMs = createdAtMs + queuedMs + runningMs;
    const bool failed = status == "failed";
    // Times go out in whole seconds and at least 1: 2500 ms gives 2, 400 ms gives 1. Result and
    // error fields are null unless the status fits them, and a failure without a message gets a
    // default text.
    return {{"taskId", taskId},
            {"taskType", taskType},
            {"taskStatus", status},
            {"stage", status == "queued" ? std::string("queued") : ended ? std::string("finished") : runningStage},
            {"progress", progress},
            {"projectId", projectId},
            {"scriptCopyId", nullable(scriptCopyId)},
            {"pendingCopyId", nullable(pendingCopyId)},
            {"resultScriptCopyId", status == "success" ? nullable(resultScriptCopyId) : nlohmann::json(nullptr)},
            {"errorCode", failed && errorCode ? nlohmann::json(*errorCode) : nlohmann::json(nullptr)},
            {"errorMessage", failed ? nlohmann::json(errorMessage.value_or("生成失败")) : nlohmann::json(nullptr)},
            {"createdAt", std::max<std::int64_t>(createdAtMs / 1000, 1)},
            {"finishedAt", ended ? nlohmann::json(std::max<std::int64_t>(std::min(endMs, nowMs) / 1000, 1))
                                 : nlohmann::json(nullptr)}};
}

std::int64_t StandinAiTasks::nowMs() const {
    // A time set by hand replaces the system clock until it is changed again.
    if (manualNowMs) return *manualNowMs;
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Takes no lock itself; addMachineTask calls it while holding the state lock.
std::int64_t nextAiTaskId(StandinServer& server) { return server.state<StandinAiTasks>().nextTaskId++; }

void addAiTaskReader(StandinServer& server, AiTaskReader reader) {
    const auto lock = server.lockState();
    auto& tasks = server.state<StandinAiTasks>();
    // The detail route is installed with the first reader only; later readers are found through
    // the list, which the route reads at each request.
    const bool first = tasks.readers.empty();
    tasks.readers.push_back(std::move(reader));
    if (first) installTaskRoute(server);
}

void addAiTaskLister(StandinServer& server, AiTaskLister lister) {
    const auto lock = server.lockState();
    server.state<StandinAiTasks>().listers.push_back(std::move(lister));
}

void installAiTaskMachine(StandinServer& server) {
    addAiTaskReader(server, [&server](const StandinRequest&, std::int64_t id) -> std::optional<StandinResponse> {
        auto& tasks = server.state<StandinAiTasks>();
        const auto it = tasks.machineTasks.find(id);
        if (it == tasks.machineTasks.end()) return std::nullopt;
        // Settled before the answer is built, so changes the effect makes to the task already show
        // in it.
        settle(server, it->second, tasks.nowMs());
        return ok(it->second.toJson(tasks.nowMs()));
    });
    addAiTaskLister(server, [&server](std::int64_t projectId) {
        auto& tasks = server.state<StandinAiTasks>();
        std::vector<nlohmann::json> listed;
        for (auto& [id, task] : tasks.machineTasks) {
            if (task.projectId != projectId) continue;
            // Listing settles tasks too, so an effect does not wait for someone to read the task
            // by id.
            settle(server, task, tasks.nowMs());
            listed.push_back(task.toJson(tasks.nowMs()));
        }
        return listed;
    });
    server.route(
        "GET", "/api/mobile/v2/workbench/projects/{id}/ai-tasks",
        [&server](const StandinRequest& request) {
            const auto projectId = positiveId(request.pathParam("id"));
            // A malformed id and a project not found for this user get the same answer.
            if (!projectId || !server.state<StandinWorkbenchProjects>().find(*projectId, request.userId)) {
                return httpError(404, "项目不存在");
            }
            // The filter is a comma-separated list: "queued,,running" keeps those two statuses. An
            // absent or empty filter keeps every task.
            std::set<std::string> wanted;
            if (const auto status = request.queryValue("status")) {
                std::stringstream parts(*status);
                for (std::string part; std::getline(parts, part, ',');) {
                    if (!part.empty()) wanted.insert(part);
                }
            }
            nlohmann::json list = nlohmann::json::array();
            // Copied, so a lister that registers another one does not disturb the loop.
            const auto listers = server.state<StandinAiTasks>().listers;
            for (const auto& listTasks : listers) {
                for (auto& task : listTasks(*projectId)) {
                    if (wanted.empty() || wanted.contains(task.value("taskStatus", std::string()))) {
                        list.push_back(std::move(task));
                    }
                }
            }
            return ok({{"list", list}});
        },
        StandinServer::Access::Bearer);
}

// The id, the creation time and the cancellation mark are set here whatever the caller passed in;
// durations and end status stay the caller's. The task's time starts at the current clock.
std::int64_t addMachineTask(StandinServer& server, StandinMachineTask task) {
    const auto lock = server.lockState();
    auto& tasks = server.state<StandinAiTasks>();
    task.taskId = nextAiTaskId(server);
    task.createdAtMs = tasks.nowMs();
    task.cancelledAt.reset();
    const std::int64_t id = task.taskId;
    tasks.machineTasks[id] = std::move(task);
    return id;
}

void cancelMachineTask(StandinServer& server, std::int64_t taskId) {
    const auto lock = server.lockState();
    auto& tasks = server.state<StandinAiTasks>();
    const auto it = tasks.machineTasks.find(taskId);
    if (it == tasks.machineTasks.end()) return;
    const auto status = it->second.statusAt(tasks.nowMs());
    // A task that has already ended keeps its status. statusAt looks only at whether the mark is
    // present, not at its text.
    if (status == "queued" || status == "running") it->second.cancelledAt = std::to_string(tasks.nowMs());
}

void setAiTaskClock(StandinServer& server, std::int64_t nowMs) {
    const auto lock = server.lockState();
    server.state<StandinAiTasks>().manualNowMs = nowMs;
}

void advanceAiTaskClock(StandinServer& server, std::int64_t ms) {
    const auto lock = server.lockState();
    auto& tasks = server.state<StandinAiTasks>();
    // The first advance also stops the clock at the system time plus ms; from then on it moves
    // only by hand. A clock at 1000 advanced by 500 stands at 1500.
    tasks.manualNowMs = tasks.nowMs() + ms;
}

}  // namespace corvane::standin
