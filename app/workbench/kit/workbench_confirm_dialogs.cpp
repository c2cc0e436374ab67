/*
 * Builds the texts of the workbench's destructive questions and puts them to the user before a
 * command runs. The builders just fill a config and keep no state. askWorkbenchConfirmation
 * reduces the dialog's optional answer to a bool, and runConfirmedCommand waits for that bool
 * before it starts the action.
 */
#include "app/workbench/kit/workbench_confirm_dialogs.h"

#include <QPointer>
#include <QWidget>

namespace corvane {

namespace {

const QString kConfirmDelete = QStringLiteral("确认删除");

QString kindWord(WorkbenchAssetKind kind) {
    switch (kind) {
        case WorkbenchAssetKind::scene: return QStringLiteral("场景");
        case WorkbenchAssetKind::character: return QStringLiteral("人物");
        case WorkbenchAssetKind::prop: return QStringLiteral("道具");
    }
    // A kind outside the three cases gives an empty word, and the sentences built around it still
    // read without a noun.
    return {};
}

}  // namespace

AppConfirmDialogConfig generateAllImagesConfirmation(WorkbenchAssetKind kind) {
    const QString word = kindWord(kind);
    return {.title = QStringLiteral("确认一键生成") + word + QStringLiteral("图片？"),
            .message = QStringLiteral("将为当前全部") + word + QStringLiteral("素材生成图片，确认后继续。"),
            .confirmLabel = QStringLiteral("确认生成"),
            .destructive = true};
}

AppConfirmDialogConfig deleteAssetConfirmation(const QString& assetName) {
    return {.title = QStringLiteral("确认删除素材？"),
            .message = QStringLiteral("删除后将从当前副本中移除“") + assetName + QStringLiteral("”，此操作不可撤销。"),
            .confirmLabel = kConfirmDelete,
            .destructive = true};
}

AppConfirmDialogConfig deleteShotsConfirmation(int selectedCount) {
    return {.title = QStringLiteral("确认批量删除分镜？"),
            .message = QStringLiteral("将删除当前剧集选中的 ") + QString::number(selectedCount) +
                       QStringLiteral(" 个分镜，此操作不可撤销。"),
            .confirmLabel = kConfirmDelete,
            .destructive = true};
}

AppConfirmDialogConfig deleteShotConfirmation() {
    return {.title = QStringLiteral("确认删除分镜？"),
            .message = QStringLiteral("删除后将以服务端返回的最新分镜剧本为准，此操作不可撤销。"),
            .confirmLabel = kConfirmDelete,
            .destructive = true};
}

AppConfirmDialogConfig deleteStoryboardConfirmation() {
    return {.title = QStringLiteral("确认删除分镜？"),
            .message = QStringLiteral("删除后该分镜及其视频记录将从当前副本中移除，此操作不可撤销。"),
            .confirmLabel = kConfirmDelete,
            .destructive = true};
}

QCoro::Task<bool> askWorkbenchConfirmation(QWidget* context, AppConfirmDialogConfig config) {
    // Taken before the first suspension: context may be destroyed while the dialog is open, and a
    // raw pointer could not tell.
    QPointer<QWidget> guard(context);
    auto asked = showAppConfirmDialog(context, std::move(config));
    const std::optional<bool> answer = co_await asked;
    // An empty answer counts as no, and a yes is dropped once context is gone.
    co_return guard && answer.value_or(false);
}

QCoro::Task<WorkbenchCommandOutcome<>> runConfirmedCommand(
    QWidget* context, AppConfirmDialogConfig config, std::function<QCoro::Task<WorkbenchCommandOutcome<>>()> action) {
    auto asked = askWorkbenchConfirmation(context, std::move(config));
    const bool confirmed = co_await asked;
    // Calling an empty std::function would throw, so a missing action ends like a no, though the
    // question has been shown by then.
    if (!confirmed || !action) co_return WorkbenchCommandOutcome<>::cancelled();
    // action is a by-value parameter and lives in this coroutine's frame, so the captures of a
    // coroutine lambda stay valid while its task is awaited.
    auto running = action();
    WorkbenchCommandOutcome<> outcome = co_await running;
    co_return outcome;
}

}  // namespace corvane
