/*
 * Draws the profile page: a top card, a tab bar and three panels for personal details, works and
 * orders. The constructor builds the widgets, connects to the profile, busy and slice notifiers,
 * and puts off the first requests until after the first frame. Notifier changes lead to
 * refreshBody, which picks the loading, error or workspace view and fills it. User actions start
 * coroutines, and loaded data comes back through the notifiers. m_slice is the copy that drawing
 * reads; m_tab decides which panel shows, whether badges exist and which list may load more.
 */
#include "app/shell/pages/profile_page.h"

#include "app/shell/navigation/workbench_entry.h"

#include "app/account/orders_list_area.h"
#include "app/account/profile_notifier.h"
#include "app/account/profile_repository.h"
#include "app/account/real_name_auth_dialog.h"
#include "app/core/crash_report_zone.h"
#include "app/discover/drama_work_card.h"
#include "app/shell/navigation/shell_icons.h"
#include "app/shell/routes.h"
#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_layout_items.h"
#include "app/ui/toast/app_toast.h"
#include "app/ui/widgets/app_avatar.h"
#include "app/ui/widgets/app_badge.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_empty_state.h"
#include "app/ui/widgets/app_error_state.h"
#include "app/ui/widgets/app_input.h"
#include "app/ui/widgets/app_label.h"
#include "app/ui/widgets/app_loading_indicator.h"
#include "app/ui/widgets/app_pressable.h"
#include "app/ui/widgets/app_scroll_style.h"
#include "app/ui/widgets/app_text_controller.h"
#include "platform/file_dialogs.h"
#include "platform/frame_callbacks.h"
#include "platform/qt_file_dialogs.h"
#include "platform/router.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <array>

namespace corvane {

namespace {

constexpr int kLoadMoreDistance = 360;
// Caps both the column in buildWorkspace and the panel width that refreshWorks computes; if the
// two differed, the column count would be chosen for a width the grid does not have.
constexpr int kMaxContentWidth = 1000;

// The buttons are created in this order and refreshTabs matches them by index, so the array also
// fixes which button belongs to which tab.
const std::array<ProfileTab, 3> kTabs{ProfileTab::info, ProfileTab::works, ProfileTab::orders};

QString tabTitle(ProfileTab tab) {
    switch (tab) {
    case ProfileTab::info:
        return QStringLiteral("个人资料");
    case ProfileTab::works:
        return QStringLiteral("我的作品");
    case ProfileTab::orders:
        return QStringLiteral("订单");
    }
    return {};
}

// A rounded card on the page background.
class ProfileCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The outline is inset by half a pixel so that the 1 px pen, which straddles the path,
        // stays inside the widget and falls on whole pixels along the straight edges.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        p.fillPath(path, appTheme().card.color);
        p.setPen(QPen(appTheme().status.border(), 1.0));
        p.drawPath(path);
    }
};

// One tab of the tab bar: the title, bold and in the accent colour with an underline when selected.
class ProfileTabButton : public AppPressable {
public:
    ProfileTabButton(const QString& title, QWidget* parent) : AppPressable(nullptr, parent), m_title(title) {
        setSemanticLabel(title);
        setMotionEnabled(false);
        setMinimumHeight(54);
    }
    void setSelected(bool selected) {
        m_selected = selected;
        update();
    }
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override { return {96, 54}; }

protected:
    void paintEvent(QPaintEvent* event) override {
        AppPressable::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppTheme& theme = appTheme();
        const AppTextStyle style = theme.text.body.withWeight(m_selected ? 700 : 400)
                                       .withColor(m_selected ? theme.status.accent() : theme.status.mutedText());
        p.setFont(style.font());
        p.setPen(style.color);
        p.drawText(rect(), Qt::AlignCenter, m_title);
        if (m_selected) {
            // The underline is 32 wide but at most half the button: at the hinted width of 96 it
            // starts at (96 - 32) / 2 = 32, while a button 50 wide gets a line of 25.
            const int w = std::min(32, width() / 2);
            p.fillRect(QRectF((width() - w) / 2.0, height() - 3, w, 3), theme.status.accent());
        }
    }

private:
    QString m_title;
    bool m_selected = false;
};

QLabel* fieldTitle(const QString& text, QWidget* parent) {
    const AppTheme& theme = appTheme();
    auto* label = appLabel(text, theme.text.smallBody.withColor(theme.status.mutedText()), parent);
    return label;
}

// Maps 1 to success, 2 to danger and every other number to warning. realNameStatusLabel splits the
// numbers the same way for its fallback texts, so a new status has to be added in both.
AppBadgeTone realNameTone(int status) {
    if (status == 1) return AppBadgeTone::success;
    if (status == 2) return AppBadgeTone::danger;
    return AppBadgeTone::warning;
}

}  // namespace

