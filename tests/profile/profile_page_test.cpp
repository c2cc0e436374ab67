#include "app/account/orders_list_area.h"
#include "app/account/profile_notifier.h"
#include "app/account/real_name_auth.h"
#include "app/account/real_name_auth_dialog.h"
#include "app/discover/drama_work_card.h"
#include "app/discover/my_dramas_notifier.h"
#include "app/shell/app_shell.h"
#include "app/shell/pages/app_settings_page.h"
#include "app/shell/pages/profile_page.h"
#include "app/shell/routes.h"
#include "app/ui/widgets/app_image_loader.h"
#include "app/ui/widgets/app_input.h"
#include "app/ui/widgets/app_list_tile.h"
#include "platform/router.h"
#include "standin/profile_endpoints.h"
#include "standin/standin_response.h"
#include "standin/workbench_project_endpoints.h"
#include "tests/profile/profile_test_support.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QScrollArea>
#include <QScrollBar>

namespace corvane {
namespace {

using standin::Fault;
using testing::awaitTask;
using testing::clickOn;
using testing::eventually;

constexpr const char* kProfilePath = "/api/mobile/user/profile";
constexpr const char* kListPath = "/api/mobile/v2/workbench/projects";
constexpr const char* kOrdersPath = "/api/mobile/user/orders";

class ProfilePageTest : public testing::ProfileFixture {
protected:
    // This body runs before the base fixture is torn down, so the server and the scope still exist
    // while outstanding work settles. The connections are dropped after that, as settling could
    // open new ones.
    ~ProfilePageTest() override {
        settle();
        if (auto* network = AppImageLoader::shared().findChild<QNetworkAccessManager*>()) network->clearConnectionCache();
    }

    // Signed in, "/profile" shown in the app's router, its profile loaded.
    ProfilePage* openProfile(QSize size = {1440, 900}) {
        // Kept because setProfile and seedProjects look up the account by this id; both work only
        // after it is set.
        m_user = signIn();
        m_window.resize(size);
        showWindow();
        auto router = scope().read(appRouterProvider);
        m_routerView = router->view();
        m_window.layout()->addWidget(router->view());
        router->go(kProfileRoutePath);
        ProfilePage* page = nullptr;
        // EXPECT is used because ASSERT returns without a value and cannot be used in a function
        // that returns a pointer. If the page never appears the caller gets null, hence the
        // assertion after each call.
        EXPECT_TRUE(eventually([&] {
            page = m_window.findChild<ProfilePage*>(QString::fromLatin1(ProfilePage::kKey));
            return page && page->isVisible() &&
                   page->findChild<QWidget*>(QString::fromLatin1(ProfilePage::kWorkspaceKey))->isVisible();
        }));
        return page;
    }

    QWidget* byKey(const QString& key) { return m_window.findChild<QWidget*>(key); }
    void clickTab(ProfileTab tab) { clickOn(byKey(ProfilePage::tabKey(tab))); }
    // Counts the requests recorded so far, so a test that cares about one action takes a reading
    // before it and compares.
    std::size_t count(const char* method, const char* path) { return standin().requestsMatching(method, path).size(); }

    // Changes the record on the server only, with the state lock held until change returns. The
    // page does not learn of it until the profile is loaded again.
    void setProfile(std::function<void(standin::StandinProfile&)> change) {
        auto lock = standin().lockState();
        const auto account = standin().state<standin::StandinAccounts>().accountById(m_user.toStdString());
        change(standin().state<standin::StandinProfiles>().profileFor(account));
    }

    // Titles are numbered from 1, so n = 2 gives 作品1 and 作品2. Seed before the works tab makes the
    // request that should see them.
    void seedProjects(int n) {
        auto lock = standin().lockState();
        auto& store = standin().state<standin::StandinWorkbenchProjects>();
        for (int i = 0; i < n; ++i) store.addProject(m_user.toStdString()).title = "作品" + std::to_string(i + 1);
    }

