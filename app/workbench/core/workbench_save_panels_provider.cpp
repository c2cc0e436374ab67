/*
 * Supplies the workbench's file panels, built on Qt but handed out as the platform interface, so
 * users depend on that alone.
 */
#include "app/workbench/core/workbench_save_panels_provider.h"

#include "platform/qt_file_dialogs.h"

namespace corvane {

const platform::Provider<platform::FilePanels> workbenchAssetSavePanelsProvider{
    QStringLiteral("workbenchAssetSavePanels"),
    [](platform::ProviderRef&) -> std::shared_ptr<platform::FilePanels> { return std::make_shared<platform::QtFilePanels>(); }};

}  // namespace corvane