// Gives no text for a missing or blank time, and hands back the original, untrimmed string when it
// cannot be read as a date. A time with an offset is turned into its UTC day:
// 2024-03-05T01:00:00+08:00 is 17:00 on the 4th in UTC and gives 2024年3月4日加入澜鸢, while the same
// time without an offset keeps the 5th.
std::optional<QString> formatJoinDate(const std::optional<QString>& createdAt) {
    if (!createdAt || createdAt->trimmed().isEmpty()) return std::nullopt;
    const QString text = createdAt->trimmed();
    QDate date;
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid()) time = QDateTime::fromString(text, Qt::ISODate);
    if (time.isValid()) {
        date = time.timeSpec() == Qt::LocalTime ? time.date() : time.toUTC().date();
    } else {
        date = QDate::fromString(text, Qt::ISODate);
    }
    if (!date.isValid()) return *createdAt;
    return QString::number(date.year()) + QStringLiteral("年") + QString::number(date.month()) + QStringLiteral("月") +
           QString::number(date.day()) + QStringLiteral("日加入澜鸢");
}

// Shows the time just as it was received, unlike formatJoinDate; a missing or empty value becomes
// two dashes, but a string of spaces is passed through.
QString registrationTimeText(const std::optional<QString>& createdAt) {
    if (!createdAt || createdAt->isEmpty()) return QStringLiteral("--");
    return *createdAt;
}

// A name that comes with the status wins over the texts here, while realNameTone looks at the
// number alone. A name of only spaces counts as none, so status 2 with such a name reads 认证驳回.
QString realNameStatusLabel(const RealNameAuthStatus& status) {
    const QString name = status.statusName.trimmed();
    if (!name.isEmpty()) return name;
    if (status.status == 1) return QStringLiteral("已认证");
    if (status.status == 2) return QStringLiteral("认证驳回");
    return QStringLiteral("未实名认证");
}

// These words become part of the widgets' object names through tabKey and panelKey, so changing
// one renames the widgets.
QString toString(ProfileTab tab) {
    switch (tab) {
    case ProfileTab::info:
        return QStringLiteral("info");
    case ProfileTab::works:
        return QStringLiteral("works");
    case ProfileTab::orders:
        return QStringLiteral("orders");
    }
    return {};
}

const platform::Provider<platform::FilePicker> avatarFilePickerProvider{
    QStringLiteral("avatarFilePicker"),
    [](platform::ProviderRef&) -> std::shared_ptr<platform::FilePicker> { return std::make_shared<platform::QtFilePicker>(); }};

QString ProfilePage::tabKey(ProfileTab tab) { return QStringLiteral("profile-tab-") + toString(tab); }
QString ProfilePage::panelKey(ProfileTab tab) { return QStringLiteral("profile-desktop-panel-") + toString(tab); }

ProfilePage::ProfilePage(platform::ProviderRef ref, QWidget* parent) : QWidget(parent), m_ref(std::move(ref)) {
    setObjectName(QString::fromLatin1(kKey));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, appColor(AppPalette::kBackground));
    setPalette(pal);

    // Widgets made without a parent here get one when the stacked layout takes them in. The
    // loading view is added first, so it is the current one until refreshBody chooses.
    m_body = new QStackedLayout(this);
    m_loading = new AppLoadingIndicator(QStringLiteral("加载中"), 40);
    m_loading->setObjectName(QString::fromLatin1(kLoadingKey));
    m_errorHost = new QWidget;
    m_errorHost->setObjectName(QString::fromLatin1(kErrorKey));
    new QVBoxLayout(m_errorHost);
    m_body->addWidget(m_loading);
    m_body->addWidget(m_errorHost);
    buildWorkspace();
    m_body->addWidget(m_scroll);

    const auto profile = m_ref.read(profileNotifierProvider);
    const auto busy = m_ref.read(profileMutationBusyProvider);
    const auto slice = m_ref.read(profileOverviewSliceProvider);
    // The slice has to be in place before refreshBody below, because the badges and the works
    // panel are drawn from m_slice and not from the notifier.
    m_slice = slice->state();
    m_connections << connect(profile.get(), &platform::NotifierBase::changed, this, [this] { refreshBody(); });
    m_connections << connect(busy.get(), &platform::NotifierBase::changed, this, [this] { refreshBody(); });
    m_connections << connect(slice.get(), &platform::NotifierBase::changed, this, [this] { onSliceChanged(); });
    refreshBody();

    // The scope is checked again here since it may have gone by the time the frame is done.
    // m_realNameRequested is shared with selectTab: if another tab is open when this runs, the
    // status is not asked for here but when the info tab is next selected.
    platform::afterFirstFrame(this, [this] {
        if (!m_ref.mounted()) return;
        const auto model = profileOverviewModel(m_ref);
        if (!m_profileReloadRequested) {
            m_profileReloadRequested = true;
            runInZone(model.reloadProfile());
        }
        if (m_tab == ProfileTab::info && !m_realNameRequested) {
            m_realNameRequested = true;
            runInZone(model.loadRealNameStatusOnce());
        }
    });
}

