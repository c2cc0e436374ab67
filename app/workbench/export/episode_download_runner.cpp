/*
 * Downloads the chosen episodes one at a time and ends with a single toast.
 * downloadSelectedEpisodes starts runAll, which sends one batch request and walks the answer in
 * order, awaiting saveOne for a ready item before it moves on. The counts come back only when the
 * run ends normally: an exception from one step abandons the remaining items, and the general
 * failure text takes the place of the summary. A cancellation token tied to the context widget
 * links the page's lifetime to the run.
 */
#include "app/workbench/export/episode_download_runner.h"

#include "app/core/app_error.h"
#include "app/ui/toast/app_toast.h"
#include "app/workbench/export/workbench_export_service.h"
#include "app/workbench/export/workbench_v2_download_repository.h"

#include <QDateTime>

namespace corvane {

namespace {

struct Counts {
    int saved = 0;
    int pending = 0;
    int failed = 0;
};

std::int64_t systemMicros() { return QDateTime::currentMSecsSinceEpoch() * 1000; }

// One ready item: its file, then the panel; an empty file opens no panel.
QCoro::Task<bool> saveOne(EpisodeDownloadOperations operations, WorkbenchCancellationToken cancel,
                          EpisodeDownloadItem item) {
    auto resolving = operations.resolve(cancel, *item.downloadToken);
    platform::DownloadedFile file = co_await std::move(resolving);
    // The token may have been cancelled while the file was on its way, so it is tested before a
    // panel can open. The throw passes through runAll and ends the whole run, not just this item.
    if (cancel.isCancelled()) throw WorkbenchCancelledError(cancel.reason());
    if (file.isNull() || file.isEmpty()) co_return false;
    auto saving = operations.save(file, episodeDownloadFileName(item));
    const std::optional<QString> path = co_await std::move(saving);
    co_return path.has_value();
}

// Parameters come by value so that they live in the coroutine's frame and stay valid across each
// suspension.
QCoro::Task<Counts> runAll(EpisodeDownloadOperations operations, WorkbenchCancellationToken cancel,
                           std::vector<EpisodeDownloadRequestItem> rows) {
    const std::int64_t micros = operations.nowMicros ? operations.nowMicros() : systemMicros();
    auto asking = operations.batch(cancel, QStringLiteral("download-") + QString::number(micros), rows);
    const EpisodeDownloadBatch batch = co_await std::move(asking);
    Counts counts;
    for (const auto& item : batch.items) {
        // A ready item without a token falls through both tests to failed, which is why saveOne
        // may dereference the token unchecked. One saved item, one pending and one ready without a
        // token count as 1, 1 and 1.
        if (item.status == QLatin1String(kDownloadStatusReady) && item.downloadToken) {
            auto saving = saveOne(operations, cancel, item);
            const bool saved = co_await std::move(saving);
            ++(saved ? counts.saved : counts.failed);
        } else if (item.status == QLatin1String(kDownloadStatusPending)) {
            ++counts.pending;
        } else {
            ++counts.failed;
        }
    }
    co_return counts;
}

}  // namespace

QString episodeDownloadFileName(const EpisodeDownloadItem& item) {
    QString name = item.displayName ? *item.displayName : QStringLiteral("episode-") + QString::number(item.episodeId);
    // "A/B: 1?" becomes "A_B_ 1_", and the extension is added after the replacing.
    for (const QChar c : QStringLiteral("\\/:*?\"<>|")) name.replace(c, QLatin1Char('_'));
    return name + QStringLiteral(".mp4");
}

QString episodeDownloadSummary(int saved, int pending, int failed) {
    if (pending >= 1)
        return QStringLiteral("已提交 %1 集，%2 集正在生成下载版本").arg(saved).arg(pending);
    if (failed == 0) return QStringLiteral("已下载 %1 集").arg(saved);
    return QStringLiteral("已下载 %1 集，%2 集下载失败").arg(saved).arg(failed);
}

QCoro::Task<void> downloadSelectedEpisodes(QPointer<QWidget> context, EpisodeDownloadOperations operations,
                                           std::vector<EpisodeDownloadRequestItem> rows) {
    WorkbenchCancellationToken cancel;
    if (context) {
        // This relies on copies of the token sharing one state: the copy held here is cancelled,
        // the one inside the run is tested.
        QObject::connect(context.data(), &QObject::destroyed,
                         [cancel]() mutable { cancel.cancel(QStringLiteral("the download's page closed")); });
    }
    std::optional<Counts> counts;
    try {
        auto running = runAll(std::move(operations), cancel, std::move(rows));
        counts.emplace(co_await std::move(running));
    } catch (...) {
        // The run broke off; the user is told below, whatever the cause.
    }
    // The widget may have gone during the await, so the pointer is tested again before the toast
    // uses it.
    if (!context) co_return;
    const QString message = counts ? episodeDownloadSummary(counts->saved, counts->pending, counts->failed)
                                   : QString::fromUtf8(kEpisodeDownloadFailed);
    AppToast::show(context, {.tone = AppFeedbackTone::info, .message = message});
}

EpisodeDownloadOperations episodeDownloadOperationsOver(std::shared_ptr<WorkbenchV2DownloadRepository> repository,
                                                        std::shared_ptr<WorkbenchExportService> service,
                                                        std::int64_t projectId, std::int64_t scriptCopyId,
                                                        QPointer<QWidget> parent) {
    EpisodeDownloadOperations operations;
    // The closures share ownership of the repository, which therefore lives as long as the
    // operations do. nowMicros stays unset, so runAll takes the system clock.
    operations.batch = [repository, projectId, scriptCopyId](WorkbenchCancellationToken cancel, QString clientMutationId,
                                                              std::vector<EpisodeDownloadRequestItem> items) {
        return repository->batchDownloadEpisodes(std::move(cancel), std::move(clientMutationId), std::move(items),
                                                 projectId, std::nullopt, scriptCopyId);
    };
    operations.resolve = [repository](WorkbenchCancellationToken cancel, QString token) {
        return repository->resolveDownloadToken(std::move(cancel), std::move(token));
    };
    // The parent is held as a QPointer and read at save time, so a widget destroyed meanwhile
    // arrives as null, not as a dangling pointer.
    operations.save = [service, parent](platform::DownloadedFile file, QString fileName) {
        return service->saveExportBytes(std::move(file), std::move(fileName), parent.data());
    };
    return operations;
}

}  // namespace corvane
