#pragma once

#include "app/account/agreement_providers.h"
#include "app/account/real_name_auth.h"
#include "app/ui/widgets/app_dialog.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QPointer>

class QLabel;
class QStackedLayout;

namespace corvane {

class AppButton;
class AppInput;
class AppTextController;

// Fixed when the dialog opens: the badge of a verified user opens it read-only.
enum class RealNameAuthDialogMode { readonly, submit };

// "实名认证": the status as it loads, the form for an unverified or rejected user, or the verified
// name and masked ID number. Closes with true after a successful submission.
class RealNameAuthDialog : public AppDialog {
    Q_OBJECT

public:
    static constexpr char kKey[] = "real-name-auth-dialog";
    static constexpr char kLoadingKey[] = "real-name-auth-loading";
    static constexpr char kErrorKey[] = "real-name-auth-error";
    static constexpr char kFormKey[] = "real-name-auth-form";
    static constexpr char kVerifiedKey[] = "real-name-auth-verified";
    static constexpr char kNameInputKey[] = "real-name-auth-name";
    static constexpr char kIdInputKey[] = "real-name-auth-id-card";
    static constexpr char kRejectReasonKey[] = "real-name-auth-reject-reason";
    static constexpr char kCancelKey[] = "real-name-auth-cancel";
    static constexpr char kSubmitKey[] = "real-name-auth-submit";
    static constexpr char kCloseKey[] = "real-name-auth-close";

    RealNameAuthDialog(platform::ProviderRef ref, RealNameAuthDialogMode mode, QWidget* parent = nullptr);
    ~RealNameAuthDialog() override;

    RealNameAuthDialogMode mode() const { return m_mode; }
    bool isSubmitting() const { return m_submitting; }
    AppInput* nameInput() const { return m_nameInput; }
    AppInput* idInput() const { return m_idInput; }
    AppButton* submitButton() const { return m_submit; }
    AppButton* cancelButton() const { return m_cancel; }
    AppButton* closeButton() const { return m_close; }
    // The page shown now: the loading, error, form or verified view.
    QWidget* shownView() const;

private:
    void refresh();
    void showForm(const RealNameAuthStatus& status);
    void showVerified(const RealNameAuthStatus& status);
    void showError(const QString& message);
    void onSubmit();
    QCoro::Task<void> submit();
    void closeWith(std::optional<QVariant> result);

    platform::ProviderRef m_ref;
    RealNameAuthDialogMode m_mode;
    bool m_submitting = false;
    ProviderFollower<RealNameStatusNotifier> m_follower;

    QStackedLayout* m_stack;
    QWidget* m_loading;
    QWidget* m_errorView;
    QWidget* m_form;
    QWidget* m_verified;
    AppTextController* m_nameText;
    AppTextController* m_idText;
    AppInput* m_nameInput;
    AppInput* m_idInput;
    QLabel* m_rejectReason;
    QLabel* m_verifiedName;
    QLabel* m_verifiedId;
    QLabel* m_verifiedAt;
    AppButton* m_cancel;
    AppButton* m_submit;
    AppButton* m_close;
};

// Opens the dialog over context's window; true after a successful submission, else false.
QCoro::Task<bool> showRealNameAuthDialog(QWidget* context, platform::ProviderRef ref, RealNameAuthDialogMode mode);

}  // namespace corvane
