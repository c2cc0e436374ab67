/*
 * Checks the path of a failure from where it is thrown to what the user sees. HTTP errors are
 * mapped by kind and status to typed app errors, each kind takes its user message and recovery
 * from a table, and the internal message stays apart from both. guardResult awaits an action and
 * turns what it throws into a result, while runGuardedRepositoryCall raises the mapped error again
 * with its own type. The actions used here suspend on a zero timer, so awaitTask has to run the
 * event loop for them.
 */
#include "app/core/api_envelope.h"
#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "app/core/app_result.h"
#include "platform/http_types.h"
#include "platform/logger.h"

#include <QTimer>

#include "tests/support/await_task.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <string>

using namespace corvane;
using corvane::testing::awaitTask;
using platform::HttpClientError;
using platform::HttpClientErrorKind;
using platform::HttpResponse;

namespace {

// The texts are written out here and not read from the table under test, so a changed entry in the
// table makes a test fail.
const QString kGeneric = QStringLiteral("发生异常，请稍后重试");
const QString kNetwork = QStringLiteral("网络连接失败，请检查网络后重试");
const QString kIncomplete = QStringLiteral("操作未完成，请稍后重试");
const QString kUpdated = QStringLiteral("内容已更新，请刷新后重试");
const QString kForbidden = QStringLiteral("你暂时没有执行此操作的权限");
const QString kNotFound = QStringLiteral("请求的内容不存在或已被移除");
const QString kCheckInput = QStringLiteral("请检查填写内容后重试");
const QString kSignIn = QStringLiteral("登录状态已过期，请重新登录");

// Without a status the error has no response at all, which is a case of its own for badResponse.
// The stack trace is the same each time, so tests can check that the mapping carries it over.
HttpClientError httpError(HttpClientErrorKind kind, QString message = {}, std::optional<int> status = std::nullopt) {
    std::optional<HttpResponse> response;
    if (status) {
        response.emplace();
        response->statusCode = *status;
    }
    return HttpClientError({.kind = kind,
                            .message = std::move(message),
                            .response = std::move(response),
                            .stackTrace = QStringLiteral("#0 fetch")});
}

// A further kind, as the workbench derives its own errors from the family.
class TaskInputError : public AppErrorOf<TaskInputError, ValidationError> {
public:
    // The class passes itself to AppErrorOf and names ValidationError as its base. So it is caught
    // and shown as a validation error, while clone and raise keep the TaskInputError type.
    static constexpr const char kTypeName[] = "TaskInputError";
    using AppErrorOf::AppErrorOf;
};

}  // namespace