// The context object would end these connections too, but only in the QObject destructor, after
// the members of this class are gone. Cutting them first means a notifier cannot call refreshBody
// on a half-destroyed page.
ProfilePage::~ProfilePage() {
    for (const auto& connection : m_connections) disconnect(connection);
}

// Builds the widgets with empty texts; refreshTopCard, refreshInfo and refreshWorks fill them
// later. The column's items must stay in this order, as applyLayout reaches the two gaps by
// position: card 0, gap 1, tab bar 2, gap 3, switcher 4, stretch 5.
void ProfilePage::buildWorkspace() {
    const AppTheme& theme = appTheme();
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QString::fromLatin1(kWorkspaceKey));
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* outer = new QHBoxLayout(content);
    outer->setContentsMargins(16, 48, 16, 24);
    m_column = new QWidget(content);
    m_column->setMaximumWidth(kMaxContentWidth);
    outer->addWidget(m_column);
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(0, 0, 0, 0);
    m_columnLayout->setSpacing(0);

    // Top card.
    m_topCard = new ProfileCard(m_column);
    m_topCard->setObjectName(QString::fromLatin1(kTopCardKey));
    auto* top = new QHBoxLayout(m_topCard);
    top->setContentsMargins(24, 20, 24, 20);
    top->setSpacing(16);
    // An empty host keeps the avatar's place in the row, so refreshTopCard can swap the avatar
    // without touching the layout around it. The badge hosts work the same way.
    m_topAvatarHost = new QWidget(m_topCard);
    new QVBoxLayout(m_topAvatarHost);
    m_topAvatarHost->layout()->setContentsMargins(0, 0, 0, 0);
    top->addWidget(m_topAvatarHost, 0, Qt::AlignVCenter);
    auto* identity = new QVBoxLayout;
    identity->setSpacing(6);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(10);
    m_topName = appLabel(QString(), theme.text.heading.withWeight(800).withColor(theme.status.lightText()), m_topCard);
    m_topName->setObjectName(QStringLiteral("profile-top-name"));
    m_topName->setWordWrap(true);
    nameRow->addWidget(m_topName, 0);
    m_topBadgeHost = new QWidget(m_topCard);
    new QHBoxLayout(m_topBadgeHost);
    m_topBadgeHost->layout()->setContentsMargins(0, 0, 0, 0);
    nameRow->addWidget(m_topBadgeHost, 0, Qt::AlignVCenter);
    nameRow->addStretch(1);
    identity->addLayout(nameRow);
    m_uid = appLabel(QString(), theme.text.smallBody.withColor(theme.status.mutedText()), m_topCard);
    m_uid->setObjectName(QStringLiteral("profile-uid"));
    m_uid->setTextInteractionFlags(Qt::TextSelectableByMouse);
    identity->addWidget(m_uid);
    top->addLayout(identity, 1);
    m_columnLayout->addWidget(m_topCard);
    m_columnLayout->addSpacing(28);

    // Tab bar.
    m_tabBar = new QWidget(m_column);
    m_tabBar->setObjectName(QStringLiteral("profile-tab-bar"));
    m_tabBar->setFixedHeight(54);
    auto* tabs = new QHBoxLayout(m_tabBar);
    tabs->setContentsMargins(42, 0, 42, 0);
    tabs->setSpacing(8);
    for (const ProfileTab tab : kTabs) {
        auto* button = new ProfileTabButton(tabTitle(tab), m_tabBar);
        button->setObjectName(tabKey(tab));
        connect(button, &AppPressable::tapped, this, [this, tab] { selectTab(tab); });
        tabs->addWidget(button);
        m_tabButtons << button;
    }
    tabs->addStretch(1);
    m_columnLayout->addWidget(m_tabBar);
    m_columnLayout->addSpacing(24);

    // Panels.
    auto* switcher = new QWidget(m_column);
    switcher->setObjectName(QString::fromLatin1(kTabSwitcherKey));
    m_panels = new QStackedLayout(switcher);

    m_infoPanel = new ProfileCard;
    m_infoPanel->setObjectName(panelKey(ProfileTab::info));
    auto* info = new QVBoxLayout(m_infoPanel);
    info->setContentsMargins(28, 24, 28, 24);
    info->setSpacing(16);
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    m_infoAvatarHost = new QWidget(m_infoPanel);
    new QVBoxLayout(m_infoAvatarHost);
    m_infoAvatarHost->layout()->setContentsMargins(0, 0, 0, 0);
    header->addWidget(m_infoAvatarHost, 0, Qt::AlignVCenter);
    auto* headerText = new QVBoxLayout;
    headerText->setSpacing(4);
    m_infoName = appLabel(QString(), theme.text.heading.withSize(24).withWeight(800).withColor(theme.status.lightText()),
                          m_infoPanel);
    m_joinDate = appLabel(QString(), theme.text.smallBody.withColor(theme.status.mutedText()), m_infoPanel);
    m_joinDate->setObjectName(QStringLiteral("profile-join-date"));
    headerText->addWidget(m_infoName);
    headerText->addWidget(m_joinDate);
    header->addLayout(headerText, 1);
    m_avatarButton = new AppButton(QStringLiteral("更换头像"), AppButtonVariant::secondary, AppButtonSize::medium, m_infoPanel);
    m_avatarButton->setObjectName(QString::fromLatin1(kAvatarButtonKey));
    connect(m_avatarButton, &AppButton::clicked, this, [this] { runInZone(changeAvatar()); });
    header->addWidget(m_avatarButton, 0, Qt::AlignVCenter);
    info->addLayout(header);

    info->addWidget(fieldTitle(QStringLiteral("用户名"), m_infoPanel));
    m_nameText = new AppTextController(QString(), this);
    m_nameInput = new AppInput({.controller = m_nameText, .size = AppInputSize::large, .variant = AppInputVariant::standard},
                               m_infoPanel);
    m_nameInput->setObjectName(QString::fromLatin1(kNameInputKey));
    info->addWidget(m_nameInput);
    info->addWidget(fieldTitle(QStringLiteral("手机号"), m_infoPanel));
    m_phone = appLabel(QString(), theme.text.body.withColor(theme.status.lightText()), m_infoPanel);
    m_phone->setObjectName(QStringLiteral("profile-phone"));
    info->addWidget(m_phone);
    info->addWidget(fieldTitle(QStringLiteral("实名认证"), m_infoPanel));
    m_infoBadgeHost = new QWidget(m_infoPanel);
    new QHBoxLayout(m_infoBadgeHost);
    m_infoBadgeHost->layout()->setContentsMargins(0, 0, 0, 0);
    info->addWidget(m_infoBadgeHost);
    info->addWidget(fieldTitle(QStringLiteral("注册时间"), m_infoPanel));
    m_registered = appLabel(QString(), theme.text.body.withColor(theme.status.lightText()), m_infoPanel);
    m_registered->setObjectName(QStringLiteral("profile-registered"));
    info->addWidget(m_registered);
    m_saveButton = new AppButton(QStringLiteral("保存修改"), AppButtonVariant::primary, AppButtonSize::large, m_infoPanel);
    m_saveButton->setObjectName(QString::fromLatin1(kSaveKey));
    m_saveButton->setMinimumSize(128, 42);
    connect(m_saveButton, &AppButton::clicked, this, [this] { runInZone(save()); });
    info->addWidget(m_saveButton, 0, Qt::AlignRight);

    m_worksPanel = new QWidget;
    m_worksPanel->setObjectName(panelKey(ProfileTab::works));
    m_worksLayout = new QVBoxLayout(m_worksPanel);
    m_worksLayout->setContentsMargins(0, 0, 0, 0);

    m_ordersPanel = new QWidget;
    m_ordersPanel->setObjectName(panelKey(ProfileTab::orders));
    auto* orders = new QVBoxLayout(m_ordersPanel);
    orders->setContentsMargins(0, 0, 0, 0);
    m_orders = new OrdersListArea(m_ref, m_ordersPanel);
    // A rebuilt order list may be too short to scroll, and then onScrolled would have no range to
    // work with; the fill check covers that case.
    connect(m_orders, &OrdersListArea::rebuilt, this, [this] { scheduleFillCheck(ProfileTab::orders); });
    orders->addWidget(m_orders);
    orders->addStretch(1);

    m_panels->addWidget(m_infoPanel);
    m_panels->addWidget(m_worksPanel);
    m_panels->addWidget(m_ordersPanel);
    m_columnLayout->addWidget(switcher);
    m_columnLayout->addStretch(1);

    m_scroll->setWidget(content);
    applyAppScrollStyle(m_scroll);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onScrolled(); });
    // The range can change when content is added or the page is resized without the value moving,
    // so both signals have to lead to the same check.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { onScrolled(); });
    refreshTabs();
}

