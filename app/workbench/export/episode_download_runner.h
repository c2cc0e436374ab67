#pragma once

#include "app/workbench/core/workbench_cancellation_token.h"
#include "app/workbench/export/download_records.h"
#include "platform/downloaded_file.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class WorkbenchExportService;
class WorkbenchV2DownloadRepository;

inline constexpr char kEpisodeDownloadFailed[] = "下载失败，请稍后重试";

// What the runner works through: the batch request, a token turned into its file, and the save
// panel with the file's move. The page binds them to its project and copy.
struct EpisodeDownloadOperations {
    std::function<QCoro::Task<EpisodeDownloadBatch>(WorkbenchCancellationToken, QString clientMutationId,
                                                    std::vector<EpisodeDownloadRequestItem>)>
        batch;
    std::function<QCoro::Task<platform::DownloadedFile>(WorkbenchCancellationToken, QString downloadToken)> resolve;
    // None when the user cancelled the panel.
    std::function<QCoro::Task<std::optional<QString>>(platform::DownloadedFile file, QString fileName)> save;
    // Microseconds since the epoch, for the batch's client mutation id; none: the system clock.
    std::function<std::int64_t()> nowMicros;
};

// The episode's display name (else "episode-" + id) with \ / : * ? " < > | as "_", and ".mp4".
QString episodeDownloadFileName(const EpisodeDownloadItem& item);

// "已提交 S 集，P 集正在生成下载版本" while any is pending, else "已下载 S 集" or
// "已下载 S 集，F 集下载失败".
QString episodeDownloadSummary(int saved, int pending, int failed);

// Downloads the selected rows one after another and tells the result by an info toast over the
// context; "下载失败，请稍后重试" when the run broke off. Once the context is gone the run stops
// (a body on its way is dropped with its file) and shows nothing.
QCoro::Task<void> downloadSelectedEpisodes(QPointer<QWidget> context, EpisodeDownloadOperations operations,
                                           std::vector<EpisodeDownloadRequestItem> rows);

// The operations over the download repository and the export service for one project's copy.
EpisodeDownloadOperations episodeDownloadOperationsOver(std::shared_ptr<WorkbenchV2DownloadRepository> repository,
                                                        std::shared_ptr<WorkbenchExportService> service,
                                                        std::int64_t projectId, std::int64_t scriptCopyId,
                                                        QPointer<QWidget> parent);

}  // namespace corvane
