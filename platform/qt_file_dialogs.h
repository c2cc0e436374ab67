#pragma once

#include "platform/file_dialogs.h"

namespace corvane::runner {

// QFileDialog, opened window-modal without blocking the event loop.
class QtFilePicker : public platform::FilePicker {
public:
    QCoro::Task<std::optional<QStringList>> pickFiles(platform::FilePickRequest request, QWidget* parent) override;
};

class QtFilePanels : public platform::FilePanels {
public:
    QCoro::Task<std::optional<QString>> savePath(platform::SavePanelRequest request, QWidget* parent) override;
    QCoro::Task<std::optional<QString>> openPath(platform::OpenPanelRequest request, QWidget* parent) override;
};

}  // namespace corvane::runner