QString ProfilePage::nameText() const { return m_nameText->text(); }

// A value wins over the other parts of the state: once a profile is there, a reload or a failure
// that keeps it leaves the workspace on screen. The loading and error views are for having no
// profile at all.
void ProfilePage::refreshBody() {
    if (!m_ref.mounted()) return;
    const auto notifier = m_ref.read(profileNotifierProvider);
    const ProfileLoadState& state = notifier->state();
    if (!state.value) {
        if (state.isError()) {
            // The error view is rebuilt only for a new message, so repeated notifications do not
            // replace the retry button while the user reaches for it. Leaving the error state
            // resets m_shownError, and the next failure builds the view again even with the same
            // text.
            if (m_shownError != state.message) {
                m_shownError = state.message;
                clearLayoutItems(m_errorHost->layout());
                m_errorHost->layout()->addWidget(new AppErrorState(state.message, QStringLiteral("重试"), [this] {
                    if (m_ref.mounted()) runInZone(profileOverviewModel(m_ref).reloadProfile());
                }));
            }
            m_body->setCurrentWidget(m_errorHost);
        } else {
            m_shownError.reset();
            m_body->setCurrentWidget(m_loading);
        }
        return;
    }
    m_shownError.reset();
    const UserProfile& profile = *state.value;
    refreshTopCard(profile);
    refreshInfo(profile);
    refreshWorks();
    applyLayout();
    m_body->setCurrentWidget(m_scroll);
}

