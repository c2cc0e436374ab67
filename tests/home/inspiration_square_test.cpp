#include "app/core/crash_report_zone.h"
#include "app/discover/compact_count.h"
#include "app/discover/inspiration_card.h"
#include "app/discover/inspiration_feed_notifier.h"
#include "app/discover/inspiration_fork.h"
#include "app/discover/inspiration_square_page.h"
#include "app/discover/inspiration_work_detail_view.h"
#include "app/shell/pages/route_pages.h"
#include "app/ui/widgets/app_error_state.h"
#include "app/shell/inspiration/inspiration_detail_opener.h"
#include "app/ui/media/app_video_controller.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_status_view.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/ui/widgets/app_search_field.h"
#include "app/ui/widgets/app_text_field.h"
#include "platform/router.h"
#include "standin/fault.h"
#include "standin/home_endpoints.h"
#include "standin/workbench_project_endpoints.h"
#include "tests/home/home_test_support.h"
#include "tests/media/media_test_support.h"
#include "tests/support/await_task.h"
#include "tests/ui/shell_test_support.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::awaitTask;
using testing::clickInWindow;
using testing::HomeHarness;
using testing::waitUntil;
using namespace Qt::StringLiterals;

// The static folder is made once and shared by the tests of a run, then removed with its pictures
// when the process ends. Set CORVANE_SCREENSHOTS to keep them; that folder is used as it is and
// not created here.
QString screenshotFolder() {
    static const QTemporaryDir run(QDir::temp().filePath(QStringLiteral("corvane-inspiration-XXXXXX")));
    const QString chosen = qEnvironmentVariable("CORVANE_SCREENSHOTS");
    return chosen.isEmpty() ? run.path() : chosen;
}

TEST(InspirationCountsTest, CompactCountsAndDurationTexts) {
    // One decimal is kept and a zero decimal dropped: 1049 is 1.049, so 1K, while 1051 becomes
    // 1.1K. The unit is picked before rounding, which is why 999999 reads 1000K and not 1M.
    const std::vector<std::pair<std::int64_t, const char*>> counts = {
        {0, "0"},      {999, "999"},     {1000, "1K"},      {1049, "1K"},      {1051, "1.1K"},       {1500, "1.5K"},
        {12345, "12.3K"}, {999999, "1000K"}, {1000000, "1M"}, {2345678, "2.3M"}, {10000000, "10M"}};
    for (const auto& [n, text] : counts) EXPECT_EQ(formatCompactCount(n), QString::fromLatin1(text)) << n;

    InspirationWorkDetailModel model;
    model.title = QStringLiteral("作品");
    model.episodeLabels = {QStringLiteral("第1集"), QStringLiteral("第2集"), QStringLiteral("第3集")};
    // Durations are rounded to whole seconds before they are split: 59500 ms is 60 s and reads
    // 1:00, not 0:60. Minutes do not roll over into hours, so 3725 s is 62 times 60 plus 5, or
    // 62:05. A zero duration and an index outside the list give dashes.
    for (qint64 ms : {1500, 59500, 0, 75000, 3725000}) model.episodes.append({.episodeId = ms, .label = {}, .durationMs = ms});
    const std::vector<std::pair<int, const char*>> durations = {
        {0, "0:02"}, {1, "1:00"}, {2, "--:--"}, {3, "1:15"}, {4, "62:05"}, {5, "--:--"}, {-1, "--:--"}};
    for (const auto& [index, text] : durations) {
        EXPECT_EQ(inspirationEpisodeDurationText(model, index), QString::fromUtf8(text)) << index;
    }
    EXPECT_EQ(inspirationEpisodeTitle(model, 1), QStringLiteral("第2集")) << "no label of its own: the work's label";
    EXPECT_EQ(inspirationEpisodeTitle(model, 4), QStringLiteral("作品")) << "beyond the labels: the title";
    model.creatorName.clear();
    EXPECT_EQ(inspirationAuthorText(model), QStringLiteral("未知作者"));
}

