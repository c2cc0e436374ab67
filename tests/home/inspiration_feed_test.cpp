#include "app/account/root_scope_providers.h"
#include "app/discover/inspiration_feed_notifier.h"
#include "app/discover/inspiration_feed_section.h"
#include "app/discover/inspiration_grid.h"
#include "app/workbench/core/workbench_session_hooks.h"
#include "app/workbench/script/script_step_body.h"
#include "standin/fault.h"
#include "standin/home_endpoints.h"
#include "tests/home/home_test_support.h"
#include "tests/support/await_task.h"
#include "tests/ui/shell_test_support.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::awaitTask;
using testing::HomeHarness;
using testing::waitUntil;

class InspirationFeedTest : public ::testing::Test {
protected:
    static constexpr const char* kSecondPage = "offset:20";

    // The client re-sends a dropped GET; every send fails until the fault is cleared.
    void failEverySend() {
        m_harness.standin().injectFault("GET", "/api/mobile/inspirations", standin::Fault::dropConnection(),
                                        standin::StandinServer::kUnlimited);
    }

    std::size_t feedRequests() { return m_harness.standin().requestsMatching("GET", "/api/mobile/inspirations").size(); }
    // Lists the requests in the order they arrived, with "first" for one that had no cursor. A
    // repeated entry therefore shows that the same page was asked for twice.
    std::vector<std::string> requestedPages() {
        std::vector<std::string> pages;
        for (const auto& request : m_harness.standin().requestsMatching("GET", "/api/mobile/inspirations")) {
            // The page is the client's count; the wire carries the cursor of the next one.
            pages.push_back(request.queryValue("cursor").value_or("first"));
        }
        return pages;
    }
    // Reading the provider starts a first refresh and the explicit one joins it, so the log holds
    // a single request when this returns.
    std::shared_ptr<InspirationFeedNotifier> loadedFeed() {
        auto feed = m_harness.scope().read(inspirationFeedNotifierProvider);
        awaitTask(feed->refresh());
        return feed;
    }

    HomeHarness m_harness;
};

TEST_F(InspirationFeedTest, TwoRefreshesAtOnceShareOneRequestAndThePageNumbersCount) {
    auto feed = m_harness.scope().read(inspirationFeedNotifierProvider);  // starts its own first refresh
    auto first = feed->refresh();
    auto second = feed->refresh();
    awaitTask(first);
    awaitTask(second);
    EXPECT_EQ(feedRequests(), 1u);
    EXPECT_EQ(feed->state().items.size(), 20);
    EXPECT_EQ(feed->state().nextPage, 2);
    EXPECT_FALSE(feed->state().isLoading);

    awaitTask(feed->loadMore());
    EXPECT_EQ(feed->state().items.size(), 24) << "the stand-in holds 24 works";
    EXPECT_EQ(feed->state().nextPage, 3);
    EXPECT_FALSE(feed->state().hasMore);
    // With hasMore false this call must end without a request, so the log below still holds two
    // entries.
    awaitTask(feed->loadMore());
    EXPECT_EQ(requestedPages(), (std::vector<std::string>{"first", kSecondPage})) << "nothing more is asked once it has no more";
}

TEST_F(InspirationFeedTest, ARefreshDropsTheAnswerOfARunningLoadMore) {
    auto feed = loadedFeed();
    // The hold is set only after the first page is in, so it catches the request for the second
    // page.
    m_harness.standin().injectFault("GET", "/api/mobile/inspirations", standin::Fault::hold());
    auto more = feed->loadMore();
    // The request must have reached the server before the refresh. Otherwise the test would not
    // show that an answer already under way is dropped.
    ASSERT_TRUE(waitUntil([&] { return m_harness.standin().heldRequestCount() == 1; }));
    EXPECT_TRUE(feed->state().isLoadingMore);
    awaitTask(feed->refresh());  // the repository's kept first page answers at once
    EXPECT_FALSE(feed->state().isLoadingMore);
    m_harness.standin().releaseHeldRequests();
    // The late answer has to arrive and be handled before the checks, or 20 items would prove
    // nothing.
    awaitTask(more);
    EXPECT_EQ(feed->state().items.size(), 20) << "the superseded page was not appended";
    EXPECT_EQ(feed->state().nextPage, 2);
    EXPECT_FALSE(feed->state().isLoadingMore);
}

