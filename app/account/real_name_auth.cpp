#include "app/account/real_name_auth.h"

#include "app/account/api_auth_interceptor.h"
#include "app/core/api_client.h"
#include "app/core/api_envelope.h"
#include "app/core/api_request.h"
#include "app/core/app_exceptions.h"
#include "app/core/json_validators.h"

#include <QPointer>

#include <limits>

namespace corvane {

namespace {

using nlohmann::json;

const QString kStatusPath = QStringLiteral("/api/mobile/user/auth/status");
const QString kSubmitPath = QStringLiteral("/api/mobile/user/auth/submit");

QString textOr(const json& object, std::string_view key, const QString& fallback = {}) {
    return jsonStringOrNull(jsonFieldOrNull(object, key)).value_or(fallback);
}

}  // namespace

RealNameAuthStatus parseRealNameAuthStatus(const json& object) {
    RealNameAuthStatus status;
    const qint64 number = jsonIntOr(jsonFieldOrNull(object, "status"), 0);
    // Only 1 and 2 mean something; a number beyond int behaves as not verified, like 0.
    status.status = number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max() ? int(number) : 0;
    status.statusName = textOr(object, "status_name", QStringLiteral("未认证"));
    status.realName = textOr(object, "real_name");
    status.idCard = textOr(object, "id_card");
    status.idCardFrontUrl = textOr(object, "id_card_front_url");
    status.idCardBackUrl = textOr(object, "id_card_back_url");
    status.rejectReason = textOr(object, "reject_reason");
    const auto& verifiedAt = jsonFieldOrNull(object, "verified_at");
    if (!verifiedAt.is_null()) status.verifiedAt = jsonStringOrNull(verifiedAt).value_or(QString());
    return status;
}

RealNameAuthStatus readRealNameEnvelope(const platform::HttpResponse& response, const QString& missingDataMessage) {
    const ApiEnvelope envelope = ApiEnvelope::fromJson(response.body);
    if (envelope.code != 0) throw RealNameServiceError(envelope.message);
    if (!envelope.data) throw WorkbenchDataException(missingDataMessage);
    return parseRealNameAuthStatus(*envelope.data);
}

// ---- remote ----

RealNameAuthRemoteDataSource::RealNameAuthRemoteDataSource(std::shared_ptr<ApiClient> api) : m_api(std::move(api)) {
    if (!m_api) throw ArgumentError(QStringLiteral("api"), QStringLiteral("must not be null"));
}

QCoro::Task<RealNameAuthStatus> RealNameAuthRemoteDataSource::getStatus(platform::CancelToken cancel) {
    const auto api = m_api;
    const auto response = co_await guardApiRequest(QStringLiteral("Failed to get auth status"),
                                                   api->get(kStatusPath, {}, {}, std::move(cancel)));
    co_return readRealNameEnvelope(response, QStringLiteral("Auth status response missing data field"));
}

QCoro::Task<RealNameAuthStatus> RealNameAuthRemoteDataSource::submit(QString idNumber, QString name) {
    const auto api = m_api;
    json body{{"real_name", name.toStdString()}, {"id_card", idNumber.toStdString()}};
    const auto response =
        co_await guardApiRequest(QStringLiteral("Failed to submit auth"), api->post(kSubmitPath, std::move(body)));
    co_return readRealNameEnvelope(response, QStringLiteral("Auth submit response missing data field"));
}

// ---- repository ----

RealNameAuthRepo::RealNameAuthRepo(std::shared_ptr<RealNameAuthRemoteDataSource> remote) : m_remote(std::move(remote)) {
    if (!m_remote) throw ArgumentError(QStringLiteral("remote"), QStringLiteral("must not be null"));
}

QCoro::Task<AppResult<RealNameAuthStatus>> RealNameAuthRepo::getStatus(platform::CancelToken cancel) {
    const auto remote = m_remote;
    auto call = [remote, cancel = std::move(cancel)] { return remote->getStatus(cancel); };
    co_return co_await guardResult(std::move(call), QStringLiteral("RealNameAuthRepo.getStatus"));
}

QCoro::Task<AppResult<RealNameAuthStatus>> RealNameAuthRepo::submit(QString idNumber, QString name) {
    const auto remote = m_remote;
    auto call = [remote, idNumber, name] { return remote->submit(idNumber, name); };
    co_return co_await guardResult(std::move(call), QStringLiteral("RealNameAuthRepo.submit"));
}

// ---- notifier ----

RealNameStatusNotifier::RealNameStatusNotifier(std::shared_ptr<RealNameAuthRepo> repo,
                                               std::optional<SessionIdentity> identity)
    : m_repo(std::move(repo)), m_identity(std::move(identity)) {}

QCoro::Task<void> RealNameStatusNotifier::loadOnce() {
    QPointer self(this);
    auto start = [self]() -> QCoro::Task<void> {
        if (self) co_await self->load();
    };
    co_await m_running.run(m_loadGeneration, std::move(start));
}

QCoro::Task<void> RealNameStatusNotifier::load() {
    if (!m_identity) {
        setState(RealNameLoadState::loading());
        co_return;
    }
    QPointer self(this);
    const int sequence = ++m_sequence;
    const SessionIdentity identity = *m_identity;
    setState(RealNameLoadState::loading());
    const auto repo = m_repo;
    const auto result = co_await repo->getStatus(m_disposal.token());
    if (!self || m_disposed || sequence != m_sequence || m_identity != identity) co_return;
    if (const auto* success = result.success()) {
        setState(RealNameLoadState::data(success->value));
    } else {
        setState(RealNameLoadState::error(result.failure()->userMessage()));
    }
}

QCoro::Task<RealNameSubmitOutcome> RealNameStatusNotifier::submit(QString name, QString idNumber) {
    if (m_submitting) co_return RealNameSubmitOutcome{.ok = false, .message = QStringLiteral("认证提交中，请稍候")};
    if (!m_identity) co_return RealNameSubmitOutcome{.ok = false, .message = QStringLiteral("请先登录")};
    QPointer self(this);
    m_submitting = true;
    const int sequence = ++m_sequence;
    const std::optional<SessionIdentity> identity = m_identity;
    const auto repo = m_repo;
    const auto result = co_await repo->submit(idNumber, name);
    if (!self) co_return RealNameSubmitOutcome{.ok = false, .message = QStringLiteral("认证状态已变更，请重试")};
    if (m_disposed || sequence != m_sequence || m_identity != identity) {
        release(sequence, identity);
        co_return RealNameSubmitOutcome{.ok = false, .message = QStringLiteral("认证状态已变更，请重试")};
    }
    if (const auto* success = result.success()) {
        const RealNameAuthStatus status = success->value;
        setState(RealNameLoadState::data(status));
        release(sequence, identity);
        if (status.isVerified()) co_return RealNameSubmitOutcome{.ok = true, .answeredStatus = status.status};
        co_return RealNameSubmitOutcome{
            .ok = false, .message = QStringLiteral("认证未通过，请检查信息"), .answeredStatus = status.status};
    }
    const AppFailure& failure = *result.failure();
    setState(RealNameLoadState::error(failure.userMessage()));
    release(sequence, identity);
    std::optional<QString> serviceMessage;
    if (const auto* refused = dynamic_cast<const RealNameServiceError*>(&failure.error())) {
        serviceMessage = refused->serviceMessage();
    }
    co_return RealNameSubmitOutcome{.ok = false, .message = failure.userMessage(), .serviceMessage = serviceMessage};
}

void RealNameStatusNotifier::release(int sequence, const std::optional<SessionIdentity>& identity) {
    if (sequence == m_sequence && identity == m_identity) m_submitting = false;
}

void RealNameStatusNotifier::onSessionViewChanged(const AuthSessionView& view) {
    const auto identity = sessionIdentityOf(view);
    if (identity == m_identity) return;
    m_identity = identity;
    ++m_sequence;
    ++m_loadGeneration;
    m_submitting = false;
    setState(RealNameLoadState::loading());
}

// ---- helpers ----

QString maskIdNumber(const QString& idNumber) {
    const QString trimmed = idNumber.trimmed();
    if (trimmed.size() <= 7) return QString(trimmed.size(), QLatin1Char('*'));
    return trimmed.left(3) + QString(trimmed.size() - 7, QLatin1Char('*')) + trimmed.right(4);
}

QString realNameErrorText(const std::optional<QString>& message) {
    const QString text = message.value_or(QString()).trimmed();
    if (text.contains(QStringLiteral("已被")) || text.contains(QStringLiteral("已绑定"))) {
        return QStringLiteral("该身份证号已绑定其他账号");
    }
    return QStringLiteral("认证服务暂不可用，请稍后再试");
}

std::optional<QString> validateRealName(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("请输入姓名");
    if (trimmed.size() < 2) return QStringLiteral("姓名需至少 2 个字符");
    return std::nullopt;
}

std::optional<QString> validateIdNumber(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("请输入身份证号");
    if (trimmed.size() != 18) return QStringLiteral("请输入正确的身份证号（18 位）");
    return std::nullopt;
}

// ---- providers ----

const platform::Provider<RealNameAuthRemoteDataSource> realNameAuthRemoteDataSourceProvider{
    QStringLiteral("realNameAuthRemoteDataSource"), [](platform::ProviderRef& ref) {
        return std::make_shared<RealNameAuthRemoteDataSource>(ref.watch(apiClientProvider));
    }};

const platform::Provider<RealNameAuthRepo> realNameAuthRepoProvider{
    QStringLiteral("realNameAuthRepo"), [](platform::ProviderRef& ref) {
        return std::make_shared<RealNameAuthRepo>(ref.watch(realNameAuthRemoteDataSourceProvider));
    }};

const platform::Provider<RealNameStatusNotifier> realNameStatusNotifierProvider{
    QStringLiteral("realNameStatusNotifier"), [](platform::ProviderRef& ref) {
        const auto view = ref.read(authSessionViewProvider);
        auto notifier =
            std::make_shared<RealNameStatusNotifier>(ref.watch(realNameAuthRepoProvider), view->sessionIdentity());
        ref.onDispose([raw = notifier.get()] { raw->dispose(); });
        std::weak_ptr<RealNameStatusNotifier> weak = notifier;
        ref.listen(authSessionViewProvider, [weak](AuthSessionViewNotifier& changed) {
            if (auto alive = weak.lock()) alive->onSessionViewChanged(changed.state());
        });
        return notifier;
    }};

}  // namespace corvane