// Prefers the separately loaded status and falls back to the one that came with the profile. The
// pointer is borrowed from m_slice or from the argument, so it must not be kept across a wait or a
// change of m_slice.
const RealNameAuthStatus* ProfilePage::badgeStatus(const UserProfile& profile) const {
    if (m_slice.realNameStatus.value) return &*m_slice.realNameStatus.value;
    return &profile.realNameStatus;
}

void ProfilePage::refreshTopCard(const UserProfile& profile) {
    const bool compact = isCompact();
    // Avatars are made again only for a new picture or when resizeEvent has cleared m_avatarShown,
    // so the frequent refreshes leave the widgets alone. The flag also marks the first pass, when
    // m_shownAvatar does not yet describe a widget.
    if (!m_avatarShown || m_shownAvatar != profile.avatar) {
        m_avatarShown = true;
        m_shownAvatar = profile.avatar;
        clearLayoutItems(m_topAvatarHost->layout());
        clearLayoutItems(m_infoAvatarHost->layout());
        m_topAvatarHost->layout()->addWidget(new AppAvatar(profile.avatar, compact ? 56 : 72));
        m_infoAvatarHost->layout()->addWidget(new AppAvatar(profile.avatar, 48));
    }
    m_topName->setText(profile.nickname);
    // The user number is preferred; a missing or empty one is replaced by the profile id.
    const QString number = profile.userNumber && !profile.userNumber->isEmpty() ? *profile.userNumber : profile.id;
    m_uid->setText(QStringLiteral("UID:") + number);

    clearLayoutItems(m_topBadgeHost->layout());
    clearLayoutItems(m_infoBadgeHost->layout());
    // The badges exist only while the info tab is selected, even the one in the top card. The
    // hosts are emptied before this test, so changing to another tab removes them.
    if (m_tab != ProfileTab::info) return;
    const RealNameAuthStatus* status = badgeStatus(profile);
    for (QWidget* host : {m_topBadgeHost, m_infoBadgeHost}) {
        const QString label = realNameStatusLabel(*status);
        auto* badge = new AppBadge(label, realNameTone(status->status), AppBadgeSize::medium);
        // The badge lies on top of the pressable, so it must let mouse events pass or the tap
        // would end at the badge.
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* pressable = new AppPressable(badge);
        pressable->setObjectName(host == m_topBadgeHost ? QStringLiteral("profile-top-real-name-badge")
                                                        : QString::fromLatin1(kBadgeKey));
        pressable->setBorderRadius(14);
        pressable->setSemanticLabel(label + QStringLiteral("，查看实名认证状态"));
        connect(pressable, &AppPressable::tapped, this, [this] { runInZone(openRealNameDialog()); });
        static_cast<QHBoxLayout*>(host->layout())->addWidget(pressable, 0, Qt::AlignLeft);
        if (host == m_infoBadgeHost) static_cast<QHBoxLayout*>(host->layout())->addStretch(1);
    }
}

void ProfilePage::refreshInfo(const UserProfile& profile) {
    m_infoName->setText(profile.nickname);
    const auto join = formatJoinDate(profile.createdAt);
    m_joinDate->setVisible(join.has_value());
    m_joinDate->setText(join.value_or(QString()));
    m_phone->setText(profile.phone.value_or(QString()));
    m_registered->setText(registrationTimeText(profile.createdAt));
    // Only a nickname that changed replaces what the user may be typing.
    if (m_lastPutNickname != profile.nickname) {
        m_lastPutNickname = profile.nickname;
        m_nameText->setText(profile.nickname);
    }
    // Both buttons follow the same busy flag, so neither a name change nor an avatar upload can be
    // started from here while it is set. On a compact page the save button is disabled without
    // showing its loading state.
    const bool busy = m_ref.read(profileMutationBusyProvider)->state();
    m_avatarButton->setEnabled(!busy);
    m_avatarButton->setLoading(busy);
    m_saveButton->setEnabled(!busy);
    m_saveButton->setLoading(busy && !isCompact());
}

