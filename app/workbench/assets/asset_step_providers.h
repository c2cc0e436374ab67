#pragma once

#include "app/workbench/assets/asset_step_controller.h"
#include "app/workbench/assets/workbench_v2_asset_repository.h"
#include "app/workbench/core/workbench_save_panels_provider.h"
#include "platform/file_dialogs.h"
#include "platform/provider_scope.h"

#include <cstdint>

// The assets step's services in the provider scope.

namespace corvane {

extern const platform::Provider<WorkbenchV2AssetRepository> workbenchV2AssetRepositoryProvider;
// The asset commands of one workbench page, by its session key; image tasks are followed by the
// workbench task supervisor of the signed-in user.
extern const platform::FamilyProvider<AssetStepController, std::int64_t> assetStepControllerProvider;

// The platform's file dialogs for the asset detail's slot uploads and downloads; tests override them.
extern const platform::Provider<platform::FilePicker> workbenchAssetImagePickerProvider;

}  // namespace corvane
