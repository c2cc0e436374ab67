/*
 * Checks how the workbench loads an episode's preview and decides whether the result may reach the
 * page. A scripted loader replaces the real one, so a test starts a load, looks at the
 * intermediate loading state, and then answers, fails or cancels it. The cases cover publishing,
 * overlapping loads, disposed builds, changed script copies, refusals before loading, errors and
 * refreshes after a shot video changes. Apart from the returned outcome, they compare the preview
 * in the view state, the export rows in the workbench state and often the commit target's running
 * operations. Opening a project must come before any reload, since it sets the project and copy
 * ids the load uses.
 */
#include "app/core/app_exceptions.h"
#include "app/workbench/core/workbench_commit_target.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_preview_controller.h"
#include "app/workbench/core/workbench_preview_loading.h"
#include "app/workbench/core/workbench_step_data_loader.h"
#include "platform/completer.h"
#include "standin/workbench_project_endpoints.h"
#include "tests/project/workbench_scope_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace corvane {
namespace {

using corvane::testing::awaitTask;
using corvane::testing::failureOf;
using Outcome = WorkbenchCommandOutcome<>;
using LoadOutcome = WorkbenchCommandOutcome<WorkbenchPreviewState>;

// The preview loader of the preview step as a test scripts it: every call waits until the test
// answers it; honourCancel decides whether a cancelled call ends at once or only when answered.
struct ScriptedPreviewLoader {
    // Held by shared pointer in both the calls list and the coroutine frame, so clearing the list
    // between cases cannot destroy a call that is still awaited.
    struct Call {
        std::int64_t episodeId = 0;
        std::int64_t projectId = 0;
        std::int64_t scriptCopyId = 0;
        WorkbenchCancellationToken cancel;
        platform::Completer<WorkbenchPreviewState> answer;
        bool honourCancel = true;
    };
    std::vector<std::shared_ptr<Call>> calls;
    // Copied into each call as it is made, so a change affects later calls and not those already
    // waiting.
    bool honourCancel = true;

    // With honourCancel off, the wait gets an empty token and a cancelled load still runs until it
    // is answered. That lets a test deliver a late answer, which an honoured cancel would cut
    // short.
    static QCoro::Task<WorkbenchPreviewState> answerOf(std::shared_ptr<Call> call) {
        const platform::CancelToken cancel = call->honourCancel ? call->cancel.cancelToken() : platform::CancelToken{};
        WorkbenchPreviewState state = co_await call->answer.wait(cancel);
        co_return state;
    }

