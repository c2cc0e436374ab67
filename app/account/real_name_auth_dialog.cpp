#include "app/account/real_name_auth_dialog.h"

#include "app/core/crash_report_zone.h"
#include "app/ui/app_theme.h"
#include "app/ui/toast/app_toast.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_error_state.h"
#include "app/ui/widgets/app_input.h"
#include "app/ui/widgets/app_label.h"
#include "app/ui/widgets/app_loading_indicator.h"
#include "app/ui/widgets/app_text_controller.h"
#include "platform/frame_callbacks.h"

#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace corvane {

namespace {

constexpr int kBodyWidth = 360;

const QString kNote = QStringLiteral("为使用 AI 生成功能，需完成实名认证。认证信息仅用于合规审核，不会公开。");

QLabel* wrappedLabel(const QString& text, const AppTextStyle& style, QWidget* parent) {
    auto* label = appLabel(text, style, parent);
    label->setWordWrap(true);
    return label;
}

AppButton* actionButton(const QString& label, AppButtonVariant variant, const char* key) {
    auto* button = new AppButton(label, variant, AppButtonSize::medium);
    button->setObjectName(QString::fromLatin1(key));
    return button;
}

class RealNameBody : public QWidget {
public:
    QSize sizeHint() const override { return {kBodyWidth, QWidget::sizeHint().height()}; }
};

}  // namespace

RealNameAuthDialog::RealNameAuthDialog(platform::ProviderRef ref, RealNameAuthDialogMode mode, QWidget* parent)
    : AppDialog({.title = QStringLiteral("实名认证"),
                 .body = new RealNameBody,
                 .actions = {actionButton(QStringLiteral("取消"), AppButtonVariant::text, kCancelKey),
                             actionButton(QStringLiteral("提交认证"), AppButtonVariant::primary, kSubmitKey),
                             actionButton(QStringLiteral("关闭"), AppButtonVariant::text, kCloseKey)},
                 .scrollable = false,
                 .closeButton = nullptr,
                 .fullScreenOnNarrow = false,
                 .useAppSurface = false},
                parent),
      m_ref(std::move(ref)),
      m_mode(mode),
      m_follower(this, [this] { return m_ref.read(realNameStatusNotifierProvider); }, [this] { refresh(); }) {
    setObjectName(QString::fromLatin1(kKey));
    const AppTheme& theme = appTheme();
    const auto actionList = actions();
    m_cancel = static_cast<AppButton*>(actionList.at(0));
    m_submit = static_cast<AppButton*>(actionList.at(1));
    m_close = static_cast<AppButton*>(actionList.at(2));
    connect(m_cancel, &AppButton::clicked, this, [this] { closeWith(std::nullopt); });
    connect(m_close, &AppButton::clicked, this, [this] { closeWith(std::nullopt); });
    connect(m_submit, &AppButton::clicked, this, &RealNameAuthDialog::onSubmit);

    QWidget* box = body();
    box->setMinimumWidth(280);
    m_stack = new QStackedLayout(box);

    m_loading = new AppLoadingIndicator(QStringLiteral("正在获取认证状态"), 40);
    m_loading->setObjectName(QString::fromLatin1(kLoadingKey));
    m_errorView = new QWidget;
    m_errorView->setObjectName(QString::fromLatin1(kErrorKey));
    new QVBoxLayout(m_errorView);

    m_form = new QWidget;
    m_form->setObjectName(QString::fromLatin1(kFormKey));
    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(14);
    form->addWidget(wrappedLabel(kNote, theme.text.smallBody.withColor(theme.status.mutedText()), m_form));
    m_nameText = new AppTextController(QString(), this);
    m_idText = new AppTextController(QString(), this);
    m_nameInput = new AppInput({.controller = m_nameText,
                                .label = QStringLiteral("姓名"),
                                .hint = QStringLiteral("请输入真实姓名"),
                                .validator = validateRealName,
                                .size = AppInputSize::medium,
                                .variant = AppInputVariant::standard},
                               m_form);
    m_nameInput->setObjectName(QString::fromLatin1(kNameInputKey));
    m_idInput = new AppInput({.controller = m_idText,
                              .label = QStringLiteral("身份证号"),
                              .hint = QStringLiteral("请输入 18 位身份证号"),
                              .validator = validateIdNumber,
                              .size = AppInputSize::medium,
                              .variant = AppInputVariant::standard},
                             m_form);
    m_idInput->setObjectName(QString::fromLatin1(kIdInputKey));
    form->addWidget(m_nameInput);
    form->addWidget(m_idInput);
    m_rejectReason = wrappedLabel(QString(), theme.text.smallBody.withColor(theme.status.danger()), m_form);
    m_rejectReason->setObjectName(QString::fromLatin1(kRejectReasonKey));
    form->addWidget(m_rejectReason);

    m_verified = new QWidget;
    m_verified->setObjectName(QString::fromLatin1(kVerifiedKey));
    auto* verified = new QVBoxLayout(m_verified);
    verified->setContentsMargins(0, 0, 0, 0);
    verified->setSpacing(10);
    verified->addWidget(appLabel(QStringLiteral("✓ 已认证"), theme.text.label.withColor(theme.status.accent()), m_verified));
    const AppTextStyle line = theme.text.body.withColor(theme.status.lightText());
    m_verifiedName = appLabel(QString(), line, m_verified);
    m_verifiedId = appLabel(QString(), line, m_verified);
    m_verifiedAt = appLabel(QString(), line.withColor(theme.status.mutedText()), m_verified);
    verified->addWidget(m_verifiedName);
    verified->addWidget(m_verifiedId);
    verified->addWidget(m_verifiedAt);
    verified->addStretch(1);

    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_errorView);
    m_stack->addWidget(m_form);
    m_stack->addWidget(m_verified);

    m_follower.follow();
    refresh();
    platform::afterFirstFrame(this, [this] {
        auto* notifier = m_follower.current();
        if (notifier && !notifier->state().isData()) runInZone(notifier->loadOnce());
    });
}

