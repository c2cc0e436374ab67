#include "app/core/app_error.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/workbench/storyboard/records/workbench_v2_storyboard_repository.h"
#include "app/workbench/storyboard/workbench_storyboard_controller.h"
#include "platform/http_types.h"
#include "standin/auth_endpoints.h"
#include "standin/fault.h"
#include "standin/service_endpoints.h"
#include "tests/storyboard/storyboard_support.h"
#include "tests/support/toast_test_support.h"
#include "tests/support/wait_until.h"
#include "tests/ui/shell_test_support.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using corvane::testing::awaitTask;
using corvane::testing::failureOf;
using corvane::testing::messageOf;
using corvane::testing::StoryboardFixture;
using corvane::testing::waitUntil;
using nlohmann::json;

class StoryboardRepositoryTest : public StoryboardFixture {};

TEST_F(StoryboardRepositoryTest, TheListCarriesEveryShotWithItsStatusCoverHashAndAssets) {
    const StoryboardList list = awaitTask(m_repository->fetchV2Storyboards(m_projectId, m_copyId));
    const auto ids = shotIds();
    // This has to be an ASSERT: the lines below index items[1] and ids[1], so the test must not go
    // on with a short list.
    ASSERT_EQ(list.items.size(), ids.size());
    const StoryboardItem& first = list.items.front();
    EXPECT_EQ(first.id, QString::number(ids.front()));
    EXPECT_EQ(first.episodeNo, 1);
    EXPECT_EQ(first.shotNo, 1);
    EXPECT_EQ(first.status, StoryboardStatus::done);
    EXPECT_TRUE(first.videoUrl.endsWith(QStringLiteral("/standin/media/clips/blue-5s.mp4")));
    EXPECT_EQ(first.durationMs, 5000);
    EXPECT_GE(first.contentVersion, 1);
    EXPECT_GE(first.promptVersion, 1);
    EXPECT_GE(first.storyboardVideoConfigVersion, 1);
    EXPECT_EQ(first.resolvedReferenceImagesHash.size(), 64);
    EXPECT_EQ(list.items[1].status, StoryboardStatus::pending);
    EXPECT_EQ(list.items[1].durationMs, 4500);

    // The second shot mentions its scene, a person and the letter; the hash the service sent is
    // the one the client computes over the same assets.
    const StoryboardItem& second = list.items[1];
    ASSERT_EQ(second.referencedAssetIds.size(), 3u);
    // The copy's hash is blanked first, so the value compared is one the client worked out from
    // list.assets and not the service's own hash handed back.
    EXPECT_EQ(withResolvedReferenceImagesHash(second.copyWith({.resolvedReferenceImagesHash = QString()}), list.assets)
                  .resolvedReferenceImagesHash,
              second.resolvedReferenceImagesHash);
    EXPECT_TRUE(renderPromptDocument(second.promptDocument).contains(QStringLiteral("@林夏")));
    EXPECT_FALSE(list.assets.empty());
    for (const auto& asset : list.assets) EXPECT_EQ(asset.scriptCopyId, m_copyId);

    // The cover is a picture the stand-in draws.
    const auto cover = awaitTask(m_api->download(first.coverUrl));
    // A PNG file begins with the byte 0x89 followed by the letters PNG. The escape ends after 89
    // because P is not a hex digit.
    EXPECT_TRUE(cover.bytes.startsWith("\x89PNG"));

    // The detail of a shot reads as its list item, and its histories carry the first cover.
    const StoryboardItem detail = awaitTask(m_repository->fetchStoryboardDetail(m_projectId, m_copyId, ids[1]));
    EXPECT_EQ(detail, second);
    const StoryboardDetail withHistories =
        awaitTask(fetchStoryboardDetailWithHistories(m_repository, m_projectId, m_copyId, ids[1], second));
    ASSERT_EQ(withHistories.historyCoverUrls.size(), 1u);
    EXPECT_TRUE(withHistories.historyCoverUrls[0].startsWith(QStringLiteral("http://127.0.0.1:")));
    // The one request comes from fetchStoryboardDetail above. The call with histories was given
    // `second`; had it read the detail too, the count would be 2.
    EXPECT_EQ(countRequests("GET", kStoryboardPattern), 1u) << "the given item stands in for the detail read";

    // A copy whose storyboards were never generated has none.
    const std::int64_t other = seedScriptProject(1);
    EXPECT_TRUE(awaitTask(m_repository->fetchV2Storyboards(other, copyIdsOf(other).front())).items.empty());
}

