#pragma once

#include "app/workbench/assets/screens/asset_detail_opener.h"
#include "platform/provider_scope.h"

#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

namespace corvane {

class WorkbenchController;
struct WorkbenchModelOptionsLoad;
struct WorkbenchState;

// The name of the page's image model in the catalogue; empty while either is unknown.
QString imageModelLabelOf(const WorkbenchState& state, const WorkbenchModelOptionsLoad& models);

// The image model sheet over context for the page: a warning without models, the choice saved
// through the page's settings commands.
std::function<void(QWidget* context)> pageImageModelPicker(platform::ProviderRef ref, std::weak_ptr<WorkbenchController> page);

// What the asset detail of the page of sessionKey works with: its asset commands, tasks, file
// dialogs and the image model picker given.
AssetDetailServices assetDetailServicesFor(platform::ProviderRef ref, std::int64_t sessionKey,
                                           std::shared_ptr<WorkbenchController> page,
                                           std::function<void(QWidget* context)> pickImageModel);

}  // namespace corvane
