#include "app/shell/home/home_feed_controller.h"

#include "app/core/api_client.h"
#include "app/core/api_http_client.h"
#include "app/discover/inspiration_remote_data_source.h"
#include "app/discover/inspiration_repository.h"
#include "app/shell/home/home_banner_repository.h"
#include "platform/completer.h"
#include "standin/home_endpoints.h"
#include "standin/standin_server.h"
#include "tests/support/standin_fixture.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Kind = HomeFeedState::Kind;

class HomeFeedControllerTest : public testing::StandinFixture {
protected:
    HomeFeedControllerTest()
        : m_api(std::make_shared<ApiClient>(createApiHttpClient(m_standin.baseUrl(), {}, m_standin.apiOptions()))),
          m_inspirations(std::make_shared<InspirationRepository>(std::make_shared<InspirationRemoteDataSource>(m_api))),
          m_banners(std::make_shared<HomeBannerRepository>(std::make_shared<HomeBannerRemoteDataSource>(m_api))) {}

    // A new controller each time: the repository shares its first page for its whole life.
    std::unique_ptr<HomeFeedController> makeController() {
        m_inspirations = std::make_shared<InspirationRepository>(std::make_shared<InspirationRemoteDataSource>(m_api));
        // The loaders own their repositories through these copies, so a later makeController() can
        // replace m_inspirations while an older controller still runs.
        auto inspirations = m_inspirations;
        auto banners = m_banners;
        return std::make_unique<HomeFeedController>(
            [inspirations](platform::CancelToken cancel) { return loadHomeInspirationPreview(inspirations, cancel); },
            [banners](platform::CancelToken cancel) { return banners->fetchBanners(cancel); });
    }

    // Call it straight after starting a load and before events run: the spy only sees a
    // loadFinished emitted after it is attached.
    static void waitForLoad(HomeFeedController& controller) {
        QSignalSpy finished(&controller, &HomeFeedController::loadFinished);
        ASSERT_TRUE(testing::waitUntil([&finished] { return !finished.isEmpty(); }));
    }

    std::shared_ptr<ApiClient> m_api;
    std::shared_ptr<InspirationRepository> m_inspirations;
    std::shared_ptr<HomeBannerRepository> m_banners;
};

TEST_F(HomeFeedControllerTest, LoadsTwelveCardsAndTheBannersTogether) {
    auto controller = makeController();
    EXPECT_EQ(controller->state().kind, Kind::loading);
    waitForLoad(*controller);
    const auto& state = controller->state();
    EXPECT_EQ(state.kind, Kind::loaded);
    EXPECT_EQ(state.cards.size(), 12);
    EXPECT_EQ(state.cards[0].title, QStringLiteral("逆光而行"));
    EXPECT_EQ(state.cards[0].ref, (InspirationWorkRef{.source = InspirationSource::official, .id = 1}));
    EXPECT_EQ(state.banners.size(), 4);
}

TEST_F(HomeFeedControllerTest, AFailedPreviewKeepsTheBannersAndAFailedBannerLoadKeepsTheCards) {
    // The fault is used up by the first load, which is why the reload below succeeds with nothing
    // cleared. That reload also shows that a failed first page is not kept by the repository.
    standin().injectFault("GET", "/api/mobile/inspirations", standin::Fault::notJson());
    auto controller = makeController();
    waitForLoad(*controller);
    EXPECT_EQ(controller->state().kind, Kind::failed);
    EXPECT_TRUE(controller->state().cards.isEmpty());
    EXPECT_EQ(controller->state().banners.size(), 4) << "the banners loaded on their own";

    controller->reload();
    waitForLoad(*controller);
    EXPECT_EQ(controller->state().kind, Kind::loaded);
    EXPECT_EQ(controller->state().cards.size(), 12);

    // The preview decides between loaded and failed; a banner error leaves the kind at loaded.
    standin().injectFault("GET", "/api/mobile/banners", standin::Fault::notJson());
    controller->reload();
    waitForLoad(*controller);
    EXPECT_EQ(controller->state().kind, Kind::loaded);
    EXPECT_EQ(controller->state().banners.size(), 4) << "a failed banner reload keeps the banners shown";
}

// The controller's state machine with loads the test answers one by one.
class ScriptedHomeFeedTest : public ::testing::Test {
protected:
    using Cards = AppResult<QList<HomeCardModel>>;
    using Banners = AppResult<QList<HomeBanner>>;