// Each case installs one answer, runs one read and compares the failure's message with the
// expected text. The three lambdas hold the checks for a read that succeeds, so a case with an
// empty failure text still has its result verified.
TEST_F(StoryboardRepositoryTest, AnswersReadAlikeUnderEitherKeyAndFailWholeWhenMalformed) {
    // The item carries no hash and no versions. The 64 characters the detail lambda expects
    // therefore have to be filled in while the answer is read.
    const json item{{"storyboardId", 77}, {"title", "镜头"}, {"status", "done"}};
    struct Case {
        const char* name;
        const char* pattern;
        json data;
        std::function<QCoro::Task<void>()> read;
        QString failure;  // empty: the read gives the item
    };
    // A coroutine lambda keeps its captures in the closure object, not in the coroutine frame. The
    // closures here live until the end of the test, so `this` stays reachable while a read is
    // suspended.
    const auto list = [this]() -> QCoro::Task<void> {
        const StoryboardList read = co_await m_repository->fetchV2Storyboards(m_projectId, m_copyId);
        // EXPECT with a guard is used because ASSERT macros leave through a plain `return`, which
        // a coroutine may not contain. Without the guard, a wrong empty list would be indexed
        // below.
        EXPECT_EQ(read.items.size(), 1u);
        if (!read.items.empty()) {
            EXPECT_EQ(read.items[0].id, QStringLiteral("77"));
        }
    };
    const auto detail = [this]() -> QCoro::Task<void> {
        const StoryboardItem read = co_await m_repository->fetchStoryboardDetail(m_projectId, m_copyId, 77);
        EXPECT_EQ(read.id, QStringLiteral("77"));
        EXPECT_EQ(read.status, StoryboardStatus::done);
        EXPECT_EQ(read.resolvedReferenceImagesHash.size(), 64);
    };
    const auto histories = [this]() -> QCoro::Task<void> {
        const StoryboardDetail read = co_await fetchStoryboardDetailWithHistories(m_repository, m_projectId, m_copyId, 77);
        // Of the five histories in the matching case, those with a null cover, a number and no
        // cover at all are passed over. The two texts are kept in order and untrimmed, so " b.png
        // " keeps its spaces.
        EXPECT_EQ(read.historyCoverUrls, (std::vector<QString>{QStringLiteral("a.png"), QStringLiteral(" b.png ")}));
    };
    // Absent or null assets are accepted, while assets given as a list are refused. In the bad
    // segment case storyboard 77 is fine and only 78 has an unknown segment type, yet the read
    // gives no items at all: one bad entry is not skipped.
    const std::vector<Case> cases{
        {"the list under list", kStoryboardsPattern, {{"list", {item}}}, list, {}},
        {"the list under storyboards", kStoryboardsPattern, {{"storyboards", {item}}, {"assets", nullptr}}, list, {}},
        {"a list that is an object", kStoryboardsPattern, {{"list", item}}, list,
         QStringLiteral("V2 storyboard list must be a list")},
        {"a list holding text", kStoryboardsPattern, {{"list", {"x"}}}, list,
         QStringLiteral("V2 storyboard item must be an object")},
        {"assets that are a list", kStoryboardsPattern, {{"list", json::array()}, {"assets", json::array()}}, list,
         QStringLiteral("V2 storyboard assets must be an object")},
        {"a bad segment fails the whole list", kStoryboardsPattern,
         {{"list", {item, {{"storyboardId", 78}, {"promptSegments", {{{"type", "image"}}}}}}}}, list,
         QStringLiteral("Unknown backend prompt segment type: image")},
        {"a detail in its wrapper", kStoryboardPattern, {{"storyboard", item}}, detail, {}},
        {"a detail without it", kStoryboardPattern, item, detail, {}},
        {"histories with covers of every kind", kHistoriesPattern,
         {{"histories",
           {{{"coverUrl", "a.png"}}, {{"coverUrl", nullptr}}, {{"coverUrl", 5}}, json::object(), {{"coverUrl", " b.png "}}}}},
         histories, {}},
        {"histories that are no list", kHistoriesPattern, {{"list", "none"}}, histories,
         QStringLiteral("V2 storyboard histories must be a list")},
        {"a history that is no object", kHistoriesPattern, {{"list", {1}}}, histories,
         QStringLiteral("V2 storyboard item must be an object")},
    };
    // The histories lambda passes no item, so that read asks for the detail as well. This answer
    // serves it; the detail cases later replace it with the same item in one form or the other.
    answerWith("GET", kStoryboardPattern, item);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answerWith("GET", c.pattern, c.data);
        // A read that succeeds leaves no failure, which becomes an empty QString and so matches
        // the cases whose failure was left as {}.
        const auto failure = failureOf(c.read());
        EXPECT_EQ(failure ? messageOf(failure) : QString(), c.failure);
    }
}

