#pragma once

#include "app/workbench/assets/screens/asset_detail_panel.h"
#include "app/workbench/core/workbench_asset.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace corvane {

namespace platform {
class FilePanels;
class FilePicker;
}  // namespace platform

class AssetStepController;
class WorkbenchController;
class WorkbenchTaskSupervisorState;
class WorkbenchV2AssetRepository;

// What the asset detail needs of its page: the commands, the page's state and tasks, and the
// platform's file panels.
struct AssetDetailServices {
    std::shared_ptr<AssetStepController> assets;
    std::shared_ptr<WorkbenchController> page;
    std::shared_ptr<WorkbenchTaskSupervisorState> supervisor;
    std::shared_ptr<WorkbenchV2AssetRepository> repository;
    std::shared_ptr<platform::FilePicker> imagePicker;  // the slot uploads
    std::shared_ptr<platform::FilePanels> savePanels;   // the slot downloads
    std::function<void(QWidget* context)> pickImageModel;
    std::function<QString()> imageModelLabel;
};

// The largest image file a slot upload reads.
inline constexpr qint64 kAssetUploadMaxBytes = 20 * 1024 * 1024;

// The panel's callbacks over the commands of one page; context is the panel, for its dialogs
// and toasts. Generating closes the panel first, then runs the main image generation.
AssetDetailPanelCallbacks assetDetailPanelCallbacks(AssetDetailServices services, std::function<QWidget*()> context);

// A character with a voice id whose voice name or avatar is blank takes both from the catalogue
// entry of that id (the asset as it is when none matches); anything else is returned unchanged
// without loading the voices.
QCoro::Task<WorkbenchAsset> fillCharacterVoice(std::shared_ptr<AssetStepController> assets, WorkbenchAsset asset);

// Loads the asset's detail, fills a character's missing voice through fillCharacterVoice, then,
// while context is still shown, opens the detail panel over it. The panel follows the page's
// tasks and lists while it is open.
QCoro::Task<void> openAssetDetailWithVoice(QWidget* context, AssetDetailServices services, WorkbenchAsset asset);

}  // namespace corvane
