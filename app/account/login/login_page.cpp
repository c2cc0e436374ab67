/*
 * Builds the login form and keeps it in step with two sources: the LoginController, which holds
 * text, messages and countdown, and the auth notifier, which holds the login state. Edits and
 * clicks go down to the controller; its signals come back and make the page refresh errors, move
 * focus, show toasts or close the popup. The page closes itself by popping its dialog route with
 * true after a login or false from the close button. Code that runs as the popup closes has to
 * look up the toast target before or through the route.
 */
#include "app/account/login/login_page.h"

#include "app/account/auth_state_notifier.h"
#include "app/account/login/login_agreement_row.h"
#include "app/ui/app_theme.h"
#include "app/ui/shell_clock.h"
#include "app/ui/toast/app_toast.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_inline_notice.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

constexpr int kPanelWidth = 440;
constexpr int kNarrowWindow = 520;
constexpr int kInputHeight = 42;
constexpr int kTrailingGap = 10;
const QString kSubmitLabel = QStringLiteral("登录");

QLabel* styledLabel(const QString& text, const AppTextStyle& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Plain text keeps Qt from reading markup into a label's text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    return label;
}

AppInputTheme loginInputTheme() {
    // Works on a copy, so the radius and padding apply to the login inputs only.
    AppInputTheme theme = appTheme().input;
    theme.radius = 8;
    theme.paddingVertical = 11;
    return theme;
}

}  // namespace

int loginPanelWidth(int windowWidth) {
    // The clamp to 440 still applies below 520, so the width does not jump at the limit: 519 less
    // 32 is 487 and becomes 440, 400 gives 368, and 20 gives 0.
    if (windowWidth < kNarrowWindow) return std::clamp(windowWidth - 32, 0, kPanelWidth);
    return kPanelWidth;
}

// ---- field ----

LoginTextField::LoginTextField(const QString& caption, const QString& hint, AppKeyboardType keyboard,
                               QWidget* trailing, QWidget* parent)
    : QWidget(parent),
      m_input(new AppTextField({.hint = hint, .keyboardType = keyboard, .inputTheme = loginInputTheme()})) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const auto& theme = appTheme();
    column->addWidget(styledLabel(caption, theme.text.label.withSize(13).withColor(theme.status.lightText()), this));
    auto* row = new QHBoxLayout;
    row->setSpacing(kTrailingGap);
    row->setContentsMargins(0, 0, 0, 0);
    // The input was created without a parent in the initializer list, so this widget takes
    // ownership here.
    m_input->setParent(this);
    m_input->box()->setFixedHeight(kInputHeight);
    // Aligned to the top so that an error text under the input does not shift the input and the
    // trailing button out of line.
    row->addWidget(m_input, 1, Qt::AlignTop);
    if (trailing) {
        trailing->setParent(this);
        trailing->setFixedHeight(kInputHeight);
        row->addWidget(trailing, 0, Qt::AlignTop);
    }
    column->addLayout(row);
    connect(m_input, &AppTextField::changed, this, &LoginTextField::edited);
    // Without a line edit inside the input, submitted is not emitted.
    if (QLineEdit* line = m_input->lineEdit()) connect(line, &QLineEdit::returnPressed, this, &LoginTextField::submitted);
}

QString LoginTextField::text() const { return m_input->text(); }

void LoginTextField::setText(const QString& text) { m_input->setText(text); }

// No message becomes an empty text, which is how the input is told to show none.
void LoginTextField::setError(const std::optional<QString>& error) { m_input->setErrorText(error.value_or(QString())); }

QString LoginTextField::shownError() const { return m_input->shownError(); }

void LoginTextField::focusInput() {
    if (QWidget* editor = m_input->editor()) editor->setFocus(Qt::OtherFocusReason);
}

// ---- page ----

