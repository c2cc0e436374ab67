#pragma once

#include "platform/file_dialogs.h"

namespace corvane::platform {

// The toolkit's file dialog (the system's panel where the platform has one), opened
// window-modal without blocking the event loop.
// Each opens in the folder the user last chose a file in, else where files of its kind live.
class QtFilePicker : public FilePicker {
public:
    QCoro::Task<std::optional<QStringList>> pickFiles(FilePickRequest request, QWidget* parent) override;

private:
    QString m_lastFolder;
};

class QtFilePanels : public FilePanels {
public:
    QCoro::Task<std::optional<QString>> savePath(SavePanelRequest request, QWidget* parent) override;
    QCoro::Task<std::optional<QString>> openPath(OpenPanelRequest request, QWidget* parent) override;

private:
    QString m_lastFolder;
};

// Where a dialog for files of these extensions opens: the asked folder, else the last folder used
// while it still exists, else the user's pictures (images), videos (videos) or documents (anything
// else), else the home folder; never the process's working folder.
QString fileDialogStartFolder(const QString& asked, const QString& lastUsed, const QStringList& extensions);

// The dialog's filter for files of these extensions, named for the user when a name is given:
// "剧本文件 (*.txt *.md)"; empty when any file will do.
QString fileDialogNameFilter(const QString& name, const QStringList& extensions);

}  // namespace corvane::platform
