/*
 * Sorts a caught exception into an AppFailure by rethrowing it and letting the handlers choose by
 * type.
 */
#include "app/core/app_result.h"

#include "app/core/app_exceptions.h"
#include "platform/http_types.h"
#include "platform/logger.h"

namespace corvane::detail {

// error must not be null, since rethrowing a null exception_ptr is undefined; guardResult passes
// the one it has just caught.
AppFailure appFailureFromException(const std::exception_ptr& error, const QString& label,
                                   const RethrowTest& rethrowTest) {
    try {
        std::rethrow_exception(error);
    } catch (const platform::HttpClientError& httpError) {
        platform::logDebug(label, label + QStringLiteral(" failed"));
        return AppFailure(appErrorFromHttpError(httpError));
    } catch (const AppError& appError) {
        platform::logDebug(label, label + QStringLiteral(" failed"));
        return AppFailure(appError.clone());
    } catch (const std::exception& other) {
        platform::logDebug(label, label + QStringLiteral(" unexpected error"));
        // A bare throw keeps the exception's original type. Without it, control falls through to
        // the unexpected error below.
        if (rethrowTest && rethrowTest(other)) throw;
    } catch (...) {
        platform::logDebug(label, label + QStringLiteral(" unexpected error"));
    }
    return AppFailure(unexpectedAppError());
}

void raiseSuccessHasNoError() { throw StateError(QStringLiteral("A successful result has no error")); }

}  // namespace corvane::detail