LoginPage::LoginPage(platform::ProviderRef ref, QWidget* parent)
    : AppDialogContent(parent),
      m_ref(std::move(ref)),
      m_auth(m_ref.read(authStateNotifierProvider)),
      m_clock(m_ref.read(shellClockProvider)) {
    setObjectName(QString::fromLatin1(kKey));
    // Created before the agreement row and the connections, since their callbacks go through
    // m_controller.
    m_controller = new LoginController(m_auth, *m_clock, this);
    const AppTheme& theme = appTheme();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 20, 24);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    AppTextStyle title{.size = 20, .weight = 700, .lineHeight = 1.3, .color = theme.status.lightText()};
    header->addWidget(styledLabel(QStringLiteral("登录"), title, this), 1);
    m_close = new AppIconButton(AppGlyph::close, QStringLiteral("关闭"), this);
    m_close->setObjectName(QString::fromLatin1(kCloseKey));
    m_close->setVariant(AppIconButtonVariant::compact);
    // The popped value is the popup's answer; false means no login took place.
    connect(m_close, &AppIconButton::clicked, this, [this] { AppDialogRoute::popFrom(this, QVariant(false)); });
    header->addWidget(m_close);
    column->addLayout(header);

    m_error = new AppInlineNotice({}, AppInlineNoticeTone::danger, AppInlineNoticeSize::regular, this);
    m_error->setObjectName(QString::fromLatin1(kErrorKey));
    column->addWidget(m_error);

    m_phone = new LoginTextField(QStringLiteral("手机号"), QStringLiteral("请输入手机号"), AppKeyboardType::phone,
                                 nullptr, this);
    m_phone->setObjectName(QString::fromLatin1(kPhoneKey));
    m_codeButton = new AppButton(QStringLiteral("获取验证码"), AppButtonVariant::secondary, AppButtonSize::medium);
    m_codeButton->setObjectName(QString::fromLatin1(kCodeButtonKey));
    m_codeButton->setMinimumWidth(104);
    m_code = new LoginTextField(QStringLiteral("验证码"), QStringLiteral("请输入验证码"), AppKeyboardType::number,
                                m_codeButton, this);
    m_code->setObjectName(QString::fromLatin1(kCodeKey));
    m_invite = new LoginTextField(QStringLiteral("邀请码（选填）"), QStringLiteral("代理商邀请码，可不填"),
                                  AppKeyboardType::text, nullptr, this);
    m_invite->setObjectName(QString::fromLatin1(kInviteKey));
    column->addWidget(m_phone);
    column->addWidget(m_code);
    column->addWidget(m_invite);

    m_submit = new AppButton(kSubmitLabel, AppButtonVariant::primary, AppButtonSize::large, this);
    m_submit->setObjectName(QString::fromLatin1(kSubmitKey));
    m_submit->setFixedHeight(44);
    m_submit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addSpacing(4);
    column->addWidget(m_submit);

    m_agreements = new LoginAgreementRow(
        m_ref, false, [this](bool accepted) { m_controller->setAgreementAccepted(accepted); }, this);
    column->addWidget(m_agreements);

    // Both checks are asked at the moment they matter, not read once, so agreements that finish
    // loading later count at the next press.
    m_controller->setAgreementsLoadedCheck([this] { return m_agreements->agreementsLoaded(); });
    m_controller->setStillShownCheck([this] { return stillShown(); });

    const std::pair<LoginTextField*, LoginField> fields[] = {
        {m_phone, LoginField::mobile}, {m_code, LoginField::code}, {m_invite, LoginField::invite}};
    for (const auto& [field, key] : fields) {
        // The key is copied into each lambda because the fields array ends with the constructor.
        connect(field, &LoginTextField::edited, this, [this, key = key](const QString& text) {
            m_controller->fieldEdited(key, text);
        });
    }
    // Return submits from the invite field, the last one in the form; the page does not connect
    // submitted for the phone and code fields.
    connect(m_invite, &LoginTextField::submitted, this, [this] { m_controller->submit(); });
    // QCoro tasks start at once and run on when the returned handle is dropped, so these slots
    // need not await them.
    connect(m_submit, &AppButton::clicked, this, [this] { m_controller->submit(); });
    connect(m_codeButton, &AppButton::clicked, this, [this] { m_controller->sendCode(); });

    connect(m_controller, &LoginController::errorsChanged, this, &LoginPage::refreshErrors);
    connect(m_controller, &LoginController::countdownChanged, this, &LoginPage::refreshCodeButton);
    connect(m_controller, &LoginController::focusRequested, this, &LoginPage::focusField);
    connect(m_controller, &LoginController::focusCleared, this, [this] {
        // Focus is cleared only when it lies inside this page; a focused widget elsewhere keeps
        // it.
        if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
    });
    connect(m_controller, &LoginController::toastRequested, this,
            [this](const AppToastMessage& toast) { AppToast::show(toastContext(), toast); });
    connect(m_controller, &LoginController::loginSucceeded, this, &LoginPage::onLoginSucceeded);
    // The notifier is shared and may outlive the page; naming this as the receiver lets Qt drop
    // the connection when the page is destroyed.
    connect(m_auth.get(), &platform::NotifierBase::changed, this, &LoginPage::refreshAuthState);

    // The signals report changes only, so the state the page opens with is applied by hand. The
    // first call sets up the code button too.
    refreshAuthState();
    refreshErrors();
}

LoginPage::~LoginPage() = default;