TEST(AppError, HttpClientErrorsMapByKindAndStatusToTheirTableMessage) {
    struct Case {
        const char* name;
        HttpClientError error;
        std::string typeName;
        QString message;
        QString userMessage;
        AppErrorRecovery recovery;
        // Stays 0 in rows that expect another type. The loop uses this to notice a row that names
        // a status but got an error without one.
        int statusCode = 0;  // for HttpStatusError
    };
    using K = HttpClientErrorKind;
    const QString m = QStringLiteral("boom");
    // Only badResponse looks at the status. 401, 403, 404, 409 and 422 have types of their own,
    // and other codes such as 400 and 500 keep their number in an HttpStatusError. A badResponse
    // without any response is taken as 500. An empty message becomes "Network error", but a
    // cancelled request gets a fixed text even if it came with a message.
    const Case cases[] = {
        {"connection time-out", httpError(K::connectionTimeout, m), "NetworkError", m, kNetwork, AppErrorRecovery::retry},
        {"send time-out", httpError(K::sendTimeout, m), "NetworkError", m, kNetwork, AppErrorRecovery::retry},
        {"receive time-out", httpError(K::receiveTimeout, m), "NetworkError", m, kNetwork, AppErrorRecovery::retry},
        {"connection error", httpError(K::connectionError, m), "NetworkError", m, kNetwork, AppErrorRecovery::retry},
        {"bad certificate", httpError(K::badCertificate, m), "UnexpectedAppError", m, kGeneric, AppErrorRecovery::retry},
        {"unknown without message", httpError(K::unknown), "UnexpectedAppError", QStringLiteral("Network error"),
         kGeneric, AppErrorRecovery::retry},
        {"cancelled", httpError(K::cancel, QStringLiteral("aborted by user")), "UnexpectedAppError",
         QStringLiteral("请求已取消"), kGeneric, AppErrorRecovery::retry},
        {"401", httpError(K::badResponse, m, 401), "UnauthorizedError", m, kSignIn, AppErrorRecovery::signIn},
        {"403", httpError(K::badResponse, m, 403), "ForbiddenError", m, kForbidden, AppErrorRecovery::none},
        {"404", httpError(K::badResponse, m, 404), "NotFoundError", m, kNotFound, AppErrorRecovery::none},
        {"409 whatever the service wrote", httpError(K::badResponse, QStringLiteral("version mismatch"), 409),
         "ConflictError", QStringLiteral("version mismatch"), kUpdated, AppErrorRecovery::retry},
        {"422", httpError(K::badResponse, m, 422), "ValidationError", m, kCheckInput, AppErrorRecovery::none},
        {"500", httpError(K::badResponse, m, 500), "HttpStatusError", m, kGeneric, AppErrorRecovery::retry, 500},
        {"400", httpError(K::badResponse, m, 400), "HttpStatusError", m, kGeneric, AppErrorRecovery::retry, 400},
        {"no response", httpError(K::badResponse), "HttpStatusError", QStringLiteral("Network error"), kGeneric,
         AppErrorRecovery::retry, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AppErrorPtr error = appErrorFromHttpError(c.error);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->typeName().toStdString(), c.typeName);
        EXPECT_EQ(error->message(), c.message);
        EXPECT_EQ(error->userMessage(), c.userMessage);
        EXPECT_EQ(error->recovery(), c.recovery);
        // The trace has to survive in every row, whatever type the error was mapped to.
        EXPECT_EQ(error->stackTrace(), QStringLiteral("#0 fetch"));
        // The type name was compared above, but the status exists only on HttpStatusError, so it
        // needs the cast. The cast gives null for the other types.
        if (const auto* status = dynamic_cast<const HttpStatusError*>(error.get()))
            EXPECT_EQ(status->statusCode(), c.statusCode);
        else
            EXPECT_EQ(c.statusCode, 0);
    }
}

TEST(AppError, EveryKindShowsItsTableEntryAndNeverItsOwnMessage) {
    struct Case {
        const char* name;
        AppErrorPtr error;
        AppErrorKind kind;
        QString userMessage;
    };
    // All rows but one are built with this text, so a user message containing it would show that
    // internal detail leaks to the screen.
    const QString m = QStringLiteral("internal detail");
    // Different kinds may share one text: overloaded, unavailable and network all show the network
    // message. The derived validation row keeps its parent's kind, so a new subclass needs no
    // table entry of its own.
    const Case cases[] = {
        {"unexpected", std::make_shared<UnexpectedAppError>(m), AppErrorKind::unexpected, kGeneric},
        {"process-only revocation", std::make_shared<ProcessOnlyRevocationError>(m),
         AppErrorKind::processOnlyRevocation, kGeneric},
        {"format", std::make_shared<WorkbenchDataException>(m), AppErrorKind::format, kGeneric},
        {"app cancelled", std::make_shared<AppCancelledError>(m), AppErrorKind::appCancelled, kGeneric},
        {"overloaded", std::make_shared<AppOverloadedError>(m), AppErrorKind::overloaded, kNetwork},
        {"unavailable", std::make_shared<ServiceUnavailableError>(m), AppErrorKind::serviceUnavailable, kNetwork},
        {"business rule", std::make_shared<BusinessRuleError>(QStringLiteral("E1"), m), AppErrorKind::businessRule,
         kIncomplete},
        {"conflict", std::make_shared<ConflictError>(m), AppErrorKind::conflict, kUpdated},
        {"forbidden", std::make_shared<ForbiddenError>(m), AppErrorKind::forbidden, kForbidden},
        {"not found", std::make_shared<NotFoundError>(m), AppErrorKind::notFound, kNotFound},
        {"validation", std::make_shared<ValidationError>(m), AppErrorKind::validation, kCheckInput},
        {"derived validation", std::make_shared<TaskInputError>(m), AppErrorKind::validation, kCheckInput},
        {"unauthorized", std::make_shared<UnauthorizedError>(m), AppErrorKind::unauthorized, kSignIn},
        {"other status", std::make_shared<HttpStatusError>(418, m), AppErrorKind::httpStatus, kGeneric},
        {"network", std::make_shared<NetworkError>(m), AppErrorKind::network, kNetwork},
        // A stopped observation does not blame the network: the task may still be running.
        {"task observation stopped", std::make_shared<WorkbenchTaskObservationStoppedError>(QStringLiteral("timedOut")),
         AppErrorKind::taskObservationStopped, QStringLiteral("任务恢复状态暂时无法确认，请稍后重试")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.error->kind(), c.kind);
        EXPECT_EQ(c.error->userMessage(), c.userMessage);
        EXPECT_EQ(userMessageForError(*c.error), c.userMessage);
        // The stopped observation is left out because it is built from a reason and composes its
        // message from it, as checked after the loop.
        if (c.kind != AppErrorKind::taskObservationStopped) {
            EXPECT_EQ(QString::fromUtf8(c.error->what()), m);
        }
    }
    // Nine distinct texts appear in the rows above, one for each entry. A new entry in the table
    // needs a row here and a new count.
    EXPECT_EQ(AppUserFacingError::table().size(), 9u);
    EXPECT_EQ(WorkbenchTaskObservationStoppedError(QStringLiteral("timedOut")).message(),
              QStringLiteral("Workbench task observation stopped: timedOut."));
    EXPECT_EQ(WorkbenchTaskObservationStoppedError(QStringLiteral("timedOut")).recovery(), AppErrorRecovery::retry);
    EXPECT_EQ(userMessageForError(StateError(QStringLiteral("x"))), std::nullopt);
    // The overload for exception pointers finds the app error inside. A thrown int and an empty
    // pointer both give nullopt, so it may be called with whatever a catch-all handler has
    // captured.
    EXPECT_EQ(userMessageForError(std::make_exception_ptr(NotFoundError(m))), kNotFound);
    EXPECT_EQ(userMessageForError(std::make_exception_ptr(42)), std::nullopt);
    EXPECT_EQ(userMessageForError(std::exception_ptr()), std::nullopt);
}