// The id serves both as text and as the number in the reference, so pass digits. Of the two
// counts, 12345 changes under compact formatting and 999 does not, which the card test relies on.
InspirationWork sampleWork(const QString& id, const QString& title, const QString& author, const QString& description) {
    InspirationWork work;
    work.id = id;
    work.ref = {.source = InspirationSource::userPublish, .id = id.toLongLong()};
    work.title = title;
    work.creatorName = author;
    work.description = description;
    work.viewCount = 12345;
    work.forkCount = 999;
    return work;
}

TEST(InspirationSquareRulesTest, TheFilterLooksAtTitleAndAuthorOnlyAndTheGridFollowsTheWidth) {
    // The word sits in the title of the first work, in capitals in the author of the second, and
    // just in the description of the third, so two matches prove which fields are searched.
    const QList<InspirationWork> works = {sampleWork(u"1"_s, u"Night Rain"_s, u"阿青"_s, u"城市"_s),
                                          sampleWork(u"2"_s, u"长安"_s, u"RAINER"_s, u"古风"_s),
                                          sampleWork(u"3"_s, u"海"_s, u"小北"_s, u"rain in the story"_s)};
    const auto shown = filterInspirationWorks(works, QStringLiteral("  rAIn "));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown.at(0).id, QStringLiteral("1"));
    EXPECT_EQ(shown.at(1).id, QStringLiteral("2"));
    // A query of blanks is trimmed to nothing and filters nothing, instead of looking for spaces.
    EXPECT_EQ(filterInspirationWorks(works, QStringLiteral("   ")).size(), 3);

    struct Case {
        int width;
        int columns;
        int spacing;
        double aspect;
        int padding;
    };
    // The widths sit on both sides of the steps at 600, 840 and 1500. At 600 the column count
    // stays at 2 while spacing, cell shape and side padding change, so columns alone would not
    // reveal that step.
    for (const auto& c : std::vector<Case>{{599, 2, 10, 82.0 / 95.0, 12},
                                           {600, 2, 20, 10.0 / 9.0, 32},
                                           {839, 2, 20, 10.0 / 9.0, 32},
                                           {840, 3, 20, 10.0 / 9.0, 32},
                                           {1180, 4, 20, 10.0 / 9.0, 128},
                                           {1499, 4, 20, 10.0 / 9.0, 128},
                                           {1500, 5, 20, 10.0 / 9.0, 128}}) {
        SCOPED_TRACE(c.width);
        const auto grid = inspirationSquareGridLayout(c.width);
        EXPECT_EQ(grid.columns, c.columns);
        EXPECT_EQ(grid.spacing, c.spacing);
        EXPECT_DOUBLE_EQ(grid.cellAspect, c.aspect);
        EXPECT_EQ(inspirationSquareSidePadding(c.width), c.padding);
    }
}

TEST(InspirationCardTest, BelowOneNinetyTheCountsAreCompact) {
    testing::ScopedReducedMotion still;
    // The limit is exclusive: 189 is compact and 190 already shows full counts, with larger icons,
    // text and gap.
    for (const auto& [width, compact] : std::vector<std::pair<int, bool>>{{189, true}, {190, false}}) {
        SCOPED_TRACE(width);
        int taps = 0;
        InspirationCard card(sampleWork(u"7"_s, u"标题"_s, u"作者"_s, {}), [&] { ++taps; });
        card.resize(width, 220);
        card.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
        EXPECT_EQ(card.viewChip()->text(), compact ? QStringLiteral("12.3K") : QStringLiteral("12345"));
        EXPECT_EQ(card.forkChip()->text(), QStringLiteral("999"));
        EXPECT_EQ(card.viewChip()->iconSize(), compact ? 12 : 14);
        EXPECT_EQ(card.viewChip()->textSize(), compact ? 10 : 12);
        EXPECT_EQ(card.chipGap(), compact ? 6 : 10);
        EXPECT_EQ(card.semanticLabel(), QStringLiteral("打开灵感 标题"));
        auto* badge = card.findChild<QWidget*>(QStringLiteral("inspiration-card-hover-action"));
        ASSERT_NE(badge, nullptr);
        testing::sendLeave(&card);  // wherever the offscreen pointer started
        EXPECT_FALSE(badge->isVisible()) << "no pointer, no badge";
        testing::sendEnter(&card);
        EXPECT_TRUE(badge->isVisible());
        // The zoom is read straight after the pointer enters, without waiting for an animation;
        // the reduced motion set up above allows that.
        EXPECT_DOUBLE_EQ(card.coverZoom(), InspirationCard::kHoverZoom);
        testing::sendLeave(&card);
        EXPECT_FALSE(badge->isVisible());
        clickInWindow(&card);
        EXPECT_EQ(taps, 1) << "a tap without hover opens the work all the same";
    }
}