bool LoginPage::stillShown() const {
    // A live route means shown. If none is reported but a route widget is still among the parents,
    // the popup has been closed and late results must be ignored. With no route at all, visibility
    // decides.
    const auto* route = AppDialogRoute::of(this);
    if (route) return true;
    // Outside a popup the form is shown while it is visible.
    for (auto* w = parentWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<const AppDialogRoute*>(w)) return false;  // its popup was closed
    }
    return isVisible();
}

QWidget* LoginPage::toastContext() const {
    // The screen that opened the popup outlives it; toasts shown as it closes stay with that screen.
    if (const auto* route = AppDialogRoute::of(this); route && route->context()) return route->context();
    // Once the popup is closed the lookup above may find no route, so the parents are searched for
    // the route widget and its context; the page itself is the last resort.
    for (auto* w = parentWidget(); w; w = w->parentWidget()) {
        if (const auto* route = qobject_cast<const AppDialogRoute*>(w); route && route->context()) {
            return route->context();
        }
    }
    return const_cast<LoginPage*>(this);
}

void LoginPage::refreshAuthState() {
    const AuthState& state = m_auth->state();
    // The notice needs both the signed-out state and a non-empty message, so it disappears while a
    // login is loading.
    const bool showMessage = state.kind == AuthState::Kind::signedOut && state.message && !state.message->isEmpty();
    m_error->setMessage(showMessage ? *state.message : QString());
    m_error->setVisible(showMessage);
    const bool loading = state.kind == AuthState::Kind::loading;
    m_submit->setLoading(loading);
    m_submit->setLabel(loading ? QString() : kSubmitLabel);
    // canRequestCode depends on the auth state as well, so a state change has to refresh the
    // button just as a countdown step does.
    refreshCodeButton();
}

void LoginPage::refreshErrors() {
    const auto& errors = m_controller->errors();
    m_phone->setError(errors.mobile);
    m_code->setError(errors.code);
    m_invite->setError(errors.invite);
}

void LoginPage::refreshCodeButton() {
    const int seconds = m_controller->countdown();
    // At 59 the label reads "59s" and at 0 the caption returns. While the code is being requested
    // the countdown is still 0 on a first request, so the caption stays although the button is
    // disabled.
    m_codeButton->setLabel(seconds == 0 ? QStringLiteral("获取验证码") : QString::number(seconds) + QLatin1Char('s'));
    const bool enabled = m_controller->canRequestCode();
    // A disabled button hands its focus to the next field, the invite code; the code the user
    // asked for goes into the field beside the button.
    if (!enabled && m_codeButton->hasFocus()) m_code->focusInput();
    // Has to follow the focus check: Qt takes focus away from a widget as it is disabled, and
    // hasFocus() would then be false.
    m_codeButton->setEnabled(enabled);
}

void LoginPage::focusField(LoginField field) {
    switch (field) {
    case LoginField::mobile: m_phone->focusInput(); break;
    case LoginField::code: m_code->focusInput(); break;
    case LoginField::invite: m_invite->focusInput(); break;
    }
}

void LoginPage::onLoginSucceeded(const LoginResult& result) {
    // Looked up before the pop, while the route can still be found. The guarded pointer becomes
    // null if that widget is destroyed by the pop.
    QPointer<QWidget> context = toastContext();
    AppDialogRoute::popFrom(this, QVariant(true));
    QWidget* target = context ? context.data() : nullptr;
    AppToast::show(target, {.tone = AppFeedbackTone::success, .message = kLoginSucceededMessage});
    // An absent warning and one made of spaces both end up empty here, so neither brings a second
    // toast. No member of the page is used after the pop.
    const QString warning = result.inviteWarning.value_or(QString()).trimmed();
    if (!warning.isEmpty()) AppToast::show(target, {.tone = AppFeedbackTone::info, .message = warning});
}

QRect LoginPage::layoutIn(const QRect& area) {
    const int width = loginPanelWidth(area.width());
    QLayout* column = layout();
    // A column whose height depends on its width is measured at the final panel width, because
    // wrapped text grows taller as the panel narrows.
    const int natural =
        column->hasHeightForWidth() ? column->totalHeightForWidth(width) : column->totalSizeHint().height();
    const int height = std::min(natural, area.height());
    // Centres the panel in the area: in 800 by 600 with a natural height of 520 the result is 440
    // by 520 at offset 180, 40. A taller form is cut to the height of the area.
    return QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, QSize(width, std::max(height, 0)), area);
}

void LoginPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    // The half-pixel inset keeps the 1 px border, which is centred on its path, fully inside the
    // widget instead of half clipped at the edges.
    panel.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.fillPath(panel, appColor(AppPalette::kSurface));
    painter.setPen(QPen(appTheme().status.border(), 1.0));
    painter.drawPath(panel);
}

}  // namespace corvane
