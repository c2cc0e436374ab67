#pragma once

#include "standin/standin_server.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace corvane::standin {

// The service follows every kind of AI task through one route, and task ids are unique across
// kinds. Each store that starts tasks answers for the ids it owns (nothing for an id it does not
// know); the ids come from one sequence, so two stores never hand out the same one.
using AiTaskReader = std::function<std::optional<StandinResponse>(const StandinRequest&, std::int64_t taskId)>;

struct StandinAiTasks {
    std::int64_t nextTaskId = 7001;
    std::vector<AiTaskReader> readers;
};

// The next task id. In a handler, or under lockState().
std::int64_t nextAiTaskId(StandinServer& server);

// Adds a store's reader; the first call installs GET "/api/mobile/v2/workbench/ai-tasks/{id}".
void addAiTaskReader(StandinServer& server, AiTaskReader reader);

}  // namespace corvane::standin
