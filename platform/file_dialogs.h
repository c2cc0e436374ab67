#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace corvane::platform {

inline constexpr auto kFilePickerChannel = "corvane/file_picker";
inline constexpr auto kFilePanelsChannel = "corvane/file_panels";

// Files the user may pick: allowed extensions without the dot ("txt", "md"); none means any.
struct FilePickRequest {
    QString title;
    QStringList extensions;
    QString filterName;  // what the dialog calls files of these extensions ("剧本文件")
    bool allowMultiple = false;

    bool operator==(const FilePickRequest&) const = default;
};

// Picks files to read (the avatar, a script to import). None when the user cancels.
class FilePicker {
public:
    virtual ~FilePicker() = default;
    virtual QCoro::Task<std::optional<QStringList>> pickFiles(FilePickRequest request, QWidget* parent) = 0;
};

struct SavePanelRequest {
    QString title;
    QString suggestedName;  // "第1集.mp4"
    QString directory;      // empty: the platform's choice
    QStringList extensions;
    QString filterName;  // what the dialog calls files of these extensions ("Image")

    bool operator==(const SavePanelRequest&) const = default;
};

struct OpenPanelRequest {
    QString title;
    QString directory;
    bool chooseDirectories = false;

    bool operator==(const OpenPanelRequest&) const = default;
};

// The open and save panels. None when the user cancels.
class FilePanels {
public:
    virtual ~FilePanels() = default;
    virtual QCoro::Task<std::optional<QString>> savePath(SavePanelRequest request, QWidget* parent) = 0;
    virtual QCoro::Task<std::optional<QString>> openPath(OpenPanelRequest request, QWidget* parent) = 0;
};

}  // namespace corvane::platform
