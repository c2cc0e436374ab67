/*
 * Fills the script step's command context and builds the loader that supplies the later steps'
 * data. The controller provider makes one context per session key, with closures over the provider
 * ref and over a weak workbench pointer, and moves it into the controller once it is complete. The
 * loader override turns a copy's workspace into a function over the workbench state and, where
 * storyboards are wanted, runs the storyboard function on its result. The coroutines take their
 * arguments by value or shared pointer, so a suspended one still owns what it uses.
 */
#include "app/workbench/script/script_copy_providers.h"

#include "app/account/root_scope_providers.h"
#include "app/core/app_exceptions.h"
#include "app/workbench/copy/script_copy_loads.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/active_session_providers.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_project_gateway.h"
#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/core/workbench_step_data_loader.h"
#include "app/workbench/core/workbench_task_supervisor_providers.h"
#include "app/workbench/script/script_workspace_loader.h"
#include "app/workbench/script/step_loading.h"

namespace corvane {

namespace {

// The observer is read at each task: the supervisor behind it is the signed-in user's of the moment.
QCoro::Task<ScriptTaskObservation> observeThroughSupervisor(platform::ProviderRef ref, std::int64_t projectId,
                                                            std::int64_t taskId) {
    // An unmounted ref may not be read, so it yields a null observer. observeScriptTask is called
    // all the same and decides what the observation is then.
    const auto observer = ref.mounted() ? ref.read(workbenchTaskObserverProvider) : nullptr;
    ScriptTaskObservation observation = co_await observeScriptTask(observer, projectId, taskId);
    co_return observation;
}

QCoro::Task<void> recordLocation(platform::ProviderRef ref, std::int64_t projectId, WorkbenchStep step) {
    // A command can get here after its scope was unmounted; the location is then left unrecorded
    // and the command does not fail over it.
    if (!ref.mounted()) co_return;
    auto recording = recordActiveWorkbenchLocation(ref, projectId, step, QString());
    co_await std::move(recording);
}

// The user's project list shows the project as the generation left it.
QCoro::Task<void> refreshProjectList(platform::ProviderRef ref) {
    if (!ref.mounted()) co_return;
    const auto refresh = ref.read(refreshProjectListsProvider);
    // The provider gives a pointer to a callable that may itself be empty, so the callable is
    // tested before the call; an empty one ends the task without a refresh.
    if (!*refresh) co_return;
    auto refreshing = (*refresh)(false);
    co_await std::move(refreshing);
}

// Script tasks are followed by the workbench task supervisor; where the user is and the project
// list follow an applied generation.
void bindScriptTaskServices(ScriptStepCommandContext& context, platform::ProviderRef ref) {
    // Each closure keeps its own copy of the ref, because the context lives on in the controller
    // after this function has returned.
    context.observeTask = [ref](std::int64_t projectId, std::int64_t taskId) {
        return observeThroughSupervisor(ref, projectId, taskId);
    };
    context.recordActiveLocation = [ref](std::int64_t projectId, WorkbenchStep step) {
        return recordLocation(ref, projectId, step);
    };
    // The project id is ignored: the refresh covers the project lists as a whole, whichever
    // project was generated.
    context.afterGeneration = [ref](std::int64_t) { return refreshProjectList(ref); };
}

// The locked controller is a local of the coroutine, so the strong reference lasts until the
// awaited hold ends. If the controller is already gone, there is no gateway to ask and the task
// ends at once.
QCoro::Task<void> holdScriptAutosave(std::weak_ptr<WorkbenchController> weakWorkbench) {
    const auto controller = weakWorkbench.lock();
    if (!controller) co_return;
    const auto gateway = controller->projectGateway();
    auto holding = gateway->scriptAutosave(1);
    co_await std::move(holding);
}

}  // namespace

const platform::FamilyProvider<ScriptStepController, std::int64_t> scriptStepControllerProvider{
    QStringLiteral("scriptStepController"), [](platform::ProviderRef& ref, const std::int64_t& sessionKey) {
        const auto workbench = ref.read(workbenchControllerProvider, sessionKey);
        auto context = std::make_shared<ScriptStepCommandContext>();
        // Held weakly, so the context does not keep the workbench alive. A command has to lock the
        // target when it starts and treat a failed lock as a cancellation, as runFileCommand does.
        context->target = workbench->commitTarget().weak_from_this();
        // Watched: the copies' shared state goes with a reset or another identity, and so must the
        // commands that hold it.
        context->copies = ref.watch(workbenchV2ScriptCopyRepositoryProvider);
        // These are read, not watched, so a change in one of them alone does not rebuild the
        // controller. The id generator is copied out of its provider's pointer.
        context->projects = ref.read(workbenchV2ProjectRepositoryProvider);
        context->clock = ref.read(workbenchClockProvider);
        context->newMutationId = *ref.read(uuidGeneratorProvider);
        // The closures below end up in the context that the script controller owns; a strong
        // pointer in them would extend the workbench controller's life to that of the script
        // controller.
        std::weak_ptr<WorkbenchController> weakWorkbench = workbench;
        // The page's draft becomes a project once, however many script commands ask.
        context->ensurePersistedProject = [weakWorkbench] {
            return ensurePersistedProjectOf(weakWorkbench, WorkbenchProjectCreateSource::home);
        };
        context->ensureProjectForScope = [weakWorkbench](WorkbenchOperationTicket token,
                                                         WorkbenchProjectCreateSource source) {
            return ensureProjectForScopeOf(weakWorkbench, std::move(token), source);
        };
        // The id argument is dropped: the gateway comes from this session's workbench controller,
        // not from a lookup by project.
        context->persistScriptDraft = [weakWorkbench](std::int64_t) { return holdScriptAutosave(weakWorkbench); };
        bindScriptTaskServices(*context, ref);
        return std::make_shared<ScriptStepController>(std::move(context));
    }};

namespace {

// Being a coroutine with the reader as a by-value parameter, this keeps the callable alive in its
// frame, so a caller can start the read now and await it after other work.
QCoro::Task<WorkbenchStateUpdate> readStoryboardFold(std::shared_ptr<const WorkbenchStoryboardListReader> storyboards,
                                                     std::int64_t projectId, std::int64_t scriptCopyId) {
    auto reading = (*storyboards)(projectId, scriptCopyId);
    WorkbenchStateUpdate fold = co_await std::move(reading);
    co_return fold;
}

// Loads the copy's assets for whichever step is asked and adds storyboards and preview for the
// later ones. The result carries a function over the state, not a state, so the data is laid over
// whatever the state is when the caller applies it.
QCoro::Task<StepLoadResult> loadStepFromScript(std::shared_ptr<ScriptWorkspaceLoader> workspaces,
                                               std::shared_ptr<const WorkbenchStoryboardListReader> storyboards,
                                               std::shared_ptr<const WorkbenchPreviewStepLoader> preview,
                                               StepLoadRequest request) {
    // A project that stands at the storyboard or preview step opens with its copy's assets (the
    // earlier steps stay reachable) rather than failing to open at all.
    if (request.step == WorkbenchStep::script)
        throw StateError(QStringLiteral("The script step has no step resource (project %1)").arg(request.projectId));
    const WorkbenchStep step = request.step;
    // Only the assets step goes on without a copy. For another step an absent id, or one below 1
    // such as 0, answers a function that returns the state unchanged and no preview. The places
    // below that dereference scriptCopyId without a test rely on this return.
    if (step != WorkbenchStep::assets && (!request.scriptCopyId || *request.scriptCopyId < 1)) {
        co_return StepLoadResult{.step = step,
                                 .scriptText = QString(),
                                 .fold = [](const WorkbenchState& state) { return state; },
                                 .previewState = std::nullopt,
                                 .generateAssets = false};
    }
    // A refresh reads the copy's workspace anew instead of the one kept since the last load.
    if (request.reload && request.scriptCopyId && *request.scriptCopyId > 0)
        workspaces->invalidateScriptWorkspace(request.projectId, *request.scriptCopyId);
    // This load comes before the branches because the result for each remaining step starts from
    // the assets data.
    auto loading = loadAssetsStepForCopy(*workspaces, request.projectId, request.scriptCopyId);
    const AssetsStepData data = co_await std::move(loading);
    // True only when all three lists are empty; a single prop is enough to make it false.
    const bool noAssets = data.content.characters.empty() && data.content.scenes.empty() && data.content.props.empty();
    // The storyboard step shows the copy's storyboards as the service keeps them, over the items
    // its shots give.
    WorkbenchStateUpdate storyboardFold = [](const WorkbenchState& state) { return state; };
    // The storyboard step reads the list in any case, the preview step only when the request asks
    // for it. A preview request with withStoryboard false keeps the unchanged-state function
    // above, and its preview state keeps the shots the preview loader gave.
    const bool readsStoryboards = step == WorkbenchStep::storyboard ||
                                  (step == WorkbenchStep::preview && request.withStoryboard);
    std::optional<WorkbenchPreviewState> previewState;
    // Both the pointer and the callable behind it may be empty. A preview step without a preview
    // loader drops to the branch below, where it can still read the storyboards, and its result
    // has no preview state.
    if (step == WorkbenchStep::preview && preview && *preview) {
        // The storyboard list loads beside the preview; its items are the ones the preview shows.
        std::optional<QCoro::Task<WorkbenchStateUpdate>> reading;
        // A QCoro task starts running when it is created, so the storyboard read is under way
        // before the preview is requested. The optional stays empty when no read is wanted, which
        // is what the test after the preview relies on.
        if (readsStoryboards && storyboards && *storyboards)
            reading.emplace(readStoryboardFold(storyboards, request.projectId, *request.scriptCopyId));
        auto previewing = (*preview)(request);
        // The preview is awaited first; a storyboard read that finishes earlier keeps its result
        // in the task until it is awaited below.
        previewState = co_await std::move(previewing);
        if (reading) {
            WorkbenchStateUpdate fold = co_await std::move(*reading);
            storyboardFold = std::move(fold);
            if (previewState) {
                // The storyboard result is a function over a state, so getting its shots needs a
                // state to run it on. A fresh one with just the project and copy ids serves, and
                // only storyboardShots is taken from it. The same function still goes into the
                // result for the real state.
                const WorkbenchState ids = WorkbenchState{}.copyWith(
                    {.projectId = request.projectId, .scriptCopyId = request.scriptCopyId});
                previewState->storyboardShots = storyboardFold(ids).storyboardShots;
            }
        }
    } else if (readsStoryboards && storyboards && *storyboards) {
        auto reading = (*storyboards)(request.projectId, *request.scriptCopyId);
        storyboardFold = co_await std::move(reading);
    }
    // The function captures its data by value because it runs after this coroutine has ended.
    // generateAssets is set only for an assets step whose copy has no characters, scenes or props;
    // a storyboard step with the same empty copy leaves it false.
    co_return StepLoadResult{.step = step,
                             .scriptText = QString(),
                             .fold = [data, storyboardFold](const WorkbenchState& state) {
                                 // The order matters: the storyboard function receives the state
                                 // that already holds the assets, so its values win where both
                                 // write.
                                 return storyboardFold(applyAssetsStepData(state, data));
                             },
                             .previewState = std::move(previewState),
                             .generateAssets = noAssets && step == WorkbenchStep::assets};
}

}  // namespace

// All four sources are watched, so a change in one of them builds a new step loader together with
// a new workspace loader, and workspaces kept by the former one are not carried over.
platform::ProviderOverride stepResourceLoaderFromScript() {
    return workbenchStepResourceLoaderProvider.overrideWith([](platform::ProviderRef& ref) {
        const auto copies = ref.watch(workbenchV2ScriptCopyRepositoryProvider);
        const auto projects = ref.watch(workbenchV2ProjectRepositoryProvider);
        const auto storyboards = ref.watch(workbenchStoryboardListReaderProvider);
        const auto preview = ref.watch(workbenchPreviewStepLoaderProvider);
        // One workspace loader serves each call of this step loader; a reload can therefore drop
        // the very workspace that an earlier call left behind. The calls share ownership, so a
        // load in progress keeps it alive through a rebuild.
        auto workspaces = std::make_shared<ScriptWorkspaceLoader>(
            [copies, projects](std::int64_t projectId, std::int64_t scriptCopyId) {
                return loadScriptWorkspace(copies, projects, projectId, scriptCopyId);
            });
        return std::make_shared<const WorkbenchStepResourceLoader>(
            [workspaces, storyboards, preview](StepLoadRequest request) {
                return loadStepFromScript(workspaces, storyboards, preview, std::move(request));
            });
    });
}

}  // namespace corvane
