#include "app/discover/drama_work_card.h"
#include "app/discover/my_dramas_notifier.h"
#include "app/shell/pages/my_dramas_page.h"
#include "app/shell/routes.h"
#include "app/ui/widgets/app_badge.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_confirm_dialog.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_image_loader.h"
#include "app/ui/widgets/app_option_menu.h"
#include "app/ui/widgets/app_search_field.h"
#include "app/ui/widgets/app_snack_bar.h"
#include "app/ui/widgets/app_text_field.h"
#include "app/workbench/core/active_session_providers.h"
#include "app/workbench/core/active_workbench_session_persistence.h"
#include "app/workbench/core/active_workbench_session_store.h"
#include "platform/router.h"
#include "standin/project_list_endpoints.h"
#include "standin/standin_response.h"
#include "standin/workbench_project_endpoints.h"
#include "tests/profile/profile_test_support.h"
#include "tests/ui/shell_test_support.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace corvane {
namespace {

using standin::Fault;
using testing::awaitTask;
using testing::clickOn;
using testing::eventually;

constexpr const char* kListPath = "/api/mobile/v2/workbench/projects";
// The {id} segment matches whichever project a request names, so a count on one of these patterns
// covers the requests for all projects together.
constexpr const char* kTitlePath = "/api/mobile/v2/workbench/projects/{id}/title";
constexpr const char* kPreflightPath = "/api/mobile/v2/workbench/projects/{id}/delete-preflight";
constexpr const char* kDeletePath = "/api/mobile/v2/workbench/projects/{id}/delete";

// A page of count items from firstId on; more pages follow while hasMore.
standin::StandinResponse listPage(qint64 firstId, int count, bool hasMore) {
    // The cursor of a page is the first id after it: listPage(1, 4, true) holds projects 1 to 4
    // and hands out "5". The last page carries null instead.
    nlohmann::json items = nlohmann::json::array();
    for (int i = 0; i < count; ++i) items.push_back(testing::projectListItem(firstId + i, 1700000000, 2));
    return standin::ok({{"items", items},
                        {"querySnapshotId", "qs-fill"},
                        {"hasMore", hasMore},
                        {"nextCursor", hasMore ? nlohmann::json(std::to_string(firstId + count)) : nlohmann::json(nullptr)}});
}

// Only step, status and episode count vary. resumeStep stays 1 throughout, so a card reading "3/4
// 步" must have taken its number from workflow.step.
MyDramaProject project(DramaWorkflowStep step, DramaLifecycleStatus status, qint64 episodes = 0) {
    return {.projectId = 7,
            .name = QStringLiteral("雾港夜行"),
            .coverUrl = std::nullopt,
            .workflow = {.step = step, .status = status},
            .updatedAt = 1700000000,
            .episodeCount = episodes,
            .viewCount = std::nullopt,
            .copyCount = std::nullopt,
            .resumeStep = 1};
}

// Tests that seed projects sign in themselves first and keep the user in m_user; openMyDramas
// signs in only when nobody has yet.
class MyDramasPageTest : public testing::ProfileFixture {
protected:
    ~MyDramasPageTest() override {
        // AppSnackBar::current() is static, so a message left showing at the end of one test would
        // meet the next test's check that there is none.
        AppSnackBar::hideCurrent();
        settle();
        // The image loader is shared by the whole process and outlives the fixture, so its network
        // manager could keep connections open from one test to the next. The pointer is null when
        // the loader has no such child.
        if (auto* network = AppImageLoader::shared().findChild<QNetworkAccessManager*>()) network->clearConnectionCache();
    }

    // Signed in, the app's router on "/my-dramas" (whose frame loads the list), the list shown.
    MyDramasPage* openMyDramas(QSize size = {1440, 900}) {
        // Keeps the account when a test calls this again or has already signed in, so projects
        // seeded earlier still belong to the user whose list is shown.
        if (m_user.isEmpty()) m_user = signIn();
        m_window.resize(size);
        // The window is shown and the router's view added to its layout just once per test. Later
        // calls, such as those of the test that tries three sizes, only resize and navigate.
        if (!m_router) {
            showWindow();
            m_router = scope().read(appRouterProvider);
            m_routerView = m_router->view();
            m_window.layout()->addWidget(m_router->view());
        }
        m_router->go(kMyDramasRoutePath);
        MyDramasPage* page = nullptr;
        // EXPECT is used because gtest's ASSERT macros need a function returning void. After a
        // timeout the result can be null, which is why callers check it before going on.
        EXPECT_TRUE(eventually([&] {
            page = m_window.findChild<MyDramasPage*>(QString::fromLatin1(MyDramasPage::kKey));
            return page && page->isVisible() && !notifier().state().isLoading();
        }));
        // Lets posted layout and paint events run, so that callers measure and click widgets at
        // their final positions.
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
        return page;
    }