TEST(AppError, ComparesByTypeAndFields) {
    const ValidationError base(QStringLiteral("bad"));
    const TaskInputError derived(QStringLiteral("bad"));
    EXPECT_EQ(base, ValidationError(QStringLiteral("bad")));
    EXPECT_EQ(base.hash(), ValidationError(QStringLiteral("bad")).hash());
    // Both directions are checked, because a comparison that accepted a subclass on one side only
    // would not be symmetric. Equal messages are not enough; the types must be the same.
    EXPECT_FALSE(base == derived);
    EXPECT_FALSE(derived == base);
    // The stack trace takes part in equality, so two errors with the same text but different
    // traces differ.
    EXPECT_FALSE(base == ValidationError(QStringLiteral("bad"), QStringLiteral("trace")));
    EXPECT_FALSE(BusinessRuleError(QStringLiteral("A"), QStringLiteral("m")) ==
                 BusinessRuleError(QStringLiteral("B"), QStringLiteral("m")));
    EXPECT_FALSE(HttpStatusError(500, QStringLiteral("m")) == HttpStatusError(502, QStringLiteral("m")));
    EXPECT_EQ(*derived.clone(), derived);
    // Raising through the clone must throw the derived type and not cut it down to
    // ValidationError, or handlers for TaskInputError would miss it.
    EXPECT_THROW(derived.clone()->raise(), TaskInputError);
}

namespace {

// One turn of the event loop, so that an action really suspends.
QCoro::Task<> nextTurn() {
    // The timer lives in the coroutine frame and so outlasts the suspension. With 0 milliseconds
    // it fires as soon as the event loop runs again, which resumes the coroutine without a real
    // wait.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(std::chrono::milliseconds(0));
    co_await timer;
}

template <class Error>
auto throwingAfterSuspension(Error error) {
    // The error is captured by the closure, not copied into the coroutine frame, and it is read
    // after the suspension. The closure must therefore live until the task has finished.
    return [error]() -> QCoro::Task<int> {
        co_await nextTurn();
        throw error;
    };
}

// Casting the pointer gives null for another type, where casting the reference would throw.
bool isStateError(const std::exception& e) { return dynamic_cast<const StateError*>(&e) != nullptr; }

const QString kTag = QStringLiteral("OrdersRepository.fetchOrder");

}  // namespace