TEST_F(StoryboardRepositoryTest, IdsAreCheckedBeforeAnythingIsSent) {
    struct Case {
        const char* name;
        std::function<QCoro::Task<void>()> read;
        // The name the ArgumentError must carry. In each case the other ids are valid, so the
        // error can only be about this one.
        QString argument;
    };
    const auto list = [this](std::int64_t project, std::int64_t copy) -> QCoro::Task<void> {
        co_await m_repository->fetchV2Storyboards(project, copy);
    };
    const auto detail = [this](std::int64_t id) -> QCoro::Task<void> {
        co_await m_repository->fetchStoryboardDetail(m_projectId, m_copyId, id);
    };
    const auto histories = [this](std::int64_t id) -> QCoro::Task<void> {
        co_await m_repository->fetchStoryboardHistories(m_projectId, m_copyId, id);
    };
    // Both sides of the limit are covered: 0 is refused like -1, so 1 is the smallest id that
    // passes.
    const std::vector<Case> cases{
        {"no project", [&] { return list(0, m_copyId); }, QStringLiteral("projectId")},
        {"no copy", [&] { return list(m_projectId, -1); }, QStringLiteral("scriptCopyId")},
        {"no storyboard", [&] { return detail(0); }, QStringLiteral("storyboardId")},
        {"no storyboard for the histories", [&] { return histories(0); }, QStringLiteral("storyboardId")},
    };
    // Cleared before the loop so that the check after it sees only requests made by these reads.
    // An error raised after sending would still have the right name and message, but would leave
    // an entry here.
    standin().clearLog();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ArgumentError error = testing::argumentErrorOf(c.read());
        EXPECT_EQ(error.name(), c.argument);
        EXPECT_EQ(error.message(), QStringLiteral("must be positive"));
    }
    EXPECT_TRUE(standin().requests().empty());
}

