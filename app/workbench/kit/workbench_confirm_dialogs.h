#pragma once

#include "app/ui/widgets/app_confirm_dialog.h"
#include "app/workbench/core/workbench_asset.h"
#include "app/workbench/core/workbench_command_outcome.h"

#include <QCoroTask>
#include <QString>

#include <functional>

class QWidget;

namespace corvane {

// The questions of the second step's body; each confirm button is drawn as a danger button.
AppConfirmDialogConfig generateAllImagesConfirmation(WorkbenchAssetKind kind);
AppConfirmDialogConfig deleteAssetConfirmation(const QString& assetName);
AppConfirmDialogConfig deleteShotsConfirmation(int selectedCount);
AppConfirmDialogConfig deleteShotConfirmation();
// A storyboard card's delete: the shot goes with its video records.
AppConfirmDialogConfig deleteStoryboardConfirmation();

// Asks over context's window; true only for the confirm button while context still exists.
QCoro::Task<bool> askWorkbenchConfirmation(QWidget* context, AppConfirmDialogConfig config);

// Asks, then runs action on yes and answers its outcome; a no, a dismissal or a context gone
// while asking answers cancelled (reason cancelled) and runs nothing.
QCoro::Task<WorkbenchCommandOutcome<>> runConfirmedCommand(
    QWidget* context, AppConfirmDialogConfig config, std::function<QCoro::Task<WorkbenchCommandOutcome<>>()> action);

}  // namespace corvane