class InspirationSquareTest : public ::testing::Test {
protected:
    // From the home page, once it has its content, so that its requests are behind us.
    InspirationSquarePage* openSquare(int width = 1440, int height = 900, std::function<void()> beforeGoing = {}) {
        // Returns null when the window, the home content or the page does not appear, so callers
        // check the result before using it.
        m_harness.showApp(width, height);
        if (!testing::waitUntilExposed(m_harness.window())) return nullptr;
        // The home content is awaited just when the app starts at the home route; a later opening
        // in the same test may begin elsewhere.
        if (m_harness.router().location() == QStringLiteral("/") && !m_harness.waitForHomeContent()) return nullptr;
        // Runs between the home page and the square. A fault set here hits the square's own load
        // and leaves the home page's requests alone, even where both use the same path.
        if (beforeGoing) beforeGoing();
        m_harness.router().go(QStringLiteral("/commercial"));
        auto* page = m_harness.window()->findChild<InspirationSquarePage*>();
        return page;
    }
    bool waitForGrid(InspirationSquarePage* page) {
        return waitUntil([page] { return page->resultKind() == QStringLiteral("grid"); });
    }
    void search(InspirationSquarePage* page, const QString& text) {
        // As the user types: everything selected and deleted, then the new text.
        QLineEdit* line = page->searchField()->field()->lineEdit();
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Backspace);
        if (!text.isEmpty()) testing::typeText(line, text);
        // Lets the page work through the typed text, so callers can check the shown cards right
        // after this returns.
        QCoreApplication::processEvents();
    }
    // Scrolled into view first, as a user would.
    void tapCard(InspirationSquarePage* page, InspirationCard* card) {
        // Pending layout has to settle before scrolling, and the scroll before the click, or the
        // click would land where the card used to be.
        QCoreApplication::processEvents();
        page->scroll()->ensureWidgetVisible(card);
        QCoreApplication::processEvents();
        clickInWindow(card);
    }
    InspirationWorkDetailView* detailView() {
        return m_harness.window() ? m_harness.window()->findChild<InspirationWorkDetailView*>() : nullptr;
    }
    // The fault stays until it is cleared, so a request that is sent again by itself fails as well
    // and the error really reaches the page.
    void failEverySend(const std::string& method, const std::string& path) {
        m_harness.standin().injectFault(method, path, standin::Fault::dropConnection(), standin::StandinServer::kUnlimited);
    }

    testing::ScopedReducedMotion m_still;
    HomeHarness m_harness;
};

TEST_F(InspirationSquareTest, TheSearchFiltersTheCardsAndTheEmptyNoteFollowsTheQuery) {
    auto* page = openSquare();
    ASSERT_NE(page, nullptr);
    // Read before the event loop has delivered the answer, so the loading state is still there to
    // see.
    EXPECT_EQ(page->resultKind(), QStringLiteral("loading"));
    ASSERT_TRUE(waitForGrid(page));
    // The baseline for the last check: the home page may have asked for the list too, so the
    // number itself is not fixed here.
    const auto listRequests = m_harness.standin().requestsMatching("GET", "/api/mobile/inspirations").size();
    EXPECT_EQ(page->cards().size(), 12);
    EXPECT_EQ(page->gridLayout().columns, 4) << "1440 less the sidebar";

    // The blanks around the query are trimmed, and the match is on the author's name.
    search(page, QStringLiteral("  创作者104 "));
    ASSERT_EQ(page->shownWorks().size(), 1);
    EXPECT_EQ(page->shownWorks().front().creatorName, QStringLiteral("创作者104"));
    auto* first = page->findChild<InspirationCard*>(QStringLiteral("inspiration-card-0"));
    ASSERT_NE(first, nullptr) << "keys follow the shown list";
    EXPECT_EQ(first->work().id, QStringLiteral("4"));

    // The text occurs in the works but not in a searched field, so the result is empty. With a
    // query present the note carries a hint; the next test shows it without one.
    search(page, QStringLiteral("由 AI 辅助创作"));  // only in the descriptions
    EXPECT_EQ(page->resultKind(), QStringLiteral("empty"));
    EXPECT_NE(page->findChild<QLabel*>(QStringLiteral("inspiration-square-empty-hint")), nullptr);
    clickInWindow(page->searchField()->clearButton());
    EXPECT_EQ(page->resultKind(), QStringLiteral("grid"));
    EXPECT_EQ(page->cards().size(), 12);
    EXPECT_EQ(m_harness.standin().requestsMatching("GET", "/api/mobile/inspirations").size(), listRequests)
        << "the search asks nothing";
}