    // The lambda records the call before it returns the task, so loader.calls is filled as soon as
    // the controller has called the loader. It keeps a pointer to this object, which therefore has
    // to stay in place while the override is in use.
    platform::ProviderOverride asOverride() {
        return workbenchPreviewLoaderProvider.overrideWithValue(std::make_shared<const WorkbenchPreviewLoader>(
            [this](WorkbenchCancellationToken cancel, std::int64_t episodeId, std::int64_t projectId,
                   std::int64_t scriptCopyId) {
                auto call = std::make_shared<Call>();
                call->episodeId = episodeId;
                call->projectId = projectId;
                call->scriptCopyId = scriptCopyId;
                call->cancel = std::move(cancel);
                call->honourCancel = honourCancel;
                calls.push_back(call);
                return answerOf(call);
            }));
    }
};

// Gives the step loader an empty result with no preview, so opening a project neither fills the
// preview nor adds to loader.calls. Tests can then count on index 0 being their own first reload.
QCoro::Task<StepLoadResult> loadNothing(StepLoadRequest request) {
    co_return StepLoadResult{.step = request.step, .scriptText = QString(), .fold = {}, .previewState = std::nullopt};
}

// Only the id and number vary, so rows built from the same pair compare equal, which the expected
// lists depend on.
ExportEpisodeCandidate row(std::int64_t id, std::int64_t no) {
    return {.episodeId = id, .episodeNo = no, .title = {}, .durationSeconds = 3, .inProgress = false, .selected = true};
}

WorkbenchPreviewClip clip(const char* key) {
    return {.key = QString::fromUtf8(key),
            .videoUrl = QStringLiteral("https://cdn.test/") + QString::fromUtf8(key) + QStringLiteral(".mp4"),
            .position = 0,
            .durationMs = 1000,
            .subtitleText = {},
            .dubbingText = {},
            .dialogueFailed = false};
}

// What the loader answers for an episode.
WorkbenchPreviewState loadedPreview(std::int64_t projectId, std::int64_t copyId, std::int64_t episodeId,
                                    std::vector<ExportEpisodeCandidate> rows = {},
                                    WorkbenchPreviewLoadStatus status = WorkbenchPreviewLoadStatus::success) {
    // Carries two clips in each preview, so a published preview is easy to tell from the loading
    // state, whose clips are empty.
    WorkbenchPreviewState state;
    state.projectId = projectId;
    state.scriptCopyId = copyId;
    state.episode = PreviewEpisode{.episodeId = episodeId, .episodeNo = 1, .title = QStringLiteral("第一集"), .storyboardClips = {}};
    state.clips = {clip("11"), clip("12")};
    state.exportEpisodes = std::move(rows);
    state.episodeId = episodeId;
    state.loadStatus = status;
    return state;
}

// A null pointer yields false: rethrowing a null exception_ptr is undefined, so it is tested
// first. Any other exception is swallowed and also yields false, which shows up as a failed
// expectation and not as a crash.
bool isServiceUnavailable(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const ServiceUnavailableError&) {
        return true;
    } catch (...) {
    }
    return false;
}

// The members are public because the case tables hold lambdas that take a reference to this base
// fixture, and a derived test class could not reach protected members through such a reference.
class WorkbenchPreviewControllerTest : public testing::WorkbenchScopeFixture {
public:
    void SetUp() override {
        buildScope({loader.asOverride(),
                    workbenchStepResourceLoaderProvider.overrideWithValue(
                        std::make_shared<const WorkbenchStepResourceLoader>(loadNothing)),
                    previewShotVideoHandoffProvider.overrideWithValue(std::make_shared<const PreviewShotVideoHandoff>(
                        [this](std::int64_t projectId, const PreviewShotVideoChange& change) {
                            // Recorded in order and with the project id, so a test can check both
                            // that a change was handed on and for which project.
                            handedOff.emplace_back(projectId, change);
                        }))});
    }

    // A project opened at the step, with one current script copy unless told otherwise.
    std::shared_ptr<WorkbenchController> openAt(int step, bool withCopy = true) {
        projectId = seedProject([step](standin::StandinWorkbenchProject& p) {
            p.progressStep = step;
            p.resumeStep = step;
        });
        // Stays 0 when no copy is wanted, so an id left by an earlier call cannot leak into the
        // next case.
        copyId = 0;
        if (withCopy) {
            seedCopies(projectId, 1);
            copyId = copyIdsOf(projectId).back();
            editStoredProject(projectId, [this](standin::StandinWorkbenchProject& p) { p.currentScriptCopyId = copyId; });
        }
        hydrate(projectId);
        return controller(projectId);
    }

    // Returns a copy, so a snapshot taken before an action stays unchanged and can be compared
    // with the state afterwards.
    static WorkbenchPreviewState previewOf(const std::shared_ptr<WorkbenchController>& c) {
        return c->currentViewState().previewState;
    }

    ScriptedPreviewLoader loader;
    std::vector<std::pair<std::int64_t, PreviewShotVideoChange>> handedOff;
    std::int64_t projectId = 0;
    std::int64_t copyId = 0;
};

