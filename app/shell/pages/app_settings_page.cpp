/*
 * Builds the settings screen as a fixed scrolling frame around a column of section cards, which is
 * emptied and refilled when the user goes from signed out to signed in or back. The constructor
 * lays out the frame once, listens to the auth session view and calls rebuild(), which reads the
 * session and creates the cards. Taps on the tiles either navigate through goTo() or start a
 * coroutine in runInZone(). Coroutines that act after a dialog closes first check that the page is
 * still there, since it can be destroyed while they wait.
 */
#include "app/shell/pages/app_settings_page.h"

#include "app/account/account_cancellation_dialog.h"
#include "app/account/agreement_detail_dialog.h"
#include "app/account/auth_session_view.h"
#include "app/account/auth_state_notifier.h"
#include "app/core/app_settings.h"
#include "app/core/app_version.h"
#include "app/core/crash_report_zone.h"
#include "app/shell/navigation/shell_icons.h"
#include "app/shell/routes.h"
#include "app/ui/app_theme.h"
#include "app/ui/shell_clock.h"
#include "app/ui/toast/app_toast.h"
#include "app/ui/widgets/app_confirm_dialog.h"
#include "app/ui/widgets/app_label.h"
#include "app/ui/widgets/app_list_tile.h"
#include "app/ui/widgets/app_scroll_style.h"
#include "app/ui/widgets/app_section_card.h"
#include "platform/router.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvane {

namespace {

// On a 1000 pixel wide viewport the column stops at 720 and leaves 280 unused, so the rows stay
// readable.
constexpr int kMaxContentWidth = 720;

// The key becomes the object name, which is how a single entry can be found in the widget tree.
// Callers pass a null parent and hand the tile to an AppSectionCard.
AppListTile* tile(const char* key, AppListTileConfig config, QWidget* parent) {
    auto* entry = new AppListTile(std::move(config), parent);
    entry->setObjectName(QString::fromLatin1(key));
    return entry;
}

}  // namespace

AppSettingsPage::AppSettingsPage(platform::ProviderRef ref, QWidget* parent) : QWidget(parent), m_ref(std::move(ref)) {
    setObjectName(QString::fromLatin1(kKey));
    // Without this a plain child widget does not paint its Window colour, and the palette set
    // below would have no effect.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, appColor(AppPalette::kBackground));
    setPalette(pal);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    // Created without a parent because setWidget() below hands ownership to the scroll area.
    m_content = new QWidget;
    auto* outer = new QHBoxLayout(m_content);
    outer->setContentsMargins(0, 24, 0, 0);
    auto* column = new QWidget(m_content);
    column->setMaximumWidth(kMaxContentWidth);
    outer->addWidget(column);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    auto* title = appLabel(QStringLiteral("设置"), appTheme().text.largeHeading.withColor(appColor(AppPalette::kMainText)),
                           column);
    title->setObjectName(QStringLiteral("app-settings-title"));
    title->setContentsMargins(16, 0, 16, 0);
    columnLayout->addWidget(title);
    // The cards get a widget of their own, so rebuild() can empty this layout without touching the
    // title above or the spacing and stretch below.
    auto* sections = new QWidget(column);
    m_sections = new QVBoxLayout(sections);
    m_sections->setContentsMargins(0, 0, 0, 0);
    m_sections->setSpacing(0);
    columnLayout->addWidget(sections);
    columnLayout->addSpacing(24);
    // Takes up the spare height when the content is shorter than the viewport, which keeps the
    // cards packed under the title.
    columnLayout->addStretch(1);
    scroll->setWidget(m_content);
    applyAppScrollStyle(scroll);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    const auto view = m_ref.read(authSessionViewProvider);
    // The signal may fire for session changes that do not matter here; rebuild() filters them out
    // itself.
    m_sessionConnection = connect(view.get(), &platform::NotifierBase::changed, this, [this] { rebuild(); });
    rebuild();
}

// Cut by hand because QObject would drop the connection only in its own destructor, after the
// members that rebuild() reads are gone.
AppSettingsPage::~AppSettingsPage() { disconnect(m_sessionConnection); }