TEST_F(StoryboardRepositoryTest, TheDemoProjectsCurrentCopyHasItsStoryboardsWithOneVideo) {
    standin::seedDemoData(standin());
    std::string owner;
    // Both ids stay 0 if the account owns no project or the project has no current copy. The
    // repository refuses ids that are not positive, so missing demo data fails the read below
    // instead of passing unnoticed.
    std::int64_t demo = 0;
    std::int64_t copyId = 0;
    {
        // The enclosing braces release the state lock before the first request goes out, so it is
        // not held while awaitTask waits for the service to answer.
        const auto lock = standin().lockState();
        owner = standin().state<standin::StandinAccounts>().accountForMobile(standin::kDemoMobile).id;
        for (const auto& [id, project] : standin().state<standin::StandinWorkbenchProjects>().projects) {
            if (project.ownerId == owner) {
                demo = id;
                copyId = project.currentScriptCopyId.value_or(0);
            }
        }
    }
    // The demo project belongs to the demo account, so the reads go through a client for that
    // owner and a repository of its own, not through the fixture's m_repository.
    const auto client = clientFor(owner);
    const auto repository = std::make_shared<WorkbenchV2StoryboardRepository>(client);
    const StoryboardList list = awaitTask(repository->fetchV2Storyboards(demo, copyId));
    ASSERT_FALSE(list.items.empty());
    std::vector<QString> videos;
    for (const auto& item : list.items)
        if (item.status == StoryboardStatus::done) videos.push_back(item.videoUrl);
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_TRUE(videos[0].contains(QStringLiteral("/standin/media/clips/")));
    // The copy list is a separate read. It must agree with the storyboard list: the copy marked
    // current is the one whose storyboards count as generated.
    const auto copies = awaitTask(std::make_shared<WorkbenchV2ScriptCopyRepository>(client, m_queues)->fetchCopies(demo));
    const auto current = std::find_if(copies.begin(), copies.end(), [](const auto& copy) { return copy.current; });
    ASSERT_NE(current, copies.end());
    EXPECT_TRUE(current->storyboardGenerated);
}

class StoryboardControllerTest : public StoryboardFixture {
public:
    // The base fixture is fully built before dependencies() runs, so the controller can be wired
    // to the base's members here.
    StoryboardControllerTest() : m_controller(dependencies()) {}

    // Reads a fresh list through the repository and not the controller, so m_state stays
    // untouched. An index past the end throws from at().
    StoryboardItem loadedItem(std::size_t index) {
        const StoryboardList list = awaitTask(m_repository->fetchV2Storyboards(m_projectId, m_copyId));
        return list.items.at(index);
    }

    WorkbenchStoryboardController m_controller;
};

TEST_F(StoryboardControllerTest, TheListLoadFillsTheStateOnlyForTheCopyItWasStartedFor) {
    EXPECT_EQ(awaitTask(m_controller.loadStoryboardsForCopy(m_projectId)), StepLoadOutcome::loaded);
    EXPECT_EQ(m_state.storyboardShots.size(), shotIds().size());
    EXPECT_EQ(m_state.storyboardShots.front().status, StoryboardStatus::done);
    EXPECT_FALSE(m_state.personAssets.empty()) << "the storyboard assets joined the state";
    EXPECT_FALSE(m_state.completedSteps.contains(WorkbenchStep::storyboard)) << "most shots are still pending";

    // A failed read applies nothing; the list stays.
    const auto before = m_state;
    // The earlier load has filled m_state, so comparing the whole state afterwards shows that a
    // failure neither clears the list nor changes anything else in it.
    standin().injectFault("GET", kStoryboardsPattern, standin::Fault::business("storyboards_unavailable"));
    EXPECT_EQ(awaitTask(m_controller.loadStoryboardsForCopy(m_projectId)), StepLoadOutcome::failed);
    EXPECT_EQ(m_state, before);
    standin().clearFaults();

    // Every shot done: the step counts as completed.
    for (const auto id : shotIds()) editStoryboard(id, [](auto& board) { board.status = "done"; });
    EXPECT_EQ(awaitTask(m_controller.loadStoryboardsForCopy(m_projectId)), StepLoadOutcome::loaded);
    EXPECT_TRUE(m_state.completedSteps.contains(WorkbenchStep::storyboard));

    // The page moved to another copy while the list was read: nothing is applied.
    standin().injectFault("GET", kStoryboardsPattern, standin::Fault::hold());
    auto loading = m_controller.loadStoryboardsForCopy(m_projectId);
    // The request must have reached the service before the copy id changes. Changed sooner, the
    // load might start with the new id and there would be nothing to supersede.
    ASSERT_TRUE(testing::waitUntilHeld(standin(), 1));
    m_state.scriptCopyId = m_copyId + 1000;
    // The list is still full from the load before. Emptying it makes a wrongly applied answer
    // visible in the check below.
    m_state.storyboardShots.clear();
    standin().releaseHeldRequests();
    EXPECT_EQ(awaitTask(loading), StepLoadOutcome::superseded);
    EXPECT_TRUE(m_state.storyboardShots.empty());

    // Without a copy nothing is read.
    m_state.scriptCopyId.reset();
    standin().clearLog();
    // A missing copy is reported as skipped, not failed, so a caller can tell "nothing to read"
    // from a read that went wrong.
    EXPECT_EQ(awaitTask(m_controller.loadStoryboardsForCopy(m_projectId)), StepLoadOutcome::skipped);
    EXPECT_TRUE(standin().requests().empty());
}

