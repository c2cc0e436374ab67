#pragma once

#include "app/workbench/core/workbench_cancellation_token.h"
#include "app/workbench/export/download_records.h"
#include "app/workbench/export/workbench_v2_export_repository.h"
#include "platform/downloaded_file.h"

#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class ApiClient;
class WorkbenchTaskObserver;

namespace platform {
class HttpClient;
}

inline constexpr char kDownloadTokenInvalidBytes[] = "V2 download token returned invalid bytes";
inline constexpr char kDownloadTokenInvalidJson[] = "V2 download token returned invalid JSON failure";
inline constexpr char kDownloadTokenJsonNotVideo[] = "V2 download token returned JSON instead of video bytes";
// A body that opens like JSON is an error answer; a longer one is not worth reading.
inline constexpr qint64 kMaxDownloadErrorBody = 1024 * 1024;

// The download side of the export repository: the download of a finished export (waiting for the
// transcode the service may start for it), download tokens turned into files, batch downloads of
// episodes and the copy's episode download list. Failures leave as app errors, as the export
// repository's do; nothing is cached.
class WorkbenchV2DownloadRepository {
public:
    struct Dependencies {
        std::shared_ptr<ApiClient> api;
        // The download client the token bytes stream through (the API client's time-outs are far
        // too short for a video).
        std::shared_ptr<platform::HttpClient> downloads;
        ExportContextResolver resolveContext;
        // None: nobody signed in, a transcode cannot be followed.
        std::function<std::shared_ptr<const WorkbenchTaskObserver>()> observer;
        // Where downloads wait to be saved; empty: the system's temporary folder.
        QString temporaryFolder;
    };

    explicit WorkbenchV2DownloadRepository(Dependencies dependencies);

    // The file behind a token, streamed into a temporary file; removed when dropped unsaved.
    QCoro::Task<platform::DownloadedFile> resolveDownloadToken(WorkbenchCancellationToken cancel, QString downloadToken);
    QCoro::Task<platform::DownloadedFile> downloadExportBytes(WorkbenchCancellationToken cancel, std::int64_t exportId,
                                                              std::int64_t projectId);
    // None while the export's file is not ready.
    QCoro::Task<std::optional<ExportFileRecord>> fetchExportFile(std::int64_t exportId, std::int64_t projectId);
    QCoro::Task<EpisodeDownloadBatch> batchDownloadEpisodes(WorkbenchCancellationToken cancel,
                                                            std::optional<QString> clientMutationId,
                                                            std::vector<EpisodeDownloadRequestItem> items,
                                                            std::int64_t projectId, std::optional<QString> quality,
                                                            std::int64_t scriptCopyId);
    QCoro::Task<EpisodeDownloadList> fetchEpisodeDownloadList(std::int64_t projectId, std::int64_t scriptCopyId);

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};

// The token-bytes path: the trimmed token as one encoded segment. ArgumentError "downloadToken"
// for a blank token or one longer than 4096 characters.
QString downloadTokenPath(const QString& downloadToken);

}  // namespace corvane
