/*
 * Saves episode videos to a path the user picks in a save panel, either by moving a file already
 * fetched or by streaming a URL to the chosen path. Both routes ask first and write afterwards,
 * and both treat a dismissed panel as no result instead of an error. The two providers at the end
 * share one long-timeout download client: the service's provider creates it, and the download
 * repository takes it from the service.
 */
#include "app/workbench/export/workbench_export_service.h"

#include "app/core/api_client.h"
#include "app/core/app_exceptions.h"
#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/core/workbench_save_panels_provider.h"
#include "app/workbench/core/workbench_task_supervisor_providers.h"
#include "app/workbench/export/download_records.h"
#include "app/workbench/export/workbench_v2_download_repository.h"

#include <QFileInfo>

namespace corvane {

namespace {

using std::chrono::milliseconds;

// Both save routes build their panel here, so the name cleaning and the mp4 filter stay the same
// for each.
platform::SavePanelRequest videoPanel(const QString& fileName) {
    platform::SavePanelRequest request;
    request.title = QStringLiteral("保存视频");
    request.suggestedName = normalizeExportFileName(fileName);
    request.filterName = QStringLiteral("MP4 Video");
    request.extensions = QStringList{QStringLiteral("mp4")};
    return request;
}

}  // namespace

platform::HttpClientOptions downloadHttpClientOptions(const QUrl& baseUrl) {
    platform::HttpClientOptions options;
    options.baseUrl = baseUrl;
    options.connectTimeout = milliseconds(15'000);
    options.sendTimeout = milliseconds(15'000);
    options.receiveTimeout = milliseconds(30 * 60 * 1000);
    return options;
}

WorkbenchExportService::WorkbenchExportService(std::shared_ptr<platform::HttpClient> downloads,
                                               std::shared_ptr<platform::FilePanels> panels)
    : m_downloads(std::move(downloads)), m_panels(std::move(panels)) {}

QCoro::Task<std::optional<QString>> WorkbenchExportService::saveExportBytes(platform::DownloadedFile file,
                                                                            QString fileName, QWidget* parent) {
    if (file.isNull() || file.isEmpty()) throw ArgumentError(QStringLiteral("bytes"), QStringLiteral("must not be empty"));
    // Held by the coroutine itself: the panel can stay open for long, and after the await nothing
    // here reads the service, which may be gone by then.
    const auto panels = m_panels;
    auto asking = panels->savePath(videoPanel(fileName), parent);
    const std::optional<QString> path = co_await std::move(asking);
    if (!path || path->isEmpty()) co_return std::nullopt;
    if (!file.saveTo(*path)) throw StateError(QString::fromUtf8(kVideoSaveFailed));
    co_return *path;
}

QCoro::Task<std::optional<QString>> WorkbenchExportService::saveDownloadedEpisode(QString fileName, QString url,
                                                                                  QWidget* parent) {
    const auto panels = m_panels;
    const auto downloads = m_downloads;
    auto asking = panels->savePath(videoPanel(fileName), parent);
    const std::optional<QString> path = co_await std::move(asking);
    if (!path || path->isEmpty()) co_return std::nullopt;
    // A directory cannot take the stream, so it is refused before a request is sent, with the same
    // text as a failed save.
    if (QFileInfo(*path).isDir()) throw StateError(QString::fromUtf8(kVideoSaveFailed));
    platform::HttpRequestOptions options;
    options.headers.set(QStringLiteral("Accept"), QStringLiteral("video/mp4,application/octet-stream,*/*"));
    options.sinkFilePath = *path;  // removed by the client when the download fails
    auto fetching = downloads->download(url, options);
    const platform::HttpResponse response = co_await std::move(fetching);
    (void)response;  // the body is in the file
    co_return *path;
}

const platform::Provider<WorkbenchExportService> workbenchExportServiceProvider{
    QStringLiteral("workbenchExportService"), [](platform::ProviderRef& ref) {
        const auto api = ref.watch(workbenchV2ApiHandleProvider)->client;
        // The token paths fetched through this client start at "/api/", so it needs the API's base
        // URL to reach a host. Being a client of its own, it keeps the 30 * 60 * 1000 = 1,800,000
        // ms receive timeout away from ordinary API calls.
        auto downloads =
            std::make_shared<platform::HttpClient>(downloadHttpClientOptions(api->httpClient().options().baseUrl));
        return std::make_shared<WorkbenchExportService>(std::move(downloads), ref.watch(workbenchAssetSavePanelsProvider));
    }};

const platform::Provider<WorkbenchV2DownloadRepository> downloadRepositoryProvider{
    QStringLiteral("downloadRepository"), [](platform::ProviderRef& ref) {
        const auto api = ref.watch(workbenchV2ApiHandleProvider)->client;
        // The observer callback runs after this builder has returned, so it captures a copy of
        // ref. Reading through the copy on each call looks the observer up at that time, not when
        // the repository is built.
        platform::ProviderRef kept = ref;
        return std::make_shared<WorkbenchV2DownloadRepository>(WorkbenchV2DownloadRepository::Dependencies{
            .api = api,
            .downloads = ref.watch(workbenchExportServiceProvider)->downloadClient(),
            .resolveContext = exportContextResolverOver(ref.watch(workbenchV2ProjectRepositoryProvider), api),
            .observer = [kept] { return kept.read(workbenchTaskObserverProvider); },
        });
    }};

}  // namespace corvane
