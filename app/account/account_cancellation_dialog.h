/*
 * Declares the account cancellation dialog, the set of callables it works with and a coroutine
 * that opens it and waits for the outcome. The dialog keeps its progress in a few flags and one
 * optional error, and its widgets are redrawn from them by refresh. The object names are public
 * constants and the accessors expose state and widgets, so outside code can find and inspect the
 * parts without owning them.
 */
#pragma once

#include "app/account/auth_state_notifier.h"
#include "app/account/login/login_code_countdown.h"
#include "app/ui/widgets/app_dialog.h"

#include <QCoroTask>

class QCheckBox;
class QLabel;
class QSpacerItem;

namespace corvane {

class AppButton;
class AppIconButton;
class AppInlineNotice;
class AppLoadingIndicator;
class AppTextField;

// What the profile centre hands the cancellation dialog.
struct AccountActions {
    std::function<QCoro::Task<void>()> logout;
    // Yields the bound phone number or a failure. The dialog returns early if this or either of
    // the next two callables is empty.
    std::function<QCoro::Task<AppResult<QString>>()> getAccountCancellationPhone;
    std::function<QCoro::Task<AppResult<void>>(QString phone)> sendAccountCancellationCode;
    std::function<QCoro::Task<AppResult<void>>(QString code)> cancelAccount;

    static AccountActions from(const AuthStateActions& actions);
};

// "注销账号" in two steps: the warning with its acknowledgement, then the bound phone, an SMS
// code and the cancellation. Closes with true once the account is cancelled.
class AccountCancellationDialog : public AppDialog {
    Q_OBJECT

public:
    static constexpr char kKey[] = "account-cancellation-dialog";
    static constexpr char kWarningKey[] = "account-cancellation-warning";
    static constexpr char kCodeStepKey[] = "account-cancellation-code-step";
    static constexpr char kAcknowledgeKey[] = "account-cancellation-acknowledge";
    static constexpr char kLoadingKey[] = "account-cancellation-loading";
    static constexpr char kNoticeKey[] = "account-cancellation-notice";
    static constexpr char kPhoneKey[] = "account-cancellation-phone";
    static constexpr char kCodeKey[] = "account-cancellation-code";
    static constexpr char kSendCodeKey[] = "account-cancellation-send-code";
    static constexpr char kCancelKey[] = "account-cancellation-cancel";
    static constexpr char kContinueKey[] = "account-cancellation-continue";
    static constexpr char kConfirmKey[] = "account-cancellation-confirm";
    static constexpr char kCloseKey[] = "account-cancellation-close";
    // Defined in the source file; also used to recognise a format error in errorMessage().
    static const QString kCodeFormatMessage;  // "请输入 4-6 位数字验证码"

    AccountCancellationDialog(AccountActions actions, platform::Clock& clock, QWidget* parent = nullptr);
    ~AccountCancellationDialog() override;

    bool onCodeStep() const { return m_onCodeStep; }
    bool codeRequested() const { return m_codeRequested; }
    // Seconds until another code can be sent; zero means the countdown does not block sending.
    int resendCountdown() const { return m_countdown.remaining(); }
    const std::optional<QString>& errorMessage() const { return m_error; }
    QCheckBox* acknowledgeBox() const { return m_acknowledge; }
    AppTextField* codeField() const { return m_code; }
    AppButton* sendCodeButton() const { return m_sendCode; }
    AppButton* continueButton() const { return m_continue; }
    AppButton* confirmButton() const { return m_confirm; }
    AppButton* cancelButton() const { return m_cancel; }
    AppInlineNotice* notice() const { return m_notice; }

protected:
    // Watches the code field's input box to keep the send button level with it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildWarningStep();
    void alignSendButton();
    QWidget* buildCodeStep();
    // Applies the flags below to the widgets; needs every widget pointer to be set.
    void refresh();
    void closeWith(bool cancelled);
    // The three coroutines guard against re-entry with their own flag and may resume after the
    // dialog is gone.
    QCoro::Task<void> continueToCode();
    QCoro::Task<void> sendCode();
    QCoro::Task<void> confirm();

    AccountActions m_actions;
    LoginCodeCountdown m_countdown;
    bool m_acknowledged = false;
    // Set after a successful phone lookup and never cleared, so there is no way back to the
    // warning within one dialog.
    bool m_onCodeStep = false;
    // This flag and the next two each cover one pending request. They are set before the await and
    // cleared after it, if the dialog still exists.
    bool m_loadingPhone = false;
    bool m_requestingCode = false;
    bool m_submitting = false;
    // Becomes true with the first successful send and stays true; it unlocks the confirm button.
    bool m_codeRequested = false;
    // Empty until the lookup succeeds, then used for both the label and the send request.
    QString m_phone;
    // Holds one message at a time for both steps; a new request clears the previous one.
    std::optional<QString> m_error;

    // The pointers below are filled during construction and do not own their widgets; Qt's parent
    // and layout ownership does.
    QWidget* m_warning = nullptr;
    QWidget* m_codeStep = nullptr;
    QCheckBox* m_acknowledge = nullptr;
    AppLoadingIndicator* m_loading = nullptr;
    AppInlineNotice* m_notice = nullptr;
    QLabel* m_phoneLabel = nullptr;
    AppTextField* m_code = nullptr;
    AppButton* m_sendCode = nullptr;
    // A layout item rather than a widget: the column that holds it owns it, and its height is the
    // button's offset from the top.
    QSpacerItem* m_sendOffset = nullptr;
    AppButton* m_cancel = nullptr;
    AppButton* m_continue = nullptr;
    AppButton* m_confirm = nullptr;
    AppIconButton* m_close = nullptr;
};

// Opens the dialog over context's window; a tap outside does not close it. True once cancelled.
QCoro::Task<bool> showAccountCancellationDialog(QWidget* context, AccountActions actions, platform::Clock& clock);

}  // namespace corvane
