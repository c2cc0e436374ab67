#pragma once

#include "platform/provider_scope.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

namespace corvane {

class WorkbenchController;
class WorkbenchPreviewPage;
class WorkbenchTaskListFollower;
class WorkbenchTaskSupervisorState;

// Opens the download-by-episode dialog over context; none leaves "下载" disabled.
using PreviewDownloadOpener = std::function<void(QWidget* context)>;

// Step 4 of the workbench page of sessionKey: the preview and export page fed with the page's
// preview snapshot and the storyboards under regeneration, its callbacks bound to the page's
// controller, the shot detail and dubbing openers, the export dialog and the export port.
class PreviewStepPanel final : public QWidget {
    Q_OBJECT

public:
    PreviewStepPanel(platform::ProviderRef ref, std::int64_t sessionKey, PreviewDownloadOpener openDownloads = {},
                     QWidget* parent = nullptr);
    ~PreviewStepPanel() override;

    WorkbenchPreviewPage* page() const { return m_page; }
    // Takes the controller's state and the task list again.
    void follow();

private:
    std::shared_ptr<WorkbenchController> m_controller;
    std::weak_ptr<WorkbenchTaskSupervisorState> m_supervisor;
    std::unique_ptr<WorkbenchTaskListFollower> m_tasks;
    WorkbenchPreviewPage* m_page = nullptr;
};

}  // namespace corvane
