/*
 * Walks the user through account cancellation in one dialog with two steps: a warning with a
 * checkbox, then the phone number, an SMS code and the final request. Button clicks start the
 * coroutines continueToCode, sendCode and confirm, which set flags, call refresh, await a callable
 * from AccountActions and then store the outcome. refresh derives visibility, enabled state,
 * labels and error placement from those flags, so handlers change state first and then call it. An
 * await can outlast the dialog, so each coroutine checks a QPointer to it before touching members
 * again. The dialog pops true after a successful cancellation and false from its cancel and close
 * buttons.
 */
#include "app/account/account_cancellation_dialog.h"

#include "app/core/crash_report_zone.h"
#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_check_box.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_inline_notice.h"
#include "app/ui/widgets/app_label.h"
#include "app/ui/widgets/app_loading_indicator.h"
#include "app/ui/widgets/app_numbered_note.h"
#include "app/ui/widgets/app_text_field.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace corvane {

// Doubles as the field's hint and as a marker: comparing m_error with this text is how the dialog
// tells a format error from a failed request. Assign this constant, not a reworded copy, or the
// error lands in the notice instead of under the field.
const QString AccountCancellationDialog::kCodeFormatMessage = QStringLiteral("请输入 4-6 位数字验证码");

namespace {

constexpr int kContentWidth = 520;

// Fixes the preferred width at 520 while the height still comes from the layout, so the preferred
// height can follow the step that is visible.
class CancellationBody : public QWidget {
public:
    QSize sizeHint() const override { return {kContentWidth, QWidget::sizeHint().height()}; }
};

QLabel* wrapped(const QString& text, const AppTextStyle& style, QWidget* parent) {
    auto* label = appLabel(text, style, parent);
    label->setWordWrap(true);
    return label;
}

// The button is created without a parent; the caller has to hand it to a dialog, widget or layout
// that takes it over.
AppButton* actionButton(const QString& label, AppButtonVariant variant, const char* key) {
    auto* button = new AppButton(label, variant, AppButtonSize::medium);
    button->setObjectName(QString::fromLatin1(key));
    return button;
}

AppIconButton* closeButton() {
    auto* button = new AppIconButton(AppGlyph::close, QStringLiteral("关闭"));
    button->setObjectName(QString::fromLatin1(AccountCancellationDialog::kCloseKey));
    return button;
}

// Input formatter for the code field: drops everything but ASCII digits, then cuts to six.
// "12a34567" becomes "1234567" and then "123456"; filtering before cutting means stray characters
// do not use up places. Full-width digits are dropped too.
QString digitsOnly(const QString& text) {
    QString digits;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9') digits.append(c);
    }
    return digits.left(6);
}

}  // namespace

// Copies the callables one by one, so a member left empty in the source stays empty here. The
// coroutines test for that before they call.
AccountActions AccountActions::from(const AuthStateActions& actions) {
    return {.logout = actions.logout,
            .getAccountCancellationPhone = actions.getAccountCancellationPhone,
            .sendAccountCancellationCode = actions.sendAccountCancellationCode,
            .cancelAccount = actions.cancelAccount};
}