TEST_F(InspirationSquareTest, AFailedFirstLoadShowsTheErrorAndItsRetryKeepsItUntilTheAnswer) {
    auto* page = openSquare(1440, 900, [this] { failEverySend("GET", "/api/mobile/inspirations"); });
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([page] { return page->resultKind() == QStringLiteral("error"); }));
    auto* error = page->findChild<AppStatusView*>(QStringLiteral("inspiration-square-error"));
    ASSERT_NE(error, nullptr);
    // Title and description are joined, so the check holds whichever of the two carries the
    // message.
    EXPECT_EQ(error->shownTitle() + error->shownDescription(), QStringLiteral("网络连接失败，请检查网络后重试"));
    // The unlimited fault has to go first; the held request then freezes the retry halfway, which
    // makes the state between click and answer visible.
    m_harness.standin().clearFaults();
    m_harness.standin().injectFault("GET", "/api/mobile/inspirations", standin::Fault::hold());
    QCoreApplication::processEvents();
    clickInWindow(error->actionButton());
    ASSERT_TRUE(waitUntil([&] { return m_harness.standin().heldRequestCount() == 1; }));
    EXPECT_EQ(page->resultKind(), QStringLiteral("error")) << "no loading indicator while the reload runs";
    m_harness.standin().releaseHeldRequests();
    ASSERT_TRUE(waitForGrid(page));

    // A failure that kept the list shows it; a search that leaves nothing shows the error.
    failEverySend("GET", "/api/mobile/inspirations");
    // Reloads through the notifier, the same state the page listens to, since a page showing its
    // grid offers no retry to click.
    awaitTask(m_harness.scope().read(inspirationListNotifierProvider)->reload());
    EXPECT_EQ(page->resultKind(), QStringLiteral("grid"));
    search(page, QStringLiteral("没有这样的作品"));
    EXPECT_EQ(page->resultKind(), QStringLiteral("error"));
    m_harness.standin().clearFaults();

    {
        auto lock = m_harness.standin().lockState();
        m_harness.standin().state<standin::StandinHomeContent>().works.clear();
    }
    // The query is removed before the reload, so the empty result means the service has no works.
    // That case shows the note without the search hint.
    search(page, QString());
    awaitTask(m_harness.scope().read(inspirationListNotifierProvider)->reload());
    EXPECT_EQ(page->resultKind(), QStringLiteral("empty"));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("inspiration-square-empty-hint")), nullptr);
}

TEST_F(InspirationSquareTest, TheGridsColumnsFollowTheBodyWidth) {
    auto* page = openSquare();
    ASSERT_TRUE(waitForGrid(page));
    auto* host = page->parentWidget();
    for (const auto& [width, columns] : std::vector<std::pair<int, int>>{{599, 2}, {600, 2}, {840, 3}, {1180, 4}, {1500, 5}}) {
        SCOPED_TRACE(width);
        // Taken out of the shell, the page is a window of its own, so the width set here is not
        // reduced by the sidebar.
        page->setParent(nullptr);
        page->resize(width, 800);
        page->show();
        QCoreApplication::processEvents();
        // The expected layout is computed from the viewport and not from the requested width,
        // because a scroll bar may take part of it.
        const int bodyWidth = page->scroll()->viewport()->width();
        EXPECT_EQ(page->gridLayout(), inspirationSquareGridLayout(bodyWidth));
        const auto cards = page->cards();
        int firstRow = 0;
        // Cards at the same height as the first one form the first row, so this counts columns as
        // laid out and not as announced by the page.
        for (auto* card : cards) firstRow += card->y() == cards.front()->y() ? 1 : 0;
        EXPECT_EQ(firstRow, inspirationSquareGridLayout(bodyWidth).columns);
        (void)columns;
    }
    // Without a parent nobody would own the page; giving it back lets the shell delete it.
    page->setParent(host);
}