    MyDramasNotifier& notifier() { return *scope().read(myDramasNotifierProvider); }
    QWidget* byKey(const QString& key) { return m_window.findChild<QWidget*>(key); }
    std::size_t count(const char* method, const char* path) { return standin().requestsMatching(method, path).size(); }
    // Needs at least one recorded list request, since back() on an empty vector is undefined.
    // Tests call it after the page has loaded its list.
    standin::RecordedRequest lastList() { return standin().requestsMatching("GET", kListPath).back(); }

    // Projects of the signed-in user, newest first in the list: titles[0] is the first card.
    std::vector<qint64> seedProjects(const std::vector<std::string>& titles,
                                     std::function<void(standin::StandinWorkbenchProject&, int)> change = {}) {
        // The lock is held over the whole loop, the change callbacks included, and released on
        // return, before the page asks for anything.
        auto lock = standin().lockState();
        auto& store = standin().state<standin::StandinWorkbenchProjects>();
        std::vector<qint64> ids;
        for (int i = 0; i < int(titles.size()); ++i) {
            auto& added = store.addProject(m_user.toStdString());
            added.title = titles[i];
            // Each project is one second older than the one before it: 1800000000, then
            // 1799999999, and so on. This is what puts titles[0] first.
            added.updatedAt = 1800000000 - i;
            // Runs after title and time are set, so it can override them as well. It gets the
            // position in titles, and ids[i] in the result belongs to titles[i].
            if (change) change(added, i);
            ids.push_back(added.projectId);
        }
        return ids;
    }

    // Null means either that no grid is shown or that the project has no card, so the same call
    // serves to wait for a card to appear and to disappear. It searches afresh each time; callers
    // should not keep the pointer across a list refresh, which may replace the cards.
    DramaWorkCard* card(MyDramasPage* page, qint64 projectId) {
        return page->grid() ? page->grid()->findChild<DramaWorkCard*>(DramaWorkCard::keyFor(projectId)) : nullptr;
    }

    // Opens the card's menu with a click on its button and clicks the item labelled label.
    void chooseAction(DramaWorkCard* target, const QString& label) {
        // A failed ASSERT leaves only this helper and not the calling test, so callers still check
        // that the expected dialog came up.
        ASSERT_NE(target->actionsButton(), nullptr);
        clickOn(target->actionsButton());
        // The menu pointer can be null until the click has been handled, so it is tested before
        // its visibility.
        ASSERT_TRUE(eventually([&] { return target->actionsMenu() && target->actionsMenu()->isVisible(); }));
        AppOptionMenu* menu = target->actionsMenu();
        const QStringList labels = menuLabels(menu);
        // The item is found by its label because its position depends on the card's actions: "删除"
        // is row 0 when it stands alone and row 1 below "重命名". A missing label gives -1, which the
        // next check reports by name.
        const auto index = labels.indexOf(label);
        ASSERT_GE(index, 0) << label.toStdString();
        clickOn(menu->row(int(index)));
    }

    // Labels come in row order, so an index into the result is also the index of the row to click.
    static QStringList menuLabels(AppOptionMenu* menu) {
        QStringList labels;
        for (int i = 0; i < menu->count(); ++i) labels << menu->row(i)->accessibleLabel();
        return labels;
    }

    // T selects the kind of dialog to look for: AppDialog for renaming, AppConfirmDialog for
    // deleting. On a timeout the result may be null or a dialog that is not visible yet.
    template <typename T>
    T* waitForDialog() {
        T* dialog = nullptr;
        EXPECT_TRUE(eventually([&] {
            dialog = topDialog<T>();
            return dialog != nullptr && dialog->isVisible();
        }));
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
        return dialog;
    }

