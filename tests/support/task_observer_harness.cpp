/*
 * Wires a fetcher, a tracker, a supervisor and an observer together for one test.
 */
#include "tests/support/task_observer_harness.h"

#include "app/core/api_client.h"
#include "platform/clock.h"

namespace corvane::testing {

// The supervisor is a member declared before the observer, so it already exists when the
// observer's initialiser shares it.
TaskObserverHarness::TaskObserverHarness(std::shared_ptr<ApiClient> api, std::shared_ptr<platform::Clock> clock)
    : supervisor(std::make_shared<WorkbenchTaskSupervisor>(std::make_shared<const WorkbenchTaskFetcher>(std::move(api)),
                                                           std::make_shared<WorkbenchTaskTracker>(), nullptr)),
      observer(std::make_shared<const WorkbenchTaskObserver>(supervisor, std::move(clock))) {}

// Disposes explicitly, because a test may still hold a copy of the shared supervisor.
TaskObserverHarness::~TaskObserverHarness() { supervisor->dispose(); }

}  // namespace corvane::testing
