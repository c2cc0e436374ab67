/*
 * Runs the login form's logic without touching a widget: it keeps the typed text, the messages and
 * the consent flag, and reports back through signals. Both submit and sendCode pass the consent
 * gate first, then validate, then await the shared auth notifier with trimmed text. Whether a
 * login or a code request is running is read from that notifier, not stored here.
 */
#include "app/account/login/login_controller.h"

#include "app/account/auth_state_notifier.h"
#include "app/account/login/login_validators.h"

namespace corvane {

std::optional<QString>& LoginFormErrors::of(LoginField field) {
    switch (field) {
    case LoginField::mobile: return mobile;
    case LoginField::code: return code;
    case LoginField::invite: return invite;
    }
    return mobile;
}

const std::optional<QString>& LoginFormErrors::of(LoginField field) const {
    return const_cast<LoginFormErrors*>(this)->of(field);
}

std::optional<LoginField> LoginFormErrors::first() const {
    for (const auto field : {LoginField::mobile, LoginField::code, LoginField::invite}) {
        if (of(field)) return field;
    }
    return std::nullopt;
}

LoginController::LoginController(std::shared_ptr<AuthStateNotifier> auth, platform::Clock& clock, QObject* parent)
    : QObject(parent), m_auth(std::move(auth)), m_countdown(clock, this) {
    connect(&m_countdown, &LoginCodeCountdown::changed, this, &LoginController::countdownChanged);
}

LoginController::~LoginController() = default;

QString LoginController::text(LoginField field) const {
    switch (field) {
    case LoginField::mobile: return m_phone;
    case LoginField::code: return m_code;
    case LoginField::invite: return m_invite;
    }
    return {};
}

void LoginController::fieldEdited(LoginField field, const QString& text) {
    switch (field) {
    case LoginField::mobile: m_phone = text; break;
    case LoginField::code: m_code = text; break;
    case LoginField::invite: m_invite = text; break;
    }
    // With no message on this field nothing is emitted, so ordinary typing causes no refresh.
    if (!m_errors.of(field)) return;
    auto next = m_errors;
    next.of(field).reset();
    setErrors(std::move(next));
    m_auth->clearMessage();
}

bool LoginController::canRequestCode() const {
    // The notifier's state covers the request itself; the countdown covers the wait that starts
    // once the code was sent.
    return m_auth->state().kind != AuthState::Kind::sendingCode && m_countdown.remaining() == 0;
}

bool LoginController::isLoggingIn() const { return m_auth->state().kind == AuthState::Kind::loading; }

// With no check set the form counts as shown.
bool LoginController::stillShown() const { return !m_stillShown || m_stillShown(); }

void LoginController::setErrors(LoginFormErrors errors) {
    if (errors == m_errors) return;
    m_errors = std::move(errors);
    emit errorsChanged();
}

bool LoginController::passesConsentGate() {
    // With no check set the agreements count as not loaded, so the gate stays shut.
    if (!m_agreementsLoaded || !m_agreementsLoaded()) {
        emit toastRequested({.tone = AppFeedbackTone::error, .message = kAgreementsNotLoadedMessage});
        return false;
    }
    if (!m_agreementAccepted) {
        emit toastRequested({.tone = AppFeedbackTone::info, .message = kAgreementNotAcceptedMessage});
        return false;
    }
    return true;
}

QCoro::Task<void> LoginController::submit() {
    if (!passesConsentGate()) co_return;
    // All three fields are validated together so that each message shows at once, while focus goes
    // to the first in form order: a bad code and a bad invite focus the code.
    setErrors({.mobile = validateLoginPhone(m_phone),
               .code = validateLoginCode(m_code),
               .invite = validateLoginInviteCode(m_invite)});
    if (const auto first = m_errors.first()) {
        emit focusRequested(*first);
        co_return;
    }
    emit focusCleared();

    // The controller may be deleted during the await, so self is tested before any member is used,
    // and the local shared pointer keeps the notifier alive for the call.
    QPointer self(this);
    const auto auth = m_auth;
    const auto result = co_await auth->loginWithSms(m_invite.trimmed(), m_phone.trimmed(), m_code.trimmed());
    if (!self || !result || !stillShown()) co_return;
    emit loginSucceeded(*result);
}

QCoro::Task<void> LoginController::sendCode() {
    if (!passesConsentGate()) co_return;
    if (const auto message = validateLoginPhone(m_phone)) {
        auto next = m_errors;
        next.mobile = message;
        setErrors(std::move(next));
        emit focusRequested(LoginField::mobile);
        co_return;
    }
    // Only the phone message is dropped; those under the code and invite fields stay.
    auto next = m_errors;
    next.mobile.reset();
    setErrors(std::move(next));

    QPointer self(this);
    const auto auth = m_auth;
    const bool sent = co_await auth->sendSmsCode(m_phone.trimmed());
    if (!self || !sent || !stillShown()) co_return;
    emit toastRequested({.tone = AppFeedbackTone::success, .message = kCodeSentMessage});
    m_countdown.start();
}

}  // namespace corvane