TEST_F(StoryboardControllerTest, TheLatestOfTwoListLoadsIsTheOneThatApplies) {
    standin().injectFault("GET", kStoryboardsPattern, standin::Fault::hold());
    auto first = m_controller.loadStoryboardsForCopy(m_projectId);
    // Waiting here makes sure the hold is taken by the first load's request. The second load then
    // runs to its end while the first is still waiting, which gives the overlap the test needs.
    ASSERT_TRUE(testing::waitUntilHeld(standin(), 1));
    auto second = m_controller.loadStoryboardsForCopy(m_projectId);
    EXPECT_EQ(awaitTask(second), StepLoadOutcome::loaded);
    // The second load has just filled the list. It is emptied so that a late write by the first
    // load would show.
    m_state.storyboardShots.clear();
    standin().releaseHeldRequests();
    EXPECT_EQ(awaitTask(first), StepLoadOutcome::superseded);
    EXPECT_TRUE(m_state.storyboardShots.empty()) << "the overtaken load applied nothing";
}

TEST_F(StoryboardControllerTest, TwoDetailReadsOfOneShotStartedTogetherMakeOneRequest) {
    const StoryboardItem card = loadedItem(1);
    // The hold keeps the first request open while the second call is made. Without it the first
    // read could finish early, and the test would exercise the cache instead of the joining of two
    // running reads.
    standin().injectFault("GET", kStoryboardPattern, standin::Fault::hold());
    auto first = m_controller.fetchStoryboardItemDetail(card);
    auto second = m_controller.fetchStoryboardItemDetail(card);
    ASSERT_TRUE(testing::waitUntilHeld(standin(), 1));
    standin().releaseHeldRequests();
    const auto a = awaitTask(first);
    const auto b = awaitTask(second);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a, b);
    EXPECT_EQ(*a, card);
    EXPECT_EQ(countRequests("GET", kStoryboardPattern), 1u);
}