TEST_F(InspirationSquareTest, AnOfficialCardOpensItsOwnWorkAndItsTokensTakeTheOfficialPath) {
    auto* page = openSquare();
    ASSERT_TRUE(waitForGrid(page));
    InspirationCard* official = nullptr;
    for (auto* card : page->cards()) {
        if (card->work().ref.source == InspirationSource::official) {
            official = card;
            break;
        }
    }
    ASSERT_NE(official, nullptr);
    const QString id = official->work().id;
    tapCard(page, official);
    ASSERT_TRUE(waitUntil([&] { return detailView() != nullptr; }));
    EXPECT_EQ(detailView()->model().title, official->work().title);
    EXPECT_EQ(m_harness.standin().requestsMatching("GET", "/api/mobile/inspirations/official/{id}").size(), 1u);
    EXPECT_TRUE(m_harness.standin().requestsMatching("GET", "/api/mobile/inspirations/{id}").empty());
    // The token is requested by the player after the detail has opened, so it is waited for. The
    // empty user path below is then meaningful, because the request is known to have been sent.
    ASSERT_TRUE(waitUntil([&] {
        return !m_harness.standin().requestsMatching("POST", "/api/mobile/inspirations/official/{id}/episodes/{e}/play-token").empty();
    }));
    EXPECT_TRUE(m_harness.standin().requestsMatching("POST", "/api/mobile/inspirations/{id}/episodes/{e}/play-token").empty());
    AppDialogRoute::popFrom(detailView());
    // Runs the deferred deletes now. Otherwise the search for a detail view could still find the
    // closed one and the next wait would end too early.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A user work keeps the id path.
    InspirationCard* user = nullptr;
    // There is no early exit, so the last user work on the page is taken; the tap scrolls to it
    // first.
    for (auto* card : page->cards()) {
        if (card->work().ref.source == InspirationSource::userPublish) user = card;
    }
    ASSERT_NE(user, nullptr);
    // While a dialog is still on top, it would take the click meant for the card behind it.
    ASSERT_TRUE(waitUntil([&] { return AppDialogRoute::topOf(m_harness.window()) == nullptr; }));
    tapCard(page, user);
    ASSERT_TRUE(waitUntil([&] { return detailView() != nullptr; }));
    EXPECT_EQ(detailView()->model().title, user->work().title);
    EXPECT_EQ(m_harness.standin().requestsMatching("GET", "/api/mobile/inspirations/{id}").size(), 1u);
}

TEST_F(InspirationSquareTest, AWorkThatIsGoneShowsTheToastAndOpensNothing) {
    auto* page = openSquare();
    ASSERT_TRUE(waitForGrid(page));
    {
        auto lock = m_harness.standin().lockState();
        // The works vanish after the grid was loaded, so the card is still there to tap while the
        // service no longer knows its work.
        m_harness.standin().state<standin::StandinHomeContent>().works.clear();
    }
    tapCard(page, page->cards().at(1));
    ASSERT_TRUE(waitUntil([&] { return !m_harness.toasts->isEmpty(); }));
    EXPECT_EQ(m_harness.toasts->back().message, QStringLiteral("请求的内容不存在或已被移除"));
    EXPECT_EQ(detailView(), nullptr);
}

// The fork road from the detail of a user work, signed in with the stand-in's tokens.
class InspirationForkTest : public InspirationSquareTest {
protected:
    InspirationWorkDetailView* openDetailOfWork(int workId) {
        // Signing in has to come before the tap: a detail opened while signed out has no fork
        // button.
        m_harness.signInWithTokens("13800000131");
        auto* page = openSquare();
        if (!page || !waitForGrid(page)) return nullptr;
        for (auto* card : page->cards()) {
            if (card->work().id == QString::number(workId)) tapCard(page, card);
        }
        // Null covers both a missing card and a detail that did not open in time; the tests assert
        // on it before they touch the view.
        if (!waitUntil([&] { return detailView() != nullptr; })) return nullptr;
        return detailView();
    }
    std::vector<standin::RecordedRequest> forks() {
        return m_harness.standin().requestsMatching("POST", "/api/mobile/inspirations/{id}/fork");
    }
};