// The order of the three action buttons matters: the constructor body picks them up again by
// position. The base is built first, so body() and the action list are ready when the steps are
// added.
AccountCancellationDialog::AccountCancellationDialog(AccountActions actions, platform::Clock& clock, QWidget* parent)
    : AppDialog({.title = QStringLiteral("注销账号"),
                 .body = new CancellationBody,
                 .actions = {actionButton(QStringLiteral("取消"), AppButtonVariant::secondary, kCancelKey),
                             actionButton(QStringLiteral("继续注销"), AppButtonVariant::danger, kContinueKey),
                             actionButton(QStringLiteral("永久注销"), AppButtonVariant::danger, kConfirmKey)},
                 .scrollable = false,
                 .closeButton = closeButton(),
                 .fullScreenOnNarrow = false,
                 .useAppSurface = false},
                parent),
      m_actions(std::move(actions)),
      m_countdown(clock, this) {
    setObjectName(QString::fromLatin1(kKey));
    // this-> is required because the constructor parameter of the same name hides the member
    // function, and that parameter has already been moved from.
    const auto list = this->actions();
    // These casts rely on the list keeping the order given to AppDialog: 0 cancel, 1 continue, 2
    // confirm. Inserting or reordering an action means changing the indexes as well.
    m_cancel = static_cast<AppButton*>(list.at(0));
    m_continue = static_cast<AppButton*>(list.at(1));
    m_confirm = static_cast<AppButton*>(list.at(2));
    m_close = findChild<AppIconButton*>(QString::fromLatin1(kCloseKey));
    connect(m_cancel, &AppButton::clicked, this, [this] { closeWith(true); });
    connect(m_close, &AppIconButton::clicked, this, [this] { closeWith(true); });
    connect(m_continue, &AppButton::clicked, this, [this] { runInZone(continueToCode()); });
    connect(m_confirm, &AppButton::clicked, this, [this] { runInZone(confirm()); });
    // Countdown changes go through refresh too, which rewrites the resend label and re-enables the
    // button once the remaining time is zero.
    connect(&m_countdown, &LoginCodeCountdown::changed, this, [this] { refresh(); });

    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Only the shown step takes room, so the dialog is as tall as the step it shows.
    m_warning = buildWarningStep();
    m_codeStep = buildCodeStep();
    column->addWidget(m_warning);
    column->addWidget(m_codeStep);

    m_notice = new AppInlineNotice(QString(), AppInlineNoticeTone::danger, AppInlineNoticeSize::regular, body());
    m_notice->setObjectName(QString::fromLatin1(kNoticeKey));
    // The notice's action repeats the phone lookup. refresh gives it a label on the warning step
    // and clears that label on the code step.
    connect(m_notice, &AppInlineNotice::actionTriggered, this, [this] { runInZone(continueToCode()); });
    column->addWidget(m_notice);
    // Sets the first visible state. It has to come after both steps and the notice exist, because
    // refresh dereferences all of them without null checks.
    refresh();
}

AccountCancellationDialog::~AccountCancellationDialog() = default;

// Builds the step without a parent; adding it to the body's layout in the constructor gives it
// one. The loading indicator lives in this step because the phone lookup runs while the warning is
// still shown.
QWidget* AccountCancellationDialog::buildWarningStep() {
    const AppTheme& theme = appTheme();
    auto* step = new QWidget;
    step->setObjectName(QString::fromLatin1(kWarningKey));
    auto* column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(wrapped(QStringLiteral("注销确认后账号将立即注销，无法撤销。注销完成后手机号可重新注册并使用原 "
                                             "UID，但原账号历史数据不恢复。"),
                              theme.text.body.withColor(theme.status.lightText()), step));
    const QStringList notes{
        QStringLiteral("公开作品继续保留展示，但作者信息会匿名化；非公开作品、草稿、工作台项目和未公开素材将删除。"),
        QStringLiteral("历史订单、发票、佣金和客服记录会脱敏保留，用于财务、审计和合规追溯。"),
        QStringLiteral("注销完成后手机号释放，可重新注册；重新注册时使用原 UID，但历史数据不恢复。")};
    for (int i = 0; i < notes.size(); ++i) column->addWidget(new AppNumberedNote(i + 1, notes.at(i), step));
    m_acknowledge = new AppCheckBox(QStringLiteral("我已了解注销影响，并确认继续申请注销账号。"), step);
    m_acknowledge->setObjectName(QString::fromLatin1(kAcknowledgeKey));
    // Ticking the box also clears an earlier error, such as a failed lookup; unticking leaves it
    // in place. Either way refresh recalculates whether the continue button is enabled.
    connect(m_acknowledge, &QCheckBox::toggled, this, [this](bool checked) {
        m_acknowledged = checked;
        if (checked) m_error.reset();
        refresh();
    });
    column->addWidget(m_acknowledge);
    m_loading = new AppLoadingIndicator(QStringLiteral("正在获取账号信息"), 40, true, step);
    m_loading->setObjectName(QString::fromLatin1(kLoadingKey));
    column->addWidget(m_loading);
    return step;
}

