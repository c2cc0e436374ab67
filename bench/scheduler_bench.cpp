// Scheduling cost of the workbench AI task scheduler: tasks whose bodies end at once, pushed
// through ten owners' schedulers and one hundred lanes on the manual clock, so what is measured
// is admission, lanes, turns, the governor and the completion handlers, not waiting.

#include "app/workbench/core/workbench_task_governor.h"
#include "app/workbench/core/workbench_task_scheduler.h"
#include "platform/manual_clock.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace corvane;
using namespace std::chrono_literals;

constexpr int kTasks = 10'000;
constexpr int kOwners = 10;
constexpr int kLanesPerOwner = 10;  // 100 lanes in all

WorkbenchAiTaskRequest requestFor(int lane, int task) {
    return {.projectId = 1,
            .taskType = WorkbenchAiTaskType::storyboardGeneration,
            .targetType = WorkbenchAiTaskTargetType::episode,
            .targetId = QString::number(task),
            .episodeId = lane};
}

QCoro::Task<int> endsAtOnce(TaskExecutionContext) { co_return 1; }

void BM_ScheduleTasksThatEndAtOnce(benchmark::State& state) {
    std::int64_t completed = 0;
    for (auto _ : state) {
        platform::ManualClock clock;
        WorkbenchTaskGovernor governor(clock);
        std::vector<std::unique_ptr<WorkbenchTaskScheduler>> owners;
        for (int i = 0; i < kOwners; ++i)
            owners.push_back(std::make_unique<WorkbenchTaskScheduler>(
                QStringLiteral("owner-%1:1").arg(i), OwnerScope{.userId = QString::number(i), .sessionEpoch = 1},
                governor));

        int submitted = 0;
        int ended = 0;
        while (ended < kTasks) {
            // Fill every owner and lane up to what the scheduler admits, then let it all run.
            bool admitted = true;
            while (admitted && submitted < kTasks) {
                admitted = false;
                for (int owner = 0; owner < kOwners && submitted < kTasks; ++owner) {
                    const int lane = owner * kLanesPerOwner + submitted % kLanesPerOwner;
                    auto result = owners[std::size_t(owner)]->submit(requestFor(lane, submitted), endsAtOnce);
                    if (!result.isAccepted()) continue;
                    admitted = true;
                    ++submitted;
                    result.operation->subscribe([&ended](const WorkbenchAiTaskSnapshot& snapshot) {
                        if (isTerminal(snapshot.status)) ++ended;
                    });
                }
            }
            clock.advance(0ms);
        }
        completed += ended;
        benchmark::DoNotOptimize(ended);
    }
    state.SetItemsProcessed(completed);
    state.counters["per_task"] =
        benchmark::Counter(double(completed), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScheduleTasksThatEndAtOnce)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
