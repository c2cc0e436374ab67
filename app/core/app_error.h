#pragma once

#include "app/core/value_hash.h"

#include <QString>

#include <array>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace corvane {

namespace platform {
class HttpClientError;
}

// The closed family of failures that leave a repository call.
enum class AppErrorKind {
    unexpected,
    processOnlyRevocation,
    format,
    appCancelled,
    overloaded,
    serviceUnavailable,
    businessRule,
    conflict,
    forbidden,
    notFound,
    validation,
    unauthorized,
    httpStatus,
    network,
    taskObservationStopped,
};

enum class AppErrorRecovery { retry, none, signIn };
QString toString(AppErrorRecovery recovery);  // "AppErrorRecovery.signIn"

// What a screen shows for a failure. There are exactly nine; screens never show an
// error's own message.
struct AppUserFacingError {
    QString message;
    AppErrorRecovery recovery = AppErrorRecovery::retry;

    static const std::array<AppUserFacingError, 9>& table();
    static const AppUserFacingError& forKind(AppErrorKind kind);

    bool operator==(const AppUserFacingError&) const = default;
    std::size_t hash() const { return hashValues(message, recovery); }
};

class AppError;
using AppErrorPtr = std::shared_ptr<const AppError>;

// Base of every app error kind. Throw and catch the concrete kinds; results keep them
// through clone() and raise() them again with their own type.
class AppError : public std::exception {
public:
    AppErrorKind kind() const { return m_kind; }
    const QString& message() const { return m_message; }  // for logs, never shown
    const QString& stackTrace() const { return m_stackTrace; }

    virtual QString typeName() const = 0;
    QString toString() const;  // "ConflictError(message)"

    QString userMessage() const { return AppUserFacingError::forKind(m_kind).message; }
    AppErrorRecovery recovery() const { return AppUserFacingError::forKind(m_kind).recovery; }

    virtual AppErrorPtr clone() const = 0;
    [[noreturn]] virtual void raise() const = 0;

    // Equal when of the same type with equal fields; a derived kind never equals its base.
    bool operator==(const AppError& other) const;
    std::size_t hash() const;

    const char* what() const noexcept override { return m_what.c_str(); }

protected:
    AppError(AppErrorKind kind, QString message, QString stackTrace = {});
    virtual bool sameExtraFields(const AppError&) const { return true; }
    virtual std::size_t extraFieldsHash() const { return 0; }

private:
    AppErrorKind m_kind;
    QString m_message;
    QString m_stackTrace;
    std::string m_what;
};

// Gives a kind its copy and rethrow by its own type. A further kind derives as
// `class X : public AppErrorOf<X, ValidationError>` and declares kTypeName.
template <class Derived, class Base = AppError>
class AppErrorOf : public Base {
public:
    using Base::Base;
    QString typeName() const override { return QString::fromLatin1(Derived::kTypeName); }
    AppErrorPtr clone() const override { return std::make_shared<Derived>(static_cast<const Derived&>(*this)); }
    [[noreturn]] void raise() const override { throw static_cast<const Derived&>(*this); }
};

class UnexpectedAppError : public AppErrorOf<UnexpectedAppError> {
public:
    static constexpr const char kTypeName[] = "UnexpectedAppError";
    explicit UnexpectedAppError(QString message, QString stackTrace = {})
        : AppErrorOf(AppErrorKind::unexpected, std::move(message), std::move(stackTrace)) {}
};

class ProcessOnlyRevocationError : public AppErrorOf<ProcessOnlyRevocationError> {
public:
    static constexpr const char kTypeName[] = "ProcessOnlyRevocationError";
    explicit ProcessOnlyRevocationError(QString message, QString stackTrace = {})
        : AppErrorOf(AppErrorKind::processOnlyRevocation, std::move(message), std::move(stackTrace)) {}
};

// A service answer that does not have the expected shape; the message names the field.
class WorkbenchDataException : public AppErrorOf<WorkbenchDataException> {
public:
    static constexpr const char kTypeName[] = "WorkbenchDataException";
    explicit WorkbenchDataException(QString message) : AppErrorOf(AppErrorKind::format, std::move(message)) {}
};

// A workbench request the user's input or the service's answer refused ("请至少选择一个可导出的分集",
// "导出失败"); its message is meant for the user, unlike other kinds' messages.
class WorkbenchValidationError : public AppErrorOf<WorkbenchValidationError> {
public:
    static constexpr const char kTypeName[] = "WorkbenchValidationError";
    explicit WorkbenchValidationError(QString message) : AppErrorOf(AppErrorKind::validation, std::move(message)) {}
};

// A workbench operation the service could not finish now ("导出仍在处理中，请稍后返回查看"); its
// message is meant for the user.
class WorkbenchOperationError : public AppErrorOf<WorkbenchOperationError> {
public:
    static constexpr const char kTypeName[] = "WorkbenchOperationError";
    explicit WorkbenchOperationError(QString message) : AppErrorOf(AppErrorKind::businessRule, std::move(message)) {}
};

// The workbench's own cancellation token fired before a request ("操作已取消").
class WorkbenchCancelledError : public AppErrorOf<WorkbenchCancelledError> {
public:
    static constexpr const char kTypeName[] = "WorkbenchCancelledError";
    explicit WorkbenchCancelledError(QString message) : AppErrorOf(AppErrorKind::appCancelled, std::move(message)) {}
};