    QString m_user;
    // Also marks whether the window has been set up: while it is null, openMyDramas still has to
    // show the window and insert the view.
    std::shared_ptr<platform::Router> m_router;
};

TEST(MyDramasGridTest, ColumnsFollowTheGridAreaWidth) {
    struct Case {
        int width;
        int columns;
    };
    // 600 still gives two columns, so the compact limit of the card ratio is not a column step.
    // 2000 and 4000 both give six, which is the upper limit checked here.
    for (const Case& c : {Case{599, 2}, Case{600, 2}, Case{650, 2}, Case{940, 3}, Case{1600, 5}, Case{2000, 6},
                          Case{4000, 6}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(myDramasGridColumns(c.width), c.columns);
    }
    // The argument says whether the layout is compact. The ratios fall on either side of 1, at
    // about 0.86 when compact and about 1.22 otherwise, so swapping them would change the cards'
    // shape visibly.
    EXPECT_DOUBLE_EQ(myDramasCardAspectRatio(true), 82.0 / 95.0);
    EXPECT_DOUBLE_EQ(myDramasCardAspectRatio(false), 50.0 / 41.0);
}

TEST(DramaWorkCardTest, TheStepTextAndTheBadgeFollowTheWorkflow) {
    struct Case {
        const char* name;
        MyDramaProject item;
        QString step;
        QString badge;
        AppBadgeTone tone;
    };
    using Step = DramaWorkflowStep;
    using Status = DramaLifecycleStatus;
    // The episode count replaces the step only when the step is preview and the count is above
    // zero. So 12 episodes read "12集" at preview but "2/4 步" at assets, and preview with none
    // stays "4/4 步". An unknown step reads as the first. The badge depends on the status alone.
    const std::vector<Case> cases = {
        {"script", project(Step::script, Status::draft), QStringLiteral("1/4 步"), QStringLiteral("制作中"), AppBadgeTone::info},
        {"storyboard", project(Step::storyboard, Status::draft), QStringLiteral("3/4 步"), QStringLiteral("制作中"),
         AppBadgeTone::info},
        {"preview without episodes", project(Step::preview, Status::draft), QStringLiteral("4/4 步"),
         QStringLiteral("制作中"), AppBadgeTone::info},
        {"preview with 12 episodes", project(Step::preview, Status::completed, 12), QStringLiteral("12集"),
         QStringLiteral("已完成"), AppBadgeTone::success},
        {"episodes before preview", project(Step::assets, Status::completed, 12), QStringLiteral("2/4 步"),
         QStringLiteral("已完成"), AppBadgeTone::success},
        {"a step without a number", project(Step::unknown, Status::draft), QStringLiteral("1/4 步"),
         QStringLiteral("制作中"), AppBadgeTone::info},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The card has no parent and is never shown; its texts have to be in place from
        // construction.
        DramaWorkCard card(c.item, 0, DramaWorkCardVariant::myDramas, {});
        card.resize(300, 340);
        EXPECT_EQ(card.stepText(), c.step);
        EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("drama-work-step"))->text(), c.step);
        auto* badge = card.findChild<AppBadge*>(QStringLiteral("drama-work-badge"));
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->label(), c.badge);
        EXPECT_EQ(badge->tone(), c.tone);
        EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("drama-work-date")), nullptr) << "no date on this variant";
    }
}

