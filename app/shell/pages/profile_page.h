#pragma once

#include "app/account/user_profile.h"
#include "app/discover/drama_work_card.h"
#include "app/shell/pages/profile_overview.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace corvane {

class AppButton;
class AppInput;
class AppTextController;
class DramaWorkGrid;
class OrdersListArea;

namespace platform {
class FilePicker;
}

// "2024年5月3日加入澜鸢" for an ISO 8601 date or date-time (the UTC date of one with a zone);
// the text itself when it does not parse; none when there is no text.
std::optional<QString> formatJoinDate(const std::optional<QString>& createdAt);
// The creation time under "注册时间": the text as sent, "--" without one.
QString registrationTimeText(const std::optional<QString>& createdAt);
// The badge's text: the status name trimmed, else by status "已认证", "认证驳回", "未实名认证".
QString realNameStatusLabel(const RealNameAuthStatus& status);

enum class ProfileTab { info, works, orders };
QString toString(ProfileTab tab);  // "info", "works", "orders"

// The picker of the avatar file; the platform's dialog unless a test overrides it.
extern const platform::Provider<platform::FilePicker> avatarFilePickerProvider;

// "/profile", the profile workspace: the top card and the tabs 个人资料, 我的作品 and 订单.
class ProfilePage : public QWidget {
    Q_OBJECT

public:
    static constexpr char kKey[] = "profile-page";
    static constexpr char kWorkspaceKey[] = "profile-workspace";
    static constexpr char kTopCardKey[] = "profile-top-card";
    static constexpr char kTabSwitcherKey[] = "profile-desktop-tab-switcher";
    static constexpr char kSaveKey[] = "profile-desktop-save";
    static constexpr char kInfoScrollKey[] = "profile-info-mobile-scroll";
    static constexpr char kAvatarButtonKey[] = "profile-change-avatar";
    static constexpr char kNameInputKey[] = "profile-name-input";
    static constexpr char kBadgeKey[] = "profile-real-name-badge";
    static constexpr char kLoadingKey[] = "profile-loading";
    static constexpr char kErrorKey[] = "profile-error";
    static constexpr char kWorksLoadingKey[] = "profile-works-loading";
    static constexpr char kWorksErrorKey[] = "profile-works-error";
    static constexpr char kWorksEmptyKey[] = "profile-works-empty";
    static constexpr int kCompactWidth = 600;

    explicit ProfilePage(platform::ProviderRef ref, QWidget* parent = nullptr);
    ~ProfilePage() override;

    ProfileTab tab() const { return m_tab; }
    void selectTab(ProfileTab tab);
    static QString tabKey(ProfileTab tab);    // "profile-tab-" + name
    static QString panelKey(ProfileTab tab);  // "profile-desktop-panel-" + name
    bool isCompact() const { return width() < kCompactWidth; }
    QString nameText() const;
    DramaWorkGrid* worksGrid() const { return m_grid; }
    QScrollArea* scrollArea() const { return m_scroll; }

private:
    void buildWorkspace();
    void refreshBody();
    void refreshTopCard(const UserProfile& profile);
    void refreshInfo(const UserProfile& profile);
    void refreshWorks();
    void refreshOrders();
    void refreshTabs();
    void applyLayout();
    void onSliceChanged();
    // The incoming panel rises from 1.2 % of its height and fades in (wide layout only).
    void animateIncomingPanel();
    void scheduleFillCheck(ProfileTab tab);
    void onScrolled();
    void openProject(const MyDramaProject& project);
    QCoro::Task<void> save();
    QCoro::Task<void> changeAvatar();
    QCoro::Task<void> openRealNameDialog();
    const RealNameAuthStatus* badgeStatus(const UserProfile& profile) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    platform::ProviderRef m_ref;
    ProfileTab m_tab = ProfileTab::info;
    ProfileOverviewSlice m_slice;
    bool m_worksLoaded = false;
    bool m_profileReloadRequested = false;
    bool m_realNameRequested = false;
    std::optional<QString> m_lastPutNickname;
    std::optional<MyDramasState> m_builtWorks;
    bool m_builtWorksCompact = false;
    QList<QMetaObject::Connection> m_connections;

    QStackedLayout* m_body = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_errorHost = nullptr;
    // The failure the error view shows: a refresh with the same one keeps the view, so a press on
    // its retry button is not lost to a rebuilt button.
    std::optional<QString> m_shownError;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    QVBoxLayout* m_columnLayout = nullptr;
    QWidget* m_topCard = nullptr;
    QWidget* m_topAvatarHost = nullptr;
    QLabel* m_topName = nullptr;
    QLabel* m_uid = nullptr;
    QWidget* m_topBadgeHost = nullptr;
    QWidget* m_tabBar = nullptr;
    QList<QWidget*> m_tabButtons;
    QStackedLayout* m_panels = nullptr;
    QWidget* m_infoPanel = nullptr;
    QWidget* m_worksPanel = nullptr;
    QWidget* m_ordersPanel = nullptr;
    QWidget* m_infoAvatarHost = nullptr;
    QLabel* m_infoName = nullptr;
    QLabel* m_joinDate = nullptr;
    QLabel* m_phone = nullptr;
    QLabel* m_registered = nullptr;
    QWidget* m_infoBadgeHost = nullptr;
    AppTextController* m_nameText = nullptr;
    AppInput* m_nameInput = nullptr;
    AppButton* m_avatarButton = nullptr;
    AppButton* m_saveButton = nullptr;
    QVBoxLayout* m_worksLayout = nullptr;
    QPointer<DramaWorkGrid> m_grid;
    OrdersListArea* m_orders = nullptr;
    std::optional<QString> m_shownAvatar;
    bool m_avatarShown = false;
};

}  // namespace corvane
