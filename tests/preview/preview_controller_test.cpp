#include "app/workbench/media/preview/preview_controller.h"

#include "app/core/api_http_client.h"
#include "app/workbench/copy/preview_source.h"
#include "app/workbench/media/preview/workbench_v2_preview_repository.h"
#include "platform/manual_clock.h"
#include "standin/media_endpoints.h"
#include "tests/storyboard/storyboard_support.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane {
namespace {

using nlohmann::json;
using testing::awaitTask;
using testing::failureOf;
using testing::messageOf;

constexpr const char* kTimelinePattern =
    "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}/episodes/{episodeId}/timeline";

// Stands in for the dialogue in tests that are not about it: no value means there is nothing to
// add, and it marks no failure.
QCoro::Task<std::optional<PreviewDialogueLoad>> noDialogue(std::int64_t, std::int64_t, WorkbenchCancellationToken) {
    co_return std::nullopt;
}

// A project's copy with generated storyboards (its first shot with a clip), the preview
// repository over the signed-in client, and controllers over it.
class PreviewControllerTest : public testing::StoryboardFixture {
public:
    PreviewControllerTest() {
        m_repository = repositoryOver(m_api);
    }
    // The dead client's HTTP client holds the address of m_clock, which belongs to the base
    // fixture, so the fixture lets go of it while that clock still exists.
    ~PreviewControllerTest() override { m_dead.reset(); }

    std::shared_ptr<WorkbenchV2PreviewRepository> repositoryOver(std::shared_ptr<ApiClient> api) {
        // The resolver captures its own shared pointer to the projects instead of the fixture, so
        // it stays valid for as long as the repository keeps it.
        auto projects = m_projects;
        return std::make_shared<WorkbenchV2PreviewRepository>(
            std::move(api), [projects](std::int64_t projectId, std::optional<std::int64_t> copyId) {
                return resolvePreviewSource(projects, {}, projectId, copyId);
            });
    }
    // Fits a repository to the loader's signature, which takes the episode last where the
    // repository takes it before the project. The lambda shares ownership, so a repository lives
    // as long as a controller that loads through it. Both halves use this one adapter, which lets
    // a case pair a live half with a dead one.
    static PreviewTimelineLoader halfOf(std::shared_ptr<WorkbenchV2PreviewRepository> repository) {
        return [repository](WorkbenchCancellationToken cancel, std::int64_t projectId, std::int64_t copyId,
                            std::optional<std::int64_t> episodeId) {
            return repository->loadEpisodePreviewTimeline(std::move(cancel), episodeId, projectId, copyId);
        };
    }
    std::shared_ptr<PreviewController> controller(PreviewDialogueLoader dialogue = noDialogue) {
        return std::make_shared<PreviewController>(PreviewController::Sources{
            .timeline = halfOf(m_repository), .status = halfOf(m_repository), .dialogue = std::move(dialogue)});
    }
    // A client of a loopback port nobody listens on: every request fails as the network does.
    std::shared_ptr<ApiClient> deadClient() {
        // Bare: no retry waits on the manual clock.
        m_dead = std::make_shared<ApiClient>(createBareApiHttpClient(QUrl(QStringLiteral("http://127.0.0.1:9")), &m_clock));
        return m_dead;
    }
    std::vector<std::int64_t> episodeIds() {
        std::vector<std::int64_t> ids;
        for (const auto& e : storedCopy(m_copyId).episodes) ids.push_back(e["episodeId"].get<std::int64_t>());
        return ids;
    }
    // The empty first argument is the content version known beforehand, not an episode: the
    // failure cases pass 7 there and find it again in contentVersion.
    WorkbenchPreviewState enter(PreviewController& c) {
        return awaitTask(c.loadPreviewDialogueTracks(std::nullopt, m_projectId, m_copyId, {}));
    }
    static std::vector<QString> keysOf(const WorkbenchPreviewState& state) {
        std::vector<QString> keys;
        for (const auto& clip : state.clips) keys.push_back(clip.key);
        return keys;
    }

