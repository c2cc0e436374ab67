#include "app/core/app_exceptions.h"
#include "app/workbench/core/workbench_preview_loading.h"
#include "platform/completer.h"
#include "standin/workbench_project_endpoints.h"
#include "tests/project/workbench_scope_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace corvane {
namespace {

using corvane::testing::argumentErrorOf;
using corvane::testing::awaitTask;
using corvane::testing::failureOf;
using corvane::testing::messageOf;

// The preview timeline subsystem's fetch as a test scripts it: every call is kept, with the
// cancellation it was given, until the test answers it.
struct ScriptedTimelineFetch {
    struct Call {
        PreviewTimelineLoadKey key;
        WorkbenchCancellationToken cancel;
        platform::Completer<PreviewEpisodeTimeline> answer;
    };
    // Held by shared pointer because a waiting answerOf() shares the entry; growth of the vector
    // then never moves an answer that is being waited on.
    std::vector<std::shared_ptr<Call>> calls;

    // The pointer is taken by value so that the coroutine's frame keeps the call alive for the
    // whole wait. The wait listens to the call's own token, so cancelling that token ends it
    // without an answer.
    static QCoro::Task<PreviewEpisodeTimeline> answerOf(std::shared_ptr<Call> call) {
        PreviewEpisodeTimeline timeline = co_await call->answer.wait(call->cancel.cancelToken());
        co_return timeline;
    }

    platform::ProviderOverride asOverride() {
        // The function keeps a bare this, so the object has to be alive whenever the fetch is
        // called.
        return previewTimelineFetchProvider.overrideWithValue(std::make_shared<const PreviewTimelineFetch>(
            [this](WorkbenchCancellationToken cancel, std::optional<std::int64_t> episodeId, std::int64_t projectId,
                   std::int64_t scriptCopyId) {
                auto call = std::make_shared<Call>(Call{
                    .key = {.projectId = projectId, .scriptCopyId = scriptCopyId, .episodeId = episodeId},
                    .cancel = std::move(cancel),
                    .answer = {}});
                // Recorded before the task is made, so a test can count requests right after
                // load() without running the event loop.
                calls.push_back(call);
                return answerOf(call);
            }));
    }
};

PreviewEpisodeTimeline timelineOfEpisode(std::int64_t episodeId) {
    return {.episodeId = episodeId, .tracks = {}, .episodes = {}, .selectedEpisodeId = episodeId};
}

class PreviewTimelineLoadTest : public testing::WorkbenchScopeFixture {
protected:
    // The override has to be in place before the first read: scope() would otherwise build a scope
    // without it.
    void SetUp() override { buildScope({fetch.asOverride()}); }

    QCoro::Task<PreviewEpisodeTimeline> load(std::int64_t projectId, std::int64_t copyId,
                                             std::optional<std::int64_t> episodeId,
                                             WorkbenchCancellationToken cancel = {}) {
        return (*ref().read(previewTimelineLoaderProvider))(std::move(cancel), projectId, copyId, episodeId);
    }

