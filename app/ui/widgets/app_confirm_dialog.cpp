/*
 * Builds a yes-or-no question on the shared dialog frame and turns the clicked button into the
 * dialog's result. The public constructor makes both buttons and hands them to the private one,
 * which gives them to the frame as actions and keeps pointers to them. Each button pops the route
 * with a bool, and the coroutine at the end awaits that value.
 */
#include "app/ui/widgets/app_confirm_dialog.h"

#include "app/ui/widgets/app_button.h"

#include <QLabel>

namespace corvane {

namespace {

QLabel* messageLabel(const QString& message) {
    auto* label = new QLabel(message);
    label->setObjectName(QString::fromLatin1(AppConfirmDialog::kMessageKey));
    // Plain text keeps markup in the message from being interpreted.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    const AppTextStyle& style = appTheme().dialog.content;
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    return label;
}

// With full screen and the app surface both off, appDialogForm can only give the desktop or the
// alert form.
AppDialogConfig confirmFrame(const AppConfirmDialogConfig& config, AppButton* cancel, AppButton* confirm) {
    return AppDialogConfig{.title = config.title,
                           .body = messageLabel(config.message),
                           .actions = {cancel, confirm},
                           .scrollable = false,
                           .closeButton = nullptr,
                           .fullScreenOnNarrow = false,
                           .useAppSurface = false};
}

}  // namespace

// The buttons must exist before the base class is built, because its config lists them; delegating
// lets the base and the members use the same pointers.
AppConfirmDialog::AppConfirmDialog(AppConfirmDialogConfig config, QWidget* parent)
    : AppConfirmDialog(config, new AppButton(QStringLiteral("取消"), AppButtonVariant::text, AppButtonSize::medium),
                       new AppButton(config.confirmLabel,
                                     config.destructive ? AppButtonVariant::danger : AppButtonVariant::primary,
                                     AppButtonSize::medium),
                       parent) {}

AppConfirmDialog::AppConfirmDialog(const AppConfirmDialogConfig& config, AppButton* cancel, AppButton* confirm,
                                   QWidget* parent)
    : AppDialog(confirmFrame(config, cancel, confirm), parent), m_cancel(cancel), m_confirm(confirm) {
    setObjectName(QStringLiteral("app-confirm-dialog"));
    m_cancel->setObjectName(QString::fromLatin1(kCancelKey));
    m_confirm->setObjectName(QString::fromLatin1(kConfirmKey));
    // Cancel pops a real false, which stays distinct from a close that carries no result.
    connect(m_cancel, &AppButton::clicked, this, [this] { AppDialogRoute::popFrom(this, QVariant(false)); });
    connect(m_confirm, &AppButton::clicked, this, [this] { AppDialogRoute::popFrom(this, QVariant(true)); });
}

QCoro::Task<std::optional<bool>> showAppConfirmDialog(QWidget* context, AppConfirmDialogConfig config) {
    co_return co_await showAppDialog<bool>(context, new AppConfirmDialog(std::move(config)));
}

}  // namespace corvane
