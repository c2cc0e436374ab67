#pragma once

#include "app/account/agreement_providers.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QStackedLayout;

namespace corvane {

class AppButton;

// The consent line of the login form. Until both agreements have loaded it shows
// "协议加载中…" or "协议加载失败，请重试" with "重试"; then a check box with "我已阅读并同意
// 用户协议 和 隐私政策", whose two names open the agreements.
class LoginAgreementRow : public QWidget {
    Q_OBJECT

public:
    static constexpr char kKey[] = "login-agreement-row";
    static constexpr char kCheckKey[] = "login-agreement-check";
    static constexpr char kUserAgreementKey[] = "login-agreement-user-agreement";
    static constexpr char kPrivacyPolicyKey[] = "login-agreement-privacy-policy";
    static constexpr char kLoadingKey[] = "login-agreement-loading";
    static constexpr char kFailureKey[] = "login-agreement-failure";
    static constexpr char kRetryKey[] = "login-agreement-retry";

    LoginAgreementRow(platform::ProviderRef ref, bool accepted, std::function<void(bool)> onChanged,
                      QWidget* parent = nullptr);
    ~LoginAgreementRow() override;

    void setAccepted(bool accepted);
    bool isAccepted() const;
    // Both documents have loaded (the check box is shown).
    bool agreementsLoaded() const;

    QCheckBox* checkBox() const { return m_check; }

signals:
    // A document's dialog closed.
    void agreementDialogClosed();

private:
    void refresh();
    void retry();
    void openAgreement(AgreementCode code);

    platform::ProviderRef m_ref;
    std::function<void(bool)> m_onChanged;
    QStackedLayout* m_stack;
    QWidget* m_loading;
    QWidget* m_failure;
    QWidget* m_loaded;
    QCheckBox* m_check;
    ProviderFollower<AgreementsPreloadNotifier> m_follower;
};

}  // namespace corvane