// Leaves the panel alone when neither the project state nor the compact mode has changed since the
// last build, since refreshBody runs for profile and busy changes too.
void ProfilePage::refreshWorks() {
    const bool compact = width() < kCompactWidth;
    if (m_builtWorks && *m_builtWorks == m_slice.projects && m_builtWorksCompact == compact) return;
    // With the same list and a live grid only the columns, spacing and card ratio are set, so the
    // grid stays in place. This serves a crossing of the compact width; without a grid, such as
    // for an empty list, the panel is built anew.
    const bool sameList = m_builtWorks && m_builtWorks->value == m_slice.projects.value &&
                          m_builtWorks->kind == m_slice.projects.kind && m_grid;
    m_builtWorks = m_slice.projects;
    m_builtWorksCompact = compact;
    // The panel's width follows the page's: the content is the page less its margins, at most 1000.
    const int panelWidth = std::clamp(width() - 32, 0, kMaxContentWidth);
    // Three columns need 600 of panel: a page 632 wide leaves 632 - 32 = 600 and gets three, while
    // 631 leaves 599 and gets two.
    const int columns = panelWidth >= 600 ? 3 : 2;
    const qreal ratio = compact ? 0.8631578947368421 : 1.2195121951219512;
    if (sameList) {
        m_grid->setColumns(columns, compact ? 10 : 20, ratio);
        return;
    }
    clearLayoutItems(m_worksLayout);
    // Clearing the layout takes the grid out of use, so the pointer is dropped too; only the last
    // branch below sets a new one.
    m_grid = nullptr;
    const MyDramasState& projects = m_slice.projects;
    if (projects.isLoading()) {
        auto* loading = new AppLoadingIndicator(QString(), 40);
        loading->setObjectName(QString::fromLatin1(kWorksLoadingKey));
        m_worksLayout->addWidget(loading);
    } else if (projects.isError()) {
        auto* error = new AppErrorState(projects.message, QStringLiteral("重试"), [this] {
            if (m_ref.mounted()) runInZone(profileOverviewModel(m_ref).refreshProjects());
        });
        error->setObjectName(QString::fromLatin1(kWorksErrorKey));
        m_worksLayout->addWidget(error);
    } else if (!projects.value || projects.value->empty()) {
        auto* empty = new AppEmptyState(QStringLiteral("暂无作品"), shellIcon(ShellGlyph::movieCreation), QStringLiteral("开始创作后，作品会出现在这里"));
        empty->setObjectName(QString::fromLatin1(kWorksEmptyKey));
        m_worksLayout->addWidget(empty);
    } else {
        m_grid = new DramaWorkGrid(*projects.value, {.variant = DramaWorkCardVariant::profileWorks,
                                                     .columns = columns,
                                                     .columnSpacing = compact ? 10 : 20,
                                                     .rowSpacing = 14,
                                                     .childAspectRatio = ratio,
                                                     .onOpen = [this](const MyDramaProject& p) { openProject(p); },
                                                     .onDelete = {},
                                                     .onRename = {}});
        m_worksLayout->addWidget(m_grid);
    }
    m_worksLayout->addStretch(1);
    // A short batch may leave nothing to scroll, so a loaded list checks whether the next one is
    // needed.
    if (projects.isData()) scheduleFillCheck(ProfileTab::works);
}

void ProfilePage::refreshTabs() {
    for (int i = 0; i < m_tabButtons.size(); ++i) {
        static_cast<ProfileTabButton*>(m_tabButtons[i])->setSelected(kTabs[i] == m_tab);
    }
    QWidget* panel = m_tab == ProfileTab::info ? m_infoPanel : m_tab == ProfileTab::works ? m_worksPanel : m_ordersPanel;
    m_panels->setCurrentWidget(panel);
    // The switcher is as tall as the panel it shows.
    for (QWidget* view : {m_infoPanel, m_worksPanel, m_ordersPanel}) {
        // A stacked layout sizes itself to the largest of its pages but counts an Ignored policy
        // as zero. Without this a long works list would leave the info tab scrolling through empty
        // space.
        const auto policy = view == panel ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        view->setSizePolicy(policy, policy);
    }
}

void ProfilePage::applyLayout() {
    const bool compact = isCompact();
    auto* outer = static_cast<QHBoxLayout*>(m_column->parentWidget()->layout());
    outer->setContentsMargins(16, compact ? 20 : 48, 16, 24);
    // spacerItem() gives null for anything but a spacer, so these positions have to change along
    // with buildWorkspace.
    m_columnLayout->itemAt(1)->spacerItem()->changeSize(0, compact ? 14 : 28);
    m_columnLayout->itemAt(3)->spacerItem()->changeSize(0, compact ? 14 : 24);
    m_tabBar->layout()->setContentsMargins(compact ? 4 : 42, 0, compact ? 4 : 42, 0);
    // Keeps the switcher at least 560 tall and lets it grow with the page: a height of 1000 gives
    // 706, while 800 would give 506 and is raised to 560.
    m_panels->parentWidget()->setMinimumHeight(std::max(height() - 294, 560));
    // A spacer resized in place does not tell its layout, so the cached sizes must be dropped for
    // the new gaps to show.
    m_columnLayout->invalidate();
}