class AppCancelledError : public AppErrorOf<AppCancelledError> {
public:
    static constexpr const char kTypeName[] = "AppCancelledError";
    explicit AppCancelledError(QString message) : AppErrorOf(AppErrorKind::appCancelled, std::move(message)) {}
};

class AppOverloadedError : public AppErrorOf<AppOverloadedError> {
public:
    static constexpr const char kTypeName[] = "AppOverloadedError";
    explicit AppOverloadedError(QString message) : AppErrorOf(AppErrorKind::overloaded, std::move(message)) {}
};

class ServiceUnavailableError : public AppErrorOf<ServiceUnavailableError> {
public:
    static constexpr const char kTypeName[] = "ServiceUnavailableError";
    explicit ServiceUnavailableError(QString message)
        : AppErrorOf(AppErrorKind::serviceUnavailable, std::move(message)) {}
};

class BusinessRuleError : public AppErrorOf<BusinessRuleError> {
public:
    static constexpr const char kTypeName[] = "BusinessRuleError";
    BusinessRuleError(QString businessCode, QString message)
        : AppErrorOf(AppErrorKind::businessRule, std::move(message)), m_businessCode(std::move(businessCode)) {}
    const QString& businessCode() const { return m_businessCode; }

protected:
    bool sameExtraFields(const AppError& other) const override {
        return static_cast<const BusinessRuleError&>(other).m_businessCode == m_businessCode;
    }
    std::size_t extraFieldsHash() const override { return hashValue(m_businessCode); }

private:
    QString m_businessCode;
};

class ConflictError : public AppErrorOf<ConflictError> {
public:
    static constexpr const char kTypeName[] = "ConflictError";
    explicit ConflictError(QString message, QString stackTrace = {})
        : AppErrorOf(AppErrorKind::conflict, std::move(message), std::move(stackTrace)) {}
};

class ForbiddenError : public AppErrorOf<ForbiddenError> {
public:
    static constexpr const char kTypeName[] = "ForbiddenError";
    explicit ForbiddenError(QString message, QString stackTrace = {})
        : AppErrorOf(AppErrorKind::forbidden, std::move(message), std::move(stackTrace)) {}
};

class NotFoundError : public AppErrorOf<NotFoundError> {
public:
    static constexpr const char kTypeName[] = "NotFoundError";
    explicit NotFoundError(QString message, QString stackTrace = {})
        : AppErrorOf(AppErrorKind::notFound, std::move(message), std::move(stackTrace)) {}
};

class ValidationError : public AppErrorOf<ValidationError> {
public:
    static constexpr const char kTypeName[] = "ValidationError";
    explicit ValidationError(QString message, QString stackTrace = {})
        : AppErrorOf(AppErrorKind::validation, std::move(message), std::move(stackTrace)) {}
};

class UnauthorizedError : public AppErrorOf<UnauthorizedError> {
public:
    static constexpr const char kTypeName[] = "UnauthorizedError";
    explicit UnauthorizedError(QString message, QString stackTrace = {})
        : AppErrorOf(AppErrorKind::unauthorized, std::move(message), std::move(stackTrace)) {}
};

class HttpStatusError : public AppErrorOf<HttpStatusError> {
public:
    static constexpr const char kTypeName[] = "HttpStatusError";
    HttpStatusError(int statusCode, QString message, QString stackTrace = {})
        : AppErrorOf(AppErrorKind::httpStatus, std::move(message), std::move(stackTrace)), m_statusCode(statusCode) {}
    int statusCode() const { return m_statusCode; }

protected:
    bool sameExtraFields(const AppError& other) const override {
        return static_cast<const HttpStatusError&>(other).m_statusCode == m_statusCode;
    }
    std::size_t extraFieldsHash() const override { return hashValue(m_statusCode); }

private:
    int m_statusCode;
};

class NetworkError : public AppErrorOf<NetworkError> {
public:
    static constexpr const char kTypeName[] = "NetworkError";
    explicit NetworkError(QString message, QString stackTrace = {})
        : AppErrorOf(AppErrorKind::network, std::move(message), std::move(stackTrace)) {}
};

// The following of a service task ended before the task did (timed out, another owner, no
// supervisor). The task may still run, so the user is told its state is not yet known, not
// that the network failed.
class WorkbenchTaskObservationStoppedError : public AppErrorOf<WorkbenchTaskObservationStoppedError> {
public:
    static constexpr const char kTypeName[] = "WorkbenchTaskObservationStoppedError";
    // reasonName is the stop reason's member name: "Workbench task observation stopped: timedOut."
    explicit WorkbenchTaskObservationStoppedError(const QString& reasonName)
        : AppErrorOf(AppErrorKind::taskObservationStopped,
                     QStringLiteral("Workbench task observation stopped: ") + reasonName + QLatin1Char('.')),
          m_reasonName(reasonName) {}
    const QString& reasonName() const { return m_reasonName; }

private:
    QString m_reasonName;
};

// The app error of an HTTP-client failure: by kind, and for bad responses by status.
AppErrorPtr appErrorFromHttpError(const platform::HttpClientError& error);

// The error the result guard gives for any failure outside the family.
const AppErrorPtr& unexpectedAppError();

// The table message for an app error; none for anything else.
std::optional<QString> userMessageForError(const std::exception& error);
std::optional<QString> userMessageForError(const std::exception_ptr& error);

}  // namespace corvane