// Follows one failed second page through notifier, section and grid. The 20 items stay, nextPage
// stays at 2, and the retry button sends the same cursor again, which brings the total to 24.
TEST_F(InspirationFeedTest, AFailedLoadMoreKeepsTheItemsAndItsRetryAsksForTheSamePage) {
    auto feed = loadedFeed();
    auto* grid = new InspirationGrid;
    auto* section = new InspirationFeedSection(feed, grid, [grid](const QList<InspirationWork>& items) {
        grid->setItems(items);
    });
    section->resize(1100, 1200);
    section->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(section));
    EXPECT_EQ(section->bodyKind(), QStringLiteral("grid"));
    EXPECT_EQ(grid->items().size(), 20);

    // The business error is not sent again by the client, and it hits one request only, so the
    // click on retry gets a proper page.
    m_harness.standin().injectFault("GET", "/api/mobile/inspirations", standin::Fault::business("feed_down"));
    awaitTask(feed->loadMore());
    ASSERT_TRUE(feed->state().errorMessage.has_value());
    EXPECT_EQ(feed->state().items.size(), 20);
    EXPECT_EQ(feed->state().nextPage, 2);
    EXPECT_EQ(section->footerKind(), QStringLiteral("retry"));
    auto* retry = section->findChild<QAbstractButton*>(QStringLiteral("workbench-script-inspiration-load-more-retry"));
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), InspirationFeedSection::kLoadMoreRetryText);

    section->resize(1100, section->sizeHint().height());  // the footer in view
    QCoreApplication::processEvents();
    testing::clickInWindow(retry);
    ASSERT_TRUE(waitUntil([&] { return feed->state().items.size() == 24; }));
    // The second page appears twice: once for the failed request and once for the retry.
    EXPECT_EQ(requestedPages(), (std::vector<std::string>{"first", kSecondPage, kSecondPage}));
    EXPECT_FALSE(feed->state().errorMessage.has_value());
    EXPECT_EQ(section->footerKind(), QString());
    EXPECT_EQ(grid->items().size(), 24);
    // The section has no parent, so the test deletes it; the grid goes with it as its child.
    delete section;
}

// Takes the section through loading, error and empty. The failure is set up before the provider is
// read, because reading it starts the first request.
TEST_F(InspirationFeedTest, TheSectionShowsTheFirstPagesFailureAndEmptinessAndRetriesByRefresh) {
    failEverySend();
    auto feed = m_harness.scope().read(inspirationFeedNotifierProvider);
    auto* grid = new InspirationGrid;
    InspirationFeedSection section(feed, grid, [grid](const QList<InspirationWork>& items) { grid->setItems(items); });
    EXPECT_EQ(section.bodyKind(), QStringLiteral("loading"));
    awaitTask(feed->refresh());
    EXPECT_EQ(section.bodyKind(), QStringLiteral("error"));
    EXPECT_EQ(feed->state().errorMessage.value_or(QString()), QStringLiteral("网络连接失败，请检查网络后重试"));
    // isVisibleTo asks whether the grid would show if the section were shown, which works here
    // although the section is not.
    EXPECT_FALSE(grid->isVisibleTo(&section));
    m_harness.standin().clearFaults();
    // The resent attempts of the failed load are wiped from the log, so the count of 1 below
    // belongs to the next refresh alone.
    m_harness.standin().clearLog();
    {
        auto lock = m_harness.standin().lockState();
        m_harness.standin().state<standin::StandinHomeContent>().works.clear();
    }
    awaitTask(feed->refresh());  // the failed shared page is asked again
    EXPECT_EQ(feedRequests(), 1u);
    EXPECT_EQ(section.bodyKind(), QStringLiteral("empty"));
}

// Pins the distance at which the idea page loads more: 521 pixels before the end nothing happens,
// at 520 the second page is asked for.
TEST_F(InspirationFeedTest, TheIdeaPageAsksForTheNextPageOnlyNearItsEnd) {
    auto feed = loadedFeed();
    const auto hooks = m_harness.scope().read(scriptIdeaPageHooksProvider);
    auto* composer = new QWidget;
    composer->setFixedHeight(300);
    ScriptIdeaPage page(composer, *hooks);
    page.resize(1100, 700);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    auto* section = page.findChild<InspirationFeedSection*>(QString::fromLatin1(InspirationFeedSection::kKey));
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(page.inspirationSection(), section);
    auto* grid = section->findChild<InspirationGrid*>();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->parentWidget(), section) << "the section holds the grid above its footer";
    auto* bar = page.scroll()->verticalScrollBar();
    // The grid first lays its cards out in the columns of its first, narrower width; scrolling
    // before the page settles at its real width would end at a shorter page's end.
    QWidget* content = page.scroll()->widget();
    // Three things must hold: the column count fits the grid's present width, the range is over
    // 600 so that a position 521 before the end exists, and the range equals content height minus
    // viewport height.
    ASSERT_TRUE(waitUntil([&] {
        return grid->columns() == inspirationGridColumns(grid->width()) && bar->maximum() > 600 &&
               bar->maximum() == content->sizeHint().height() - page.scroll()->viewport()->height();
    }));
    bar->setValue(bar->maximum() - 521);
    // Gives a load that was wrongly started the chance to show itself before the two checks.
    QCoreApplication::processEvents();
    EXPECT_FALSE(feed->state().isLoadingMore);
    EXPECT_EQ(requestedPages(), (std::vector<std::string>{"first"}));
    bar->setValue(bar->maximum() - 520);
    ASSERT_TRUE(waitUntil([&] { return feed->state().items.size() == 24; }));
    EXPECT_EQ(requestedPages(), (std::vector<std::string>{"first", kSecondPage}));
}