void ProfilePage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool compactNow = isCompact();
    // m_builtWorksCompact still holds the mode of the last works build here, since refreshWorks
    // updates it later in refreshBody. A difference therefore means the compact limit was crossed,
    // and clearing the flag makes refreshTopCard build the top avatar again at 56 or 72.
    if (m_avatarShown && (compactNow != m_builtWorksCompact)) m_avatarShown = false;
    refreshBody();
}

// m_tab is set before the two refresh calls because both read it. Orders are asked for again on
// each selection, even of the tab already open; the works list and the real-name status are
// guarded by flags and requested here at most once.
void ProfilePage::selectTab(ProfileTab tab) {
    const bool changed = tab != m_tab;
    m_tab = tab;
    refreshTabs();
    refreshBody();
    if (changed && !isCompact()) animateIncomingPanel();
    if (!m_ref.mounted()) return;
    const auto model = profileOverviewModel(m_ref);
    if (tab == ProfileTab::orders) {
        runInZone(model.refreshOrders());
        scheduleFillCheck(ProfileTab::orders);
    } else if (tab == ProfileTab::works) {
        if (!m_worksLoaded) {
            m_worksLoaded = true;
            // The first works request starts from the event loop, after the current selection has
            // been handled, and so checks the scope again.
            QTimer::singleShot(0, this, [this] {
                if (m_ref.mounted()) runInZone(profileOverviewModel(m_ref).refreshProjects());
            });
        }
        scheduleFillCheck(ProfileTab::works);
    } else if (!m_realNameRequested) {
        m_realNameRequested = true;
        runInZone(model.loadRealNameStatusOnce());
    }
}

