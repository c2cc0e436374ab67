#pragma once

#include "app/workbench/assets/library/asset_library_repository.h"
#include "app/workbench/assets/library/personal_asset_image_controller.h"
#include "platform/file_dialogs.h"
#include "platform/provider_scope.h"

namespace corvane {

// One repository per provider scope, over the workbench's API client; the scope disposes it.
extern const platform::Provider<AssetLibraryRepository> assetLibraryRepositoryProvider;

// How the editor follows an image task. The task supervisor plugs in here; until one does, the
// task is followed by reading the asset's state on the workbench clock.
extern const platform::Provider<const PersonalAssetTaskObserverFactory> personalAssetTaskObserverProvider;

// Where the editor picks its reference images.
extern const platform::Provider<platform::FilePicker> assetLibraryImagePickerProvider;

}  // namespace corvane