// Builds one card per combination of variant and actions, then opens the real menu and clicks its
// last row to see which callback runs.
TEST(DramaWorkCardTest, OnlyAMyDramasCardThatCanDeleteHasTheMenuAndItsItems) {
    struct Case {
        const char* name;
        DramaWorkCardVariant variant;
        bool onDelete;
        bool onRename;
        QStringList items;  // empty: no menu
    };
    // The delete action decides whether there is a menu at all, and rename only adds an item to
    // it. A card with rename alone therefore has no button, and the profile variant has none even
    // with both actions.
    const std::vector<Case> cases = {
        {"profile works with both", DramaWorkCardVariant::profileWorks, true, true, {}},
        {"my dramas without delete", DramaWorkCardVariant::myDramas, false, true, {}},
        {"my dramas with delete only", DramaWorkCardVariant::myDramas, true, false, {QStringLiteral("删除")}},
        {"my dramas with both", DramaWorkCardVariant::myDramas, true, true, {QStringLiteral("重命名"), QStringLiteral("删除")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TestWindow window(400, 400);
        QStringList chosen;
        // An action that is not wanted is passed as an empty DramaWorkAction. The window is the
        // card's parent and destroys it at the end of each round.
        auto* card = new DramaWorkCard(
            project(DramaWorkflowStep::script, DramaLifecycleStatus::draft), 0, c.variant, {},
            c.onDelete ? DramaWorkAction([&](const MyDramaProject&) { chosen << QStringLiteral("delete"); }) : DramaWorkAction(),
            c.onRename ? DramaWorkAction([&](const MyDramaProject&) { chosen << QStringLiteral("rename"); }) : DramaWorkAction(),
            &window);
        card->setGeometry(20, 20, 300, 340);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        if (c.items.isEmpty()) {
            EXPECT_EQ(card->actionsButton(), nullptr);
            EXPECT_EQ(card->findChild<AppIconButton*>(), nullptr);
            continue;
        }
        ASSERT_NE(card->actionsButton(), nullptr);
        EXPECT_EQ(card->actionsButton()->tooltip(), QStringLiteral("项目操作"));
        testing::clickInWindow(card->actionsButton());
        ASSERT_TRUE(eventually([&] { return card->actionsMenu() && card->actionsMenu()->isVisible(); }));
        AppOptionMenu* menu = card->actionsMenu();
        ASSERT_EQ(menu->count(), c.items.size());
        for (int i = 0; i < menu->count(); ++i) {
            EXPECT_EQ(menu->row(i)->accessibleLabel(), c.items[i]);
            EXPECT_EQ(menu->row(i)->height(), 48);
        }
        // Deletion is the last row in both menus, at index 0 of one or index 1 of two. Comparing
        // the whole of chosen also shows that the rename callback did not run.
        testing::clickInWindow(menu->row(menu->count() - 1));
        ASSERT_TRUE(eventually([&] { return !chosen.isEmpty(); }));
        EXPECT_EQ(chosen, QStringList{QStringLiteral("delete")}) << "the last item deletes";
    }
}

TEST_F(MyDramasPageTest, FiveQuickKeystrokesRefreshOnce300MsAfterTheLast) {
    m_user = signIn();
    seedProjects({"雾港夜行", "长街尽头的灯"});
    auto* page = openMyDramas();
    ASSERT_NE(page, nullptr);
    const auto before = count("GET", kListPath);
    ASSERT_GE(before, 1u) << "the frame loads the list when the page is chosen";

    clickOn(page->searchField()->field()->editor());
    // Typing takes 500 ms of clock time in all, 100 ms after each key. A timer that was not
    // restarted by every key would already have fired at 300 ms, inside this loop.
    for (const QChar c : QStringLiteral("雾港夜行a")) {
        testing::typeText(QApplication::focusWidget(), QString(c));
        m_clock.advance(std::chrono::milliseconds(100));
    }
    // The last key was followed by 100 ms in the loop, so this brings the pause to 299 ms. The
    // single millisecond further down completes the 300.
    m_clock.advance(std::chrono::milliseconds(199));
    // Gives a request sent too early the chance to be recorded; without these passes the check
    // below could succeed merely by looking too soon.
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(count("GET", kListPath), before) << "nothing before 300 ms have passed since the last key";
    m_clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(eventually([&] { return count("GET", kListPath) == before + 1; }));
    EXPECT_EQ(lastList().queryValue("keyword"), std::optional<std::string>("雾港夜行a"));
    // The tab for all projects is expressed by leaving the status parameter out, not by sending a
    // value for it.
    EXPECT_EQ(lastList().queryValue("status"), std::nullopt);
    m_clock.advance(std::chrono::seconds(2));
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(count("GET", kListPath), before + 1) << "one refresh for the five keys";
    // The grid is removed rather than left empty when nothing matches, and the empty view takes
    // its place.
    ASSERT_TRUE(eventually([&] { return notifier().state().isData() && page->grid() == nullptr; }))
        << "no project has that name";
    EXPECT_NE(byKey(QString::fromLatin1(MyDramasPage::kEmptyKey)), nullptr);
}

TEST_F(MyDramasPageTest, ATabSendsItsStatusWithTheSearchTextAndTheSelectedTabDoesNothing) {
    m_user = signIn();
    seedProjects({"雾港夜行", "潮汐之约"}, [](standin::StandinWorkbenchProject& p, int i) {
        // Only the second project, "潮汐之约", is completed, so it alone matches both the typed text
        // and the completed tab used below.
        p.status = i == 1 ? "completed" : "active";
    });
    auto* page = openMyDramas();
    ASSERT_NE(page, nullptr);
    clickOn(page->searchField()->field()->editor());
    testing::typeText(QApplication::focusWidget(), QStringLiteral("潮"));
    m_clock.advance(std::chrono::milliseconds(300));
    // The delayed search request has to be out before the baseline is taken. Otherwise it could
    // arrive later and be counted as the work of a tab.
    ASSERT_TRUE(eventually([&] { return lastList().queryValue("keyword") == std::optional<std::string>("潮"); }));
    const auto before = count("GET", kListPath);

    clickOn(byKey(MyDramasPage::filterKey(DramaFilter::all)));
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(count("GET", kListPath), before) << "the selected tab has no action";

    // The clock is not advanced here: a tab sends its request at once and does not wait out the
    // delay that typing has.
    clickOn(byKey(MyDramasPage::filterKey(DramaFilter::completed)));
    ASSERT_TRUE(eventually([&] { return count("GET", kListPath) == before + 1; }));
    EXPECT_EQ(page->filter(), DramaFilter::completed);
    EXPECT_EQ(lastList().queryValue("status"), std::optional<std::string>("completed"));
    EXPECT_EQ(lastList().queryValue("keyword"), std::optional<std::string>("潮"));
    ASSERT_TRUE(eventually([&] { return page->grid() && page->grid()->cards().size() == 1; }));
    EXPECT_EQ(page->grid()->cards().front()->badgeText(), QStringLiteral("已完成"));

    // The draft tab goes by another name on the wire, where its status is "active".
    clickOn(byKey(MyDramasPage::filterKey(DramaFilter::draft)));
    ASSERT_TRUE(eventually([&] { return count("GET", kListPath) == before + 2; }));
    EXPECT_EQ(lastList().queryValue("status"), std::optional<std::string>("active"));
}

// Reopens the page at three window widths within one test, which also shows that an existing page
// adapts when the window is resized.
TEST_F(MyDramasPageTest, TheGridTakesItsColumnsFromItsWidthAndTheCompactRatioBelow600) {
    m_user = signIn();
    seedProjects({"一", "二", "三"});
    for (const QSize size : {QSize(1440, 900), QSize(2400, 900), QSize(500, 800)}) {
        SCOPED_TRACE(size.width());
        auto* page = openMyDramas(size);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(eventually([&] { return page->grid() != nullptr; }));
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
        // Columns follow the width of the scroll area's viewport, while the compact ratio follows
        // the width of the window. The two can differ, so each is computed from its own measure.
        const int area = page->scrollArea()->viewport()->width();
        EXPECT_EQ(page->grid()->config().columns, myDramasGridColumns(area));
        EXPECT_DOUBLE_EQ(page->grid()->config().childAspectRatio, myDramasCardAspectRatio(size.width() < 600));
        // The viewport cannot be wider than the 500 px window, and every width tried below 600
        // gives two columns.
        if (size.width() < 600) {
            EXPECT_EQ(page->grid()->config().columns, 2);
        }
    }
}

TEST_F(MyDramasPageTest, AShortListLoadsPageAfterPageUntilTheGridScrolls) {
    m_user = signIn();
    // Pages of 4 cards: one row each at 1440 wide, so a few pages are needed to fill the view.
    for (int page = 0; page < 8; ++page) {
        // Queues eight answers that are used up one per request, in order: projects 1 to 4, 5 to
        // 8, up to 29 to 32. Only the eighth says that nothing follows.
        standin().injectFault("GET", kListPath, Fault::answerWith(listPage(1 + page * 4, 4, page < 7)));
    }
    auto* page = openMyDramas();
    ASSERT_NE(page, nullptr);
    QScrollBar* bar = page->scrollArea()->verticalScrollBar();
    // A scroll range alone is not enough, because another page may still be on its way. Waiting
    // for both lets the count taken below stand still.
    ASSERT_TRUE(eventually([&] { return bar->maximum() > 0 && !notifier().loadingMore(); }));
    // If the page wrongly went on loading although it can scroll, the extra request would start
    // during these passes.
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
    const auto loaded = count("GET", kListPath);
    EXPECT_GE(loaded, 2u) << "the first page did not fill the view";
    EXPECT_LT(loaded, 8u) << "loading stopped once the grid could scroll";
    // Every answer brings four new projects, so three requests would mean twelve cards. A dropped
    // page or one added twice would break the equation.
    EXPECT_EQ(std::size_t(page->grid()->cards().size()), loaded * 4);
    // Index 0 is the request for the first page and index 1 the one that follows it, which must
    // send back the cursor and the snapshot id it was given.
    const auto requests = standin().requestsMatching("GET", kListPath);
    EXPECT_EQ(requests[1].queryValue("cursor"), std::optional<std::string>("5"));
    EXPECT_EQ(requests[1].queryValue("querySnapshotId"), std::optional<std::string>("qs-fill"));

    // Scrolling to within 360 px of the end asks for the next page.
    bar->setValue(bar->maximum());
    // With fewer than eight pages loaded so far, a queued answer is still left for this request.
    ASSERT_TRUE(eventually([&] { return count("GET", kListPath) == loaded + 1; }));
    // Drops the answers that were not used, so none of them can answer a later list request.
    standin().clearFaults();
}

TEST_F(MyDramasPageTest, ACardOpensItsProjectAtItsResumeStepInTheWorkbench) {
    m_user = signIn();
    const auto ids = seedProjects({"雾港夜行"}, [](standin::StandinWorkbenchProject& p, int) {
        // The two steps serve different checks: progressStep gives the "3/4 步" on the card, and
        // resumeStep the step at which the workbench session starts.
        p.progressStep = 3;
        p.resumeStep = 3;
    });
    auto* page = openMyDramas();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(eventually([&] { return card(page, ids[0]) != nullptr; }));
    EXPECT_EQ(card(page, ids[0])->stepText(), QStringLiteral("3/4 步"));
    clickOn(card(page, ids[0]));
    const QString expected = QStringLiteral("/mv-maker?project-id=%1").arg(ids[0]);
    ASSERT_TRUE(eventually([&] { return m_router->state().location() == expected; }));
    // Read without further waiting, so the session has to be in the store by the time the route
    // changes.
    const auto session = scope().read(activeWorkbenchSessionStoreProvider)->current();
    ASSERT_TRUE(session.has_value());
    EXPECT_EQ(session->projectId, std::optional<std::int64_t>(ids[0]));
    EXPECT_EQ(session->currentStep, WorkbenchStep::storyboard) << "opened at its resume step";
}

// Goes through four rename dialogs on one card: blank, cancelled, saved with spaces around the
// name, and saved again while the service fails.
TEST_F(MyDramasPageTest, RenamingSavesTheTrimmedNameAndABlankOrCancelledDialogSavesNothing) {
    m_user = signIn();
    const auto ids = seedProjects({"雾港夜行"});
    auto* page = openMyDramas();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(eventually([&] { return card(page, ids[0]) != nullptr; }));

    struct Case {
        const char* name;
        QString typed;
        // Chooses the button to click, save or cancel. It does not say that a request is expected,
        // since neither case may send one.
        bool save;
    };
    for (const Case& c : {Case{"blank", QStringLiteral("   "), true}, Case{"cancelled", QStringLiteral("新名字"), false}}) {
        SCOPED_TRACE(c.name);
        chooseAction(card(page, ids[0]), QStringLiteral("重命名"));
        auto* dialog = waitForDialog<AppDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->title(), QStringLiteral("重命名项目"));
        auto* field = dialog->findChild<AppTextField*>(QStringLiteral("my-dramas-rename-input"));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), QStringLiteral("雾港夜行"));
        EXPECT_EQ(field->config().hint, QStringLiteral("请输入项目名称"));
        // The field cuts 120 characters down to 100. The next call replaces that text, so the
        // blank case really ends up with three spaces.
        testing::typeInto(field->editor(), QString(120, QChar(u'长')));
        EXPECT_EQ(field->text().size(), 100) << "at most 100 characters";
        testing::typeInto(field->editor(), c.typed);
        clickOn(dialog->findChild<QWidget*>(c.save ? QStringLiteral("my-dramas-rename-save")
                                                    : QStringLiteral("my-dramas-rename-cancel")));
        ASSERT_TRUE(eventually([&] { return openDialogCount() == 0; }));
        // A title request sent while the dialog closes would be recorded during these passes,
        // before the count is checked.
        for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(count("PUT", kTitlePath), 0u);
    }

    const auto lists = count("GET", kListPath);
    chooseAction(card(page, ids[0]), QStringLiteral("重命名"));
    auto* dialog = waitForDialog<AppDialog>();
    ASSERT_NE(dialog, nullptr);
    testing::typeInto(dialog->findChild<AppTextField*>(QStringLiteral("my-dramas-rename-input"))->editor(),
                      QStringLiteral("  雾港夜行（终）  "));
    clickOn(dialog->findChild<QWidget*>(QStringLiteral("my-dramas-rename-save")));
    // A successful rename sends one title request and then reloads the list once.
    ASSERT_TRUE(eventually([&] { return count("PUT", kTitlePath) == 1u && count("GET", kListPath) == lists + 1; }));
    EXPECT_EQ(nlohmann::json::parse(standin().requestsMatching("PUT", kTitlePath).back().body).value("title", ""), "雾港夜行（终）");
    // The card is looked up again inside the wait, because the reload may have replaced the one
    // whose menu was used.
    ASSERT_TRUE(eventually([&] { return card(page, ids[0]) && card(page, ids[0])->item().name == QStringLiteral("雾港夜行（终）"); }));

    // The same name again is still saved; a failure shows in the snack bar.
    standin().injectFault("PUT", kTitlePath, Fault::status(500));
    chooseAction(card(page, ids[0]), QStringLiteral("重命名"));
    dialog = waitForDialog<AppDialog>();
    ASSERT_NE(dialog, nullptr);
    // Nothing is typed this time, so the field still holds the current name; saving it must send a
    // request all the same.
    clickOn(dialog->findChild<QWidget*>(QStringLiteral("my-dramas-rename-save")));
    ASSERT_TRUE(eventually([&] { return AppSnackBar::current() != nullptr; }));
    // One request from the rename that worked and one from this failed attempt, so the failure was
    // not retried.
    EXPECT_EQ(count("PUT", kTitlePath), 2u);
    EXPECT_EQ(AppSnackBar::current()->message(), QStringLiteral("项目名称保存失败，请稍后重试"));
    m_clock.advance(std::chrono::milliseconds(3999));
    EXPECT_NE(AppSnackBar::current(), nullptr);
    m_clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(AppSnackBar::current(), nullptr) << "the message goes after 4 s";
}

