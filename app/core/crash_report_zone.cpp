/*
 * Runs coroutines that nobody awaits and routes their errors to one process-wide handler.
 * runGuardedZone stores the handler and starts the body; runInZone and reportUncaughtError look
 * the handler up when called. These paths all end in handle, which logs the error before it calls
 * the handler.
 */
#include "app/core/crash_report_zone.h"

#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "platform/logger.h"

namespace corvane {

namespace {

const QString kTag = QStringLiteral("app.zone.uncaught");

ZoneErrorHandler& zoneHandler() {
    static ZoneErrorHandler handler;
    return handler;
}

void handle(const ZoneErrorHandler& handler, std::exception_ptr error, QString stackTrace) {
    platform::logError(kTag, exceptionText(error));
    if (!handler) return;
    try {
        handler(std::move(error), std::move(stackTrace));
    } catch (...) {
        // The handler is the last stop: a failure inside it is noted and goes no further.
        platform::logError(kTag, QStringLiteral("The zone's error handler failed: ") +
                                     exceptionText(std::current_exception()));
    }
}

QCoro::Task<void> guarded(QCoro::Task<void> task, ZoneErrorHandler handler) {
    try {
        co_await std::move(task);
    } catch (...) {
        auto error = std::current_exception();
        // error is copied, not moved: stackTraceOf reads it in the same call, and the order of
        // argument evaluation is unspecified.
        handle(handler, error, stackTraceOf(error));
    }
}

// body is called inside the try, so a throw before it returns a task is caught too; as a parameter
// it lives in the frame, which keeps its captures alive across suspensions.
QCoro::Task<void> guardedBody(std::function<QCoro::Task<void>()> body, ZoneErrorHandler handler) {
    try {
        co_await body();
    } catch (...) {
        auto error = std::current_exception();
        handle(handler, error, stackTraceOf(error));
    }
}

}  // namespace

QString stackTraceOf(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const AppError& appError) {
        return appError.stackTrace();
    } catch (...) {
        return {};
    }
}

void runGuardedZone(std::function<QCoro::Task<void>()> body, ZoneErrorHandler handler) {
    // Set before the body starts, so work it launches through runInZone already finds the handler.
    zoneHandler() = handler;
    // Detached on purpose: the zone lives for the rest of the process.
    [[maybe_unused]] auto running = guardedBody(std::move(body), std::move(handler));
}

void runInZone(QCoro::Task<void> task) {
    // The task keeps a copy of the handler that is current now.
    [[maybe_unused]] auto running = guarded(std::move(task), zoneHandler());
}

void reportUncaughtError(std::exception_ptr error, QString stackTrace) {
    handle(zoneHandler(), std::move(error), std::move(stackTrace));
}

}  // namespace corvane
