#pragma once

#include "app/account/auth_repo.h"
#include "app/account/login/login_code_countdown.h"
#include "app/ui/toast/app_toast_message.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class AuthStateNotifier;

inline const QString kAgreementsNotLoadedMessage = QStringLiteral("请先加载并阅读用户协议和隐私政策");
inline const QString kAgreementNotAcceptedMessage = QStringLiteral("请先阅读并同意用户协议和隐私政策");
inline const QString kLoginSucceededMessage = QStringLiteral("登录成功");
inline const QString kCodeSentMessage = QStringLiteral("验证码已发送");

enum class LoginField { mobile, code, invite };

// The validation messages under the three fields ("mobile", "code", "invite").
struct LoginFormErrors {
    std::optional<QString> mobile;
    std::optional<QString> code;
    std::optional<QString> invite;

    std::optional<QString>& of(LoginField field);
    const std::optional<QString>& of(LoginField field) const;
    // The first field, in form order, that has a message.
    std::optional<LoginField> first() const;

    bool operator==(const LoginFormErrors&) const = default;
};

// The state and steps of the SMS login form: the consent gate, validation, the code request
// with its countdown and the login. The form shows what it holds and asks it to act.
class LoginController : public QObject {
    Q_OBJECT

public:
    LoginController(std::shared_ptr<AuthStateNotifier> auth, platform::Clock& clock, QObject* parent = nullptr);
    ~LoginController() override;

    // Whether both agreements have loaded; asked by the consent gate.
    void setAgreementsLoadedCheck(std::function<bool()> check) { m_agreementsLoaded = std::move(check); }
    // Whether the form is still shown; results that arrive after it closed change nothing.
    void setStillShownCheck(std::function<bool()> check) { m_stillShown = std::move(check); }

    // The user edited a field: its validation message goes, and with it a stale sign-out message.
    void fieldEdited(LoginField field, const QString& text);
    QString text(LoginField field) const;

    void setAgreementAccepted(bool accepted) { m_agreementAccepted = accepted; }
    bool agreementAccepted() const { return m_agreementAccepted; }

    const LoginFormErrors& errors() const { return m_errors; }
    int countdown() const { return m_countdown.remaining(); }
    // The code button: not while a code request runs nor while the countdown runs.
    bool canRequestCode() const;
    bool isLoggingIn() const;

    QCoro::Task<void> submit();
    QCoro::Task<void> sendCode();

signals:
    void errorsChanged();
    void countdownChanged(int seconds);
    void focusRequested(corvane::LoginField field);
    void focusCleared();
    void toastRequested(const corvane::AppToastMessage& toast);
    // The login is complete; the form closes with true, then toasts.
    void loginSucceeded(const corvane::LoginResult& result);

private:
    bool passesConsentGate();
    bool stillShown() const;
    void setErrors(LoginFormErrors errors);

    std::shared_ptr<AuthStateNotifier> m_auth;
    LoginCodeCountdown m_countdown;
    std::function<bool()> m_agreementsLoaded;
    std::function<bool()> m_stillShown;
    QString m_phone;
    QString m_code;
    QString m_invite;
    bool m_agreementAccepted = false;
    LoginFormErrors m_errors;
};

}  // namespace corvane
