#include "platform/qt_file_dialogs.h"

#include "platform/await_signal.h"

#include <QFileDialog>
#include <QPointer>

namespace corvane::platform {

namespace {

// The files chosen, or none when the dialog was cancelled or went away.
QCoro::Task<std::optional<QStringList>> run(QFileDialog* dialog) {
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
    if (result == QDialog::Accepted && !guard->selectedFiles().isEmpty()) files = guard->selectedFiles();
    guard->deleteLater();
    co_return files;
}

}  // namespace

QString fileDialogNameFilter(const QString& name, const QStringList& extensions) {
    if (extensions.isEmpty()) return {};
    QStringList patterns;
    for (const QString& extension : extensions) patterns.append(QStringLiteral("*.") + extension);
    const QString joined = patterns.join(u' ');
    return name.isEmpty() ? joined : name + QStringLiteral(" (") + joined + u')';
}

QCoro::Task<std::optional<QStringList>> QtFilePicker::pickFiles(FilePickRequest request, QWidget* parent) {
    auto* dialog = new QFileDialog(parent, request.title);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(request.allowMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (const QString filter = fileDialogNameFilter(request.filterName, request.extensions); !filter.isEmpty()) {
        dialog->setNameFilter(filter);
    }
    co_return co_await run(dialog);
}

QCoro::Task<std::optional<QString>> QtFilePanels::savePath(SavePanelRequest request, QWidget* parent) {
    auto* dialog = new QFileDialog(parent, request.title, request.directory);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    if (!request.suggestedName.isEmpty()) dialog->selectFile(request.suggestedName);
    if (const QString filter = fileDialogNameFilter({}, request.extensions); !filter.isEmpty()) {
        dialog->setNameFilter(filter);
    }
    if (!request.extensions.isEmpty()) dialog->setDefaultSuffix(request.extensions.first());
    const auto files = co_await run(dialog);
    if (!files) co_return std::nullopt;
    co_return files->first();
}

QCoro::Task<std::optional<QString>> QtFilePanels::openPath(OpenPanelRequest request, QWidget* parent) {
    auto* dialog = new QFileDialog(parent, request.title, request.directory);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(request.chooseDirectories ? QFileDialog::Directory : QFileDialog::ExistingFile);
    const auto files = co_await run(dialog);
    if (!files) co_return std::nullopt;
    co_return files->first();
}

}  // namespace corvane::platform