QStringList AppSettingsPage::sectionTitles() const {
    QStringList titles;
    for (int i = 0; i < m_sections->count(); ++i) {
        // widget() is null for a spacer item and qobject_cast passes null through, so anything
        // that is not a card is skipped. Signed in this gives 账户, 关于, 危险操作; signed out, the last
        // two.
        if (auto* card = qobject_cast<AppSectionCard*>(m_sections->itemAt(i)->widget())) titles << card->title();
    }
    return titles;
}

void AppSettingsPage::rebuild() {
    if (!m_ref.mounted()) return;
    const bool signedIn = m_ref.read(authSessionViewProvider)->state().subject.has_value();
    // m_signedIn starts as false, so without m_built the first call on a signed-out page would
    // compare false with false, return here and leave the page empty. A change from one account to
    // another also stops here, as the cards show nothing taken from the subject.
    if (m_built && signedIn == m_signedIn) return;
    m_built = true;
    m_signedIn = signedIn;
    // takeAt() gives up the layout item but leaves its widget alive, so the two are disposed of
    // separately.
    while (auto* item = m_sections->takeAt(0)) {
        if (QWidget* section = item->widget()) {
            // Hidden and detached at once so the old card is gone before the new ones appear. The
            // deletion itself waits for the event loop, because a rebuild may be running inside a
            // tap on a tile of this very card.
            section->hide();
            section->setParent(nullptr);
            section->deleteLater();
        }
        delete item;
    }
    QWidget* host = m_sections->parentWidget();
    const QColor danger = appTheme().status.danger();

    if (signedIn) {
        auto* profile = tile(kProfileEntryKey,
                             {.icon = shellIcon(ShellGlyph::person),
                              .title = QStringLiteral("个人中心"),
                              .subtitle = QStringLiteral("查看和编辑个人资料"),
                              .onTap = [this] { goTo(kProfileRoutePath, true); },
                              .color = std::nullopt},
                             nullptr);
        auto* logout = tile(kLogoutEntryKey,
                            {.icon = shellIcon(ShellGlyph::logout),
                             .title = QStringLiteral("退出登录"),
                             .subtitle = QStringLiteral("退出当前账户"),
                             .onTap = [this] { runInZone(confirmLogout()); },
                             .color = std::nullopt},
                            nullptr);
        m_sections->addWidget(new AppSectionCard(QStringLiteral("账户"), {profile, logout}, host));
    }

    // Read once per rebuild: with no version known at that moment the tile shows "--", and the
    // text stays until the cards are next replaced. The empty onTap leaves the entry purely
    // informative.
    const auto version = m_ref.read(appVersionProvider);
    auto* versionEntry = tile(kVersionEntryKey,
                              {.icon = shellIcon(ShellGlyph::info),
                               .title = QStringLiteral("版本"),
                               .subtitle = version->value_or(QStringLiteral("--")),
                               .onTap = {},
                               .color = std::nullopt},
                              nullptr);
    auto* userAgreement = tile(kUserAgreementEntryKey,
                               {.icon = shellIcon(ShellGlyph::description),
                                .title = QStringLiteral("用户协议"),
                                .subtitle = std::nullopt,
                                .onTap = [this] { runInZone(openAgreement(AgreementCode::userAgreement)); },
                                .color = std::nullopt},
                               nullptr);
    auto* privacy = tile(kPrivacyPolicyEntryKey,
                         {.icon = shellIcon(ShellGlyph::description),
                          .title = QStringLiteral("隐私政策"),
                          .subtitle = std::nullopt,
                          .onTap = [this] { runInZone(openAgreement(AgreementCode::privacyPolicy)); },
                          .color = std::nullopt},
                         nullptr);
    m_sections->addWidget(new AppSectionCard(QStringLiteral("关于"), {versionEntry, userAgreement, privacy}, host));

    // Collected in a list because the first entry depends on the session: signed in the card holds
    // two entries, signed out just the reset, so it is not empty in either case.
    QList<QWidget*> dangerous;
    if (signedIn) {
        dangerous << tile(kCancelAccountEntryKey,
                          {.icon = shellIcon(ShellGlyph::personRemove),
                           .title = QStringLiteral("注销账号"),
                           .subtitle = QStringLiteral("永久注销当前账号"),
                           .onTap = [this] { runInZone(openCancellation()); },
                           .color = danger},
                          nullptr);
    }
    dangerous << tile(kResetEntryKey,
                      {.icon = shellIcon(ShellGlyph::deleteOutline),
                       .title = QStringLiteral("重置应用设置"),
                       .subtitle = QStringLiteral("恢复应用偏好"),
                       .onTap = [this] { runInZone(confirmReset(this, m_ref)); },
                       .color = danger},
                      nullptr);
    m_sections->addWidget(new AppSectionCard(QStringLiteral("危险操作"), dangerous, host));
}

