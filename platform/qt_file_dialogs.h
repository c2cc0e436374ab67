#pragma once

#include "platform/file_dialogs.h"

namespace corvane::platform {

// The toolkit's file dialog (the system's panel where the platform has one), opened
// window-modal without blocking the event loop.
class QtFilePicker : public FilePicker {
public:
    QCoro::Task<std::optional<QStringList>> pickFiles(FilePickRequest request, QWidget* parent) override;
};

class QtFilePanels : public FilePanels {
public:
    QCoro::Task<std::optional<QString>> savePath(SavePanelRequest request, QWidget* parent) override;
    QCoro::Task<std::optional<QString>> openPath(OpenPanelRequest request, QWidget* parent) override;
};

// The dialog's filter for files of these extensions, named for the user when a name is given:
// "剧本文件 (*.txt *.md)"; empty when any file will do.
QString fileDialogNameFilter(const QString& name, const QStringList& extensions);

}  // namespace corvane::platform
