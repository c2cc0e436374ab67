/*
 * Shows one agreement as a stack of three pages: spinner, failure message with a retry button, and
 * rich text. The follower reads the agreement's provider and calls refresh on each change, and
 * refresh picks the page and title from the state. Retrying invalidates the provider value; the
 * follower then reads the replacement and refresh runs again, so the pages are not switched by
 * hand.
 */
#include "app/account/agreement_detail_dialog.h"

#include "app/ui/app_theme.h"
#include "app/ui/rich_text_links.h"
#include "app/ui/rich_text_view.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_spinner.h"

#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace corvane {

namespace {

const QString kFailureText = QStringLiteral("协议加载失败，请重试");

// 672 x 600 when there is room; it gives up height rather than scroll inside the dialog's own
// scroll view, so only the document scrolls.
class AgreementBody : public QWidget {
public:
    QSize sizeHint() const override {
        return {AgreementDetailDialog::kBodyWidth, AgreementDetailDialog::kBodyHeight};
    }
};

// Returned without a parent; the stacked layout takes it over in the constructor.
QWidget* loadingView() {
    auto* view = new QWidget;
    view->setObjectName(QString::fromLatin1(AgreementDetailDialog::kLoadingKey));
    auto* layout = new QVBoxLayout(view);
    auto* spinner = new AppSpinner(view);
    spinner->setDiameter(32);
    spinner->setStrokeWidth(3);
    spinner->setColor(appTheme().status.accent());
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    return view;
}

}  // namespace

// The member initialisers build on each other: m_box needs the finished base, and m_stack needs
// m_box. The follower's callbacks capture this but do not run until follow() is called at the end
// of the body, when all pages exist.
AgreementDetailDialog::AgreementDetailDialog(platform::ProviderRef ref, AgreementCode code, QWidget* parent)
    : AppDialog({.title = agreementDisplayName(code),
                 .body = new AgreementBody,
                 .actions = {},
                 .scrollable = false,
                 .closeButton = nullptr,
                 .fullScreenOnNarrow = false,
                 .useAppSurface = true},
                parent),
      m_ref(std::move(ref)),
      m_code(code),
      m_box(body()),
      m_stack(new QStackedLayout(m_box)),
      m_loading(loadingView()),
      m_failure(new QWidget),
      m_text(new AppRichTextView),
      m_follower(this, [this] { return m_ref.read(agreementDetailProvider, m_code); }, [this] { refresh(); }) {
    setObjectName(QStringLiteral("agreement-detail-dialog-frame"));
    m_box->setObjectName(QString::fromLatin1(kBodyKey));
    // Between these limits the body can shrink from its preferred 600 down to 160 high when the
    // window is short. The minimum width of 0 lets it narrow as well.
    m_box->setMinimumSize(0, 160);
    m_box->setMaximumHeight(kBodyHeight);

    m_failure->setObjectName(QString::fromLatin1(kFailureKey));
    auto* failure = new QVBoxLayout(m_failure);
    failure->addStretch(1);
    auto* text = new QLabel(kFailureText, m_failure);
    // Plain text keeps the label from interpreting its content as markup.
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    text->setFont(appTheme().text.body.font());
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, appTheme().scheme.onSurface);
    text->setPalette(palette);
    failure->addWidget(text);
    failure->addSpacing(12);
    auto* retryButton = new AppButton(QStringLiteral("重试"), AppButtonVariant::text, AppButtonSize::medium, m_failure);
    retryButton->setObjectName(QString::fromLatin1(kRetryKey));
    connect(retryButton, &AppButton::clicked, this, &AgreementDetailDialog::retry);
    failure->addWidget(retryButton, 0, Qt::AlignHCenter);
    failure->addStretch(1);

    // Links clicked in the document go through openLink instead of being handled by the view
    // itself.
    m_text->setLinkHandler([this](std::optional<QString> link) { openLink(std::move(link)); });

    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_failure);
    m_stack->addWidget(m_text);
    // follow() connects to the current value but does not call back at once. The refresh after it
    // is needed to show a document that was already loaded, which may send no further change.
    m_follower.follow();
    refresh();
}

AgreementDetailDialog::~AgreementDetailDialog() = default;

AppRichTextView* AgreementDetailDialog::richText() const {
    // Tests the visible page, because m_text exists from the start, even while loading or after a
    // failure.
    return m_stack->currentWidget() == m_text ? m_text : nullptr;
}

void AgreementDetailDialog::refresh() {
    // Null when the followed value has been destroyed and its replacement is not read yet. The
    // default state is loading, so the spinner shows in that gap.
    const AgreementDetailNotifier* notifier = m_follower.current();
    const AgreementDetailState state = notifier ? notifier->state() : AgreementDetailState{};
    // Both tests are needed: a loaded state without a detail would otherwise be dereferenced. It
    // falls through to the spinner instead.
    if (state.isLoaded() && state.detail) {
        setTitle(state.detail->meta.name + QLatin1Char(' ') + state.detail->meta.version);
        // Skips setting an unchanged body that is already on screen, so a repeated refresh does
        // not rebuild the document under the reader.
        if (m_text->body() != state.detail->content || m_stack->currentWidget() != m_text) {
            m_text->setBody(state.detail->content);
        }
        m_stack->setCurrentWidget(m_text);
        return;
    }
    // Until a document is loaded, its own name and version are unknown, so the title falls back to
    // the name derived from the code. This also resets the title after a retry.
    setTitle(agreementDisplayName(m_code));
    m_stack->setCurrentWidget(state.isFailed() ? m_failure : m_loading);
}

void AgreementDetailDialog::retry() {
    // Only this document loads again; the follower picks up the new value.
    m_ref.invalidate(agreementDetailProvider, m_code);
}

void AgreementDetailDialog::openLink(std::optional<QString> link) {
    // Looked up at each click, and the local keeps it for the duration of the call.
    const auto launcher = m_ref.read(agreementLinkLauncherProvider);
    openAgreementLink(this, *launcher, std::move(link));
}

// The provider reference is moved into the dialog, and the coroutine finishes once the dialog has
// closed. There is no result to return.
QCoro::Task<void> showAgreementDialog(QWidget* context, platform::ProviderRef ref, AgreementCode code) {
    auto* dialog = new AgreementDetailDialog(std::move(ref), code);
    co_await showAppDialogUntilClosed(context, dialog);
}

}  // namespace corvane