// The router is looked up from the widget on each call, and a page outside a router ignores the
// request. The profile entry is the one caller that pushes; logout and cancellation use go().
void AppSettingsPage::goTo(const QString& location, bool push) {
    auto* router = platform::Router::of(this);
    if (!router) return;
    if (push) {
        router->push(location);
    } else {
        router->go(location);
    }
}

QCoro::Task<void> AppSettingsPage::confirmLogout() {
    QPointer self(this);
    const AppConfirmDialogConfig question{.title = QStringLiteral("确认退出？"),
                                          .message = QStringLiteral("你确定要退出登录吗？"),
                                          .confirmLabel = QStringLiteral("退出"),
                                          .destructive = false};
    const auto answer = co_await showAppConfirmDialog(this, question);
    // The answer is optional, so comparing with true treats a dismissed dialog like a refusal. The
    // page is tested before m_ref because m_ref is one of its members.
    if (!self || answer != true || !m_ref.mounted()) co_return;
    // Bound to a local before navigating: goTo() may lead to the page being destroyed, and
    // logout() must then run without reaching for a member.
    const auto actions = AuthStateActions::boundTo(m_ref.read(authStateNotifierProvider).get());
    goTo(kHomeRoutePath);
    co_await actions.logout();
}

QCoro::Task<void> AppSettingsPage::openCancellation() {
    QPointer self(this);
    if (!m_ref.mounted()) co_return;
    const auto actions = AccountActions::from(AuthStateActions::boundTo(m_ref.read(authStateNotifierProvider).get()));
    // The dialog receives a reference to the clock, so this local keeps the handle in the
    // coroutine frame until the dialog has answered.
    const auto clock = m_ref.read(shellClockProvider);
    const bool cancelled = co_await showAccountCancellationDialog(this, actions, *clock);
    // Only the page needs checking here, as goTo() does not use the provider scope.
    if (self && cancelled) goTo(kHomeRoutePath);
}

// Nothing runs after the dialog closes, so one check before opening it is enough.
QCoro::Task<void> AppSettingsPage::openAgreement(AgreementCode code) {
    if (!m_ref.mounted()) co_return;
    co_await showAgreementDialog(this, m_ref, code);
}

// Static, with the scope taken by value: the copy lives in the coroutine frame, so the steps after
// a wait do not depend on members of a page that may be gone.
QCoro::Task<void> AppSettingsPage::confirmReset(QWidget* context, platform::ProviderRef ref) {
    QPointer<QWidget> page(context);
    const AppConfirmDialogConfig question{.title = QStringLiteral("确认重置应用设置？"),
                                          .message = QStringLiteral("恢复应用偏好，不会删除账号、作品或聊天记录。"),
                                          .confirmLabel = QStringLiteral("重置"),
                                          .destructive = true};
    const auto answer = co_await showAppConfirmDialog(context, question);
    if (!page || answer != true || !ref.mounted()) co_return;
    const auto store = ref.read(appSettingsStoreProvider);
    const bool reset = co_await store->reset();
    // The reset has already finished at this point; a page closed in the meantime only loses the
    // toast.
    if (!page) co_return;
    if (reset) {
        showInfoToast(page, QStringLiteral("应用设置已重置"));
    } else {
        showErrorToast(page, QStringLiteral("设置重置失败，请重试"));
    }
}

}  // namespace corvane