// Deletion goes through a preflight request, a confirmation and then the delete request. The three
// projects stop at the first stage, stop at the second, and run to the end.
TEST_F(MyDramasPageTest, DeletingAsksTheServiceThenTheUserAndEndsEarlyWhenEitherSaysNo) {
    m_user = signIn();
    const auto ids = seedProjects({"第七个夏天", "星河信使", "雾港夜行"}, [](standin::StandinWorkbenchProject& p, int i) {
        // Project 0 may not be deleted. Project 1 may, but has a publication waiting, which
        // changes the question asked. Project 2 is an ordinary one.
        p.deletable = i != 0;
        p.pendingPublication = i == 1;
    });
    auto* page = openMyDramas();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(eventually([&] { return card(page, ids[2]) != nullptr; }));

    chooseAction(card(page, ids[0]), QStringLiteral("删除"));
    ASSERT_TRUE(eventually([&] { return count("POST", kPreflightPath) == 1u; }));
    // Waits a little longer than elsewhere, because the point is that no dialog and no message
    // follow the preflight's answer.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(openDialogCount(), 0) << "a project the service will not delete asks nothing";
    EXPECT_EQ(AppSnackBar::current(), nullptr);

    chooseAction(card(page, ids[1]), QStringLiteral("删除"));
    auto* confirm = waitForDialog<AppConfirmDialog>();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->title(), QStringLiteral("删除项目"));
    EXPECT_EQ(confirm->findChild<QLabel*>(QString::fromLatin1(AppConfirmDialog::kMessageKey))->text(),
              QStringLiteral("该项目存在待处理的发布记录，删除后将失效。确定继续吗？"));
    clickOn(static_cast<QWidget*>(confirm->cancelButton()));
    ASSERT_TRUE(eventually([&] { return openDialogCount() == 0; }));
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(count("POST", kDeletePath), 0u) << "a dismissed confirmation sends nothing";

    chooseAction(card(page, ids[2]), QStringLiteral("删除"));
    confirm = waitForDialog<AppConfirmDialog>();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->findChild<QLabel*>(QString::fromLatin1(AppConfirmDialog::kMessageKey))->text(),
              QStringLiteral("删除后项目将不可恢复，确定继续吗？"));
    clickOn(static_cast<QWidget*>(confirm->confirmButton()));
    // Waits for the card to go as well as for the request, because the card leaves the grid only
    // some time after the request is recorded.
    ASSERT_TRUE(eventually([&] { return count("POST", kDeletePath) == 1u && card(page, ids[2]) == nullptr; }));
    const auto sent = nlohmann::json::parse(standin().requestsMatching("POST", kDeletePath).back().body);
    // A UUID in text form has 36 characters: 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(sent.value("clientMutationId", "").size(), 36u);
    // A missing version reads as 0 and would fail here too, so this checks both that the field is
    // sent and that it holds a real version.
    EXPECT_GT(sent.value("expectedProjectVersion", 0), 0);
    EXPECT_EQ(page->grid()->cards().size(), 2);
    EXPECT_EQ(AppSnackBar::current(), nullptr) << "a deletion shows no message";

    // A preflight that fails shows the user message.
    standin().injectFault("POST", kPreflightPath, Fault::status(500));
    // Project 1 is still listed, because its confirmation was cancelled above.
    chooseAction(card(page, ids[1]), QStringLiteral("删除"));
    ASSERT_TRUE(eventually([&] { return AppSnackBar::current() != nullptr; }));
    EXPECT_EQ(AppSnackBar::current()->message(), QStringLiteral("发生异常，请稍后重试"));
}