TEST_F(InspirationForkTest, TwoTapsForkOnceAndTheNewProjectOpensInTheWorkbench) {
    auto* view = openDetailOfWork(2);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->forkButton(), nullptr);
    // Holding the answer keeps the fork in flight, so the changed label, the disabled button and
    // the second attempt can be checked without a race.
    m_harness.standin().injectFault("POST", "/api/mobile/inspirations/{id}/fork", standin::Fault::hold());
    clickInWindow(view->forkButton());
    ASSERT_TRUE(waitUntil([&] { return m_harness.standin().heldRequestCount() == 1; }));
    EXPECT_EQ(view->forkButton()->label(), InspirationWorkDetailView::kForkingText);
    EXPECT_FALSE(view->forkButton()->isEnabled());
    // A second tap while it runs: the disabled control takes none, and the road itself joins.
    runInZone(forkInspirationAndOpen(view, QStringLiteral(" 2 "), m_harness.window()->findChild<InspirationSquarePage*>(),
                                     m_harness.ref()));
    // The blanks around the id are trimmed, so the second attempt counts as work 2 again: one
    // pending entry here, and one request at the service further down.
    EXPECT_EQ(m_harness.scope().read(inspirationForkNotifierProvider)->state().pendingWorkIds.size(), 1);
    m_harness.standin().releaseHeldRequests();
    ASSERT_TRUE(waitUntil([&] { return m_harness.router().location().startsWith(QStringLiteral("/mv-maker")); }));
    ASSERT_EQ(forks().size(), 1u);
    const auto key = forks().front().header("X-Idempotency-Key");
    ASSERT_TRUE(key.has_value());
    // 36 characters is the length of a UUID written with its hyphens: 32 digits and 4 hyphens.
    EXPECT_EQ(key->size(), 36u);
    EXPECT_TRUE(waitUntil([&] { return detailView() == nullptr; })) << "the detail closed";
    const QString location = m_harness.router().location();
    // The number after the equals sign is put back into the full route and compared, so a missing
    // id or an additional parameter would fail the next check.
    const qint64 projectId = location.section(u'=', 1).toLongLong();
    EXPECT_EQ(location, QStringLiteral("/mv-maker?project-id=") + QString::number(projectId));
    auto lock = m_harness.standin().lockState();
    auto& projects = m_harness.standin().state<standin::StandinWorkbenchProjects>().projects;
    ASSERT_TRUE(projects.contains(projectId)) << "a real project of the caller";
    EXPECT_EQ(projects.at(projectId).title, "长安夜雨");
}