// A version of 0 or an empty hash on the card means "not known" and does not count against the
// cached detail. A value that is set has to equal the cached one, otherwise the detail is read
// again.
TEST_F(StoryboardControllerTest, ACachedDetailIsReusedOnlyWhileTheCardsSetVersionsAgree) {
    const StoryboardItem card = loadedItem(1);
    // This first read fills the cache that the cases below are measured against.
    ASSERT_TRUE(awaitTask(m_controller.fetchStoryboardItemDetail(card)).has_value());
    const StoryboardDetailKey key{.projectId = m_projectId, .scriptCopyId = m_copyId, .storyboardId = card.id.toLongLong()};
    ASSERT_EQ(m_controller.cachedDetail(key), card);
    struct Case {
        const char* name;
        StoryboardItem asked;
        bool reads;
    };
    // Each reading case changes a single field, so each field is shown to force a read by itself.
    // The service still answers with the unchanged item, so after such a read the cache again
    // agrees with `card` and the next case starts from the same point.
    const std::vector<Case> cases{
        {"the same versions", card, false},
        {"a card that knows no versions",
         card.copyWith({.contentVersion = 0, .promptVersion = 0, .resolvedReferenceImagesHash = QString()}), false},
        {"another content version", card.copyWith({.contentVersion = card.contentVersion + 1}), true},
        {"another prompt version", card.copyWith({.promptVersion = card.promptVersion + 1}), true},
        {"another hash", card.copyWith({.resolvedReferenceImagesHash = QString(64, u'0')}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The count is taken before each read and subtracted after it, because the log also holds
        // the first read and those of earlier cases.
        const auto before = countRequests("GET", kStoryboardPattern);
        const auto read = awaitTask(m_controller.fetchStoryboardItemDetail(c.asked));
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, card) << "the service's item, whatever the card held";
        EXPECT_EQ(countRequests("GET", kStoryboardPattern) - before, c.reads ? 1u : 0u);
    }

    // Without a positive id, or without a copy, nothing is read.
    standin().clearLog();
    EXPECT_FALSE(awaitTask(m_controller.fetchStoryboardItemDetail(StoryboardItem{.id = QStringLiteral("0")})).has_value());
    // The card's detail is still cached from the loop. The empty result therefore shows that
    // without a copy the cache is not used either, beyond no request being sent.
    m_state.scriptCopyId.reset();
    EXPECT_FALSE(awaitTask(m_controller.fetchStoryboardItemDetail(card)).has_value());
    EXPECT_TRUE(standin().requests().empty());
}

class StoryboardDetailOpeningTest : public StoryboardControllerTest {
public:
    // The dependencies are changed by a lambda that is called on the spot, because the controller
    // takes them at construction. The content factory records each model it is given and returns a
    // plain label, so the tests can inspect the model and find the dialog's content by name
    // without the real detail screen.
    StoryboardDetailOpeningTest()
        : m_toasts(&m_clock), m_window(std::make_unique<testing::TestWindow>(1280, 800)), m_opening([this] {
              auto deps = dependencies();
              deps.dialogContent = [this](StoryboardDetailDialogModel model) -> QWidget* {
                  m_models.push_back(model);
                  auto* content = new QLabel(QStringLiteral("分镜详情"));
                  content->setObjectName(QStringLiteral("storyboard-detail-content"));
                  return content;
              };
              return deps;
          }()) {
        m_window->show();
        EXPECT_TRUE(testing::waitUntilExposed(m_window.get()));
    }
    ~StoryboardDetailOpeningTest() override {
        // The window goes first, while the controller and the recorded models still exist. The
        // wait then lets open HTTP replies finish before the members and the base fixture are
        // destroyed; running out of time is ignored and does not fail the test.
        m_window.reset();
        (void)waitUntil([this] { return m_api->httpClient().activeReplyCount() == 0; });
    }

    QString toast() const { return testing::shownToastMessage(); }

    testing::ScopedToastClock m_toasts;
    std::unique_ptr<testing::TestWindow> m_window;
    // Has to be declared before m_opening: the controller's content factory appends to it, so it
    // must be built earlier and destroyed later.
    std::vector<StoryboardDetailDialogModel> m_models;
    WorkbenchStoryboardController m_opening;
};

TEST_F(StoryboardDetailOpeningTest, TheDetailOpensOverADarkBarrierWithItsHistoryCovers) {
    m_state.storyboardShots = {loadedItem(0), loadedItem(1)};
    const QString id = m_state.storyboardShots[1].id;
    // loadedItem made requests of its own. They are dropped here so that the counts below cover
    // the opening alone.
    standin().clearLog();
    // The task ends with the dialog still open and its load finished. It does not wait for the
    // dialog to close, so the route can be examined right after it.
    awaitTask(m_opening.openStoryboardDetail(m_window.get(), id));
    auto* route = AppDialogRoute::topOf(m_window.get());
    ASSERT_NE(route, nullptr);
    // An alpha of 217 out of 255 makes the black barrier about 85 percent opaque.
    EXPECT_EQ(route->options().barrierColor, QColor(0, 0, 0, 217));
    EXPECT_EQ(route->content()->objectName(), QStringLiteral("storyboard-detail-content"));
    ASSERT_EQ(m_models.size(), 1u);
    EXPECT_EQ(m_models[0].item.id, id);
    ASSERT_EQ(m_models[0].item.historyCoverUrls.size(), 1u);
    EXPECT_EQ(m_models[0].load->state().status, StoryboardDetailLoadState::Status::loaded);
    // The state's item stood in for the detail read: only the histories were asked for.
    EXPECT_EQ(countRequests("GET", kStoryboardPattern), 0u);
    EXPECT_EQ(countRequests("GET", kHistoriesPattern), 1u);
    route->pop();

    // Opened with an item only, the content follows the load until it ends.
    AppDialogRoute* loading = m_opening.openStoryboardDetailDialog(m_window.get(), m_state.storyboardShots[0]);
    ASSERT_NE(loading, nullptr);
    // This is the handle from the recorded model, so reading its state shows what the dialog's
    // content would see while the load moves on.
    const auto load = m_models.back().load;
    EXPECT_EQ(load->state().status, StoryboardDetailLoadState::Status::loading);
    ASSERT_TRUE(waitUntil([&] { return load->state().status != StoryboardDetailLoadState::Status::loading; }));
    EXPECT_EQ(load->state().status, StoryboardDetailLoadState::Status::loaded);
    EXPECT_EQ(load->state().detail->item.id, m_state.storyboardShots[0].id);
    loading->pop();
}

// All four cases end with a toast and no dialog. They differ in how far the opening gets: the
// first three stop before a request, the last one fails on its answer.
TEST_F(StoryboardDetailOpeningTest, AGeneratingShotABadIdAndAFailedLoadAreToldByToasts) {
    m_state.storyboardShots = {loadedItem(0), loadedItem(1)};
    m_state.storyboardShots[1].status = StoryboardStatus::generating;
    struct Case {
        const char* name;
        QString id;
        bool failLoad;
        QString toast;
        std::size_t requests;
    };
    // The failing load makes one request and not two, because the shot is in the state and stands
    // in for the detail read, which leaves only the histories to ask for.
    const std::vector<Case> cases{
        {"a generating shot", m_state.storyboardShots[1].id, false, QStringLiteral("该分镜正在生成，暂不可编辑"), 0},
        {"an id that is no number", QStringLiteral("abc"), false, QStringLiteral("分镜详情加载失败"), 0},
        {"an id of 0", QStringLiteral("0"), false, QStringLiteral("分镜详情加载失败"), 0},
        {"a load that fails", m_state.storyboardShots[0].id, true, QStringLiteral("分镜详情加载失败"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Three cases in a row expect the same text. Without the reset, a toast left by the case
        // before could satisfy the next one.
        AppToast::reset();
        standin().clearLog();
        if (c.failLoad) standin().injectFault("GET", kHistoriesPattern, standin::Fault::status(404));
        awaitTask(m_opening.openStoryboardDetail(m_window.get(), c.id));
        EXPECT_EQ(toast(), c.toast);
        EXPECT_EQ(standin().requests().size(), c.requests);
        EXPECT_EQ(AppDialogRoute::topOf(m_window.get()), nullptr);
        standin().clearFaults();
    }
    // The content factory never ran, so no dialog was built and then quickly closed, which the
    // check of the top route alone could miss.
    EXPECT_TRUE(m_models.empty());
}

}  // namespace
}  // namespace corvane
