/*
 * Declares the login form's widget and the captioned input it is built from. The page owns a
 * controller and passes user input to it, while private refresh methods copy the controller's and
 * the auth notifier's state back into the widgets. The input wrapper knows nothing about login: it
 * turns the editor's signals into edited and submitted and takes its error text from outside.
 */
#pragma once

#include "app/account/login/login_controller.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/ui/widgets/app_text_field.h"
#include "platform/provider_scope.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;

namespace corvane {

class AppButton;
class AppIconButton;
class AppInlineNotice;
class AuthStateNotifier;
class LoginAgreementRow;

// The panel width for a window: 440, or the width less 32 (0 to 440) below 520.
int loginPanelWidth(int windowWidth);

// A caption over a single-line input 42 px high, its error under the input and an optional
// button 10 px to its right.
class LoginTextField : public QWidget {
    Q_OBJECT

public:
    LoginTextField(const QString& caption, const QString& hint, AppKeyboardType keyboard, QWidget* trailing = nullptr,
                   QWidget* parent = nullptr);

    // Borrowed; the input belongs to this widget as its Qt child.
    AppTextField* input() const { return m_input; }
    QString text() const;
    void setText(const QString& text);
    void setError(const std::optional<QString>& error);
    QString shownError() const;
    void focusInput();

signals:
    void edited(const QString& text);
    // Return was pressed in the line edit.
    void submitted();

private:
    AppTextField* m_input;
};

// The SMS login form, the content of the login popup.
class LoginPage : public AppDialogContent {
    Q_OBJECT

public:
    // The constructor sets these as object names, so a changed string breaks lookups made by the
    // old name.
    static constexpr char kKey[] = "login-page";
    static constexpr char kCloseKey[] = "login-close";
    static constexpr char kErrorKey[] = "login-error-text";
    static constexpr char kPhoneKey[] = "login-phone-field";
    static constexpr char kCodeKey[] = "login-code-field";
    static constexpr char kInviteKey[] = "login-invite-field";
    static constexpr char kCodeButtonKey[] = "login-code-button";
    static constexpr char kSubmitKey[] = "login-submit";
    static constexpr int kRadius = 14;

    explicit LoginPage(platform::ProviderRef ref, QWidget* parent = nullptr);
    ~LoginPage() override;

    // The accessors below lend out children of the page; the pointers are valid only as long as
    // the page lives.
    LoginController* controller() const { return m_controller; }
    LoginTextField* phoneField() const { return m_phone; }
    LoginTextField* codeField() const { return m_code; }
    LoginTextField* inviteField() const { return m_invite; }
    AppButton* codeButton() const { return m_codeButton; }
    AppButton* submitButton() const { return m_submit; }
    AppIconButton* closeButton() const { return m_close; }
    AppInlineNotice* errorText() const { return m_error; }
    LoginAgreementRow* agreementRow() const { return m_agreements; }

    // Gives the centred panel rectangle for the area, never larger than the area in height.
    QRect layoutIn(const QRect& area) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshAuthState();
    void refreshErrors();
    void refreshCodeButton();
    void focusField(LoginField field);
    void onLoginSucceeded(const LoginResult& result);
    // The controller asks this after each awaited call, before it reports success.
    bool stillShown() const;
    // Also usable while the popup is closing; falls back to the page itself.
    QWidget* toastContext() const;

    // Must stay declared before m_auth and m_clock, which the initializer list reads through it.
    platform::ProviderRef m_ref;
    std::shared_ptr<AuthStateNotifier> m_auth;
    std::shared_ptr<platform::Clock> m_clock;
    // The page is the parent of the controller, so Qt deletes it with the page.
    LoginController* m_controller = nullptr;
    AppIconButton* m_close = nullptr;
    AppInlineNotice* m_error = nullptr;
    LoginTextField* m_phone = nullptr;
    LoginTextField* m_code = nullptr;
    LoginTextField* m_invite = nullptr;
    AppButton* m_codeButton = nullptr;
    AppButton* m_submit = nullptr;
    LoginAgreementRow* m_agreements = nullptr;
};

}  // namespace corvane
