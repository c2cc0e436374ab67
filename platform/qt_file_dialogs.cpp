/*
 * Shows Qt's file dialogs from coroutines and turns what the user chose into paths, or into no
 * value when nothing was chosen. The three entry points build a dialog, set it up and hand it to
 * run(), which opens it, waits for it to finish and disposes of it. The picker and the panels each
 * keep the folder of their last successful choice, and fileDialogStartFolder() offers it to the
 * next dialog; a cancelled dialog leaves that folder as it was.
 */
#include "platform/qt_file_dialogs.h"

#include "platform/await_signal.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

#include <algorithm>

namespace corvane::platform {

namespace {

// The files chosen, or none when the dialog was cancelled or went away.
QCoro::Task<std::optional<QStringList>> run(QFileDialog* dialog) {
    // The dialog's parent may be destroyed while this coroutine is suspended and takes the dialog
    // with it; the guard then turns null, and the raw pointer must not be used after the wait.
    QPointer<QFileDialog> guard(dialog);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    int result = QDialog::Rejected;
    try {
        result = co_await awaitSignal(dialog, &QDialog::finished);
    } catch (const OperationCancelled&) {
        co_return std::nullopt;
    }
    if (!guard) co_return std::nullopt;
    std::optional<QStringList> files;
    // An accepted dialog without files counts as no choice, so savePath() and openPath() can call
    // first() on a returned list without testing it.
    if (result == QDialog::Accepted && !guard->selectedFiles().isEmpty()) files = guard->selectedFiles();
    // Deleted later because the coroutine may be running inside the dialog's own finished signal.
    guard->deleteLater();
    co_return files;
}

// One foreign extension is enough for the documents folder: png and JPG give pictures, png and mp4
// give documents.
QStandardPaths::StandardLocation locationFor(const QStringList& extensions) {
    static const QStringList images{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                    QStringLiteral("webp"), QStringLiteral("gif"), QStringLiteral("bmp")};
    static const QStringList videos{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v")};
    const auto all = [&](const QStringList& kind) {
        // all_of is true for an empty list, so without the first test a dialog for any file would
        // open in the pictures folder.
        return !extensions.isEmpty() && std::all_of(extensions.begin(), extensions.end(), [&](const QString& e) {
            return kind.contains(e.toLower());
        });
    };
    if (all(images)) return QStandardPaths::PicturesLocation;
    if (all(videos)) return QStandardPaths::MoviesLocation;
    return QStandardPaths::DocumentsLocation;
}

// The folder of the first chosen file, to open the next dialog in.
QString folderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

}  // namespace

QString fileDialogStartFolder(const QString& asked, const QString& lastUsed, const QStringList& extensions) {
    if (!asked.isEmpty()) return asked;
    if (!lastUsed.isEmpty() && QFileInfo(lastUsed).isDir()) return lastUsed;
    const QString standard = QStandardPaths::writableLocation(locationFor(extensions));
    if (!standard.isEmpty() && QFileInfo(standard).isDir()) return standard;
    return QDir::homePath();
}

QString fileDialogNameFilter(const QString& name, const QStringList& extensions) {
    if (extensions.isEmpty()) return {};
    QStringList patterns;
    for (const QString& extension : extensions) patterns.append(QStringLiteral("*.") + extension);
    const QString joined = patterns.join(u' ');
    return name.isEmpty() ? joined : name + QStringLiteral(" (") + joined + u')';
}

// The suffix a typed name without one gets: the suggested name's own when the filter has it.
static QString saveDialogDefaultSuffix(const SavePanelRequest& request) {
    if (request.extensions.isEmpty()) return {};
    // For "x.PNG" with jpg and png in the filter this gives png, in the filter's spelling; for
    // "x.gif" or a name without a suffix it gives the first one, jpg.
    const QString suggested = QFileInfo(request.suggestedName).suffix();
    for (const QString& extension : request.extensions) {
        if (extension.compare(suggested, Qt::CaseInsensitive) == 0) return extension;
    }
    return request.extensions.first();
}

QCoro::Task<std::optional<QStringList>> QtFilePicker::pickFiles(FilePickRequest request, QWidget* parent) {
    auto* dialog =
        new QFileDialog(parent, request.title, fileDialogStartFolder({}, m_lastFolder, request.extensions));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(request.allowMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (const QString filter = fileDialogNameFilter(request.filterName, request.extensions); !filter.isEmpty()) {
        dialog->setNameFilter(filter);
    }
    std::optional<QStringList> files = co_await run(dialog);
    // The picker outlives its dialogs: it is the app's one service of its kind.
    if (files && !files->isEmpty()) m_lastFolder = folderOf(files->first());
    co_return files;
}

QCoro::Task<std::optional<QString>> QtFilePanels::savePath(SavePanelRequest request, QWidget* parent) {
    auto* dialog = new QFileDialog(parent, request.title,
                                   fileDialogStartFolder(request.directory, m_lastFolder, request.extensions));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // The filter first: Qt's save dialog gives the name in its field the filter's first extension
    // whenever a filter is applied, which would save a PNG under a suggested "x.png" as "x.jpg".
    if (const QString filter = fileDialogNameFilter(request.filterName, request.extensions); !filter.isEmpty()) {
        dialog->setNameFilter(filter);
    }
    if (!request.extensions.isEmpty()) dialog->setDefaultSuffix(saveDialogDefaultSuffix(request));
    if (!request.suggestedName.isEmpty()) dialog->selectFile(request.suggestedName);
    const auto files = co_await run(dialog);
    if (!files) co_return std::nullopt;
    m_lastFolder = folderOf(files->first());
    co_return files->first();
}

// request.chooseDirectories is read after the wait, so the request is held by value in the
// coroutine's frame.
QCoro::Task<std::optional<QString>> QtFilePanels::openPath(OpenPanelRequest request, QWidget* parent) {
    // No extensions are passed, so without an asked or a last folder the documents folder comes
    // next.
    auto* dialog = new QFileDialog(parent, request.title, fileDialogStartFolder(request.directory, m_lastFolder, {}));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(request.chooseDirectories ? QFileDialog::Directory : QFileDialog::ExistingFile);
    const auto files = co_await run(dialog);
    if (!files) co_return std::nullopt;
    // A chosen folder is itself the place to reopen; folderOf() would give its parent, "/a" for
    // "/a/b".
    m_lastFolder = request.chooseDirectories ? files->first() : folderOf(files->first());
    co_return files->first();
}

}  // namespace corvane::platform