// Episode 6 is shown with timeline, context and message filled in, then episode 7 is requested.
// While loading, the state already says 7 and has dropped clips, timeline, context and message,
// but still holds the episode object of 6. The answer then replaces the preview as a whole.
TEST_F(WorkbenchPreviewControllerTest, ALoadMarksTheEpisodeLoadingThenPublishesItsPreview) {
    const auto c = openAt(4);
    WorkbenchPreviewState shown = loadedPreview(projectId, copyId, 6);
    shown.timeline = PreviewEpisodeTimeline{.episodeId = 6, .tracks = {}, .episodes = {}, .selectedEpisodeId = 6};
    shown.episodeContext = PreviewEpisodeContext{.episodeId = 6, .clips = {}};
    shown.message = QStringLiteral("部分分镜加载失败");
    c->setPreviewState(shown);

    // The loader is called before the task first suspends, so both the call and the loading state
    // can be checked without awaiting.
    auto load = c->reloadPreviewEpisode(7);
    ASSERT_EQ(loader.calls.size(), 1u);
    EXPECT_EQ(loader.calls[0]->episodeId, 7);
    EXPECT_EQ(loader.calls[0]->projectId, projectId);
    EXPECT_EQ(loader.calls[0]->scriptCopyId, copyId);
    const WorkbenchPreviewState loading = previewOf(c);
    EXPECT_EQ(loading.loadStatus, WorkbenchPreviewLoadStatus::loading);
    EXPECT_EQ(loading.episodeId, 7);
    EXPECT_EQ(loading.projectId, projectId);
    EXPECT_TRUE(loading.clips.empty());
    EXPECT_FALSE(loading.timeline.has_value());
    EXPECT_FALSE(loading.episodeContext.has_value());
    EXPECT_EQ(loading.episode, shown.episode) << "the episode stays while its successor loads";
    EXPECT_FALSE(loading.message.has_value());

    const WorkbenchPreviewState loaded = loadedPreview(projectId, copyId, 7, {row(7, 1)});
    loader.calls[0]->answer.complete(loaded);
    EXPECT_EQ(awaitTask(load), Outcome::applied());
    EXPECT_EQ(previewOf(c), loaded);
    // The rows must agree in the workbench state and in the projection store; checking one alone
    // would miss an update that reached only half of them.
    EXPECT_EQ(c->currentState().exportEpisodes, std::vector<ExportEpisodeCandidate>{row(7, 1)});
    EXPECT_EQ(c->projectionStore()->currentState().exportEpisodes, std::vector<ExportEpisodeCandidate>{row(7, 1)});
}

