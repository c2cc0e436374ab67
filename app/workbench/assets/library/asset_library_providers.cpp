/*
 * Wires the personal asset library into the provider scope. The repository follows the signed-in
 * identity and the workbench API client, image tasks are followed through the workbench
 * supervisor, and reference images come from the Qt file picker.
 */
#include "app/workbench/assets/library/asset_library_providers.h"

#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/core/workbench_task_supervisor_providers.h"
#include "platform/qt_file_dialogs.h"

namespace corvane {

const platform::Provider<AssetLibraryRepository> assetLibraryRepositoryProvider{
    QStringLiteral("assetLibraryRepository"), [](platform::ProviderRef& ref) {
        // Another account gets a repository of its own: the cache holds one user's assets.
        ref.watch(currentIdentityProvider);
        auto repository = std::make_shared<AssetLibraryRepository>(ref.watch(workbenchV2ApiHandleProvider)->client);
        // The dispose hook holds the repository weakly, so registering it does not prolong the
        // repository's life. If no owner is left, there is nothing to dispose.
        std::weak_ptr<AssetLibraryRepository> weak = repository;
        ref.onDispose([weak] {
            if (const auto alive = weak.lock()) alive->dispose();
        });
        return repository;
    }};

const platform::Provider<const PersonalAssetTaskObserverFactory> personalAssetTaskObserverProvider{
    QStringLiteral("personalAssetTaskObserver"), [](platform::ProviderRef& ref) {
        // Read at each task: the supervisor is the signed-in user's of the moment.
        const auto watch = std::make_shared<const SupervisorTaskWatch>(
            [ref](std::int64_t taskId, std::function<void(const SupervisedTaskUpdate&)> update) {
                // The call may come after the scope has gone, so ref is read only while mounted;
                // otherwise a null observer is passed on.
                return watchThroughSupervisor(ref.mounted() ? ref.read(workbenchTaskObserverProvider) : nullptr, taskId,
                                              std::move(update));
            });
        // Both factory arguments go unused: the observers share one watch, which looks up its
        // supervisor at call time.
        return std::make_shared<const PersonalAssetTaskObserverFactory>(
            [watch](std::shared_ptr<AssetLibraryRepository>, std::int64_t) { return supervisedTaskObserver(watch); });
    }};

const platform::Provider<platform::FilePicker> assetLibraryImagePickerProvider{
    QStringLiteral("assetLibraryImagePicker"),
    [](platform::ProviderRef&) -> std::shared_ptr<platform::FilePicker> { return std::make_shared<platform::QtFilePicker>(); }};

}  // namespace corvane