// Builds the second step, likewise without a parent. The phone label starts empty and is filled by
// refresh once continueToCode has stored the number.
QWidget* AccountCancellationDialog::buildCodeStep() {
    const AppTheme& theme = appTheme();
    auto* step = new QWidget;
    step->setObjectName(QString::fromLatin1(kCodeStepKey));
    auto* column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(wrapped(QStringLiteral("验证码将发送到当前账号绑定的手机号："),
                              theme.text.body.withColor(theme.status.lightText()), step));
    // A styled label ignores its margins: the frame is a box of its own around the number.
    auto* phoneBox = new QWidget(step);
    // The name must match the selector in the style sheet below. Selecting by name keeps the
    // border on this box and off the label inside it.
    phoneBox->setObjectName(QStringLiteral("account-cancellation-phone-box"));
    // Lets a plain QWidget paint the border that its style sheet describes.
    phoneBox->setAttribute(Qt::WA_StyledBackground);
    // HexArgb keeps the alpha channel of the theme colour, which the default colour name would
    // drop.
    phoneBox->setStyleSheet(QStringLiteral("#account-cancellation-phone-box { border: 1px solid %1; border-radius: 8px; }")
                                .arg(theme.status.border().name(QColor::HexArgb)));
    auto* phoneRow = new QHBoxLayout(phoneBox);
    phoneRow->setContentsMargins(14, 12, 14, 12);
    m_phoneLabel = appLabel(QString(), theme.text.label.withColor(theme.status.lightText()), phoneBox);
    m_phoneLabel->setObjectName(QString::fromLatin1(kPhoneKey));
    phoneRow->addWidget(m_phoneLabel);
    column->addWidget(phoneBox);

    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    m_code = new AppTextField({.label = QStringLiteral("短信验证码"),
                               .hint = kCodeFormatMessage,
                               .keyboardType = AppKeyboardType::number,
                               .inputFormatters = {digitsOnly},
                               .maxLength = 6,
                               .counterText = QString(),
                               .size = AppInputSize::medium,
                               .variant = AppInputVariant::standard},
                              step);
    m_code->setObjectName(QString::fromLatin1(kCodeKey));
    // Typing removes a format error at once, since the text it referred to has changed. Request
    // failures stay until a later action clears them.
    connect(m_code, &AppTextField::changed, this, [this] {
        if (m_error == kCodeFormatMessage) {
            m_error.reset();
            refresh();
        }
    });
    row->addWidget(m_code, 1);
    // The field's floating label sits above its box and its error below: the button follows the
    // box (alignSendButton), at a width that holds "60秒后重发" as well as "发送验证码".
    auto* sendColumn = new QVBoxLayout;
    sendColumn->setContentsMargins(0, 0, 0, 0);
    sendColumn->setSpacing(0);
    // Height zero is a placeholder; alignSendButton sets the real offset when the field's box gets
    // its geometry. The layout owns the spacer after addItem, so it must not be deleted here.
    m_sendOffset = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    sendColumn->addItem(m_sendOffset);
    m_sendCode = actionButton(QStringLiteral("发送验证码"), AppButtonVariant::secondary, kSendCodeKey);
    // The parent is set explicitly because sendColumn does not belong to a widget yet and could
    // not supply one.
    m_sendCode->setParent(step);
    // Measures the button with its longer label, keeps that width as the minimum and restores the
    // normal label, so the row does not jump when the countdown starts.
    m_sendCode->setLabel(QStringLiteral("60秒后重发"));
    m_sendCode->setMinimumWidth(m_sendCode->sizeHint().width());
    m_sendCode->setLabel(QStringLiteral("发送验证码"));
    connect(m_sendCode, &AppButton::clicked, this, [this] { runInZone(sendCode()); });
    sendColumn->addWidget(m_sendCode);
    sendColumn->addStretch(1);
    row->addLayout(sendColumn);
    column->addLayout(row);
    // Installed last, because the filter uses m_code, m_sendOffset and m_sendCode, which are all
    // set by now.
    m_code->box()->installEventFilter(this);
    return step;
}

