/*
 * Maps failures to app errors and app errors to the few texts a user may see. HTTP-client failures
 * are sorted by kind, and bad responses further by status code, into concrete AppError types. Each
 * kind then selects one row of a fixed table holding the message and the recovery. The error's own
 * message stays separate from that row.
 */
#include "app/core/app_error.h"

#include "platform/http_types.h"

#include <typeinfo>

namespace corvane {
namespace {

using platform::HttpClientErrorKind;

// These values are indexes into AppUserFacingError::table(), so their order must match the rows
// there. The enum is unscoped so that it converts to an index without a cast.
enum TableEntry {
    kGeneric,
    kNetwork,
    kIncomplete,
    kUpdated,
    kForbidden,
    kNotFound,
    kCheckInput,
    kSignIn,
    kTaskStateUnknown,
};

const QString& cancelledRequestMessage() {
    static const QString text = QStringLiteral("请求已取消");
    return text;
}

const QString& missingMessage() {
    static const QString text = QStringLiteral("Network error");
    return text;
}

// The switch has no default, so compilers can warn when a new kind is not listed. The return after
// it covers values outside the enum.
TableEntry entryForKind(AppErrorKind kind) {
    switch (kind) {
    case AppErrorKind::unexpected:
    case AppErrorKind::processOnlyRevocation:
    case AppErrorKind::format:
    case AppErrorKind::appCancelled:
    case AppErrorKind::httpStatus: return kGeneric;
    case AppErrorKind::overloaded:
    case AppErrorKind::serviceUnavailable:
    case AppErrorKind::network: return kNetwork;
    case AppErrorKind::businessRule: return kIncomplete;
    case AppErrorKind::conflict: return kUpdated;
    case AppErrorKind::forbidden: return kForbidden;
    case AppErrorKind::notFound: return kNotFound;
    case AppErrorKind::validation: return kCheckInput;
    case AppErrorKind::unauthorized: return kSignIn;
    case AppErrorKind::taskObservationStopped: return kTaskStateUnknown;
    }
    return kGeneric;
}

AppErrorPtr appErrorForStatus(const std::optional<int>& status, const QString& message, const QString& stackTrace) {
    // A bad response without a status is recorded as 500.
    if (!status) return std::make_shared<HttpStatusError>(500, message, stackTrace);
    switch (*status) {
    case 401: return std::make_shared<UnauthorizedError>(message, stackTrace);
    case 403: return std::make_shared<ForbiddenError>(message, stackTrace);
    case 404: return std::make_shared<NotFoundError>(message, stackTrace);
    case 409: return std::make_shared<ConflictError>(message, stackTrace);
    case 422: return std::make_shared<ValidationError>(message, stackTrace);
    // Other codes keep their number but share one kind. A 503 becomes HttpStatusError(503), not
    // ServiceUnavailableError, so the user sees the generic text and not the network one.
    default: return std::make_shared<HttpStatusError>(*status, message, stackTrace);
    }
}

}  // namespace

QString toString(AppErrorRecovery recovery) {
    switch (recovery) {
    case AppErrorRecovery::retry: return QStringLiteral("AppErrorRecovery.retry");
    case AppErrorRecovery::none: return QStringLiteral("AppErrorRecovery.none");
    case AppErrorRecovery::signIn: return QStringLiteral("AppErrorRecovery.signIn");
    }
    return {};
}

const std::array<AppUserFacingError, 9>& AppUserFacingError::table() {
    // Row order follows TableEntry: a conflict maps to kUpdated, which is 3, and so to the fourth
    // row, "内容已更新，请刷新后重试". Inserting or moving a row means changing the enum with it.
    static const std::array<AppUserFacingError, 9> entries{{
        {QStringLiteral("发生异常，请稍后重试"), AppErrorRecovery::retry},
        {QStringLiteral("网络连接失败，请检查网络后重试"), AppErrorRecovery::retry},
        {QStringLiteral("操作未完成，请稍后重试"), AppErrorRecovery::retry},
        {QStringLiteral("内容已更新，请刷新后重试"), AppErrorRecovery::retry},
        {QStringLiteral("你暂时没有执行此操作的权限"), AppErrorRecovery::none},
        {QStringLiteral("请求的内容不存在或已被移除"), AppErrorRecovery::none},
        {QStringLiteral("请检查填写内容后重试"), AppErrorRecovery::none},
        {QStringLiteral("登录状态已过期，请重新登录"), AppErrorRecovery::signIn},
        {QStringLiteral("任务恢复状态暂时无法确认，请稍后重试"), AppErrorRecovery::retry},
    }};
    return entries;
}

const AppUserFacingError& AppUserFacingError::forKind(AppErrorKind kind) { return table()[entryForKind(kind)]; }

// m_what is made from m_message because the message parameter has already been moved from. This
// relies on m_message being declared before m_what. The stored copy gives what() a pointer that
// stays valid as long as the error does.
AppError::AppError(AppErrorKind kind, QString message, QString stackTrace)
    : m_kind(kind), m_message(std::move(message)), m_stackTrace(std::move(stackTrace)),
      m_what(m_message.toStdString()) {}

QString AppError::toString() const { return typeName() + QLatin1Char('(') + m_message + QLatin1Char(')'); }

bool AppError::operator==(const AppError& other) const {
    if (this == &other) return true;
    // The type comparison must come first: sameExtraFields casts other to its own class without a
    // check, and the short circuit keeps it from running on another type. Stack traces count too,
    // so the same failure with two different traces is unequal.
    return typeid(*this) == typeid(other) && m_kind == other.m_kind && m_message == other.m_message &&
           m_stackTrace == other.m_stackTrace && sameExtraFields(other);
}

std::size_t AppError::hash() const {
    // Mixes in the same parts that equality compares, so equal errors hash alike. The type's
    // hash_code may change between runs, so the result is not fit for storing.
    return hashCombine(hashCombine(typeid(*this).hash_code(), hashValues(m_kind, m_message, m_stackTrace)),
                       extraFieldsHash());
}

AppErrorPtr appErrorFromHttpError(const platform::HttpClientError& error) {
    // The substitute text is only the error's internal message; what the user sees still depends
    // on the kind chosen below.
    const QString message = error.hasMessage() ? error.message() : missingMessage();
    const QString& stackTrace = error.stackTrace();
    switch (error.kind()) {
    case HttpClientErrorKind::connectionTimeout:
    case HttpClientErrorKind::sendTimeout:
    case HttpClientErrorKind::receiveTimeout:
    case HttpClientErrorKind::connectionError: return std::make_shared<NetworkError>(message, stackTrace);
    case HttpClientErrorKind::badCertificate:
    // A bad certificate is grouped with unknown failures, so the user gets the generic text and no
    // advice to check the network.
    case HttpClientErrorKind::unknown: return std::make_shared<UnexpectedAppError>(message, stackTrace);
    // The client's own message is replaced by a fixed one, while the stack trace is kept. Being of
    // the unexpected kind, a cancellation shows the generic text if it reaches a screen.
    case HttpClientErrorKind::cancel: return std::make_shared<UnexpectedAppError>(cancelledRequestMessage(), stackTrace);
    case HttpClientErrorKind::badResponse: return appErrorForStatus(error.statusCode(), message, stackTrace);
    }
    return std::make_shared<UnexpectedAppError>(message, stackTrace);
}

const AppErrorPtr& unexpectedAppError() {
    // One immutable instance is shared by all callers. It carries the generic row's text as its
    // message and has no stack trace.
    static const AppErrorPtr error =
        std::make_shared<UnexpectedAppError>(AppUserFacingError::table()[kGeneric].message);
    return error;
}

std::optional<QString> userMessageForError(const std::exception& error) {
    // The cast also matches every class derived from AppError, and it gives null for other
    // exceptions.
    if (const auto* appError = dynamic_cast<const AppError*>(&error)) return appError->userMessage();
    return std::nullopt;
}

std::optional<QString> userMessageForError(const std::exception_ptr& error) {
    // Rethrowing a null exception_ptr is undefined behaviour, so an empty one has to be answered
    // first.
    if (!error) return std::nullopt;
    try {
        // An exception_ptr can be inspected only by rethrowing it. Catching by reference keeps the
        // concrete type, and the last handler also takes thrown values that are not
        // std::exception.
        std::rethrow_exception(error);
    } catch (const AppError& appError) {
        return appError.userMessage();
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace corvane