// Saves a session for the first project, then deletes the second project and after it the first.
// The order matters: the session must survive the unrelated deletion before it is expected to go.
TEST_F(MyDramasPageTest, DeletingTheSavedSessionsProjectForgetsTheSessionAndAnotherLeavesIt) {
    m_user = signIn();
    const auto ids = seedProjects({"雾港夜行", "长街尽头的灯"});
    const auto persistence = scope().read(activeSessionPersistenceProvider);
    WorkbenchActiveSession saved{.sessionId = QStringLiteral("s-1"),
                                 .projectId = ids[0],
                                 .projectTitle = QStringLiteral("雾港夜行"),
                                 .currentStep = WorkbenchStep::assets};
    // Stored before the page opens, so the session is already there when the first deletion runs.
    awaitTask(persistence->save(m_user, saved));
    auto* page = openMyDramas();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(eventually([&] { return card(page, ids[1]) != nullptr; }));

    // Counts from the number of delete requests so far, because the lambda runs twice in this
    // test.
    const auto deleteCard = [&](qint64 id) {
        const auto before = count("POST", kDeletePath);
        chooseAction(card(page, id), QStringLiteral("删除"));
        auto* confirm = waitForDialog<AppConfirmDialog>();
        ASSERT_NE(confirm, nullptr);
        clickOn(static_cast<QWidget*>(confirm->confirmButton()));
        ASSERT_TRUE(eventually([&] { return count("POST", kDeletePath) == before + 1 && card(page, id) == nullptr; }));
        // Clearing the session may follow the removal of the card. These passes let a wrong
        // clearing happen before the saved session is compared.
        for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
    };
    deleteCard(ids[1]);
    EXPECT_EQ(awaitTask(persistence->load(m_user)), std::optional<WorkbenchActiveSession>(saved)) << "another project";
    deleteCard(ids[0]);
    // Loads the session again on every poll, since it may be cleared a little after the card has
    // gone.
    ASSERT_TRUE(eventually([&] { return !awaitTask(persistence->load(m_user)).has_value(); }));
    // The stored preference itself has to be gone, not merely be read as no session.
    EXPECT_EQ(preference(activeSessionKey(m_user)), std::nullopt);
}

