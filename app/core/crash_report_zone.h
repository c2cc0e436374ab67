#pragma once

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>

namespace corvane {

// Receives every error that nothing else caught, with its stack trace when one is known.
using ZoneErrorHandler = std::function<void(std::exception_ptr error, QString stackTrace)>;

// Runs body in the guarded zone and returns at once: an error that escapes body, or any work
// started with runInZone from then on, goes to handler. The handler never rethrows and the
// process goes on.
void runGuardedZone(std::function<QCoro::Task<void>()> body, ZoneErrorHandler handler);

// Lets a task run on by itself; its failure is an uncaught error of the zone.
void runInZone(QCoro::Task<void> task);

// Hands an error to the zone's handler (logged only when no zone runs).
void reportUncaughtError(std::exception_ptr error, QString stackTrace = {});

// The stack trace an error carries (app errors keep one), or empty.
QString stackTraceOf(const std::exception_ptr& error);

}  // namespace corvane