    ScriptedHomeFeedTest() {
        auto previews = m_previews;
        auto banners = m_bannerLoads;
        m_controller = std::make_unique<HomeFeedController>(
            [previews](platform::CancelToken) -> QCoro::Task<Cards> {
                // One completer is added per load, so the size of the list is also the number of
                // loads started.
                previews->emplace_back();
                // A copy, because a later load may grow the vector and move its elements while
                // this one is suspended. It shares its state with the stored completer: completing
                // that one resumes this coroutine.
                auto answer = previews->back();
                co_return co_await answer.wait();
            },
            [banners](platform::CancelToken) -> QCoro::Task<Banners> {
                banners->emplace_back();
                auto answer = banners->back();
                co_return co_await answer.wait();
            });
        QCoreApplication::processEvents();  // the first load starts on the next turn
    }

    static Cards cards(int count) {
        QList<HomeCardModel> list;
        for (int i = 1; i <= count; ++i) {
            list.append({.title = QStringLiteral("作品%1").arg(i), .coverUrl = {},
                         .ref = {.source = InspirationSource::userPublish, .id = i}});
        }
        return Cards(AppSuccess<QList<HomeCardModel>>{list});
    }
    static Banners banners(int count) {
        QList<HomeBanner> list;
        for (int i = 1; i <= count; ++i) list.append({.id = i, .title = QStringLiteral("b"), .imageUrl = {}});
        return Banners(AppSuccess<QList<HomeBanner>>{list});
    }
    // Converts to either result type, so one helper can fail a preview or a banner load.
    static AppFailure failure() { return AppFailure(NetworkError(QStringLiteral("offline"))); }

    // Answers the newest load, so both loaders must have been called first. The coroutines resume
    // inside complete(), which lets the tests read the new state on the next line without running
    // events.
    void answer(Cards preview, Banners banner) {
        m_previews->back().complete(std::move(preview));
        m_bannerLoads->back().complete(std::move(banner));
    }

    // Both lists are declared before m_controller, so they outlast it when the fixture is
    // destroyed.
    std::shared_ptr<std::vector<platform::Completer<Cards>>> m_previews =
        std::make_shared<std::vector<platform::Completer<Cards>>>();
    std::shared_ptr<std::vector<platform::Completer<Banners>>> m_bannerLoads =
        std::make_shared<std::vector<platform::Completer<Banners>>>();
    std::unique_ptr<HomeFeedController> m_controller;
};

TEST_F(ScriptedHomeFeedTest, AReloadShowsTheOldCardsAndKeepsThemUnderTheErrorWhenItFails) {
    ASSERT_EQ(m_previews->size(), 1u);
    // The first load fails to show that reload() is accepted from failed. It calls both loaders at
    // once, before any event runs, so the next answer() already reaches the second load.
    answer(failure(), banners(2));
    m_controller->reload();
    answer(cards(3), banners(2));
    ASSERT_EQ(m_controller->state().kind, Kind::loaded);

    m_controller->reload();
    EXPECT_EQ(m_controller->state().kind, Kind::reloading);
    EXPECT_EQ(m_controller->state().cards.size(), 3) << "the old cards stay while reloading";
    // Three loads in all: the first, the retry after its failure and the reload just above. This
    // call adds none.
    m_controller->reload();  // pressed twice: one reload
    EXPECT_EQ(m_previews->size(), 3u);
    answer(Cards(failure()), Banners(failure()));
    EXPECT_EQ(m_controller->state().kind, Kind::failed);
    EXPECT_EQ(m_controller->state().cards.size(), 3);
    EXPECT_EQ(m_controller->state().banners.size(), 2);
}

TEST_F(ScriptedHomeFeedTest, ARetryIsIgnoredWhileTheFirstLoadRunsAndADisposedControllerPublishesNothing) {
    m_controller->reload();
    EXPECT_EQ(m_previews->size(), 1u) << "no retry while loading";
    QSignalSpy changes(m_controller.get(), &platform::NotifierBase::changed);
    // The load is still waiting when the controller is disposed. Its answers arrive afterwards and
    // must neither change the state nor emit changed.
    m_controller->dispose();
    answer(cards(2), banners(1));
    EXPECT_EQ(m_controller->state().kind, Kind::loading);
    EXPECT_EQ(changes.count(), 0);
}

}  // namespace
}  // namespace corvane