// The list loads 12 works, fewer than a feed page. Two reloads at once share a request, so the
// count goes from 1 to 2, and a failed reload keeps the old works in previous.
TEST_F(InspirationFeedTest, TheListReloadKeepsItsEarlierListWhenItFails) {
    auto list = m_harness.scope().read(inspirationListNotifierProvider);
    EXPECT_EQ(list->state().kind, InspirationListState::Kind::loading);
    ASSERT_TRUE(waitUntil([&] { return list->state().kind == InspirationListState::Kind::ready; }));
    const auto works = list->state().works;
    EXPECT_EQ(works.size(), 12);
    EXPECT_EQ(feedRequests(), 1u) << "the first load ran once";

    m_harness.standin().injectFault("GET", "/api/mobile/inspirations", standin::Fault::hold());
    auto first = list->reload();
    auto second = list->reload();
    ASSERT_TRUE(waitUntil([&] { return m_harness.standin().heldRequestCount() == 1; }));
    EXPECT_EQ(list->state().kind, InspirationListState::Kind::ready) << "a reload shows what it had meanwhile";
    m_harness.standin().releaseHeldRequests();
    awaitTask(first);
    awaitTask(second);
    EXPECT_EQ(feedRequests(), 2u);

    failEverySend();
    awaitTask(list->reload());
    ASSERT_EQ(list->state().kind, InspirationListState::Kind::failed);
    EXPECT_EQ(list->state().message, QStringLiteral("网络连接失败，请检查网络后重试"));
    ASSERT_TRUE(list->state().previous.has_value());
    EXPECT_EQ(*list->state().previous, works);
}

TEST_F(InspirationFeedTest, RefreshingTheProjectListsReloadsTheInspirationsOnlyWhenAsked) {
    m_harness.signInWithTokens("13800000031");
    auto list = m_harness.scope().read(inspirationListNotifierProvider);
    ASSERT_TRUE(waitUntil([&] { return list->state().kind == InspirationListState::Kind::ready; }));
    const auto refresh = m_harness.scope().read(refreshProjectListsProvider);
    // Counted only after the list is ready, so its own first load is not taken for a reload.
    const std::size_t before = feedRequests();
    awaitTask((*refresh)(false));
    EXPECT_EQ(feedRequests(), before);
    awaitTask((*refresh)(true));
    EXPECT_EQ(feedRequests(), before + 1);
}

// Uses the root's own workbench session hooks, because recording hooks would note a reset without
// carrying it out.
class InspirationFeedResetTest : public ::testing::Test {
protected:
    HomeHarness m_harness{HomeHarness::Options{.rootWorkbenchSessionHooks = true}};
};

TEST_F(InspirationFeedResetTest, AWorkbenchResetBuildsTheFeedAgainWithItsFirstPage) {
    m_harness.signInWithTokens("13800000032");
    auto before = m_harness.scope().read(inspirationFeedNotifierProvider);
    awaitTask(before->refresh());
    awaitTask(before->loadMore());
    // Two loaded pages make the old feed differ from a fresh one, which has 20 items.
    ASSERT_EQ(before->state().items.size(), 24);

    const auto hooks = m_harness.scope().read(workbenchSessionHooksProvider);
    awaitTask(hooks->reset());
    auto after = m_harness.scope().read(inspirationFeedNotifierProvider);
    // The test still holds the old notifier, so its address cannot be reused and different
    // pointers do mean a new object.
    EXPECT_NE(after.get(), before.get());
    EXPECT_TRUE(before->isDisposed());
    // Nothing is awaited after the reset, so its task must end only once the new first page is in.
    EXPECT_EQ(after->state().items.size(), 20) << "the first page again";
    EXPECT_EQ(after->state().nextPage, 2);
    EXPECT_FALSE(after->state().isLoading);
}

// The first argument of copyWith sets isLoadingMore. An error survives a copy only when it is
// passed again, and clearError wins over an errorMessage given along with it.
TEST(InspirationFeedStateTest, EveryCopyClearsTheErrorUnlessItSetsOne) {
    InspirationFeedState failed;
    failed.errorMessage = QStringLiteral("x");
    failed.nextCursor = QStringLiteral("c");
    EXPECT_EQ(failed.copyWith(false).errorMessage, std::nullopt);
    EXPECT_EQ(failed.copyWith(true, {.errorMessage = QStringLiteral("y")}).errorMessage, QStringLiteral("y"));
    EXPECT_EQ(failed.copyWith(false, {.errorMessage = QStringLiteral("y"), .clearError = true}).errorMessage, std::nullopt);
    EXPECT_EQ(failed.copyWith(true).nextCursor, QStringLiteral("c")) << "omitted fields keep their value";
    EXPECT_TRUE(failed.copyWith(true).isLoadingMore);
}

}  // namespace
}  // namespace corvane
