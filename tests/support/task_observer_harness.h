#pragma once

#include "app/workbench/core/workbench_task_observer.h"
#include "app/workbench/core/workbench_task_supervisor.h"

#include <memory>

namespace corvane {
class ApiClient;
namespace platform {
class Clock;
}
}  // namespace corvane

namespace corvane::testing {

// A workbench task supervisor of its own for tests without a provider scope: it reads tasks through
// the API client and waits on the given clock between fetches; with no active session it records
// no task references.
class TaskObserverHarness {
public:
    TaskObserverHarness(std::shared_ptr<ApiClient> api, std::shared_ptr<platform::Clock> clock);
    ~TaskObserverHarness();
    TaskObserverHarness(const TaskObserverHarness&) = delete;
    TaskObserverHarness& operator=(const TaskObserverHarness&) = delete;

    std::shared_ptr<WorkbenchTaskSupervisor> supervisor;
    std::shared_ptr<const WorkbenchTaskObserver> observer;
};

}  // namespace corvane::testing