// Reacts to the input box moving or changing size, for example when the field is laid out again.
// The event is passed on to AppDialog, so alignment does not consume it.
bool AccountCancellationDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_code->box() && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        alignSendButton();
    return AppDialog::eventFilter(watched, event);
}

// Copies the box's top and height to the button. With a box at y 22 and 40 high, the spacer
// becomes 22 and the button 40 high, so both share the same edges.
void AccountCancellationDialog::alignSendButton() {
    const QRect box = m_code->box()->geometry();
    // Stops when nothing differs. Without this check the layout work started below could trigger
    // the filter again and keep repeating.
    if (m_sendOffset->sizeHint().height() == box.y() && m_sendCode->height() == box.height()) return;
    m_sendOffset->changeSize(0, box.y(), QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_sendCode->setFixedHeight(box.height());
    // A spacer changed after it was added to a layout has no effect until the layout is
    // invalidated.
    if (auto* layout = m_codeStep->layout()) layout->invalidate();
    // Called while the field is laid out: the dialog takes its new height once that pass ends.
    if (auto* route = AppDialogRoute::of(this))
        QMetaObject::invokeMethod(route, &AppDialogRoute::updatePlacement, Qt::QueuedConnection);
}

// Brings every widget in line with the flags and can be called repeatedly. Call it after changing
// any of the state it reads; it does not change that state itself.
void AccountCancellationDialog::refresh() {
    m_warning->setVisible(!m_onCodeStep);
    m_codeStep->setVisible(m_onCodeStep);
    m_acknowledge->setEnabled(!m_loadingPhone);
    m_loading->setVisible(m_loadingPhone);

    // An empty m_error compares unequal to the message, so this is false when there is no error.
    const bool formatError = m_error == kCodeFormatMessage;
    m_code->setErrorText(m_onCodeStep && formatError ? *m_error : QString());
    m_code->setEnabled(!m_submitting);
    m_phoneLabel->setText(m_phone);
    const int seconds = m_countdown.remaining();
    // With 42 seconds left the label reads "42秒后重发"; at zero it returns to the plain send text.
    m_sendCode->setLabel(seconds > 0 ? QString::number(seconds) + QStringLiteral("秒后重发")
                                     : QStringLiteral("发送验证码"));
    m_sendCode->setEnabled(!m_requestingCode && !m_submitting && seconds == 0);
    m_sendCode->setLoading(m_requestingCode);

    // An error appears in one place. Entering "12" on the code step puts the format message under
    // the field and hides the notice; a failed request does the reverse.
    const bool showNotice = m_error && !(m_onCodeStep && formatError);
    m_notice->setVisible(showNotice);
    m_notice->setMessage(m_error.value_or(QString()));
    m_notice->setActionLabel(m_onCodeStep ? QString() : QStringLiteral("重试"));
    m_notice->setActionEnabled(!m_loadingPhone);

    m_continue->setVisible(!m_onCodeStep);
    m_continue->setEnabled(m_acknowledged && !m_loadingPhone);
    m_continue->setLoading(m_loadingPhone);
    m_confirm->setVisible(m_onCodeStep);
    // Confirming needs one successful send. A later failed resend does not take that away, because
    // m_codeRequested is not reset.
    m_confirm->setEnabled(m_codeRequested && !m_submitting);
    m_confirm->setLoading(m_submitting);
    // Cancel is blocked during the phone lookup and during submission. The close button is blocked
    // just during submission, so the dialog can go away while a lookup is pending.
    m_cancel->setEnabled(m_onCodeStep ? !m_submitting : !m_loadingPhone);
    m_close->setEnabled(!m_submitting);
    // Visible content may have changed height, so the route places the dialog again. The route can
    // be null, for example while the constructor runs.
    if (auto* route = AppDialogRoute::of(this)) route->updatePlacement();
}

// Does nothing while a cancellation request is running, so the dialog cannot report false for an
// account that is being cancelled. The popped value is the inverse of the argument:
// closeWith(true) yields false.
void AccountCancellationDialog::closeWith(bool cancelled) {
    if (m_submitting) return;
    m_countdown.stop();
    AppDialogRoute::popFrom(this, QVariant(!cancelled));
}

// Looks up the bound phone number and moves to the code step when it arrives. On failure the
// dialog stays on the warning with the message in the notice. A call during a lookup, after the
// step change or without a callable returns at once.
QCoro::Task<void> AccountCancellationDialog::continueToCode() {
    if (m_loadingPhone || m_onCodeStep || !m_actions.getAccountCancellationPhone) co_return;
    QPointer self(this);
    m_loadingPhone = true;
    m_error.reset();
    refresh();
    // The local copy lives in the coroutine frame, so the callable and its captures survive the
    // await even if the dialog and m_actions are destroyed.
    const auto lookup = m_actions.getAccountCancellationPhone;
    auto result = co_await lookup();
    // From here on members are touched, so a dialog deleted during the await ends the coroutine.
    if (!self) co_return;
    m_loadingPhone = false;
    if (const auto* failure = result.failure()) {
        m_error = failure->userMessage();
    } else {
        m_phone = std::move(result).value();
        m_onCodeStep = true;
    }
    refresh();
}

// Sends a code to the number found by continueToCode. The guard repeats the conditions that
// disable the button, so a direct call cannot start a second send during a request or countdown.
QCoro::Task<void> AccountCancellationDialog::sendCode() {
    if (m_requestingCode || m_submitting || m_countdown.isRunning() || !m_actions.sendAccountCancellationCode) co_return;
    QPointer self(this);
    m_requestingCode = true;
    m_error.reset();
    refresh();
    const auto send = m_actions.sendAccountCancellationCode;
    const auto result = co_await send(m_phone);
    if (!self) co_return;
    m_requestingCode = false;
    if (const auto* failure = result.failure()) {
        m_error = failure->userMessage();
    } else {
        m_codeRequested = true;
        // The countdown starts on success alone; after a failed send the user can try again
        // immediately.
        m_countdown.start();
    }
    refresh();
}

// Checks the code locally, then submits the cancellation. A malformed code ends here without a
// request; a failed request keeps the dialog open with its message.
QCoro::Task<void> AccountCancellationDialog::confirm() {
    if (m_submitting || !m_actions.cancelAccount) co_return;
    // Four to six digits and nothing else: "123" fails, "1234" and "123456" pass. The formatter
    // limits what is typed but does not enforce the minimum.
    static const QRegularExpression pattern(QStringLiteral("^\\d{4,6}$"));
    const QString code = m_code->text().trimmed();
    if (!pattern.match(code).hasMatch()) {
        m_error = kCodeFormatMessage;
        refresh();
        co_return;
    }
    QPointer self(this);
    m_submitting = true;
    m_error.reset();
    if (auto* route = AppDialogRoute::of(this)) route->setDismissible(false);
    refresh();
    const auto cancel = m_actions.cancelAccount;
    const auto result = co_await cancel(code);
    if (!self) co_return;
    m_submitting = false;
    if (const auto* failure = result.failure()) {
        m_error = failure->userMessage();
        refresh();
        co_return;
    }
    m_countdown.stop();
    AppDialogRoute::popFrom(this, QVariant(true));
}

// Waits for the dialog's answer. If it closes without a value, the result counts as false, so
// callers see true just for a completed cancellation.
QCoro::Task<bool> showAccountCancellationDialog(QWidget* context, AccountActions actions, platform::Clock& clock) {
    auto* dialog = new AccountCancellationDialog(std::move(actions), clock);
    const auto answer = co_await showAppDialog<bool>(context, dialog, {.barrierDismissible = false});
    co_return answer.value_or(false);
}

}  // namespace corvane