TEST(GuardResult, TurnsEachFailureIntoAResultAndLogsUnderTheLabel) {
    struct Case {
        const char* name;
        std::function<QCoro::Task<int>()> action;
        AppErrorPtr expected;
        std::string logLine;
    };
    // Two log lines tell the cases apart. HTTP errors and errors of the app family keep their
    // meaning and are logged as failed. Everything else, even a thrown 42, becomes an
    // UnexpectedAppError with the general text, so its own message is lost to the caller, and is
    // logged as unexpected. The last action has no co_return and so is no coroutine: it throws out
    // of the call itself, before there is a task to await.
    const Case cases[] = {
        {"HTTP error mapped by status",
         throwingAfterSuspension(httpError(HttpClientErrorKind::badResponse, QStringLiteral("stale"), 409)),
         std::make_shared<ConflictError>(QStringLiteral("stale"), QStringLiteral("#0 fetch")),
         "OrdersRepository.fetchOrder failed"},
        {"cancelled request",
         throwingAfterSuspension(httpError(HttpClientErrorKind::cancel)),
         std::make_shared<UnexpectedAppError>(QStringLiteral("请求已取消"), QStringLiteral("#0 fetch")),
         "OrdersRepository.fetchOrder failed"},
        {"app error kept", throwingAfterSuspension(TaskInputError(QStringLiteral("orderId must be greater than zero"))),
         std::make_shared<TaskInputError>(QStringLiteral("orderId must be greater than zero")),
         "OrdersRepository.fetchOrder failed"},
        {"format failure unchanged",
         throwingAfterSuspension(WorkbenchDataException(QStringLiteral("order returned invalid string field id"))),
         std::make_shared<WorkbenchDataException>(QStringLiteral("order returned invalid string field id")),
         "OrdersRepository.fetchOrder failed"},
        {"state error", throwingAfterSuspension(StateError(QStringLiteral("closed"))),
         std::make_shared<UnexpectedAppError>(kGeneric), "OrdersRepository.fetchOrder unexpected error"},
        {"business failure outside the family",
         throwingAfterSuspension(WorkbenchBusinessFailure(QStringLiteral("E1"), QStringLiteral("busy"))),
         std::make_shared<UnexpectedAppError>(kGeneric), "OrdersRepository.fetchOrder unexpected error"},
        {"not an exception", throwingAfterSuspension(42), std::make_shared<UnexpectedAppError>(kGeneric),
         "OrdersRepository.fetchOrder unexpected error"},
        {"thrown before any task exists", []() -> QCoro::Task<int> { throw StateError(QStringLiteral("no client")); },
         std::make_shared<UnexpectedAppError>(kGeneric), "OrdersRepository.fetchOrder unexpected error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each row, so the count of one line below covers this row alone.
        platform::LogCapture log;
        // The test for rethrowing always says no, so every error has to come back as a result.
        const AppResult<int> result = awaitTask(guardResult(c.action, kTag, [](const std::exception&) { return false; }));
        ASSERT_TRUE(result.isFailure());
        // Compares type, message and stack trace. The HTTP rows must therefore keep their trace,
        // and the unexpected ones must have none.
        EXPECT_EQ(result.error(), *c.expected) << result.error().toString().toStdString();
        EXPECT_EQ(result.failure()->userMessage(), c.expected->userMessage());
        // An ASSERT, because the checks below index the first line.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].tag, kTag);
        EXPECT_EQ(log.lines()[0].message.toStdString(), c.logLine);
        EXPECT_EQ(log.lines()[0].level, platform::LogLevel::Debug);
    }
}

TEST(GuardResult, GivesSuccessesAndLetsOnlyAcceptedErrorsEscape) {
    platform::LogCapture log;
    const auto value = awaitTask(guardResult(
        []() -> QCoro::Task<QString> {
            co_await nextTurn();
            co_return QStringLiteral("order");
        },
        kTag));
    EXPECT_EQ(value, AppResult<QString>(AppSuccess<QString>{QStringLiteral("order")}));
    int calls = 0;
    // An action without a value goes through the same guard; the counter shows that it ran once
    // and was not repeated.
    const auto done = awaitTask(guardResult(
        [&calls]() -> QCoro::Task<> {
            co_await nextTurn();
            ++calls;
        },
        kTag));
    EXPECT_TRUE(done.isSuccess());
    EXPECT_EQ(calls, 1);
    // Has to stand before the failures below, which write to the same capture.
    EXPECT_TRUE(log.lines().empty());

    // The rethrow test sees only errors outside the family, and lets the original escape.
    try {
        awaitTask(guardResult(throwingAfterSuspension(StateError(QStringLiteral("closed"))), kTag, isStateError));
        ADD_FAILURE() << "not rethrown";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("closed"));
    }
    // NotFoundError belongs to the app family, so it is mapped without asking. The counter stays 0
    // and the error comes back as a result, although the function would have said yes.
    int asked = 0;
    const auto mapped = awaitTask(guardResult(
        throwingAfterSuspension(NotFoundError(QStringLiteral("gone"))), kTag, [&asked](const std::exception&) {
            ++asked;
            return true;
        }));
    EXPECT_EQ(mapped.error(), NotFoundError(QStringLiteral("gone")));
    EXPECT_EQ(asked, 0);
    // The NotFoundError is logged as failed, so this line can only come from the StateError that
    // was let through: an error is logged even when it escapes.
    EXPECT_TRUE(log.contains(QStringLiteral("OrdersRepository.fetchOrder unexpected error")));
}