// Writes pictures for people to look at and runs only when the environment variable names a
// folder. It compares no pixels.
TEST_F(MyDramasPageTest, ScreenshotsOfTheList) {
    const QString folder = qEnvironmentVariable("CORVANE_SCREENSHOTS");
    if (folder.isEmpty()) GTEST_SKIP() << "CORVANE_SCREENSHOTS is not set";
    m_user = signIn();
    {
        auto lock = standin().lockState();
        standin().state<standin::StandinProjectListSnapshots>().seedNewOwners = true;
    }
    for (const QSize size : {QSize(1440, 900), QSize(500, 800)}) {
        auto* page = openMyDramas(size);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(eventually([&] { return page->grid() != nullptr; }));
        // About 600 ms of real time, 30 rounds of 20 ms, for work the test clock does not drive,
        // such as loading images.
        for (int i = 0; i < 30; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(20);
        }
        // The folder has to exist, since saving a pixmap does not create one. The width in the
        // name keeps the two sizes apart.
        ASSERT_TRUE(m_window.grab().save(QDir(folder).filePath(QStringLiteral("my-dramas-%1.png").arg(size.width()))));
        auto* first = page->grid()->cards().front();
        clickOn(first->actionsButton());
        ASSERT_TRUE(eventually([&] { return first->actionsMenu() != nullptr; }));
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
        QPixmap shot = m_window.grab();
        {
            // The menu is a window of its own; paint it where it shows.
            QPainter painter(&shot);
            QWidget* menu = first->actionsMenu();
            // Both widgets have their own coordinates, so the menu's top left corner goes through
            // global coordinates to become a position in the window's picture.
            painter.drawPixmap(m_window.mapFromGlobal(menu->mapToGlobal(QPoint(0, 0))), menu->grab());
        }
        ASSERT_TRUE(shot.save(QDir(folder).filePath(QStringLiteral("my-dramas-menu-%1.png").arg(size.width()))));
        // Closes the menu so that it is not open when the page is shown at the second size.
        first->actionsMenu()->close();
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    }
}

}  // namespace
}  // namespace corvane