    std::shared_ptr<WorkbenchV2PreviewRepository> m_repository;
    std::shared_ptr<ApiClient> m_dead;
};

TEST_F(PreviewControllerTest, EnteringLoadsTheCopysFirstEpisodeWithItsClipsTextsAndEpisodeRows) {
    auto c = controller();
    const auto state = enter(*c);
    EXPECT_EQ(state.loadStatus, WorkbenchPreviewLoadStatus::success);
    EXPECT_EQ(state, c->state()) << "the result is the published state";
    EXPECT_EQ(state.episodeId, episodeIds().front());
    const auto shots = shotIds();
    // A clip's key is its storyboard id written as text, and the clips keep the order of the
    // shots.
    EXPECT_EQ(keysOf(state), (std::vector<QString>{QString::number(shots[0]), QString::number(shots[1]),
                                                   QString::number(shots[2])}));
    EXPECT_FALSE(state.clips[0].videoUrl.isEmpty());
    EXPECT_TRUE(state.clips[1].videoUrl.isEmpty()) << "a shot without video still takes its place";
    EXPECT_EQ(state.clips[1].subtitleText, QStringLiteral("这是……给我的？"));
    EXPECT_TRUE(state.contentVersion.has_value());
    // One export row per episode of the copy, not per clip.
    ASSERT_EQ(state.exportEpisodes.size(), 2u);
    EXPECT_EQ(state.exportEpisodes[0].episodeId, episodeIds()[0]);
    EXPECT_EQ(state.exportEpisodes[1].episodeId, episodeIds()[1]);
    EXPECT_FALSE(state.exportEpisodes[0].selected);
    EXPECT_GT(state.exportEpisodes[0].durationSeconds, 0);
    // The second episode still gets its export row, with a length of 0.
    EXPECT_EQ(state.exportEpisodes[1].durationSeconds, 0);
}

TEST_F(PreviewControllerTest, OfTwoQuickEpisodeLoadsOnlyTheSecondPublishes) {
    auto c = controller();
    enter(*c);
    // Both loads are started before either is awaited, so the second overtakes the first while
    // that one is still under way.
    auto first = c->loadPreviewTimeline(episodeIds()[0], m_projectId, m_copyId);
    auto second = c->loadPreviewTimeline(episodeIds()[1], m_projectId, m_copyId);
    EXPECT_EQ(c->state().loadStatus, WorkbenchPreviewLoadStatus::loading);
    // The newer load is awaited first and the state compared only after both have ended, so a late
    // first load that still published would be noticed.
    const auto late = awaitTask(second);
    const auto early = awaitTask(first);
    EXPECT_EQ(early.loadStatus, WorkbenchPreviewLoadStatus::stale);
    EXPECT_EQ(late.loadStatus, WorkbenchPreviewLoadStatus::success);
    EXPECT_EQ(c->state(), late);
    EXPECT_EQ(c->state().episodeId, episodeIds()[1]);
    EXPECT_EQ(c->state().clips.size(), 3u);
}

TEST_F(PreviewControllerTest, ANewLoadAbortsTheRequestOfTheOldOne) {
    auto c = controller();
    enter(*c);
    // The fault holds one request, that of the first load. The second load below must get its
    // answer while the first still hangs.
    standin().injectFault("GET", kTimelinePattern, standin::Fault::hold());
    auto first = c->loadPreviewTimeline(episodeIds()[0], m_projectId, m_copyId);
    // Without this wait the second load could start before the first has sent its request, and
    // there would be no request to abort.
    ASSERT_TRUE(testing::waitUntilHeld(standin(), 1));
    auto second = c->loadPreviewTimeline(episodeIds()[1], m_projectId, m_copyId);
    // The held request is never released: the first load can only end because it was aborted.
    EXPECT_EQ(awaitTask(first).loadStatus, WorkbenchPreviewLoadStatus::stale);
    EXPECT_EQ(awaitTask(second).loadStatus, WorkbenchPreviewLoadStatus::success);
    standin().releaseHeldRequests();
}

TEST_F(PreviewControllerTest, AFailedHalfLeavesAPartialOrFailedStateWithTheUsersMessage) {
    // One repository over the dead client serves as the failing half in the first three cases;
    // which half it takes decides the kind of failure.
    const auto dead = repositoryOver(deadClient());
    struct Case {
        const char* name;
        PreviewController::Sources sources;
        WorkbenchPreviewLoadStatus status;
        WorkbenchPreviewFailureKind kind;
        QString message;
        std::size_t clips;
    };
    // One failed half gives a partial failure that keeps what the other half loaded: 1 clip from
    // the context alone, 3 from the timeline alone. With both failed the state is an error without
    // clips, and the timeline's failure is the kind reported. A status half that is not there
    // counts as a failed one, but with the general message instead of the network one.
    const std::vector<Case> cases = {
        {"the timeline fails over the network beside a loaded context",
         {.timeline = halfOf(dead), .status = halfOf(m_repository), .dialogue = noDialogue},
         WorkbenchPreviewLoadStatus::partialFailure, WorkbenchPreviewFailureKind::timelineUnavailable,
         QStringLiteral("网络连接失败，请检查网络后重试"), 1},  // the context alone: its clip with video
        {"the context fails beside a loaded timeline",
         {.timeline = halfOf(m_repository), .status = halfOf(dead), .dialogue = noDialogue},
         WorkbenchPreviewLoadStatus::partialFailure, WorkbenchPreviewFailureKind::previewUnavailable,
         QStringLiteral("网络连接失败，请检查网络后重试"), 3},
        {"both fail", {.timeline = halfOf(dead), .status = halfOf(dead), .dialogue = noDialogue},
         WorkbenchPreviewLoadStatus::error, WorkbenchPreviewFailureKind::timelineUnavailable,
         QStringLiteral("网络连接失败，请检查网络后重试"), 0},
        {"no status remote", {.timeline = halfOf(m_repository), .status = std::nullopt, .dialogue = noDialogue},
         WorkbenchPreviewLoadStatus::partialFailure, WorkbenchPreviewFailureKind::previewUnavailable,
         QStringLiteral("预览加载失败，请稍后重试"), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto preview = std::make_shared<PreviewController>(c.sources);
        const auto state = awaitTask(preview->loadPreviewDialogueTracks(7, m_projectId, m_copyId, {}));
        EXPECT_EQ(state.loadStatus, c.status);
        EXPECT_EQ(state.failureKind, c.kind);
        EXPECT_EQ(state.message, c.message);
        EXPECT_EQ(state.clips.size(), c.clips);
        // With both halves failed no answer brings a version, so the 7 passed in is what the state
        // keeps.
        if (c.status == WorkbenchPreviewLoadStatus::error) {
            EXPECT_EQ(state.contentVersion, 7);
        }
    }

    // An episode load without a status remote keeps the loading state, marked with the failure.
    auto lone = std::make_shared<PreviewController>(
        PreviewController::Sources{.timeline = halfOf(m_repository), .status = halfOf(m_repository), .dialogue = noDialogue});
    enter(*lone);
    auto withoutStatus = std::make_shared<PreviewController>(
        PreviewController::Sources{.timeline = halfOf(m_repository), .status = std::nullopt, .dialogue = noDialogue});
    awaitTask(withoutStatus->loadPreviewDialogueTracks(std::nullopt, m_projectId, m_copyId, {}));
    const auto episode = awaitTask(withoutStatus->loadPreviewTimeline(episodeIds()[1], m_projectId, m_copyId));
    EXPECT_EQ(episode.loadStatus, WorkbenchPreviewLoadStatus::partialFailure);
    EXPECT_EQ(episode.failureKind, WorkbenchPreviewFailureKind::previewUnavailable);
    EXPECT_EQ(episode.message, QStringLiteral("预览加载失败，请稍后重试"));
    EXPECT_EQ(episode.episodeId, episodeIds()[1]);
    // The timeline half works here, yet its clips are not shown: on an episode load a missing
    // status half leaves the list empty.
    EXPECT_TRUE(episode.clips.empty());
}

TEST_F(PreviewControllerTest, TenStoryboardsLoadTheirDialogueFourAtATimeAndOneFailureMarksOnlyItsClip) {
    // Ten clips with storyboard ids 101 to 110, more than twice the four that may load their
    // dialogue at once.
    json clips = json::array();
    for (int i = 1; i <= 10; ++i)
        clips.push_back({{"storyboardId", 100 + i}, {"storyboardNo", i}, {"durationMs", 1000},
                         {"previewUrl", "http://127.0.0.1/clip.mp4"}});
    answerWith("GET", kTimelinePattern, {{"storyboardClips", clips}, {"timelineVersion", 3}});

    // A clock of its own for the dialogue, so that advancing it does not set off waits on the
    // fixture's clock.
    platform::ManualClock dialogueClock;
    int inFlight = 0;
    int most = 0;
    int started = 0;
    // This lambda is a coroutine: its captures stay in the closure and are not copied into the
    // coroutine's frame. The copy given to the controller must therefore outlive each load still
    // asleep, and the counters, declared before the controller, outlive both.
    PreviewDialogueLoader dialogue = [&](std::int64_t, std::int64_t storyboardId,
                                         WorkbenchCancellationToken) -> QCoro::Task<std::optional<PreviewDialogueLoad>> {
        ++inFlight;
        ++started;
        most = std::max(most, inFlight);
        co_await dialogueClock.sleep(std::chrono::milliseconds(100));
        // Counted down before the throw, so the failing load also gives up its place in the count.
        --inFlight;
        if (storyboardId == 104) throw StateError(QStringLiteral("配音数据坏了"));
        co_return PreviewDialogueLoad{.lines = {QStringLiteral("台词")}, .failure = std::nullopt};
    };
    auto c = controller(dialogue);
    auto loading = c->loadPreviewDialogueTracks(std::nullopt, m_projectId, m_copyId, {});
    // The first four must be asleep before the clock moves; a sleep that starts after an advance
    // would wait for the next one.
    ASSERT_TRUE(testing::waitUntil([&] { return started == 4; }));
    // Three rounds finish 4, 4 and 2 loads. No events are processed in between, so each advance
    // has to wake one group and start the next within the call.
    for (int round = 0; round < 3; ++round) dialogueClock.advance(std::chrono::milliseconds(100));
    const auto state = awaitTask(loading);
    EXPECT_EQ(started, 10);
    EXPECT_EQ(most, 4);
    ASSERT_EQ(state.clips.size(), 10u);
    // Storyboard 104 threw, and only its clip carries the mark; the load as a whole still counts
    // as a success.
    for (const auto& clip : state.clips) EXPECT_EQ(clip.dialogueFailed, clip.key == u"104") << clip.key.toStdString();
    EXPECT_EQ(state.loadStatus, WorkbenchPreviewLoadStatus::success);
    EXPECT_EQ(state.contentVersion, 3);
}

TEST_F(PreviewControllerTest, TheCopyContextIsLoadedOnceAndAnotherCopysContextIsRefused) {
    // Gets one entry for each time the repository asks for a context, which is how sharing and
    // caching become visible.
    std::vector<std::int64_t> asked;
    std::int64_t answeredCopy = m_copyId;
    auto projects = m_projects;
    WorkbenchV2PreviewRepository repository(
        m_api, [&, projects](std::int64_t projectId, std::optional<std::int64_t> copyId) {
            asked.push_back(*copyId);
            // Taken when the request is made, so changing answeredCopy later does not alter an
            // answer already under way.
            const std::int64_t answered = answeredCopy;
            // The coroutine lambda captures nothing and takes its values as parameters, which are
            // copied into its frame. The closure is a temporary that is gone once the call
            // returns, so captures would dangle after the first suspension.
            return [](std::shared_ptr<WorkbenchV2ProjectRepository> projects, std::int64_t projectId,
                      std::int64_t copyId, std::int64_t answered) -> QCoro::Task<PreviewEpisodeSource> {
                PreviewEpisodeSource source = co_await resolvePreviewSource(projects, {}, projectId, copyId);
                // The context is real except for its copy id, so the identity check is the one
                // thing that can refuse it.
                source.scriptCopyId = answered;
                co_return source;
            }(projects, projectId, *copyId, answered);
        });

    answeredCopy = m_copyId + 1;
    EXPECT_EQ(messageOf(failureOf(repository.loadCopyContext(m_projectId, m_copyId))),
              QStringLiteral("V2 preview context identity is invalid"));
    answeredCopy = m_copyId;
    // Both are started before either is awaited, so the second finds the first still loading and
    // joins it.
    auto a = repository.loadCopyContext(m_projectId, m_copyId);
    auto b = repository.loadCopyContext(m_projectId, m_copyId);
    EXPECT_EQ(awaitTask(a).episodes.size(), 2u);
    EXPECT_EQ(awaitTask(b).episodes.size(), 2u);
    awaitTask(repository.loadCopyContext(m_projectId, m_copyId));
    // The refused load asks once, a and b together ask once, and the third call asks nothing: 2 in
    // all.
    EXPECT_EQ(asked.size(), 2u) << "the refused context was not kept; the good one is shared, then cached";

    // With its episodes removed the copy has nothing to preview. A new repository is needed,
    // because the one above would answer from its cached context.
    editStoredCopy(m_copyId, [](standin::StandinScriptCopy& copy) { copy.episodes = json::array(); });
    auto bare = repositoryOver(m_api);
    EXPECT_EQ(messageOf(failureOf(bare->loadEpisodePreviewTimeline({}, std::nullopt, m_projectId, m_copyId))),
              QStringLiteral("当前剧本副本没有可预览的分集"));
    // The missing episodes are noticed from the context, before a timeline is requested.
    EXPECT_EQ(countRequests("GET", kTimelinePattern), 0u);
}

}  // namespace
}  // namespace corvane
