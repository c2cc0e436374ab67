/*
 * Shows one of three stacked pages, for loading, failure and loaded, chosen from the state of the
 * agreements preload that the row follows. The check box and the agreement links sit on the loaded
 * page, so they can be used only once the preload reports success. Changes of the box go to the
 * owner's callback, while a click on a link opens the document in a dialog and a signal reports
 * its closing.
 */
#include "app/account/login/login_agreement_row.h"

#include "app/account/agreement_detail_dialog.h"
#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_check_box.h"
#include "app/ui/widgets/app_wrap_layout.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>

namespace corvane {

namespace {

// Plain text format keeps QLabel from reading the text as markup. The colour goes to WindowText,
// the palette role a label draws with.
QLabel* rowText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(appTheme().text.smallBody.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, appTheme().status.mutedText());
    label->setPalette(palette);
    return label;
}

// Parameters by value: the coroutine outlives the click that started it.
QCoro::Task<void> showAndReport(QPointer<LoginAgreementRow> row, platform::ProviderRef ref, AgreementCode code) {
    // The row can be destroyed while the dialog is open; the QPointer is then null and no signal
    // is emitted.
    co_await showAgreementDialog(row, std::move(ref), code);
    if (row) emit row->agreementDialogClosed();
}

}  // namespace

// The check box is created inside m_loaded, so m_loaded must stay declared before m_check in the
// class: members are initialised in declaration order.
LoginAgreementRow::LoginAgreementRow(platform::ProviderRef ref, bool accepted, std::function<void(bool)> onChanged,
                                     QWidget* parent)
    : QWidget(parent),
      m_ref(std::move(ref)),
      m_onChanged(std::move(onChanged)),
      m_stack(new QStackedLayout(this)),
      m_loading(new QWidget(this)),
      m_failure(new QWidget(this)),
      m_loaded(new QWidget(this)),
      m_check(new AppCheckBox({}, m_loaded)),
      m_follower(this, [this] { return m_ref.read(agreementsPreloadProvider); }, [this] { refresh(); }) {
    setObjectName(QString::fromLatin1(kKey));

    m_loading->setObjectName(QString::fromLatin1(kLoadingKey));
    auto* loading = new QHBoxLayout(m_loading);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->addWidget(rowText(QStringLiteral("协议加载中…"), m_loading), 0, Qt::AlignCenter);

    m_failure->setObjectName(QString::fromLatin1(kFailureKey));
    auto* failure = new QHBoxLayout(m_failure);
    failure->setContentsMargins(0, 0, 0, 0);
    failure->setSpacing(4);
    failure->addWidget(rowText(QStringLiteral("协议加载失败，请重试"), m_failure));
    auto* retryButton = new AppButton(QStringLiteral("重试"), AppButtonVariant::text, AppButtonSize::medium, m_failure);
    retryButton->setObjectName(QString::fromLatin1(kRetryKey));
    connect(retryButton, &AppButton::clicked, this, &LoginAgreementRow::retry);
    failure->addWidget(retryButton);
    failure->addStretch(1);

    auto* loaded = new QHBoxLayout(m_loaded);
    loaded->setContentsMargins(0, 0, 0, 0);
    loaded->setSpacing(6);
    m_check->setObjectName(QString::fromLatin1(kCheckKey));
    // Set before the signal is connected, so the initial value is not reported to the owner as a
    // change.
    m_check->setChecked(accepted);
    connect(m_check, &QCheckBox::stateChanged, this, [this](int state) {
        // An undetermined box counts as not accepted.
        if (m_onChanged) m_onChanged(state == Qt::Checked);
    });
    loaded->addWidget(m_check, 0, Qt::AlignVCenter);
    auto* sentence = new QWidget(m_loaded);
    auto* run = new AppWrapLayout(sentence, 0, 0);
    run->addWidget(rowText(QStringLiteral("我已阅读并同意"), sentence));
    // The joining word is added just before the privacy policy, so the sentence reads correctly
    // only while kAgreementCodes lists the user agreement first.
    for (const auto code : kAgreementCodes) {
        if (code == AgreementCode::privacyPolicy) run->addWidget(rowText(QStringLiteral("和"), sentence));
        auto* link = new AppButton(agreementDisplayName(code), AppButtonVariant::text, AppButtonSize::medium, sentence);
        link->setObjectName(QString::fromLatin1(code == AgreementCode::userAgreement ? kUserAgreementKey
                                                                                     : kPrivacyPolicyKey));
        connect(link, &AppButton::clicked, this, [this, code] { openAgreement(code); });
        run->addWidget(link);
    }
    loaded->addWidget(sentence, 1);

    // The pages must be in the stack before refresh() runs, because setCurrentWidget() accepts
    // only widgets the layout already holds.
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_failure);
    m_stack->addWidget(m_loaded);
    m_follower.follow();
    refresh();
}

LoginAgreementRow::~LoginAgreementRow() = default;

void LoginAgreementRow::setAccepted(bool accepted) {
    // A real change emits stateChanged and so reaches m_onChanged. The comparison stops an owner
    // that writes the value back from its callback from causing another round.
    if (m_check->isChecked() != accepted) m_check->setChecked(accepted);
}

bool LoginAgreementRow::isAccepted() const { return m_check->isChecked(); }

bool LoginAgreementRow::agreementsLoaded() const {
    const auto* preload = m_follower.current();
    return preload && preload->isLoaded();
}

void LoginAgreementRow::refresh() {
    const auto* preload = m_follower.current();
    // With no preload notifier to read, the row shows the loading page; agreementsLoaded() answers
    // false in that case.
    const auto status = preload ? preload->state() : AgreementDetailState::Status::loading;
    switch (status) {
    case AgreementDetailState::Status::loading: m_stack->setCurrentWidget(m_loading); break;
    case AgreementDetailState::Status::failed: m_stack->setCurrentWidget(m_failure); break;
    case AgreementDetailState::Status::loaded: m_stack->setCurrentWidget(m_loaded); break;
    }
}

void LoginAgreementRow::retry() {
    // Discards the result of each document, including one that had loaded. The page is not
    // switched here; that happens when the follower reports a new state.
    for (const auto code : kAgreementCodes) m_ref.invalidate(agreementDetailProvider, code);
}

// Passes a copy of m_ref, so the coroutine does not depend on the row's member. Dropping the
// returned QCoro task does not cancel it; it runs on until the dialog closes.
void LoginAgreementRow::openAgreement(AgreementCode code) { showAndReport(this, m_ref, code); }

}  // namespace corvane
