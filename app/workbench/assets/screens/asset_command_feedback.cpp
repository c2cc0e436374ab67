/*
 * Awaits a running command and reports its result as a toast, turning an exception into a failed
 * outcome so that the caller gets a value either way.
 */
#include "app/workbench/assets/screens/asset_command_feedback.h"

#include "app/core/app_error.h"

#include <exception>

namespace corvane {

QCoro::Task<WorkbenchCommandOutcome<>> toldCommandOutcome(QCoro::Task<WorkbenchCommandOutcome<>> running,
                                                          QPointer<QWidget> screen, QString otherwise) {
    std::exception_ptr failure;
    WorkbenchCommandOutcome<> outcome;
    try {
        WorkbenchCommandOutcome<> ended = co_await std::move(running);
        outcome = std::move(ended);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The screen may be destroyed during the wait; the failure is then returned without a
        // toast.
        if (screen) showErrorToast(screen, userMessageForError(failure).value_or(otherwise));
        co_return WorkbenchCommandOutcome<>::failed(WorkbenchCommandReason::unknown);
    }
    toastCommandOwnMessage(screen.data(), outcome);
    co_return outcome;
}

}  // namespace corvane