TEST(GuardResult, RunGuardedRepositoryCallRaisesTheAppErrorWithItsOwnType) {
    EXPECT_EQ(awaitTask(runGuardedRepositoryCall([]() -> QCoro::Task<int> { co_return 7; }, kTag)), 7);

    try {
        // The handler below names the derived class, so an error cut down to ValidationError on
        // its way would not be caught there.
        awaitTask(runGuardedRepositoryCall(throwingAfterSuspension(TaskInputError(QStringLiteral("bad"))), kTag));
        ADD_FAILURE() << "no error";
    } catch (const TaskInputError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("bad"));
    }
    try {
        awaitTask(runGuardedRepositoryCall(
            throwingAfterSuspension(httpError(HttpClientErrorKind::badResponse, QStringLiteral("nope"), 401)), kTag));
        ADD_FAILURE() << "no error";
    } catch (const UnauthorizedError& e) {
        EXPECT_EQ(e.userMessage(), kSignIn);
    }
    try {
        awaitTask(runGuardedRepositoryCall(throwingAfterSuspension(StateError(QStringLiteral("x"))), kTag));
        ADD_FAILURE() << "no error";
    } catch (const UnexpectedAppError& e) {
        // The text of the StateError, x, does not reach the caller; the general message takes its
        // place.
        EXPECT_EQ(e.message(), kGeneric);
        EXPECT_TRUE(e.stackTrace().isEmpty());
    }
    // With isStateError the original leaves the guard unchanged. The call above without it gave an
    // UnexpectedAppError for the same failure.
    EXPECT_THROW(awaitTask(runGuardedRepositoryCall(
                     throwingAfterSuspension(StateError(QStringLiteral("x"))), kTag, isStateError)),
                 StateError);
    // An action without a value must also compile and finish without an error.
    awaitTask(runGuardedRepositoryCall([]() -> QCoro::Task<> { co_return; }, kTag));
}

TEST(AppResult, ValueOfAFailureRaisesAndErrorOfASuccessIsAStateError) {
    const AppResult<int> success(AppSuccess<int>{3});
    const AppResult<int> failure(AppFailure(ConflictError(QStringLiteral("v"))));
    EXPECT_EQ(success.value(), 3);
    // Asking a success for its error is a mistake of the caller and raises StateError. Asking a
    // failure for its value raises the very error it holds, here a ConflictError.
    EXPECT_THROW(success.error(), StateError);
    EXPECT_THROW(failure.value(), ConflictError);
    // Two failures are equal if their errors are, not only if they share one object: v equals v,
    // but not w.
    EXPECT_EQ(failure, AppResult<int>(AppFailure(ConflictError(QStringLiteral("v")))));
    EXPECT_FALSE(failure == AppResult<int>(AppFailure(ConflictError(QStringLiteral("w")))));
    EXPECT_FALSE(failure == success);
    // A null pointer is replaced by the general unexpected error, so a failure built this way
    // still has an error to show or raise.
    EXPECT_EQ(AppFailure(AppErrorPtr()).error(), *unexpectedAppError());
}
