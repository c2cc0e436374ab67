#include "app/workbench/assets/library/asset_library_providers.h"

#include "app/workbench/core/workbench_providers.h"
#include "platform/qt_file_dialogs.h"

namespace corvane {

const platform::Provider<AssetLibraryRepository> assetLibraryRepositoryProvider{
    QStringLiteral("assetLibraryRepository"), [](platform::ProviderRef& ref) {
        // Another account gets a repository of its own: the cache holds one user's assets.
        ref.watch(currentIdentityProvider);
        auto repository = std::make_shared<AssetLibraryRepository>(ref.watch(workbenchV2ApiHandleProvider)->client);
        std::weak_ptr<AssetLibraryRepository> weak = repository;
        ref.onDispose([weak] {
            if (const auto alive = weak.lock()) alive->dispose();
        });
        return repository;
    }};

const platform::Provider<const PersonalAssetTaskObserverFactory> personalAssetTaskObserverProvider{
    QStringLiteral("personalAssetTaskObserver"), [](platform::ProviderRef& ref) {
        std::weak_ptr<platform::Clock> clock = ref.watch(workbenchClockProvider);
        return std::make_shared<const PersonalAssetTaskObserverFactory>(
            [clock](std::shared_ptr<AssetLibraryRepository> repository, std::int64_t sourceAssetId) {
                return statePollingTaskObserver(std::move(repository), clock, sourceAssetId);
            });
    }};

const platform::Provider<platform::FilePicker> assetLibraryImagePickerProvider{
    QStringLiteral("assetLibraryImagePicker"),
    [](platform::ProviderRef&) -> std::shared_ptr<platform::FilePicker> { return std::make_shared<platform::QtFilePicker>(); }};

}  // namespace corvane