TEST_F(InspirationForkTest, SigningOutCancelsTheForkAndNothingOpens) {
    auto* view = openDetailOfWork(2);
    ASSERT_NE(view, nullptr);
    m_harness.standin().injectFault("POST", "/api/mobile/inspirations/{id}/fork", standin::Fault::hold());
    clickInWindow(view->forkButton());
    ASSERT_TRUE(waitUntil([&] { return m_harness.standin().heldRequestCount() == 1; }));
    // Read before signing out and kept, so the same notifier can be asked afterwards.
    const auto notifier = m_harness.scope().read(inspirationForkNotifierProvider);
    EXPECT_TRUE(notifier->isForking(QStringLiteral("2")));
    m_harness.signOut();
    // The pending entry goes with the sign-out itself, while the service still holds the answer.
    EXPECT_TRUE(notifier->state().pendingWorkIds.isEmpty());
    m_harness.standin().releaseHeldRequests();
    ASSERT_TRUE(waitUntil([&] { return m_harness.standin().heldRequestCount() == 0 && forks().front().status; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_harness.router().location().startsWith(QStringLiteral("/mv-maker")));
}

TEST_F(InspirationForkTest, AnAnswerAfterTheDetailClosedOpensNothing) {
    auto* view = openDetailOfWork(2);
    ASSERT_NE(view, nullptr);
    m_harness.standin().injectFault("POST", "/api/mobile/inspirations/{id}/fork", standin::Fault::hold());
    clickInWindow(view->forkButton());
    ASSERT_TRUE(waitUntil([&] { return m_harness.standin().heldRequestCount() == 1; }));
    // The detail closes while the fork is still held, so the answer finds no open view to act for.
    AppDialogRoute::popFrom(view);
    m_harness.standin().releaseHeldRequests();
    const auto notifier = m_harness.scope().read(inspirationForkNotifierProvider);
    // The fork is not cancelled by closing: its entry clears once the answer is in, and just then
    // does an unchanged route prove that nothing was opened.
    ASSERT_TRUE(waitUntil([&] { return notifier->state().pendingWorkIds.isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_harness.router().location(), QStringLiteral("/commercial"));
}

TEST_F(InspirationForkTest, ANetworkFailureIsAToastOnTheDetail) {
    auto* view = openDetailOfWork(2);
    ASSERT_NE(view, nullptr);
    failEverySend("POST", "/api/mobile/inspirations/{id}/fork");
    clickInWindow(view->forkButton());
    ASSERT_TRUE(waitUntil([&] { return !m_harness.toasts->isEmpty(); }));
    EXPECT_EQ(m_harness.toasts->back().message, QStringLiteral("网络连接失败，请检查网络后重试"));
    EXPECT_EQ(m_harness.toasts->back().tone, AppFeedbackTone::error);
    // The label returns to its normal text, so the user can try again from the same detail, which
    // the next check finds still open.
    EXPECT_EQ(view->forkButton()->label(), InspirationWorkDetailView::kForkText) << "the control is back";
    EXPECT_EQ(detailView(), view);
}

TEST_F(InspirationSquareTest, ASignedOutUserAndAnUnforkableWorkSeeNoForkControl) {
    auto* page = openSquare();
    ASSERT_TRUE(waitForGrid(page));

    tapCard(page, page->cards().at(1));
    ASSERT_TRUE(waitUntil([&] { return detailView() != nullptr; }));
    // Without a sign-in the control is absent and not merely disabled, and the model carries no
    // fork action either.
    EXPECT_EQ(detailView()->forkButton(), nullptr);
    EXPECT_FALSE(static_cast<bool>(detailView()->model().onFork));
}

// Both layouts of the detail, and the square at both sizes, as pictures to look at.
TEST_F(InspirationSquareTest, TheSquareAndBothDetailLayoutsAsAUserSeesThem) {
    testing::ScopedLibmpvPlayback playback;  // the episodes play
    standin::standinClipBytes(*standin::standinInspirationClip("2", "201.mp4"));
    const QDir folder(screenshotFolder());
    for (const auto& [width, height, name] : std::vector<std::tuple<int, int, const char*>>{
             {1440, 900, "inspiration_square_1440.png"}, {500, 800, "inspiration_square_500.png"}}) {
        auto* page = openSquare(width, height);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(waitForGrid(page));
        QTest::qWait(300);  // the covers arrive from the stand-in
        EXPECT_TRUE(m_harness.window()->grab().save(folder.filePath(QString::fromLatin1(name))));
        // Closes the app so that the next size starts from a new window and not from a resized
        // one.
        m_harness.closeApp();
    }
    // Signed in from here on, because the details below are expected to show the fork button.
    m_harness.signInWithTokens("13800000231");
    // 599 and 600 sit on either side of the compact limit, so the pair catches a shift of one
    // pixel.
    for (const auto& [width, compact, name] : std::vector<std::tuple<int, bool, const char*>>{
             {600, false, "inspiration_detail_600.png"}, {1440, false, "inspiration_detail_1440.png"},
             {599, true, "inspiration_detail_599.png"}}) {
        SCOPED_TRACE(name);
        auto* page = openSquare(width, 860);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(waitForGrid(page));
        tapCard(page, page->cards().at(1));
        ASSERT_TRUE(waitUntil([&] { return detailView() != nullptr; }));
        auto* view = detailView();
        QCoreApplication::processEvents();
        EXPECT_EQ(view->isCompact(), compact);
        // The two layouts are told apart by a widget that is named differently in each, which
        // backs up the flag checked above.
        EXPECT_NE(view->findChild<QWidget*>(compact ? QStringLiteral("inspiration-detail-mobile-scroll")
                                                    : QStringLiteral("inspiration-detail-desktop-player")),
                  nullptr);
        EXPECT_NE(view->forkButton(), nullptr);
        EXPECT_EQ(view->forkButton()->label(), InspirationWorkDetailView::kForkText);
        EXPECT_TRUE(waitUntil([&] { return view->player()->controller() && view->player()->controller()->isInitialized(); }));
        QTest::qWait(500);  // a few frames of the episode
        EXPECT_TRUE(m_harness.window()->grab().save(folder.filePath(QString::fromLatin1(name))));
        m_harness.closeApp();
        // The closed detail releases its player on a later turn of the loop.
        ASSERT_TRUE(waitUntil([] { return platform::VideoPlayback::instance().playerIds().isEmpty(); }));
    }
}

// The work detail route shows the published work the path names, playing its first episode, and
// the failure's text without anything to press when there is no such work.
TEST_F(InspirationSquareTest, TheWorkDetailRouteShowsTheWorkAndPlaysAnEpisode) {
    testing::ScopedLibmpvPlayback playback;
    standin::standinClipBytes(*standin::standinInspirationClip("5", "501.mp4"));  // ffmpeg before any open
    std::string title;
    {
        const auto lock = m_harness.standin().lockState();
        // Index 4 holds the work with id 5, the one the route below names. The title is copied out
        // under the lock, to be compared once the lock is gone.
        auto& work = m_harness.standin().state<standin::StandinHomeContent>().works.at(4);
        work.official = false;  // a user's work: the route reads the user path
        title = work.title;
    }
    m_harness.showApp(1440, 900);
    ASSERT_TRUE(testing::waitUntilExposed(m_harness.window()));
    m_harness.router().go(QStringLiteral("/work-detail/5"));
    // The page's object name carries the id from the path, so finding it shows that the route
    // passed the id on.
    auto* page = m_harness.window()->findChild<WorkDetailPage*>(QStringLiteral("work-detail-page-5"));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return page->detailView() != nullptr; }));
    auto* view = page->detailView();
    EXPECT_EQ(view->model().title, QString::fromStdString(title));
    EXPECT_EQ(m_harness.standin().requestsMatching("GET", "/api/mobile/inspirations/{id}").size(), 1u);
    EXPECT_TRUE(waitUntil([&] { return view->player()->controller() && view->player()->controller()->isInitialized(); }));
    const auto tokens = m_harness.standin().requestsMatching("POST", "/api/mobile/inspirations/{id}/episodes/{e}/play-token");
    ASSERT_FALSE(tokens.empty());
    // The first token request is the one that counts: it names the episode that starts without a
    // click.
    EXPECT_NE(tokens.front().path.find("/episodes/501/"), std::string::npos) << "the first episode plays";
    QTest::qWait(300);  // a few frames of the episode
    EXPECT_TRUE(m_harness.window()->grab().save(QDir(screenshotFolder()).filePath(QStringLiteral("work_detail_1440.png"))));

    m_harness.router().go(QStringLiteral("/work-detail/999"));
    // A different id gives a page with a different name, so this cannot pick up the page of work
    // 5.
    auto* missing = m_harness.window()->findChild<WorkDetailPage*>(QStringLiteral("work-detail-page-999"));
    ASSERT_NE(missing, nullptr);
    ASSERT_TRUE(waitUntil([&] { return missing->findChild<AppErrorState*>() != nullptr; }));
    EXPECT_EQ(missing->detailView(), nullptr);
    EXPECT_TRUE(missing->findChildren<AppButton*>().isEmpty()) << "the page keeps its one fetch: no retry";
    m_harness.closeApp();
    // Playback is scoped to this test, so the players have to be gone before it ends; their
    // release comes after the app has closed.
    ASSERT_TRUE(waitUntil([] { return platform::VideoPlayback::instance().playerIds().isEmpty(); }));
}

}  // namespace
}  // namespace corvane
