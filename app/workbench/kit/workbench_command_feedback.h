#pragma once

#include "app/ui/toast/app_toast.h"
#include "app/workbench/core/workbench_command_outcome.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace corvane {

// A blocked or failed outcome's own message, as an error toast over screen; the command's notice
// tells everything else.
template <typename T>
void toastCommandOwnMessage(QWidget* screen, const WorkbenchCommandOutcome<T>& outcome) {
    if (!screen || !outcome.message || outcome.message->trimmed().isEmpty()) return;
    if (outcome.status == WorkbenchCommandStatus::failed || outcome.status == WorkbenchCommandStatus::blocked)
        showErrorToast(screen, outcome.message->trimmed());
}

// Awaits a command a control started and tells a raised failure over screen by the user-facing
// table's text, else by otherwise, answering failed; the outcome's own message is left to the caller.
QCoro::Task<WorkbenchCommandOutcome<>> toldRaisedFailure(QCoro::Task<WorkbenchCommandOutcome<>> running,
                                                         QPointer<QWidget> screen, QString otherwise);

// Awaits a command a control started and tells its failure over screen instead of raising it
// into the control: an app error by the user-facing table's text, any other by otherwise. A
// raised failure answers failed.
QCoro::Task<WorkbenchCommandOutcome<>> toldCommandOutcome(QCoro::Task<WorkbenchCommandOutcome<>> running,
                                                          QPointer<QWidget> screen, QString otherwise);

}  // namespace corvane
