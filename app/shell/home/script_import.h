#pragma once

#include "app/workbench/core/workbench_input_conversions.h"
#include "platform/file_dialogs.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace corvane {

// The largest script file the home page imports.
inline constexpr qint64 kMaxScriptFileBytes = 2LL * 1024 * 1024;

inline const QString kScriptImportFailedMessage = QStringLiteral("剧本导入失败，请稍后重试");
inline const QString kScriptFileUnreadableMessage = QStringLiteral("无法读取该文件，请确认文件存在且可以打开");
inline const QString kScriptFileTooLargeMessage = QStringLiteral("剧本文件过大，请选择 2 MB 以内的文件");
inline const QString kScriptFileTypeMessage = QStringLiteral("请选择 .txt 或 .md 格式的剧本文件");

// The title of a project made from a script file: the trimmed name up to its first "." ("第一集.md"
// gives "第一集"); a name starting with "." is kept whole; a blank name gives "未命名短剧".
QString projectTitleFromFileName(const QString& fileName);

// Makes the new creation draft's project for an imported script (source "upload", the title from
// the file name) once the draft's workbench is ready, and keeps the file for the project's script
// step; replaces a file kept for the same project. None for an empty file or when no project
// could be made.
QCoro::Task<std::optional<qint64>> createProjectForImportedScript(platform::ProviderRef ref, PickedScriptFile file);

// What reading a picked script file gave.
struct ScriptFileRead {
    enum class Status { ok, empty, wrongType, unreadable, tooLarge };

    Status status = Status::unreadable;
    std::optional<PickedScriptFile> file;  // ok only

    // The message shown for a file that cannot be imported; empty for ok and empty files.
    QString errorMessage() const;
};

// Reads a .txt or .md file of at most kMaxScriptFileBytes.
ScriptFileRead readScriptFile(const QString& path);

// The picker the import asks for its file: the toolkit's file dialog, opened window-modal.
extern const platform::Provider<platform::FilePicker> scriptFilePickerProvider;

// "上传剧本": for a signed-in user (the login first otherwise), picks one .txt or .md file, starts a
// new creation draft, makes a project for the file and opens the workbench on it. Every failure
// is a toast; a cancelled pick or sign-in does nothing; nothing happens once page is gone.
QCoro::Task<void> importScriptFromHome(QWidget* page, platform::ProviderRef ref);

}  // namespace corvane
