#pragma once

#include "platform/downloaded_file.h"
#include "platform/file_dialogs.h"
#include "platform/http_client.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QWidget;

namespace corvane {

class WorkbenchV2DownloadRepository;

inline constexpr char kVideoSaveFailed[] = "视频保存失败";

// A video has half an hour to arrive; connecting and sending stay as short as anywhere.
platform::HttpClientOptions downloadHttpClientOptions(const QUrl& baseUrl);

// Saves exported episodes where the user chooses: the download client the files come through and
// the save panel. Nothing is written before the panel has answered.
class WorkbenchExportService {
public:
    WorkbenchExportService(std::shared_ptr<platform::HttpClient> downloads, std::shared_ptr<platform::FilePanels> panels);

    const std::shared_ptr<platform::HttpClient>& downloadClient() const { return m_downloads; }

    // Offers normalizeExportFileName(fileName) in the group "MP4 Video" and moves the file to the
    // chosen path (a copy where it lies on another volume). None when the user cancelled.
    // ArgumentError("bytes", "must not be empty") for an empty file, before any panel opens;
    // StateError "视频保存失败" when the chosen path cannot take it.
    QCoro::Task<std::optional<QString>> saveExportBytes(platform::DownloadedFile file, QString fileName,
                                                        QWidget* parent = nullptr);

    // Asks for the path first, then streams the URL into it; a failed download leaves no file
    // there and its failure passes on. None when the user cancelled.
    QCoro::Task<std::optional<QString>> saveDownloadedEpisode(QString fileName, QString url, QWidget* parent = nullptr);

private:
    std::shared_ptr<platform::HttpClient> m_downloads;
    std::shared_ptr<platform::FilePanels> m_panels;
};

// Built once per scope over the API's base URL and the workbench's save panels.
extern const platform::Provider<WorkbenchExportService> workbenchExportServiceProvider;
// The download side of the export repository, over the service's download client.
extern const platform::Provider<WorkbenchV2DownloadRepository> downloadRepositoryProvider;

}  // namespace corvane
