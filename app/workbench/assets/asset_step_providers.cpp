/*
 * Wires the asset commands of a workbench page to the repositories, task services and project
 * queue they depend on. The controller is built per session key around that session's page, whose
 * commit target it receives as a weak pointer. Its hooks lead back to the page through another
 * weak pointer, for creating the project, caching produced assets and refreshing after an
 * extraction run.
 */
#include "app/workbench/assets/asset_step_providers.h"

#include "app/workbench/copy/script_copy_repository_providers.h"
#include "app/workbench/core/project_command_queue_providers.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/core/workbench_task_scheduler.h"
#include "app/workbench/core/workbench_task_supervisor_providers.h"
#include "platform/qt_file_dialogs.h"

namespace corvane {

namespace {

// After an extraction run the page refreshes what the run changed: the copy's assets.
QCoro::Task<void> refreshAfterExtraction(std::weak_ptr<WorkbenchController> weakPage) {
    // The by-value parameter lives in the coroutine frame, so the caller's closure may go first.
    // The locked pointer then keeps the page alive until the refresh ends.
    const auto page = weakPage.lock();
    if (!page || page->isDisposed()) co_return;
    // Project 42 gives the id "42"; a page without a project gives "0", and the refresh is still
    // requested.
    const QString projectId = QString::number(page->currentState().projectId.value_or(0));
    std::vector<WorkbenchRefreshScope> scopes{{.kind = WorkbenchRefreshKind::assetExtraction, .id = projectId}};
    auto refreshing = page->refreshAfterCommit(std::move(scopes));
    co_await std::move(refreshing);
}

}  // namespace

const platform::Provider<WorkbenchV2AssetRepository> workbenchV2AssetRepositoryProvider{
    QStringLiteral("workbenchV2AssetRepository"), [](platform::ProviderRef& ref) {
        return std::make_shared<WorkbenchV2AssetRepository>(ref.watch(workbenchV2ApiHandleProvider)->client);
    }};

const platform::FamilyProvider<AssetStepController, std::int64_t> assetStepControllerProvider{
    QStringLiteral("assetStepController"), [](platform::ProviderRef& ref, const std::int64_t& sessionKey) {
        const auto page = ref.watch(workbenchControllerProvider, sessionKey);
        // The closures below hold only this pointer, so a stored hook does not extend the page's
        // life.
        const std::weak_ptr<WorkbenchController> weakPage = page;
        // The closure outlives this factory call, so it needs its own copy of the ref, not the
        // reference parameter.
        platform::ProviderRef kept = ref;
        // Designated initializers must follow the declaration order in Dependencies. The uuid,
        // filePicker and referenceUpload members are not set here and keep their defaults:
        // generateUuidV4, null and empty.
        return std::make_shared<AssetStepController>(AssetStepController::Dependencies{
            .target = page->commitTarget().weak_from_this(),
            .copies = ref.watch(workbenchV2ScriptCopyRepositoryProvider),
            .assets = ref.watch(workbenchV2AssetRepositoryProvider),
            .taskObserver = ref.watch(workbenchTaskObserverProvider),
            .scheduler = ref.watch(workbenchTaskSchedulerProvider),
            .supervisor = ref.watch(workbenchTaskSupervisorStateProvider),
            // The draft is made a project once, however many of its commands ask.
            .ensureProject = [weakPage](WorkbenchProjectCreateSource source) {
                return ensurePersistedProjectOf(weakPage, source);
            },
            .ensureProjectForScope =
                [weakPage](WorkbenchOperationTicket token, WorkbenchProjectCreateSource source) {
                    return ensureProjectForScopeOf(weakPage, std::move(token), source);
                },
            .projectQueue = [kept] { return kept.read(projectCommandQueueProvider); },
            .rememberAsset =
                [weakPage](const WorkbenchAsset& asset, std::int64_t projectId) {
                    // Once the page is gone, the asset is silently not remembered.
                    if (const auto alive = weakPage.lock()) alive->assetItemCache().remember(asset, projectId);
                },
            .voiceLoader = *ref.watch(workbenchVoiceOptionsLoaderProvider),
            .reloadAssetsStep = [weakPage] { return refreshAfterExtraction(weakPage); },
        });
    }};

const platform::Provider<platform::FilePicker> workbenchAssetImagePickerProvider{
    QStringLiteral("workbenchAssetImagePicker"),
    [](platform::ProviderRef&) -> std::shared_ptr<platform::FilePicker> { return std::make_shared<platform::QtFilePicker>(); }};


}  // namespace corvane