    QString m_user;
};

TEST_F(ProfilePageTest, OpeningThePageReloadsTheProfileAndShowsTheTopCard) {
    auto* page = openProfile();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(eventually([&] { return count("GET", kProfilePath) >= 1; }));
    EXPECT_EQ(page->tab(), ProfileTab::info);
    auto* uid = page->findChild<QLabel*>(QStringLiteral("profile-uid"));
    ASSERT_NE(uid, nullptr);
    EXPECT_TRUE(uid->text().startsWith(QStringLiteral("UID:")));
    EXPECT_NE(byKey(QString::fromLatin1(ProfilePage::kBadgeKey)), nullptr) << "the badge shows on the info tab";

    clickTab(ProfileTab::orders);
    // byKey finds hidden widgets too, so null means the badge has left the window's tree and is
    // not merely invisible.
    EXPECT_EQ(byKey(QString::fromLatin1(ProfilePage::kBadgeKey)), nullptr) << "and only there";
}

TEST_F(ProfilePageTest, TheNicknameBeingEditedSurvivesATabSwitchAndAReloadOfTheSameName) {
    auto* page = openProfile();
    ASSERT_NE(page, nullptr);
    auto* input = page->findChild<AppInput*>(QString::fromLatin1(ProfilePage::kNameInputKey));
    // Typing has to wait for the stored nickname, or its arrival could replace the edit and blur
    // what the test shows.
    ASSERT_TRUE(eventually([&] { return !page->nameText().isEmpty(); }));
    const QString stored = page->nameText();

    testing::typeInto(input->editor(), QStringLiteral("新的名字"));
    clickTab(ProfileTab::works);
    clickTab(ProfileTab::info);
    EXPECT_EQ(page->nameText(), QStringLiteral("新的名字"));
    const auto before = count("GET", kProfilePath);
    awaitTask(scope().read(profileNotifierProvider)->reload());
    // Proves that the reload really reached the server; without it, an unchanged text would say
    // nothing about how a reload treats the edit.
    ASSERT_GT(count("GET", kProfilePath), before);
    EXPECT_EQ(page->nameText(), QStringLiteral("新的名字")) << "the same stored nickname leaves the edit alone";

    setProfile([](standin::StandinProfile& profile) { profile.nickname = "改过的昵称"; });
    awaitTask(scope().read(profileNotifierProvider)->reload());
    EXPECT_EQ(page->nameText(), QStringLiteral("改过的昵称")) << "a changed nickname replaces it";
    (void)stored;
}

TEST_F(ProfilePageTest, SavingABlankNameSendsNothing) {
    auto* page = openProfile();
    ASSERT_NE(page, nullptr);
    auto* input = page->findChild<AppInput*>(QString::fromLatin1(ProfilePage::kNameInputKey));
    ASSERT_TRUE(eventually([&] { return !page->nameText().isEmpty(); }));
    // Three spaces rather than an empty field, so the case covers names made only of whitespace.
    testing::typeInto(input->editor(), QStringLiteral("   "));
    clickOn(byKey(QString::fromLatin1(ProfilePage::kSaveKey)));
    EXPECT_EQ(testing::shownToastMessage(), QStringLiteral("用户名不能为空"));
    EXPECT_EQ(count("PUT", kProfilePath), 0u);
}

TEST_F(ProfilePageTest, TheWorksTabLoadsOnceAndShowsItsEmptyState) {
    auto* page = openProfile();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(count("GET", kListPath), 0u) << "nothing before the tab is chosen";

    clickTab(ProfileTab::works);
    ASSERT_TRUE(eventually([&] { return byKey(QString::fromLatin1(ProfilePage::kWorksEmptyKey)) != nullptr; }));
    EXPECT_EQ(count("GET", kListPath), 1u);
    clickTab(ProfileTab::info);
    clickTab(ProfileTab::works);
    // Lets a reload started by the second visit surface before the count is compared.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(count("GET", kListPath), 1u) << "a second visit does not reload";
}

TEST_F(ProfilePageTest, AShortFirstPageLoadsTheNextOneWithoutScrolling) {
    auto* page = openProfile();
    ASSERT_NE(page, nullptr);
    // The two answers are used up in order, so both are queued before the tab is opened. The first
    // brings three items and says more follow after cursor 3; the second brings one item and ends
    // the list, which gives 3 + 1 = 4 cards without any scrolling.
    standin().injectFault("GET", kListPath,
                          Fault::answerWith(standin::ok({{"items", {testing::projectListItem(1), testing::projectListItem(2), testing::projectListItem(3)}},
                                                         {"querySnapshotId", "qs"},
                                                         {"hasMore", true},
                                                         {"nextCursor", "3"}})));
    standin().injectFault("GET", kListPath,
                          Fault::answerWith(standin::ok({{"items", {testing::projectListItem(4)}},
                                                         {"querySnapshotId", "qs"},
                                                         {"hasMore", false},
                                                         {"nextCursor", nullptr}})));
    clickTab(ProfileTab::works);

    // The grid can still be null while the list loads, so it is tested before its cards are
    // counted.
    ASSERT_TRUE(eventually([&] { return page->worksGrid() && page->worksGrid()->cards().size() == 4; }));
    EXPECT_EQ(count("GET", kListPath), 2u);
    // The last recorded request is the one for the second page, and it must carry the cursor
    // handed out by the first answer.
    EXPECT_EQ(standin().requestsMatching("GET", kListPath).back().queryValue("cursor"), std::optional<std::string>("3"));
    EXPECT_EQ(page->worksGrid()->config().columns, 3);
    const auto* card = page->worksGrid()->cards().front();
    EXPECT_EQ(card->dateText(), QStringLiteral("--")) << "an updatedAt of 0 has no date to show";
    EXPECT_EQ(card->episodeText(), QStringLiteral("0集"));
}

TEST_F(ProfilePageTest, AWorksCardOpensItsProjectInTheWorkbenchOverTheProfile) {
    auto* page = openProfile();
    ASSERT_NE(page, nullptr);
    // Seeded before the click because the tab loads its list on the first visit and does not
    // reload on later ones.
    seedProjects(1);
    clickTab(ProfileTab::works);
    ASSERT_TRUE(eventually([&] { return page->worksGrid() && page->worksGrid()->cards().size() == 1; }));
    // Taken as a copy before the click, as the card need not outlive the navigation.
    const auto projectId = page->worksGrid()->cards().front()->item().projectId;

    clickOn(page->worksGrid()->cards().front());
    const auto router = scope().read(appRouterProvider);
    const QString expected = QStringLiteral("/mv-maker?project-id=%1").arg(projectId);
    ASSERT_TRUE(eventually([&] { return router->state().location() == expected; }));
    // Matched by route pattern, so the request counts whatever the project id is.
    EXPECT_EQ(count("GET", "/api/mobile/v2/workbench/projects/{id}"), 1u) << "the store opened the project";
    router->pop();
    EXPECT_EQ(router->state().location(), kProfileRoutePath) << "the workbench was pushed over the profile";
}

TEST_F(ProfilePageTest, TheWorksTabShowsAFailureWithRetry) {
    auto* page = openProfile();
    ASSERT_NE(page, nullptr);
    // The fault applies to a single request, so the retry below gets the server's real answer.
    standin().injectFault("GET", kListPath, Fault::business("list_unavailable", "列表暂不可用"));
    clickTab(ProfileTab::works);
    ASSERT_TRUE(eventually([&] { return byKey(QString::fromLatin1(ProfilePage::kWorksErrorKey)) != nullptr; }));
    // Seeded after the failure, so two cards can come only from a new request.
    seedProjects(2);
    auto* retry = byKey(QString::fromLatin1(ProfilePage::kWorksErrorKey))->findChild<QAbstractButton*>();
    ASSERT_NE(retry, nullptr);
    clickOn(retry);
    ASSERT_TRUE(eventually([&] { return page->worksGrid() && page->worksGrid()->cards().size() == 2; }));
}

TEST_F(ProfilePageTest, EveryVisitOfTheOrdersTabRefreshesTheOrders) {
    auto* page = openProfile();
    ASSERT_NE(page, nullptr);
    clickTab(ProfileTab::orders);
    ASSERT_TRUE(eventually([&] { return count("GET", kOrdersPath) == 1; }));
    auto* area = page->findChild<OrdersListArea*>();
    ASSERT_TRUE(eventually([&] { return area->list() != nullptr; }));
    // The first visit may still have requests under way. Letting them finish keeps them out of the
    // baseline, so a higher count later belongs to the second visit.
    settle();
    const auto first = count("GET", kOrdersPath);
    clickTab(ProfileTab::info);
    clickTab(ProfileTab::orders);
    ASSERT_TRUE(eventually([&] { return count("GET", kOrdersPath) > first; })) << first;
}

TEST_F(ProfilePageTest, TheBadgeOpensTheRealNameDialog) {
    auto* page = openProfile();
    ASSERT_NE(page, nullptr);
    // The badge is built again whenever the profile or its real-name status arrives, so it is
    // taken once both are in.
    using Kind = LoadState<UserProfile>::Kind;
    ASSERT_TRUE(eventually([&] {
        return scope().read(profileNotifierProvider)->state().kind == Kind::data &&
               scope().read(realNameStatusNotifierProvider)->state().kind == RealNameLoadState::Kind::data;
    }));
    // Rebuilds still queued run here; a badge looked up earlier could be replaced before the click
    // lands on it.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    auto* badge = byKey(QString::fromLatin1(ProfilePage::kBadgeKey));
    ASSERT_NE(badge, nullptr);
    clickOn(badge);
    ASSERT_TRUE(eventually([&] { return topDialog<RealNameAuthDialog>() != nullptr; }));
    EXPECT_EQ(topDialog<RealNameAuthDialog>()->mode(), RealNameAuthDialogMode::submit);
}

TEST_F(ProfilePageTest, AProfileThatFailsToLoadOffersRetry) {
    // The page is opened by hand here because openProfile waits for the workspace to be visible,
    // which cannot happen while the profile fails to load.
    signIn();
    // A refused request is not retried, so the page shows the failure at once.
    standin().injectFault("GET", kProfilePath, Fault::status(403), standin::StandinServer::kUnlimited);
    m_window.resize(1200, 800);
    showWindow();
    auto router = scope().read(appRouterProvider);
    m_routerView = router->view();
    m_window.layout()->addWidget(router->view());
    router->go(kProfileRoutePath);
    ASSERT_TRUE(eventually([&] {
        auto* error = byKey(QString::fromLatin1(ProfilePage::kErrorKey));
        return error && error->isVisible();
    }));
    // The fault has no limit on its uses, so it must be lifted before the retry is clicked or the
    // new request would be refused as well.
    standin().clearFaults();
    auto* retry = byKey(QString::fromLatin1(ProfilePage::kErrorKey))->findChild<QAbstractButton*>();
    ASSERT_NE(retry, nullptr);
    clickOn(retry);
    ASSERT_TRUE(eventually([&] {
        auto* workspace = byKey(QString::fromLatin1(ProfilePage::kWorkspaceKey));
        return workspace && workspace->isVisible();
    }));
}

TEST_F(ProfilePageTest, TheFrameReloadsTheProfileEachTimeItOpensThePage) {
    auto* page = openProfile();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(eventually([&] { return count("GET", kProfilePath) >= 1; }));
    auto router = scope().read(appRouterProvider);
    router->go(kHomeRoutePath);
    // Lets work left over from leaving the page run first, so the baseline taken next is steady.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    const auto before = count("GET", kProfilePath);
    auto* shell = m_window.findChild<AppShell*>();
    ASSERT_NE(shell, nullptr);

    // Goes through the shell's own navigation instead of router->go, since the reload under test
    // belongs to the frame. Exactly one further request is expected.
    awaitTask(shell->navigateFromShellAsync(kProfileRoutePath));

    ASSERT_TRUE(eventually([&] { return count("GET", kProfilePath) == before + 1; }));
    EXPECT_EQ(router->state().path(), kProfileRoutePath);
}

TEST_F(ProfilePageTest, ScreenshotsOfTheSettingsAndTheThreeTabs) {
    const QString folder = qEnvironmentVariable("CORVANE_SCREENSHOTS");
    // Ordinary runs stop here; the folder named by the variable must already exist, because saving
    // a picture does not create it.
    if (folder.isEmpty()) GTEST_SKIP() << "CORVANE_SCREENSHOTS is not set";
    // Pumps events first so that layout and painting catch up before the window is grabbed. The
    // ASSERT inside leaves only this lambda, so a picture that cannot be saved fails the test but
    // the remaining ones are still taken.
    const auto save = [&](const QString& name) {
        for (int i = 0; i < 8; ++i) QCoreApplication::processEvents();
        ASSERT_TRUE(m_window.grab().save(QDir(folder).filePath(name)));
    };
    m_window.resize(1440, 900);
    showWindow();
    auto router = scope().read(appRouterProvider);
    m_routerView = router->view();
    m_window.layout()->addWidget(router->view());
    router->go(kSettingsRoutePath);
    ASSERT_TRUE(eventually([&] { return byKey(QString::fromLatin1(AppSettingsPage::kKey)) != nullptr; }));
    // The signed-out picture has to come before signIn, as the session then stays for the rest of
    // the test.
    save(QStringLiteral("settings-signed-out-1440.png"));
    m_user = signIn();
    seedProjects(5);
    // Both sizes share one session and one set of projects; the width goes into the file name, as
    // in profile-info-500.png.
    for (const QSize size : {QSize(1440, 900), QSize(500, 800)}) {
        const QString suffix = QStringLiteral("-") + QString::number(size.width()) + QStringLiteral(".png");
        m_window.resize(size);
        router->go(kSettingsRoutePath);
        ASSERT_TRUE(eventually([&] { return byKey(QString::fromLatin1(AppSettingsPage::kProfileEntryKey)) != nullptr; }));
        save(QStringLiteral("settings-signed-in") + suffix);
        router->go(kProfileRoutePath);
        // Looked up afresh for each size, because the visit to the settings in between may have
        // replaced the page.
        ProfilePage* page = nullptr;
        ASSERT_TRUE(eventually([&] {
            page = m_window.findChild<ProfilePage*>(QString::fromLatin1(ProfilePage::kKey));
            return page && page->isVisible() && !page->nameText().isEmpty();
        }));
        page->selectTab(ProfileTab::info);
        save(QStringLiteral("profile-info") + suffix);
        page->selectTab(ProfileTab::works);
        // The five seeded projects make the tab show a grid instead of its empty state.
        ASSERT_TRUE(eventually([&] { return page->worksGrid() != nullptr; }));
        // A width of 500 is below 600 and gives two columns, while 1440 gives three.
        EXPECT_EQ(page->worksGrid()->config().columns, size.width() < 600 ? 2 : 3);
        save(QStringLiteral("profile-works") + suffix);
        page->selectTab(ProfileTab::orders);
        ASSERT_TRUE(eventually([&] { return page->findChild<OrdersListArea*>()->list() != nullptr; }));
        save(QStringLiteral("profile-orders") + suffix);
    }
}

}  // namespace
}  // namespace corvane
