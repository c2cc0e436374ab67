#pragma once

#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_page_view_state.h"
#include "app/workbench/core/workbench_projection_store.h"
#include "platform/provider_scope.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace corvane {

// The controller of a workbench session key. The first read builds (hydrates) it; invalidating
// the member disposes that build, and the next read builds again with a new epoch.
extern const platform::FamilyProvider<WorkbenchController, std::int64_t> workbenchControllerProvider;

// The key of a page: its project id when above 0, else 0 (the new creation draft).
std::int64_t workbenchSessionKeyOf(std::optional<std::int64_t> projectId);

// Page accessors; none of them subscribes.
std::shared_ptr<WorkbenchController> readWorkbenchController(const platform::ProviderRef& ref, std::int64_t sessionKey);
// StateError while the controller has published no page view state yet.
WorkbenchPageViewState readWorkbenchViewState(const platform::ProviderRef& ref, std::int64_t sessionKey);
WorkbenchState currentWorkbenchState(const platform::ProviderRef& ref, std::int64_t sessionKey);
// The project of the state a step controller holds, none for a draft.
QCoro::Task<std::optional<std::int64_t>> resolveCurrentProjectId(std::function<WorkbenchState()> readState);

// The controller's first page view state, following rebuilds until one completes; raises the
// failure of a build that failed.
QCoro::Task<WorkbenchPageViewState> awaitWorkbenchController(platform::ProviderRef ref, std::int64_t sessionKey);

// The projection store of the key's current build; rebuilt with every build. StateError
// "Workbench projection store is not initialized" when there is none.
extern const platform::FamilyProvider<WorkbenchProjectionStore, std::int64_t> workbenchProjectionStoreProvider;

// One step's slices of a project's projection store as a stream.
class WorkbenchProjectionStream {
public:
    using Subscription = WorkbenchSyncStream<WorkbenchStepSlice>::Subscription;

    WorkbenchProjectionStream(std::shared_ptr<WorkbenchProjectionStore> store, WorkbenchStep step)
        : m_store(std::move(store)), m_step(step) {}

    // The current slice at once, then every change, and the end once the store is disposed.
    [[nodiscard]] Subscription listen(std::function<void(const WorkbenchStepSlice&)> onValue,
                                      std::function<void()> onDone = {}) const;

private:
    std::shared_ptr<WorkbenchProjectionStore> m_store;
    WorkbenchStep m_step;
};

using WorkbenchProjectionStreamKey = std::pair<std::int64_t, WorkbenchStep>;  // project id, step
extern const platform::FamilyProvider<const WorkbenchProjectionStream, WorkbenchProjectionStreamKey>
    projectionStreamProvider;

// Carries nothing: invalidating a project's member makes the storyboard step read again.
struct WorkbenchRefreshSignal final {
    bool operator==(const WorkbenchRefreshSignal&) const = default;
};
extern const platform::FamilyProvider<const WorkbenchRefreshSignal, std::int64_t> storyboardRefreshSignalProvider;

}  // namespace corvane
