#include "app/account/auth_state_notifier.h"

#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "platform/logger.h"

#include <QPointer>

namespace corvane {

namespace {

const QString kTag = QStringLiteral("AuthStateNotifier");

}  // namespace

AuthStateNotifier::AuthStateNotifier(std::shared_ptr<AuthRepo> repo, platform::Clock* clock, QObject* parent)
    : platform::Notifier<AuthState>(AuthState::initial(), parent), m_repo(std::move(repo)), m_clock(clock) {
    if (!m_repo) throw ArgumentError(QStringLiteral("repo"), QStringLiteral("must not be null"));
    if (!m_clock) {
        m_ownClock = std::make_unique<platform::QtClock>();
        m_clock = m_ownClock.get();
    }
}

AuthStateNotifier::~AuthStateNotifier() { supersedePending(); }

QCoro::Task<void> AuthStateNotifier::restoreSession() {
    QPointer self(this);
    const auto repo = m_repo;
    const int sequence = nextRequestSequence();
    setState(AuthState::loading());
    const auto result = co_await repo->getCurrentIdentity();
    if (!self || m_sequence != sequence) co_return;
    if (const auto* failure = result.failure()) {
        setState(AuthState::signedOut(failure->userMessage()));
    } else if (const auto& identity = result.success()->value) {
        setState(AuthState::signedIn(*identity));
    } else {
        setState(AuthState::signedOut());
    }
}

QCoro::Task<void> AuthStateNotifier::logout() {
    QPointer self(this);
    const auto repo = m_repo;
    const int sequence = nextRequestSequence();
    setState(AuthState::loading());
    const auto result = co_await repo->logout();
    if (!self || m_sequence != sequence) co_return;
    if (const auto* failure = result.failure()) {
        setState(AuthState::signedOut(failure->userMessage()));
    } else {
        setState(AuthState::signedOut());
    }
}

void AuthStateNotifier::signOutAfterExpiry(const AuthSessionSnapshot& snapshot) {
    const auto& current = state();
    // Another user who signed in meanwhile stays signed in.
    if (snapshot.subject && current.isSignedIn() && current.identity->id != *snapshot.subject) return;
    supersedePending();
    setState(AuthState::signedOut());
}

QCoro::Task<bool> AuthStateNotifier::handleSessionExpired(AuthSessionSnapshot snapshot) {
    QPointer self(this);
    const auto repo = m_repo;
    const int sequence = m_sequence;
    const auto result = co_await repo->expireSession(snapshot);
    if (!self) co_return result.isSuccess() && result.success()->value;
    if (const auto* failure = result.failure()) {
        platform::logDebug(kTag, QStringLiteral("Failed to expire auth session: ") + failure->error().typeName());
        // The session is dead in this process all the same.
        if (failure->kind() == AppErrorKind::processOnlyRevocation && m_sequence == sequence) {
            signOutAfterExpiry(snapshot);
        }
        co_return false;
    }
    if (!result.success()->value) co_return false;
    if (m_sequence == sequence) signOutAfterExpiry(snapshot);
    co_return true;
}

void AuthStateNotifier::updateIdentityName(QString userId, QString name) {
    const auto& current = state();
    if (!current.isSignedIn() || current.identity->id != userId) return;
    auto identity = *current.identity;
    identity.accountName = std::move(name);
    setState(AuthState::signedIn(identity));
    // Persisted in the background; the published state is what counts.
    [](std::shared_ptr<AuthRepo> repo, AuthIdentity changed) -> QCoro::Task<void> {
        const auto result = co_await repo->updateCurrentIdentity(std::move(changed));
        if (const auto* failure = result.failure()) {
            platform::logDebug(kTag, QStringLiteral("Failed to persist updated user to cache: ") +
                                         failure->error().typeName());
        }
    }(m_repo, std::move(identity));
}

void AuthStateNotifier::clearMessage() {
    const auto& current = state();
    if (current.kind != AuthState::Kind::signedOut || !current.message) return;
    supersedePending();
    setState(AuthState::signedOut());
}

QCoro::Task<bool> AuthStateNotifier::sendSmsCode(QString phone) {
    const auto kind = state().kind;
    const bool tooSoon = m_lastCodeRequestAt && m_clock->elapsed() - *m_lastCodeRequestAt < kSmsCodeInterval;
    if (m_codeRequestInProgress || tooSoon || kind == AuthState::Kind::sendingCode ||
        kind == AuthState::Kind::loading) {
        co_return false;
    }

    QPointer self(this);
    const auto repo = m_repo;
    const int sequence = nextRequestSequence();
    m_codeRequestInProgress = true;
    m_lastCodeRequestAt = m_clock->elapsed();
    setState(AuthState::sendingCode());
    const auto result = co_await repo->sendSmsCode(std::move(phone));
    if (!self) co_return false;
    m_codeRequestInProgress = false;
    if (m_sequence != sequence) co_return false;
    if (const auto* failure = result.failure()) {
        setState(AuthState::signedOut(failure->userMessage()));
        co_return false;
    }
    setState(AuthState::codeSent());
    co_return true;
}

QCoro::Task<std::optional<LoginResult>> AuthStateNotifier::loginWithSms(QString inviteCode, QString phone,
                                                                        QString code) {
    const auto kind = state().kind;
    if (kind == AuthState::Kind::loading || kind == AuthState::Kind::sendingCode) co_return std::nullopt;

    QPointer self(this);
    const auto repo = m_repo;
    const int sequence = nextRequestSequence();
    setState(AuthState::loading());
    auto result = co_await repo->loginWithSms(std::move(inviteCode), std::move(phone), std::move(code));
    if (!self || m_sequence != sequence) co_return std::nullopt;
    if (const auto* failure = result.failure()) {
        setState(AuthState::signedOut(failure->userMessage()));
        co_return std::nullopt;
    }
    auto login = std::move(result).value();
    setState(AuthState::signedIn(login.identity));
    co_return login;
}

QCoro::Task<AppResult<QString>> AuthStateNotifier::getAccountCancellationPhone() {
    const auto repo = m_repo;
    co_return co_await repo->getAccountCancellationPhone();
}

QCoro::Task<AppResult<void>> AuthStateNotifier::sendAccountCancellationCode(QString phone) {
    const auto repo = m_repo;
    co_return co_await repo->sendAccountCancellationCode(std::move(phone));
}

QCoro::Task<AppResult<void>> AuthStateNotifier::cancelAccount(QString code) {
    QPointer self(this);
    const auto repo = m_repo;
    const std::optional<QString> userId = state().isSignedIn() ? std::optional(state().identity->id) : std::nullopt;
    auto result = co_await repo->cancelAccount(std::move(code));
    if (!self || result.isFailure()) co_return result;
    if (userId && state().isSignedIn() && state().identity->id == *userId) {
        supersedePending();
        setState(AuthState::signedOut());
    }
    co_return result;
}

namespace {

// Free coroutines: a coroutine lambda kept in a std::function would lose its captures when the
// function object goes away while it waits.
QCoro::Task<void> logoutVia(QPointer<AuthStateNotifier> target) {
    if (target) co_await target->logout();
}

QCoro::Task<void> restoreVia(QPointer<AuthStateNotifier> target) {
    if (target) co_await target->restoreSession();
}

QCoro::Task<AppResult<QString>> cancellationPhoneVia(QPointer<AuthStateNotifier> target) {
    if (!target) co_return AppResult<QString>();
    co_return co_await target->getAccountCancellationPhone();
}

QCoro::Task<AppResult<void>> cancellationCodeVia(QPointer<AuthStateNotifier> target, QString phone) {
    if (!target) co_return AppResult<void>();
    co_return co_await target->sendAccountCancellationCode(std::move(phone));
}

QCoro::Task<AppResult<void>> cancelAccountVia(QPointer<AuthStateNotifier> target, QString code) {
    if (!target) co_return AppResult<void>();
    co_return co_await target->cancelAccount(std::move(code));
}

QCoro::Task<bool> expireVia(QPointer<AuthStateNotifier> target, AuthSessionSnapshot snapshot) {
    if (!target) co_return false;
    co_return co_await target->handleSessionExpired(std::move(snapshot));
}

}  // namespace

AuthStateActions AuthStateActions::boundTo(AuthStateNotifier* notifier) {
    QPointer<AuthStateNotifier> target(notifier);
    return {
        .logout = [target] { return logoutVia(target); },
        .handleSessionExpired =
            [target](AuthSessionSnapshot snapshot) { return expireVia(target, std::move(snapshot)); },
        .restoreSession = [target] { return restoreVia(target); },
        .updateIdentityName =
            [target](QString userId, QString name) {
                if (target) target->updateIdentityName(std::move(userId), std::move(name));
            },
        .getAccountCancellationPhone = [target] { return cancellationPhoneVia(target); },
        .sendAccountCancellationCode = [target](QString phone) { return cancellationCodeVia(target, std::move(phone)); },
        .cancelAccount = [target](QString code) { return cancelAccountVia(target, std::move(code)); },
    };
}

const platform::Provider<AuthStateNotifier> authStateNotifierProvider{
    QStringLiteral("authStateNotifier"), [](platform::ProviderRef& ref) {
        auto notifier = std::make_shared<AuthStateNotifier>(ref.watch(authRepoProvider));
        ref.onDispose([raw = notifier.get()] { raw->supersedePending(); });
        return notifier;
    }};

}  // namespace corvane
