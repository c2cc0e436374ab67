#include "standin/ai_task_route.h"

#include "standin/standin_response.h"

#include <charconv>
#include <string>

namespace corvane::standin {

std::int64_t nextAiTaskId(StandinServer& server) { return server.state<StandinAiTasks>().nextTaskId++; }

void addAiTaskReader(StandinServer& server, AiTaskReader reader) {
    const auto lock = server.lockState();
    auto& tasks = server.state<StandinAiTasks>();
    const bool first = tasks.readers.empty();
    tasks.readers.push_back(std::move(reader));
    if (!first) return;
    server.route(
        "GET", "/api/mobile/v2/workbench/ai-tasks/{id}",
        [&server](const StandinRequest& request) {
            const std::string text = request.pathParam("id");
            std::int64_t id = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
            if (error == std::errc() && end == text.data() + text.size() && id > 0) {
                // Copied, so a reader may start further tasks without invalidating the loop.
                const auto readers = server.state<StandinAiTasks>().readers;
                for (const auto& read : readers) {
                    if (auto answer = read(request, id)) return std::move(*answer);
                }
            }
            return httpError(404, "任务不存在");
        },
        StandinServer::Access::Bearer);
}

}  // namespace corvane::standin