// An empty row list means the load brought none, not that the project has none: with rows 5 and 6
// in the state, a load without rows leaves both there, while a load with row 8 replaces them.
TEST_F(WorkbenchPreviewControllerTest, ALoadWithoutRowsKeepsTheRowsOfTheState) {
    struct Case {
        const char* name;
        std::vector<ExportEpisodeCandidate> loadedRows;
        std::vector<ExportEpisodeCandidate> expected;
    };
    const std::vector<Case> cases = {
        {"rows of the load replace the state's", {row(8, 2)}, {row(8, 2)}},
        {"a load without rows keeps the state's", {}, {row(5, 1), row(6, 2)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        loader.calls.clear();
        const auto opened = openAt(4);
        opened->setWorkbenchState(opened->currentState().copyWith({.exportEpisodes = std::vector{row(5, 1), row(6, 2)}}));

        auto load = opened->reloadPreviewEpisode(8);
        const WorkbenchPreviewState loaded = loadedPreview(projectId, copyId, 8, c.loadedRows);
        loader.calls.at(0)->answer.complete(loaded);
        EXPECT_EQ(awaitTask(load), Outcome::applied());
        EXPECT_EQ(opened->currentState().exportEpisodes, c.expected);
        // The kept rows are not copied into the preview, whose own list stays as empty as the
        // loader left it.
        EXPECT_EQ(previewOf(opened), loaded) << "the preview is published as loaded";
    }
}

// Starting from generation g, the load of 7 takes g + 1 and the load of 8 takes g + 2. When the
// answer for 7 arrives last it belongs to an outdated generation, so it ends stale and changes
// neither preview nor rows.
TEST_F(WorkbenchPreviewControllerTest, OfTwoQuickLoadsTheOlderFinishingLastIsDropped) {
    loader.honourCancel = false;  // the older answer still arrives, after the newer one
    const auto c = openAt(4);
    const std::int64_t generation = c->previewController().generation();

    auto older = c->reloadPreviewEpisode(7);
    auto newer = c->reloadPreviewEpisode(8);
    ASSERT_EQ(loader.calls.size(), 2u);
    EXPECT_TRUE(loader.calls[0]->cancel.isCancelled()) << "the newer load cancels the older";
    EXPECT_FALSE(loader.calls[1]->cancel.isCancelled());
    EXPECT_EQ(c->previewController().generation(), generation + 2);

    const WorkbenchPreviewState eight = loadedPreview(projectId, copyId, 8, {row(8, 2)});
    loader.calls[1]->answer.complete(eight);
    EXPECT_EQ(awaitTask(newer), Outcome::applied());
    loader.calls[0]->answer.complete(loadedPreview(projectId, copyId, 7, {row(7, 1)}));
    EXPECT_EQ(awaitTask(older), Outcome::stale());
    EXPECT_EQ(previewOf(c), eight);
    EXPECT_EQ(c->currentState().exportEpisodes, std::vector<ExportEpisodeCandidate>{row(8, 2)});
    // An operation left behind would mean that a superseded load never gave up its scope, so the
    // count is checked after both have ended.
    EXPECT_EQ(c->commitTarget().operations().size(), 0u) << "both loads released their scope";
}

// Three ways for a started load to lose its right to publish. In each the page must stay exactly
// in the loading state seen before finish ran, and no export row may appear.
TEST_F(WorkbenchPreviewControllerTest, AStaleOrDisposedLoadPublishesNothing) {
    struct Case {
        const char* name;
        std::function<void(WorkbenchPreviewControllerTest&, const std::shared_ptr<WorkbenchController>&)> finish;
        Outcome expected;
        bool cancelsTheLoad;
    };
    const std::vector<Case> cases = {
        {"the loader says a newer preview load took over",
         [](WorkbenchPreviewControllerTest& t, const std::shared_ptr<WorkbenchController>&) {
             t.loader.calls[0]->answer.complete(
                 loadedPreview(t.projectId, t.copyId, 7, {row(7, 1)}, WorkbenchPreviewLoadStatus::stale));
         },
         Outcome::stale(), false},
        {"the page's build is disposed while it loads",
         [](WorkbenchPreviewControllerTest& t, const std::shared_ptr<WorkbenchController>&) {
             // The loader is not answered here. The load ends because invalidating the provider
             // cancels its token, which the scripted call honours by default.
             t.scope().invalidate(workbenchControllerProvider, t.projectId);
         },
         Outcome::cancelled(), true},
        {"the script copy changes while it loads",
         [](WorkbenchPreviewControllerTest& t, const std::shared_ptr<WorkbenchController>& c) {
             // Moves the page to another copy and then answers with a successful preview for the
             // old one. The load is refused for its mismatched copy, although it was neither
             // cancelled nor superseded.
             c->setWorkbenchState(c->currentState().copyWith({.scriptCopyId = t.copyId + 100}));
             t.loader.calls[0]->answer.complete(loadedPreview(t.projectId, t.copyId, 7, {row(7, 1)}));
         },
         Outcome::stale(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        loader.calls.clear();
        // This shared pointer keeps the controller alive after its provider is invalidated, so its
        // last state can still be read.
        const auto opened = openAt(4);
        const std::int64_t generation = opened->previewController().generation();
        auto load = opened->reloadPreviewEpisode(7);
        const WorkbenchPreviewState loading = previewOf(opened);

        c.finish(*this, opened);

        EXPECT_EQ(awaitTask(load), c.expected);
        EXPECT_EQ(previewOf(opened), loading) << "nothing of the load reached the page";
        EXPECT_TRUE(opened->currentState().exportEpisodes.empty());
        EXPECT_EQ(loader.calls[0]->cancel.isCancelled(), c.cancelsTheLoad);
        // The load itself raises the generation by one, and disposal raises it once more, which
        // gives 2 for the disposed build and 1 for the others.
        EXPECT_EQ(opened->previewController().generation(), generation + (c.cancelsTheLoad ? 2 : 1));
    }
}

// The refusals happen before any work: no loader call, no loading mark and no operation on the
// commit target. The outcome tells the reasons apart, since a missing project blocks without a
// cause, a missing copy blocks by validation and a disposed build counts as cancelled.
TEST_F(WorkbenchPreviewControllerTest, RefusesWithoutAProjectACopyOrALiveBuild) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<WorkbenchController>(WorkbenchPreviewControllerTest&)> open;
        Outcome expected;
    };
    const std::vector<Case> cases = {
        {"the draft has no project",
         [](WorkbenchPreviewControllerTest& t) {
             t.hydrate(0);
             return t.controller(0);
         },
         Outcome::blockedWithoutCause()},
        {"a project without a script copy", [](WorkbenchPreviewControllerTest& t) { return t.openAt(1, false); },
         Outcome::blockedByValidation()},
        {"a disposed build",
         [](WorkbenchPreviewControllerTest& t) {
             auto opened = t.openAt(4);
             t.scope().invalidate(workbenchControllerProvider, t.projectId);
             return opened;
         },
         Outcome::cancelled()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto opened = c.open(*this);
        const WorkbenchPreviewState before = previewOf(opened);
        EXPECT_EQ(awaitTask(opened->reloadPreviewEpisode(7)), c.expected);
        EXPECT_TRUE(loader.calls.empty());
        EXPECT_EQ(previewOf(opened), before) << "not even marked loading";
        EXPECT_EQ(opened->commitTarget().operations().size(), 0u);
    }
}

// An unexpected exception becomes a failed outcome, while an application error passes through the
// task to the caller. Whoever awaits a reload must therefore be ready for a throw as well as for
// an outcome.
TEST_F(WorkbenchPreviewControllerTest, ALoaderFailureIsAFailedOutcomeButAnAppErrorReachesTheCaller) {
    const auto c = openAt(4);
    auto broken = c->reloadPreviewEpisode(7);
    loader.calls[0]->answer.fail(std::make_exception_ptr(std::runtime_error("decoder crashed")));
    EXPECT_EQ(awaitTask(broken), Outcome::failedWithoutCause());

    auto offline = c->reloadPreviewEpisode(7);
    // Index 1, because the first load's call is still in the list.
    loader.calls[1]->answer.fail(ServiceUnavailableError(QStringLiteral("服务暂不可用")));
    EXPECT_TRUE(isServiceUnavailable(failureOf(std::move(offline))));
    EXPECT_EQ(c->commitTarget().operations().size(), 0u) << "the scope is released on a throw too";
}

// Calls applyLoadOutcome directly, without a load. Outcomes that carry no preview must keep their
// kind and leave the preview as it was; a missing reason gets the default for its kind, so a
// failure without one becomes unknown but keeps its text.
TEST_F(WorkbenchPreviewControllerTest, ApplyKeepsTheKindOfEveryOutcomeThatLoadedNothing) {
    const auto c = openAt(4);
    auto& preview = c->previewController();
    // One ticket serves all the cases, as nothing issues a newer command stamp until the end of
    // the test.
    const auto ticket = c->commitTarget().newCommandTicket();
    struct Case {
        const char* name;
        LoadOutcome outcome;
        Outcome expected;
    };
    const std::vector<Case> cases = {
        {"applied without a preview", LoadOutcome::applied(), Outcome::applied()},
        {"blocked without a reason", {.status = WorkbenchCommandStatus::blocked}, Outcome::blockedWithoutCause()},
        {"blocked keeps its reason and text",
         LoadOutcome::blocked(WorkbenchCommandReason::duplicate, QStringLiteral("正在加载")),
         Outcome::blocked(WorkbenchCommandReason::duplicate, QStringLiteral("正在加载"))},
        {"failed without a reason keeps its text", {.status = WorkbenchCommandStatus::failed, .message = QStringLiteral("预览失败")},
         Outcome::failed(WorkbenchCommandReason::unknown, QStringLiteral("预览失败"))},
        {"stale", LoadOutcome::stale(), Outcome::stale()},
        {"cancelled without a reason", {.status = WorkbenchCommandStatus::cancelled}, Outcome::cancelled()},
    };
    const WorkbenchPreviewState before = previewOf(c);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(preview.applyLoadOutcome(ticket, k.outcome), k.expected);
        EXPECT_EQ(previewOf(c), before);
    }

    WorkbenchPreviewState partial = loadedPreview(projectId, copyId, 7, {}, WorkbenchPreviewLoadStatus::partialFailure);
    partial.failureKind = WorkbenchPreviewFailureKind::previewUnavailable;
    partial.message = QStringLiteral("部分分镜加载失败");
    // The last argument asks for the message to be dropped. The failure kind survives, so the page
    // still knows that the preview is incomplete.
    EXPECT_EQ(preview.applyLoadOutcome(ticket, LoadOutcome::appliedWith(partial), true), Outcome::applied());
    EXPECT_EQ(previewOf(c).failureKind, WorkbenchPreviewFailureKind::previewUnavailable);
    EXPECT_FALSE(previewOf(c).message.has_value()) << "cleared on request";

    c->commitTarget().nextCommandStamp();  // the general ticket is no longer the newest
    // This outcome is a success with a valid preview, and only the outdated ticket makes it stale.
    // Committing the rows comes before showing the preview, so episode 7 remains and 9 never
    // appears.
    EXPECT_EQ(preview.applyLoadOutcome(ticket, LoadOutcome::appliedWith(loadedPreview(projectId, copyId, 9))),
              Outcome::stale());
    EXPECT_EQ(previewOf(c).episodeId, 7) << "a preview whose rows could not be committed is not shown";
}

// A reload needs both the preview step and a matching episode. The last case keeps episode 7 in
// the preview state but opens step 2, so the step alone prevents the reload.
TEST_F(WorkbenchPreviewControllerTest, AShotVideoChangeReloadsOnlyTheEpisodeThePreviewShows) {
    struct Case {
        const char* name;
        int step;
        std::int64_t changedEpisode;
        bool reloads;
    };
    const std::vector<Case> cases = {
        {"the preview shows that episode", 4, 7, true},
        {"the preview shows another episode", 4, 8, false},
        {"another step is shown", 2, 7, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        loader.calls.clear();
        handedOff.clear();
        const auto opened = openAt(c.step);
        // Set in every case, even when another step is open, so that the cases differ only in the
        // step and the changed episode.
        opened->setPreviewState(loadedPreview(projectId, copyId, 7));
        const PreviewShotVideoChange change{.storyboardId = 11, .videoUrl = QStringLiteral("https://cdn.test/new.mp4")};

        auto refresh = opened->previewController().refreshAfterShotVideoChange(projectId, c.changedEpisode, change);
        ASSERT_EQ(handedOff.size(), 1u) << "the change is handed on first, whatever is shown";
        EXPECT_EQ(handedOff[0], std::make_pair(projectId, change));
        EXPECT_EQ(loader.calls.size(), c.reloads ? 1u : 0u);
        // The load has to be answered before the refresh is awaited, or the wait would never
        // finish.
        if (c.reloads) {
            EXPECT_EQ(loader.calls[0]->episodeId, 7);
            loader.calls[0]->answer.complete(loadedPreview(projectId, copyId, 7, {row(7, 1)}));
        }
        const auto outcome = awaitTask(refresh);
        // An empty optional means that no reload was tried, which callers can tell from a reload
        // that was blocked or failed.
        EXPECT_EQ(outcome, c.reloads ? std::optional(Outcome::applied()) : std::nullopt);
    }
}

}  // namespace
}  // namespace corvane