void ProfilePage::animateIncomingPanel() {
    const int ms = AppMotion::duration(180);
    QWidget* panel = m_panels->currentWidget();
    if (ms <= 0 || !panel) return;
    auto* effect = new QGraphicsOpacityEffect(panel);
    panel->setGraphicsEffect(effect);
    // The panel rises by 1.2 % of its height, at least one pixel: 800 tall gives 9.6, cut to 9,
    // and at half progress it sits round(4.5) = 5 pixels below home.
    const int rise = std::max(1, int(panel->height() * 0.012));
    const QPoint home = panel->pos();
    auto* animation = new QVariantAnimation(panel);
    animation->setDuration(ms);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QPointer<QWidget> target(panel);
    connect(animation, &QVariantAnimation::valueChanged, panel, [target, effect, home, rise](const QVariant& value) {
        const qreal t = value.toReal();
        effect->setOpacity(t);
        if (target) target->move(home.x(), home.y() + int(std::round((1.0 - t) * rise)));
    });
    connect(animation, &QVariantAnimation::finished, panel, [target, home] {
        if (!target) return;
        target->move(home);
        target->setGraphicsEffect(nullptr);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ProfilePage::onSliceChanged() {
    if (!m_ref.mounted()) return;
    const auto next = m_ref.read(profileOverviewSliceProvider)->state();
    // An equal slice would only rebuild the badges for nothing. Otherwise m_slice is replaced
    // before refreshBody, which draws from it.
    if (next == m_slice) return;
    m_slice = next;
    refreshBody();
}

// Loads further batches until the list is taller than the view. The check runs in a later turn of
// the event loop, when new widgets have had a chance to be laid out; a batch that arrives rebuilds
// the list, which schedules the next check. It stops once the scroll bar has a range or nothing
// more is left.
void ProfilePage::scheduleFillCheck(ProfileTab tab) {
    QPointer self(this);
    QTimer::singleShot(0, this, [self, tab] {
        // A check for a tab no longer shown is dropped, as the scroll range then describes another
        // panel.
        if (!self || !self->m_ref.mounted() || self->m_tab != tab) return;
        const auto model = profileOverviewModel(self->m_ref);
        const auto& slice = model.slice;
        const bool more = tab == ProfileTab::works ? slice.hasMoreProjects && !slice.loadingMoreProjects
                                                   : slice.hasMoreOrders && !slice.loadingMoreOrders;
        if (!more || self->m_scroll->verticalScrollBar()->maximum() > 0) return;
        runInZone(tab == ProfileTab::works ? model.loadMoreProjects() : model.loadMoreOrders());
    });
}

// Asks for the open tab's next batch when fewer than 360 pixels remain: with a maximum of 2000, a
// value of 1700 leaves 300 and loads, while 1600 leaves 400 and does not. A list with no range is
// left to scheduleFillCheck.
void ProfilePage::onScrolled() {
    if (!m_ref.mounted() || m_body->currentWidget() != m_scroll) return;
    const QScrollBar* bar = m_scroll->verticalScrollBar();
    const int remaining = std::max(0, bar->maximum() - bar->value());
    if (remaining >= kLoadMoreDistance || bar->maximum() <= 0) return;
    const auto model = profileOverviewModel(m_ref);
    // The flags come from a slice read just now, and a batch already on its way blocks a second
    // request while the user keeps scrolling.
    if (m_tab == ProfileTab::orders && model.slice.hasMoreOrders && !model.slice.loadingMoreOrders) {
        runInZone(model.loadMoreOrders());
    } else if (m_tab == ProfileTab::works && model.slice.hasMoreProjects && !model.slice.loadingMoreProjects) {
        runInZone(model.loadMoreProjects());
    }
}

void ProfilePage::openProject(const MyDramaProject& project) {
    // Pushed over the profile, so going back returns to the works tab.
    runInZone(openProjectInWorkbench(this, project.name, project.projectId, m_ref, project.resumeStep, false));
}

// The page can be deleted while the name is being saved, so after the wait it may be used only
// once self has been tested.
QCoro::Task<void> ProfilePage::save() {
    QPointer self(this);
    // Spaces around the name are not saved, and a name of spaces alone is refused before any
    // request.
    const QString name = m_nameText->text().trimmed();
    if (name.isEmpty()) {
        showWarningToast(this, QStringLiteral("用户名不能为空"));
        co_return;
    }
    if (!m_ref.mounted()) co_return;
    const auto notifier = m_ref.read(profileNotifierProvider);
    bool ok = false;
    try {
        ok = co_await notifier->updateNickname(name);
    } catch (const std::exception&) {
        if (self) showErrorToast(self, QStringLiteral("保存失败，请稍后重试"));
        co_return;
    }
    if (!self) co_return;
    if (ok) {
        showSuccessToast(this, QStringLiteral("保存成功"));
    } else {
        // A refusal that throws nothing may have left its reason in the notifier's state; if not,
        // the general text is shown.
        const auto& state = notifier->state();
        showErrorToast(this, state.isError() ? state.message : QStringLiteral("保存失败，请稍后重试"));
    }
}

// Ends without a message when the picker returns nothing, and uses only the first file of the
// result. Picker and notifier are both read before the first wait, so no provider is read after
// the scope may have gone.
QCoro::Task<void> ProfilePage::changeAvatar() {
    QPointer self(this);
    if (!m_ref.mounted()) co_return;
    const auto picker = m_ref.read(avatarFilePickerProvider);
    const auto notifier = m_ref.read(profileNotifierProvider);
    try {
        platform::FilePickRequest request;
        request.title = QStringLiteral("更换头像");
        request.extensions = QStringList() << QStringLiteral("jpg") << QStringLiteral("jpeg") << QStringLiteral("png")
                                           << QStringLiteral("webp");
        request.filterName = QStringLiteral("图片");
        auto picking = picker->pickFiles(std::move(request), this);
        const auto picked = co_await std::move(picking);
        if (!self || !picked || picked->isEmpty()) co_return;
        QString path = picked->first();
        // A data: string holds the content itself and not a place on disk, so it cannot serve as
        // the upload path and the action ends quietly.
        if (path.startsWith(QStringLiteral("data:"))) path.clear();
        if (path.isEmpty()) co_return;
        AvatarUploadFile file;
        file.path = path;
        file.name = QFileInfo(path).fileName();
        auto upload = notifier->uploadAvatar(std::move(file));
        const bool ok = co_await std::move(upload);
        if (!self) co_return;
        if (ok) {
            showSuccessToast(this, QStringLiteral("头像更新成功"));
        } else {
            showErrorToast(this, QStringLiteral("头像上传失败，请重试"));
        }
    } catch (const std::exception&) {
        if (self) showErrorToast(self, QStringLiteral("头像上传失败，请稍后重试"));
    }
}

QCoro::Task<void> ProfilePage::openRealNameDialog() {
    if (!m_ref.mounted()) co_return;
    const auto notifier = m_ref.read(profileNotifierProvider);
    const UserProfile* profile = notifier->currentProfile();
    if (!profile) co_return;
    const RealNameAuthStatus* status = badgeStatus(*profile);
    // Status 1 opens the dialog for reading; a rejected status 2 and all other numbers open it for
    // a submission. The borrowed status is turned into a mode before the wait, because the slice
    // or the profile may change while the dialog is open.
    const auto mode = status->status == 1 ? RealNameAuthDialogMode::readonly : RealNameAuthDialogMode::submit;
    co_await showRealNameAuthDialog(this, m_ref, mode);
}

}  // namespace corvane
