#pragma once

#include "app/account/auth_session_view.h"
#include "app/account/load_state.h"
#include "app/account/session_identity.h"
#include "app/account/user_profile.h"
#include "app/core/app_error.h"
#include "app/core/app_result.h"
#include "platform/cancel_token.h"
#include "platform/http_types.h"
#include "platform/notifier.h"
#include "platform/provider_scope.h"
#include "platform/single_flight.h"

#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace corvane {

class ApiClient;

// A real-name answer whose envelope code was not 0. It keeps the service's own message, which
// alone tells an ID number bound to another account from any other refusal.
class RealNameServiceError : public AppErrorOf<RealNameServiceError, UnexpectedAppError> {
public:
    static constexpr const char kTypeName[] = "RealNameServiceError";
    using AppErrorOf::AppErrorOf;
    const QString& serviceMessage() const { return message(); }
};

// The status object of both real-name endpoints, read leniently: an unreadable status is 0.
RealNameAuthStatus parseRealNameAuthStatus(const nlohmann::json& object);

// The envelope of a real-name answer: code 0 with a data object gives the status; another code
// raises RealNameServiceError with the envelope's message; no data object raises
// WorkbenchDataException with missingDataMessage.
RealNameAuthStatus readRealNameEnvelope(const platform::HttpResponse& response, const QString& missingDataMessage);

class RealNameAuthRemoteDataSource {
public:
    explicit RealNameAuthRemoteDataSource(std::shared_ptr<ApiClient> api);

    QCoro::Task<RealNameAuthStatus> getStatus(platform::CancelToken cancel = {});
    QCoro::Task<RealNameAuthStatus> submit(QString idNumber, QString name);

private:
    std::shared_ptr<ApiClient> m_api;
};

class RealNameAuthRepo {
public:
    explicit RealNameAuthRepo(std::shared_ptr<RealNameAuthRemoteDataSource> remote);

    // Never throw; failures carry their app error.
    QCoro::Task<AppResult<RealNameAuthStatus>> getStatus(platform::CancelToken cancel = {});
    QCoro::Task<AppResult<RealNameAuthStatus>> submit(QString idNumber, QString name);

private:
    std::shared_ptr<RealNameAuthRemoteDataSource> m_remote;
};

// What a submission came to. ok only for a verified status; a status the service answered
// (pending, rejected) is kept, and so is the service's own message of a refusal.
struct RealNameSubmitOutcome {
    bool ok = false;
    std::optional<QString> message;
    std::optional<int> answeredStatus;
    std::optional<QString> serviceMessage;

    bool operator==(const RealNameSubmitOutcome&) const = default;
};

using RealNameLoadState = LoadState<RealNameAuthStatus>;

// The real-name status of the signed-in account. Nothing loads until someone asks; loads share
// one request; answers of an older request or another account are dropped.
class RealNameStatusNotifier : public platform::Notifier<RealNameLoadState> {
public:
    RealNameStatusNotifier(std::shared_ptr<RealNameAuthRepo> repo, std::optional<SessionIdentity> identity);

    // The running load, or a new one.
    QCoro::Task<void> loadOnce();
    QCoro::Task<RealNameSubmitOutcome> submit(QString name, QString idNumber);

    bool isSubmitting() const { return m_submitting; }
    void onSessionViewChanged(const AuthSessionView& view);
    // Ends the running load too: its request would otherwise keep the API client alive past the
    // scope that owns the client's clock.
    void dispose() {
        m_disposed = true;
        m_disposal.cancel();
    }

private:
    QCoro::Task<void> load();
    void release(int sequence, const std::optional<SessionIdentity>& identity);

    std::shared_ptr<RealNameAuthRepo> m_repo;
    std::optional<SessionIdentity> m_identity;
    int m_sequence = 0;
    bool m_disposed = false;
    bool m_submitting = false;
    int m_loadGeneration = 0;  // a session change forgets the running load
    platform::SingleFlight<int, void> m_running;
    platform::CancelSource m_disposal;
};

// "*" for each character of a short number; else its first 3 and last 4 around one "*" each.
QString maskIdNumber(const QString& idNumber);

// "该身份证号已绑定其他账号" when the message tells of a bound number, else
// "认证服务暂不可用，请稍后再试".
QString realNameErrorText(const std::optional<QString>& message);

// The input validators of the two fields: a message, or none when valid.
std::optional<QString> validateRealName(const QString& text);
std::optional<QString> validateIdNumber(const QString& text);

extern const platform::Provider<RealNameAuthRemoteDataSource> realNameAuthRemoteDataSourceProvider;
extern const platform::Provider<RealNameAuthRepo> realNameAuthRepoProvider;
extern const platform::Provider<RealNameStatusNotifier> realNameStatusNotifierProvider;

}  // namespace corvane
