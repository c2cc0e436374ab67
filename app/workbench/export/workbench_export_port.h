#pragma once

#include "app/account/root_scope_providers.h"
#include "app/workbench/core/workbench_ai_task_types.h"
#include "app/workbench/core/workbench_command_outcome.h"
#include "app/workbench/core/workbench_command_runner.h"
#include "app/workbench/core/workbench_records.h"
#include "app/workbench/export/download_records.h"
#include "app/workbench/export/episode_download_runner.h"
#include "app/workbench/export/export_records.h"
#include "platform/downloaded_file.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The road of one export: the checks on the project and the selection, the export's AI task on
// the page's scheduler, and the run that task performs once admitted, which writes its progress,
// result or failure into the workbench state.

namespace corvane {

class ProjectCommandQueue;
class WorkbenchController;
class WorkbenchTaskScheduler;
class WorkbenchExportService;
class WorkbenchTaskSupervisorState;
class WorkbenchV2DownloadRepository;
class WorkbenchV2ExportRepository;

inline constexpr char kExportNeedsProject[] = "请先创建项目";
inline constexpr char kExportNeedsEpisodes[] = "请选择可导出的剧集";
inline constexpr char kExportNoRows[] = "暂无可导出的剧集";
inline constexpr char kExportNoneSelected[] = "请至少选择一集";
inline constexpr char kExportComposing[] = "正在合成视频...";
inline constexpr char kExportFailedNoProject[] = "导出失败，请稍后重试";
inline constexpr char kExportQueueEntry[] = "export-video";
inline constexpr char kTokenDownloadUnsupported[] = "当前项目暂不支持令牌下载";
inline constexpr char kDownloadFileUnavailable[] = "下载文件获取失败";
inline constexpr char kBatchDownloadFailed[] = "批量下载请求失败";
inline constexpr char kEpisodeDownloadListFailed[] = "按集下载列表加载失败";

// What the export dialog hands over: its rows in its order; never published to the square.
struct ExportDialogResult final {
    std::vector<ExportEpisodeCandidate> episodes;
    bool publishToSquare = false;

    bool operator==(const ExportDialogResult&) const = default;
};

// The key of one export submission: the selected positive episode ids, once each, ascending, as
// "episodes:3,5:publish:0". The scheduler refuses a second task of the same key while one runs.
struct ExportOperationKey final {
    WorkbenchAiTaskType taskType = WorkbenchAiTaskType::videoExport;
    std::int64_t projectId = 0;
    std::vector<std::int64_t> episodeIds;
    QString keyText;

    bool operator==(const ExportOperationKey&) const = default;
};

// Raises ArgumentError for a project id below 1 ("projectId") or no selected positive id ("episodeIds").
ExportOperationKey buildExportOperationKey(std::int64_t projectId, const std::vector<ExportEpisodeCandidate>& rows);
// None without a positive project id, or when the key cannot be built.
std::optional<ExportOperationKey> exportOperationKeyFor(std::optional<std::int64_t> projectId,
                                                        const std::vector<ExportEpisodeCandidate>& rows);

// A port call's repository body under its ticket: stale or cancelled once the ticket is no longer
// current, app errors rethrown, other failures failed/unknown.
template <typename T>
QCoro::Task<WorkbenchCommandOutcome<T>> runExportPortCall(std::function<QCoro::Task<T>()> body,
                                                          WorkbenchCommandTicket ticket) {
    WorkbenchCommandBody<T> command = [body](std::shared_ptr<WorkbenchCommandContext>) { return body(); };
    auto running = WorkbenchCommandRunner::runScoped<T>(std::move(ticket), std::move(command));
    WorkbenchCommandOutcome<T> outcome = co_await std::move(running);
    co_return outcome;
}

// A body that changes the state only through its context: applied when it committed at least
// once, blocked/unknown when it committed nothing.
QCoro::Task<WorkbenchCommandOutcome<>> runCommittingPortBody(WorkbenchCommandTicket ticket,
                                                            WorkbenchCommandBody<void> body);

// The export operations of one workbench page.
class WorkbenchExportPort {
public:
    struct Dependencies {
        std::weak_ptr<WorkbenchController> controller;
        std::function<std::shared_ptr<WorkbenchV2ExportRepository>()> repository;
        // The download side of the repository and the saver with its panel; none: no downloads.
        std::function<std::shared_ptr<WorkbenchV2DownloadRepository>()> downloads;
        std::function<std::shared_ptr<WorkbenchExportService>()> saver;
        std::shared_ptr<WorkbenchTaskScheduler> scheduler;
        std::weak_ptr<WorkbenchTaskSupervisorState> supervisor;
        std::function<std::shared_ptr<ProjectCommandQueue>()> projectQueue;
        // Called with false after an export whose success reached the state.
        ProjectListsRefresher refreshAfterExport;
        // None: generateUuidV4, once per submission.
        std::function<QString()> newClientMutationId;
    };

    explicit WorkbenchExportPort(Dependencies dependencies);

    // Exports the request's rows (none: the state's export rows) as a task of the page's scheduler:
    // blocked "请先创建项目" without a project, blocked/validation "请选择可导出的剧集" without a
    // selected episode, blocked/duplicate while the same selection runs; else the run's outcome.
    QCoro::Task<WorkbenchCommandOutcome<>> submitExport(std::optional<ExportDialogResult> request = std::nullopt);

    // The project's export records; empty without a project or when the page moved on.
    QCoro::Task<std::vector<ExportRecord>> fetchExportRecords();

    // The downloads of the open project's current copy. Each call has its own ticket; a call whose
    // ticket went stale fails with its text below, repository failures pass on as they are.
    //
    // The file behind a token; WorkbenchOperationError "当前项目暂不支持令牌下载" without a
    // download repository, "下载文件获取失败" when the call yields none.
    QCoro::Task<platform::DownloadedFile> resolveDownloadToken(QString downloadToken,
                                                               WorkbenchCancellationToken cancel = {});
    // WorkbenchValidationError "请先创建项目" without a project or a current copy;
    // WorkbenchOperationError "批量下载请求失败" when the call yields no batch.
    QCoro::Task<EpisodeDownloadBatch> batchDownloadEpisodes(QString clientMutationId,
                                                            std::vector<EpisodeDownloadRequestItem> items,
                                                            std::optional<QString> quality = std::nullopt,
                                                            WorkbenchCancellationToken cancel = {});
    // WorkbenchValidationError "请先创建项目" without a project or a current copy;
    // WorkbenchOperationError "按集下载列表加载失败" when the call yields no list.
    QCoro::Task<EpisodeDownloadList> loadEpisodeDownloads();
    // None without a project or a download repository, or when the call yields none.
    QCoro::Task<std::optional<platform::DownloadedFile>> downloadExportBytes(std::int64_t exportId);
    // The token of the export's file; none without a project or while the file is not ready.
    QCoro::Task<std::optional<QString>> fetchExportFileToken(std::int64_t exportId);

    // What the episode download runner works through: this port's batch and token calls, and the
    // saver's panel over parent.
    EpisodeDownloadOperations episodeDownloadOperations(QPointer<QWidget> parent);

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};

}  // namespace corvane
