/*
 * Hands out workbench controllers by session key and passes what their builds produce on to pages
 * and steps. Reading the controller member obtains the scope's one controller for that key and
 * builds it. The projection store member watches the controller and the stream member watches the
 * store, so a rebuild passes down that chain. A caller that needs a finished page state awaits it,
 * since the plain read raises before one is published.
 */
#include "app/workbench/core/workbench_controller_providers.h"

#include "app/core/app_exceptions.h"
#include "app/workbench/core/workbench_hydration_failure.h"

#include <map>

namespace corvane {

namespace {

// The controllers of the scope by key. A controller outlives the builds of its provider member,
// so that each build moves its epoch on; it goes with the scope.
class WorkbenchControllerInstances {
public:
    WorkbenchControllerInstances() = default;
    WorkbenchControllerInstances(const WorkbenchControllerInstances&) = delete;
    WorkbenchControllerInstances& operator=(const WorkbenchControllerInstances&) = delete;

    // An unknown key gets an empty slot from operator[], and controller is a reference to that
    // slot, so the assignment stores the new object in the map. Calling obtain(7) twice gives the
    // same controller.
    std::shared_ptr<WorkbenchController> obtain(std::int64_t sessionKey) {
        auto& controller = m_controllers[sessionKey];
        if (!controller) controller = std::make_shared<WorkbenchController>(sessionKey);
        return controller;
    }

    void shutDownAll() {
        for (const auto& [key, controller] : m_controllers) controller->shutDown();
    }

private:
    std::map<std::int64_t, std::shared_ptr<WorkbenchController>> m_controllers;
};

const platform::Provider<WorkbenchControllerInstances> workbenchControllerInstancesProvider{
    QStringLiteral("workbenchControllerInstances"), [](platform::ProviderRef& ref) {
        auto instances = std::make_shared<WorkbenchControllerInstances>();
        ref.onDispose([raw = instances.get()] { raw->shutDownAll(); });
        return instances;
    }};

}  // namespace

const platform::FamilyProvider<WorkbenchController, std::int64_t> workbenchControllerProvider{
    QStringLiteral("workbenchController"), [](platform::ProviderRef& ref, const std::int64_t& sessionKey) {
        // The controller may have been built before; build then runs again on the same object,
        // with the ref of this run.
        auto controller = ref.read(workbenchControllerInstancesProvider)->obtain(sessionKey);
        controller->build(ref);
        return controller;
    }};

std::int64_t workbenchSessionKeyOf(std::optional<std::int64_t> projectId) {
    // Absent, 0 and -3 all give 0, while 12 gives 12; presence is tested before the value is
    // dereferenced.
    return projectId && *projectId > 0 ? *projectId : 0;
}

std::shared_ptr<WorkbenchController> readWorkbenchController(const platform::ProviderRef& ref, std::int64_t sessionKey) {
    return ref.read(workbenchControllerProvider, sessionKey);
}

WorkbenchPageViewState readWorkbenchViewState(const platform::ProviderRef& ref, std::int64_t sessionKey) {
    const auto controller = readWorkbenchController(ref, sessionKey);
    const auto& viewState = controller->state().viewState;
    if (!viewState) {
        throw StateError(
            QStringLiteral("Workbench controller %1 has not published a page view state yet").arg(sessionKey));
    }
    return *viewState;
}

WorkbenchState currentWorkbenchState(const platform::ProviderRef& ref, std::int64_t sessionKey) {
    return readWorkbenchController(ref, sessionKey)->currentState();
}

QCoro::Task<std::optional<std::int64_t>> resolveCurrentProjectId(std::function<WorkbenchState()> readState) {
    co_return readState().projectId;
}

// ref is taken by value because the coroutine's frame must keep it across the suspension; a
// reference could outlive the caller's object.
QCoro::Task<WorkbenchPageViewState> awaitWorkbenchController(platform::ProviderRef ref, std::int64_t sessionKey) {
    for (;;) {
        const auto controller = ref.read(workbenchControllerProvider, sessionKey);
        // Stays empty when the build was superseded, which sends the loop round again; any other
        // exception leaves the coroutine. If build 1 is superseded and build 2 completes, the
        // first pass ends empty and the second returns build 2's state.
        std::optional<WorkbenchPageViewState> viewState;
        try {
            WorkbenchPageViewState ready = co_await controller->ready();
            viewState = std::move(ready);
        } catch (const WorkbenchSupersededBuildException&) {
            // A newer build took over, or the member was dropped: the next read gives that build.
        }
        if (viewState) co_return *viewState;
    }
}

const platform::FamilyProvider<WorkbenchProjectionStore, std::int64_t> workbenchProjectionStoreProvider{
    QStringLiteral("workbenchProjectionStore"), [](platform::ProviderRef& ref, const std::int64_t& sessionKey) {
        auto store = ref.watch(workbenchControllerProvider, sessionKey)->projectionStore();
        if (!store) throw StateError(QStringLiteral("Workbench projection store is not initialized"));
        return store;
    }};

WorkbenchProjectionStream::Subscription WorkbenchProjectionStream::listen(
    std::function<void(const WorkbenchStepSlice&)> onValue, std::function<void()> onDone) const {
    if (onValue) onValue(m_store->slice(m_step));
    // The callbacks are moved only here, after the direct call, since a moved-from onValue could
    // no longer be relied on.
    return m_store->sliceNotifier(m_step).listen(std::move(onValue), std::move(onDone));
}

const platform::FamilyProvider<const WorkbenchProjectionStream, WorkbenchProjectionStreamKey> projectionStreamProvider{
    QStringLiteral("projectionStream"), [](platform::ProviderRef& ref, const WorkbenchProjectionStreamKey& key) {
        // Keys (-1, step) and (0, step) are separate members here but share the store of session
        // key 0.
        auto store = ref.watch(workbenchProjectionStoreProvider, workbenchSessionKeyOf(key.first));
        return std::make_shared<const WorkbenchProjectionStream>(std::move(store), key.second);
    }};

const platform::FamilyProvider<const WorkbenchRefreshSignal, std::int64_t> storyboardRefreshSignalProvider{
    QStringLiteral("storyboardRefreshSignal"),
    [](platform::ProviderRef&, const std::int64_t&) { return std::make_shared<const WorkbenchRefreshSignal>(); }};

}  // namespace corvane