RealNameAuthDialog::~RealNameAuthDialog() = default;

QWidget* RealNameAuthDialog::shownView() const { return m_stack->currentWidget(); }

void RealNameAuthDialog::refresh() {
    const RealNameStatusNotifier* notifier = m_follower.current();
    const RealNameLoadState state = notifier ? notifier->state() : RealNameLoadState::loading();
    const RealNameAuthStatus* status = state.dataValue();
    const bool offersForm = status && m_mode == RealNameAuthDialogMode::submit && !status->isVerified();

    if (state.isError()) {
        showError(state.message);
    } else if (!status) {
        m_stack->setCurrentWidget(m_loading);
    } else if (offersForm) {
        showForm(*status);
    } else {
        showVerified(*status);
    }
    // The dialog is as tall as the view it shows, not as its tallest one.
    for (QWidget* view : {m_loading, m_errorView, m_form, m_verified}) {
        const auto policy = view == m_stack->currentWidget() ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        view->setSizePolicy(policy, policy);
    }
    m_cancel->setVisible(offersForm);
    m_submit->setVisible(offersForm);
    m_close->setVisible(!offersForm);
    m_cancel->setEnabled(!m_submitting);
    m_submit->setEnabled(!m_submitting);
    m_submit->setLoading(m_submitting);
    m_nameInput->setEnabled(!m_submitting);
    m_idInput->setEnabled(!m_submitting);
    if (auto* route = AppDialogRoute::of(this)) route->updatePlacement();
}

void RealNameAuthDialog::showForm(const RealNameAuthStatus& status) {
    const bool rejected = status.isRejected() && !status.rejectReason.isEmpty();
    m_rejectReason->setText(rejected ? QStringLiteral("驳回原因：") + status.rejectReason : QString());
    m_rejectReason->setVisible(rejected);
    m_stack->setCurrentWidget(m_form);
}

void RealNameAuthDialog::showVerified(const RealNameAuthStatus& status) {
    m_verifiedName->setText(QStringLiteral("姓名：") + status.realName);
    m_verifiedId->setText(QStringLiteral("身份证号：") + maskIdNumber(status.idCard));
    m_verifiedAt->setText(status.verifiedAt ? QStringLiteral("认证时间：") + *status.verifiedAt : QString());
    m_verifiedAt->setVisible(status.verifiedAt.has_value());
    m_stack->setCurrentWidget(m_verified);
}

void RealNameAuthDialog::showError(const QString& message) {
    auto* layout = m_errorView->layout();
    while (auto* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The message only: this dialog offers no retry.
    layout->addWidget(new AppErrorState(message));
    m_stack->setCurrentWidget(m_errorView);
}

void RealNameAuthDialog::closeWith(std::optional<QVariant> result) { AppDialogRoute::popFrom(this, std::move(result)); }

void RealNameAuthDialog::onSubmit() {
    if (m_submitting) return;
    runInZone(submit());
}

QCoro::Task<void> RealNameAuthDialog::submit() {
    const QString name = m_nameText->text().trimmed();
    const QString idNumber = m_idText->text().trimmed();
    if (name.isEmpty() || idNumber.isEmpty()) {
        showWarningToast(this, QStringLiteral("请填写姓名和身份证号"));
        co_return;
    }
    if (idNumber.size() != 18) {
        showWarningToast(this, QStringLiteral("请输入正确的身份证号（18 位）"));
        co_return;
    }
    QPointer<RealNameStatusNotifier> notifier(m_follower.current());
    if (!notifier) co_return;
    QPointer self(this);
    m_submitting = true;
    refresh();

    RealNameSubmitOutcome outcome;
    bool failed = false;
    try {
        outcome = co_await notifier->submit(name, idNumber);
    } catch (const std::exception&) {
        failed = true;  // shown below as the service being unavailable
    }
    if (!self) co_return;
    m_submitting = false;
    if (failed) {
        showErrorToast(this, realNameErrorText(std::nullopt));
    } else if (outcome.ok) {
        showSuccessToast(this, QStringLiteral("实名认证提交成功！"));
        closeWith(QVariant(true));
        co_return;
    } else if (outcome.answeredStatus == 2) {
        showErrorToast(this, outcome.message.value_or(QString()));
    } else if (outcome.answeredStatus) {
        // Accepted for review: the form stays for a correction.
        showInfoToast(this, QStringLiteral("实名认证已提交，请等待审核"));
    } else {
        showErrorToast(this, realNameErrorText(outcome.serviceMessage));
    }
    refresh();
}

QCoro::Task<bool> showRealNameAuthDialog(QWidget* context, platform::ProviderRef ref, RealNameAuthDialogMode mode) {
    auto* dialog = new RealNameAuthDialog(std::move(ref), mode);
    const auto answer = co_await showAppDialog<bool>(context, dialog);
    co_return answer.value_or(false);
}

}  // namespace corvane
