/*
 * Awaits a command and turns an exception from it into an error toast and a failed outcome, so the
 * caller has only outcomes to handle. toldCommandOutcome() builds on toldRaisedFailure() and also
 * shows the message a blocked or failed outcome carries.
 */
#include "app/workbench/kit/workbench_command_feedback.h"

#include "app/core/app_error.h"

#include <exception>

namespace corvane {

QCoro::Task<WorkbenchCommandOutcome<>> toldRaisedFailure(QCoro::Task<WorkbenchCommandOutcome<>> running,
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
        // The screen may have been destroyed during the wait, which empties the QPointer; the
        // toast is then skipped, but the caller still gets the failed outcome.
        if (screen) showErrorToast(screen, userMessageForError(failure).value_or(otherwise));
        co_return WorkbenchCommandOutcome<>::failed(WorkbenchCommandReason::unknown);
    }
    co_return outcome;
}

QCoro::Task<WorkbenchCommandOutcome<>> toldCommandOutcome(QCoro::Task<WorkbenchCommandOutcome<>> running,
                                                          QPointer<QWidget> screen, QString otherwise) {
    auto told = toldRaisedFailure(std::move(running), screen, std::move(otherwise));
    const WorkbenchCommandOutcome<> outcome = co_await std::move(told);
    // A raised failure was told already; its answer carries no message of its own.
    toastCommandOwnMessage(screen.data(), outcome);
    co_return outcome;
}

}  // namespace corvane
