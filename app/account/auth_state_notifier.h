#pragma once

#include "app/account/auth_repo.h"
#include "app/account/auth_session_snapshot.h"
#include "app/account/auth_state.h"
#include "platform/clock.h"
#include "platform/notifier.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

// The app-wide sign-in state. Each operation that publishes a result takes a request sequence
// and publishes only while it is unchanged, so a later operation (or a reset) wins over an
// answer that arrives late.
class AuthStateNotifier : public platform::Notifier<AuthState> {
public:
    // The auth state refuses a new login code within this time of the previous request.
    static constexpr std::chrono::seconds kSmsCodeInterval{60};

    // The clock measures the code interval; without one the notifier keeps a Qt clock.
    explicit AuthStateNotifier(std::shared_ptr<AuthRepo> repo, platform::Clock* clock = nullptr,
                               QObject* parent = nullptr);
    ~AuthStateNotifier() override;

    int nextRequestSequence() { return ++m_sequence; }
    // Drops every pending answer.
    void supersedePending() { ++m_sequence; }
    int requestSequence() const { return m_sequence; }

    // Called once after the first frame: signed in with the session's identity, or signed out.
    QCoro::Task<void> restoreSession();
    QCoro::Task<void> logout();
    // The API client's session-expiry callback: revokes the snapshot's session and signs out
    // when it was the signed-in one. True when the session was revoked now.
    QCoro::Task<bool> handleSessionExpired(AuthSessionSnapshot snapshot);
    // After a profile load or edit: the signed-in identity with the new account name.
    void updateIdentityName(QString userId, QString name);
    // Drops the message of a signed-out state (the user edits the login form).
    void clearMessage();

    // The login form's operations. sendSmsCode answers false at once while another code request
    // runs, within 60 s of the previous one, or while a login or code request is in progress.
    QCoro::Task<bool> sendSmsCode(QString phone);
    QCoro::Task<std::optional<LoginResult>> loginWithSms(QString inviteCode, QString phone, QString code);

    // The account cancellation. The first two leave the state as it is; a successful
    // cancellation signs out, unless another account has signed in meanwhile.
    QCoro::Task<AppResult<QString>> getAccountCancellationPhone();
    QCoro::Task<AppResult<void>> sendAccountCancellationCode(QString phone);
    QCoro::Task<AppResult<void>> cancelAccount(QString code);

private:
    void signOutAfterExpiry(const AuthSessionSnapshot& snapshot);

    std::shared_ptr<AuthRepo> m_repo;
    std::unique_ptr<platform::Clock> m_ownClock;
    platform::Clock* m_clock = nullptr;
    int m_sequence = 0;
    bool m_codeRequestInProgress = false;
    std::optional<platform::Clock::Duration> m_lastCodeRequestAt;  // the code stopwatch; none while stopped
};

// The notifier's operations for code that must not hold the notifier itself (the API client's
// session-expiry callback, the profile pages). Bound to one notifier; calls after it is gone do
// nothing and answer false.
struct AuthStateActions {
    std::function<QCoro::Task<void>()> logout;
    std::function<QCoro::Task<bool>(AuthSessionSnapshot)> handleSessionExpired;
    std::function<QCoro::Task<void>()> restoreSession;
    std::function<void(QString userId, QString name)> updateIdentityName;
    std::function<QCoro::Task<AppResult<QString>>()> getAccountCancellationPhone;
    std::function<QCoro::Task<AppResult<void>>(QString phone)> sendAccountCancellationCode;
    std::function<QCoro::Task<AppResult<void>>(QString code)> cancelAccount;

    static AuthStateActions boundTo(AuthStateNotifier* notifier);
};

// The auth state of this scope; pending answers are dropped when it is disposed.
extern const platform::Provider<AuthStateNotifier> authStateNotifierProvider;

}  // namespace corvane
