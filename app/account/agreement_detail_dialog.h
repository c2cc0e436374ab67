#pragma once

#include "app/account/agreement_providers.h"
#include "app/ui/widgets/app_dialog.h"

#include <QCoroTask>

class QStackedLayout;

namespace corvane {

class AppRichTextView;

// One agreement in the app's dialog frame: its name and version as title once loaded, and its
// body as rich text, or a spinner, or "协议加载失败，请重试" with "重试".
class AgreementDetailDialog : public AppDialog {
    Q_OBJECT

public:
    static constexpr char kBodyKey[] = "agreement-detail-dialog";
    static constexpr char kFailureKey[] = "agreement-detail-failure";
    static constexpr char kRetryKey[] = "agreement-detail-retry";
    static constexpr char kLoadingKey[] = "agreement-detail-loading";
    static constexpr int kBodyWidth = 672;
    static constexpr int kBodyHeight = 600;

    AgreementDetailDialog(platform::ProviderRef ref, AgreementCode code, QWidget* parent = nullptr);
    ~AgreementDetailDialog() override;

    AgreementCode code() const { return m_code; }
    // The rich-text view while the document is shown, else null.
    AppRichTextView* richText() const;

private:
    void refresh();
    void retry();
    void openLink(std::optional<QString> link);

    platform::ProviderRef m_ref;
    AgreementCode m_code;
    QWidget* m_box;
    QStackedLayout* m_stack;
    QWidget* m_loading;
    QWidget* m_failure;
    AppRichTextView* m_text;
    ProviderFollower<AgreementDetailNotifier> m_follower;
};

// Opens the agreement over context's window; returns once it is closed.
QCoro::Task<void> showAgreementDialog(QWidget* context, platform::ProviderRef ref, AgreementCode code);

}  // namespace corvane