    ScriptedTimelineFetch fetch;
};

TEST_F(PreviewTimelineLoadTest, TwoScreensAskingForOneEpisodeShareOneTimelineRequest) {
    auto first = load(3, 5, 7);
    auto second = load(3, 5, 7);
    auto otherEpisode = load(3, 5, 8);
    auto anyEpisode = load(3, 5, std::nullopt);
    // Four loads give three requests: index 0 for episode 7, shared by two callers, index 1 for
    // episode 8 and index 2 for the load without an episode, which has a key of its own.
    ASSERT_EQ(fetch.calls.size(), 3u) << "one request per (project, copy, episode)";
    EXPECT_EQ(fetch.calls[0]->key, (PreviewTimelineLoadKey{.projectId = 3, .scriptCopyId = 5, .episodeId = 7}));
    EXPECT_EQ(fetch.calls[2]->key.episodeId, std::nullopt);

    fetch.calls[0]->answer.complete(timelineOfEpisode(7));
    EXPECT_EQ(awaitTask(first), timelineOfEpisode(7));
    EXPECT_EQ(awaitTask(second), timelineOfEpisode(7));
    EXPECT_FALSE(otherEpisode.isReady()) << "another episode waits for its own request";

    auto again = load(3, 5, 7);
    EXPECT_EQ(fetch.calls.size(), 4u) << "a finished load is not kept: the next one asks again";
    fetch.calls[3]->answer.complete(timelineOfEpisode(7));
    EXPECT_EQ(awaitTask(again), timelineOfEpisode(7));
    // The two requests still open are answered as well, so no task is left suspended when the test
    // ends.
    fetch.calls[1]->answer.complete(timelineOfEpisode(8));
    fetch.calls[2]->answer.complete(timelineOfEpisode(1));
    EXPECT_EQ(awaitTask(otherEpisode), timelineOfEpisode(8));
    EXPECT_EQ(awaitTask(anyEpisode), timelineOfEpisode(1));
}

TEST_F(PreviewTimelineLoadTest, AFailureReachesEveryWaiterAndFreesTheKey) {
    auto first = load(3, 5, 7);
    auto second = load(3, 5, 7);
    // One failure is scripted, on the single shared request, and both waiters have to end with its
    // message.
    fetch.calls[0]->answer.fail(StateError(QStringLiteral("当前剧本副本没有可预览的分集")));
    EXPECT_EQ(messageOf(failureOf(std::move(first))), QStringLiteral("当前剧本副本没有可预览的分集"));
    EXPECT_EQ(messageOf(failureOf(std::move(second))), QStringLiteral("当前剧本副本没有可预览的分集"));

    auto retry = load(3, 5, 7);
    // A second request for the same key shows that the failed one is no longer joined.
    ASSERT_EQ(fetch.calls.size(), 2u);
    fetch.calls[1]->answer.complete(timelineOfEpisode(7));
    EXPECT_EQ(awaitTask(retry), timelineOfEpisode(7));
}

TEST_F(PreviewTimelineLoadTest, ALaterCallersCancellationEndsOnlyItsOwnWait) {
    WorkbenchCancellationToken firstCancel;
    WorkbenchCancellationToken secondCancel;
    auto first = load(3, 5, 7, firstCancel);
    auto second = load(3, 5, 7, secondCancel);
    // The second caller only joined the request, so its cancellation must leave the first caller's
    // wait untouched.
    secondCancel.cancel();
    EXPECT_NE(failureOf(std::move(second)), nullptr);
    EXPECT_FALSE(fetch.calls[0]->cancel.isCancelled()) << "the request runs with the first caller's cancellation";

    fetch.calls[0]->answer.complete(timelineOfEpisode(7));
    EXPECT_EQ(awaitTask(first), timelineOfEpisode(7));

    firstCancel.cancel();
    // Episode 9 has not been asked for before, so a request sent for it would raise the count
    // above 1.
    EXPECT_NE(failureOf(load(3, 5, 9, firstCancel)), nullptr);
    EXPECT_EQ(fetch.calls.size(), 1u) << "an already cancelled caller sends nothing";
}

TEST_F(PreviewTimelineLoadTest, AProjectIdBelowOneIsRefusedBeforeAnyRequest) {
    // Zero is the largest value refused; -4 stands for the negative ones.
    for (const std::int64_t projectId : {0, -4}) {
        SCOPED_TRACE(projectId);
        const ArgumentError error = argumentErrorOf(load(projectId, 5, 7));
        EXPECT_EQ(error.name(), QStringLiteral("projectId"));
        EXPECT_EQ(error.message(), QStringLiteral("must be positive"));
    }
    EXPECT_TRUE(fetch.calls.empty());
}

class PreviewProjectSummaryTest : public testing::WorkbenchScopeFixture {};

TEST_F(PreviewProjectSummaryTest, ReadsTheProjectRecordAtEachCall) {
    const auto projectId = seedProject([](standin::StandinWorkbenchProject& p) {
        p.title = "雨夜";
        p.context.videoRatio = "16:9";
        p.currentScriptCopyId = 41;
    });
    // The same loader object serves both reads, so the new title in the second read shows that it
    // keeps no earlier answer.
    const auto summaries = ref().read(previewProjectSummaryLoaderProvider);
    EXPECT_EQ(awaitTask((*summaries)(projectId)),
              (PreviewProjectSummary{.videoRatio = QStringLiteral("16:9"), .currentScriptCopyId = 41,
                                     .title = QStringLiteral("雨夜")}));

    editStoredProject(projectId, [](standin::StandinWorkbenchProject& p) { p.title = "晴天"; });
    standin().clearLog();
    EXPECT_EQ(awaitTask((*summaries)(projectId)).title, QStringLiteral("晴天"));
    // The log was cleared before the second read. One empty tail means one request, to the
    // project's own path and nothing below it.
    EXPECT_EQ(projectRequestTails(projectId), std::vector<std::string>{""});
}

}  // namespace
}  // namespace corvane
