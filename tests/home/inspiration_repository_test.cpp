#include "app/discover/inspiration_repository.h"

#include "app/core/api_client.h"
#include "app/core/api_http_client.h"
#include "app/discover/inspiration_remote_data_source.h"
#include "standin/home_endpoints.h"
#include "standin/standin_server.h"
#include "tests/support/await_task.h"
#include "tests/support/standin_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace corvane {
namespace {

using testing::awaitTask;

class InspirationRepositoryTest : public testing::StandinFixture {
protected:
    // Members are built in the order they are declared, so the client has to stay above the
    // repository, whose data source takes it here.
    InspirationRepositoryTest()
        : m_api(std::make_shared<ApiClient>(createApiHttpClient(m_standin.baseUrl(), {}, m_standin.apiOptions()))),
          m_repository(std::make_shared<InspirationRemoteDataSource>(m_api)) {}

    // Counts the list path alone, so detail, token and fork requests do not disturb the sharing
    // checks.
    std::size_t feedRequests() { return standin().requestsMatching("GET", "/api/mobile/inspirations").size(); }

    std::shared_ptr<ApiClient> m_api;
    InspirationRepository m_repository;
};

TEST_F(InspirationRepositoryTest, FirstPageCallersShareOneRequestCutToTheirLimit) {
    // Neither task is awaited before both are started; awaiting the first here would test the kept
    // page and not the shared request.
    auto home = m_repository.fetchInspirationsPage(12, 1);
    auto feed = m_repository.fetchInspirationsPage(20, 1);
    const auto homePage = awaitTask(home);
    const auto feedPage = awaitTask(feed);
    ASSERT_TRUE(homePage.isSuccess());
    ASSERT_TRUE(feedPage.isSuccess());
    EXPECT_EQ(feedRequests(), 1u) << "two callers before the answer";
    // The shared request asks for 20 although the caller that came first wanted 12. The larger
    // page serves both, and the smaller one is cut from it.
    EXPECT_EQ(standin().requests().back().queryValue("limit"), "20");

    const auto& twelve = homePage.success()->value;
    EXPECT_EQ(twelve.items.size(), 12);
    // The page reports the caller's own limit, not the 20 that went over the wire, and hasMore is
    // true because items 13 to 20 were left out.
    EXPECT_EQ(twelve.limit, 12);
    EXPECT_TRUE(twelve.hasMore);
    EXPECT_EQ(feedPage.success()->value.items.size(), 20);

    {
        // The service says there is no more: the cut alone makes hasMore true.
        auto lock = standin().lockState();
        auto& works = standin().state<standin::StandinHomeContent>().works;
        works.resize(20);
    }
    const auto later = awaitTask(m_repository.fetchInspirationsPage(12, 1));
    EXPECT_EQ(feedRequests(), 1u) << "a success is kept";
    EXPECT_EQ(later, homePage);
}

TEST_F(InspirationRepositoryTest, AFailedFirstPageIsAskedAgainNextTime) {
    // The fault is spent on one request, so the second call meets a working service. Had the
    // failure been kept like a success, the retry would fail and the count would stay at 1.
    standin().injectFault("GET", "/api/mobile/inspirations", standin::Fault::notJson());
    const auto failed = awaitTask(m_repository.fetchInspirationsPage(12, 1));
    ASSERT_TRUE(failed.isFailure());
    EXPECT_EQ(failed.failure()->userMessage(), QStringLiteral("发生异常，请稍后重试"));
    const auto retried = awaitTask(m_repository.fetchInspirationsPage(12, 1));
    EXPECT_TRUE(retried.isSuccess());
    EXPECT_EQ(feedRequests(), 2u);
}

TEST_F(InspirationRepositoryTest, LaterPagesGoStraightToTheServiceWithTheirPosition) {
    const auto first = awaitTask(m_repository.fetchInspirationsPage(20, 1));
    ASSERT_TRUE(first.isSuccess());
    // A reference into the first result, which therefore has to stay alive until the last
    // comparison below.
    const auto& page = first.success()->value;
    ASSERT_TRUE(page.nextCursor.has_value());
    const auto second =
        awaitTask(m_repository.fetchInspirationsPage(20, 2, page.querySnapshotId, page.nextCursor));
    ASSERT_TRUE(second.isSuccess());
    EXPECT_EQ(second.success()->value.items.size(), 4);
    EXPECT_FALSE(second.success()->value.hasMore);
    const auto request = standin().requests().back();
    EXPECT_EQ(request.queryValue("cursor"), page.nextCursor->toStdString());
    EXPECT_EQ(request.queryValue("querySnapshotId"), page.querySnapshotId.toStdString());
}

TEST_F(InspirationRepositoryTest, BadArgumentsFailBeforeAnyRequest) {
    struct Case {
        const char* name;
        // Held as a function so that a call starts inside the loop, under its own trace, and not
        // while the table is being built.
        std::function<QCoro::Task<AppResult<InspirationPage>>()> call;
        QString message;
    };
    const std::vector<Case> cases = {
        {"page zero", [&] { return m_repository.fetchInspirationsPage(20, 0); },
         QStringLiteral("Inspiration pagination must be positive")},
        {"limit zero", [&] { return m_repository.fetchInspirationsPage(0, 1); },
         QStringLiteral("Inspiration pagination must be positive")},
        {"cursor alone", [&] { return m_repository.fetchInspirationsPage(20, 2, std::nullopt, QStringLiteral("c")); },
         QStringLiteral("Inspiration snapshot and cursor must be provided together")},
        {"snapshot alone", [&] { return m_repository.fetchInspirationsPage(20, 2, QStringLiteral("s"), std::nullopt); },
         QStringLiteral("Inspiration snapshot and cursor must be provided together")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = awaitTask(c.call());
        ASSERT_TRUE(result.isFailure());
        EXPECT_EQ(result.failure()->kind(), AppErrorKind::validation);
        EXPECT_EQ(result.failure()->error().message(), c.message);
    }
    // Checked once after the loop, so a request from one of the four calls would show here.
    EXPECT_EQ(feedRequests(), 0u);
}

TEST_F(InspirationRepositoryTest, DetailsPlayTokensAndForksTakeTheirPathsAndRefuseBadIds) {
    const auto official = awaitTask(m_repository.getWorkDetail({.source = InspirationSource::official, .id = 1}));
    ASSERT_TRUE(official.isSuccess());
    EXPECT_EQ(official.success()->value.ref.source, InspirationSource::official);
    EXPECT_EQ(standin().requests().back().path, "/api/mobile/inspirations/official/1");

    // The detail by text id reads a user's work, whereas the call above picks the official path
    // from the source in its reference.
    const auto user = awaitTask(m_repository.getDetail(QStringLiteral("2")));
    ASSERT_TRUE(user.isSuccess());
    EXPECT_EQ(user.success()->value.episodes.size(), 4);

    const auto token = awaitTask(m_repository.issuePlayToken(201, {.source = InspirationSource::userPublish, .id = 2}));
    ASSERT_TRUE(token.isSuccess());
    EXPECT_EQ(standin().requests().back().path, "/api/mobile/inspirations/2/episodes/201/play-token");
    EXPECT_EQ(standin().requests().back().body, "{}");

    // Taken after the successful calls, so the comparison at the end covers just the refused ones.
    const std::size_t before = standin().requests().size();
    struct Case {
        const char* name;
        std::function<QCoro::Task<AppResult<InspirationForkResult>>()> call;
        QString message;
    };
    // 007 would parse as 7, but an id has to be written in its plain form. A key of blanks counts
    // as no key.
    const std::vector<Case> refused = {
        {"fork 007", [&] { return m_repository.forkInspiration(QStringLiteral("007"), QStringLiteral("k")); },
         QStringLiteral("Inspiration id must be a positive integer")},
        {"fork blank key", [&] { return m_repository.forkInspiration(QStringLiteral("7"), QStringLiteral("   ")); },
         QStringLiteral("Inspiration fork idempotency key is required")},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const auto result = awaitTask(c.call());
        ASSERT_TRUE(result.isFailure());
        EXPECT_EQ(result.failure()->error().message(), c.message);
        EXPECT_EQ(result.failure()->userMessage(), QStringLiteral("请检查填写内容后重试"));
    }
    for (const char* id : {"12a", "0"}) {
        SCOPED_TRACE(id);
        const auto result = awaitTask(m_repository.getDetail(QString::fromLatin1(id)));
        ASSERT_TRUE(result.isFailure());
        EXPECT_EQ(result.failure()->error().message(), QStringLiteral("Inspiration id must be a positive integer"));
    }
    // The work itself is a valid one, read successfully above, so the episode id of 0 is the sole
    // reason to refuse.
    const auto badEpisode = awaitTask(m_repository.issuePlayToken(0, {.source = InspirationSource::official, .id = 1}));
    ASSERT_TRUE(badEpisode.isFailure());
    EXPECT_EQ(badEpisode.failure()->error().message(), QStringLiteral("Inspiration episode id must be positive"));
    EXPECT_EQ(standin().requests().size(), before) << "refused before any request";
}

TEST_F(InspirationRepositoryTest, AMalformedAnswerIsAFormatFailureForTheWholePage) {
    {
        auto lock = standin().lockState();
        // Index 3 lies within the 12 works asked for. The one bad count fails the page as a whole;
        // it is not returned with 11 items. The braces release the lock before the fetch.
        standin().state<standin::StandinHomeContent>().works[3].viewCount = -1;
    }
    const auto result = awaitTask(m_repository.fetchInspirationsPage(12, 1));
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.failure()->kind(), AppErrorKind::format);
    EXPECT_EQ(result.failure()->error().message(), QStringLiteral("Inspiration field view_count must be a non-negative int"));
}

}  // namespace
}  // namespace corvane
