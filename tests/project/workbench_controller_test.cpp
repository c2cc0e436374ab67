#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_hydration_failure.h"
#include "app/workbench/core/workbench_project_opening.h"
#include "app/workbench/core/workbench_projection_store.h"
#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/core/workbench_step_data_loader.h"
#include "standin/fault.h"
#include "tests/project/workbench_scope_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace corvane {
namespace {

using corvane::testing::awaitTask;
using corvane::testing::failureOf;
using corvane::testing::messageOf;
using corvane::testing::waitUntilHeld;
using standin::StandinWorkbenchProject;
using Tails = std::vector<std::string>;

// The `{id}` part stays a placeholder, so a fault set on this pattern is not tied to the id of one
// seeded project.
const std::string kProjectPattern = "/api/mobile/v2/workbench/projects/{id}";

// Stands in for a real step load: it fetches nothing and returns a fold that writes a notice. For
// the assets step the notice reads "loaded WorkbenchStep.assets", which lets a test prove that the
// controller applied the fold to its state.
QCoro::Task<StepLoadResult> foldStepMarker(StepLoadRequest request) {
    const QString marker = QStringLiteral("loaded ") + toString(request.step);
    // The fold captures the marker by value because the controller calls it after this coroutine
    // has finished, when its locals are gone.
    co_return StepLoadResult{.step = request.step,
                             .scriptText = QString(),
                             .fold = [marker](const WorkbenchState& state) { return state.copyWith({.notice = marker}); },
                             .previewState = std::nullopt};
}

// The steps' data loading as a test sees it: every request, and a marker folded into the state.
struct RecordingStepLoader {
    // Kept in call order. Tests that reuse one loader for several hydrations clear this in
    // between, or their counts would add up.
    std::vector<StepLoadRequest> requests;

    // The loader function keeps a pointer to this recorder, so the recorder must stay alive and in
    // place while builds in the scope may load a step.
    platform::ProviderOverride asOverride() {
        return workbenchStepResourceLoaderProvider.overrideWithValue(
            std::make_shared<const WorkbenchStepResourceLoader>([this](StepLoadRequest request) {
                // The request is copied into the record before it is moved on; the other order
                // would record a moved-from value.
                requests.push_back(request);
                return foldStepMarker(std::move(request));
            }));
    }
};

// A copy list that always fails, as a broken script-copy service would.
class FailingCopySource final : public WorkbenchScriptCopySource {
public:
    // Since the body is a coroutine, the exception is stored in the task and reaches whoever
    // awaits it, as a failed service call would, rather than leaving the call itself.
    QCoro::Task<std::vector<ScriptCopySummary>> fetchCopies(std::int64_t) override {
        throw ServiceUnavailableError(QStringLiteral("copies unavailable"));
        // Never reached, but the co_return is what makes this function a coroutine. Without it the
        // throw would escape straight from the call.
        co_return std::vector<ScriptCopySummary>{};
    }
};

// Gives the source only for a hydration failure. A null pointer and any other exception type both
// give nullopt, so comparing the result with an expected source also checks the type of the
// failure.
std::optional<WorkbenchHydrationFailureSource> hydrationSourceOf(const std::exception_ptr& error) {
    try {
        // Rethrowing a null exception_ptr is undefined, hence the check; a build that did not fail
        // falls through to nullopt.
        if (error) std::rethrow_exception(error);
    } catch (const WorkbenchHydrationException& failure) {
        return failure.source();
    } catch (...) {
    }
    return std::nullopt;
}

// True only for the superseded-build exception; no exception at all and every other type count as
// false.
bool isSupersededFailure(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const WorkbenchSupersededBuildException&) {
        return true;
    } catch (...) {
    }
    return false;
}

class WorkbenchHydrationTest : public testing::WorkbenchScopeFixture {};

// Hydrates one project per row and compares the exact request sequence, so an extra or repeated
// request fails as surely as a missing one. In the third row the record names no copy and the list
// is empty, so the list is asked for twice and the page still opens, with no copy id.
TEST_F(WorkbenchHydrationTest, OpensAProjectAtItsStepWithOnlyTheRequestsThatStepNeeds) {
    struct Case {
        const char* name;
        int step;            // the record's progress and resume step
        int copies;          // seeded copies, the last one current
        bool recordCurrent;  // the record names its current copy
        Tails requests;
        bool copyExpected;
    };
    // Rows with zero copies must keep both flags false, because either flag makes the loop call
    // back() on the list of copy ids, which is empty for them.
    const std::vector<Case> cases = {
        {"script step without a current copy: no copy list", 1, 0, false, {"", "/input"}, false},
        {"assets step without a current copy: the list gives it", 2, 2, false, {"", "/script-copies"}, true},
        {"assets step and no copy at all: asked again, none", 2, 0, false, {"", "/script-copies", "/script-copies"},
         false},
        {"assets step with the record's copy", 2, 1, true, {""}, true},
    };
    // One scope serves all rows. Each row seeds a new project and so gets its own controller,
    // which is why epoch and session generation are 1 every time.
    RecordingStepLoader loader;
    buildScope({loader.asOverride()});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto projectId = seedProject([&](StandinWorkbenchProject& p) {
            p.title = "雨夜";
            p.progressStep = c.step;
            p.resumeStep = c.step;
        });
        seedCopies(projectId, c.copies);
        // The ids are read back after seeding because the server side assigns them; the last one
        // is the copy expected to be current.
        const auto copies = copyIdsOf(projectId);
        if (c.recordCurrent) editStoredProject(projectId, [&](StandinWorkbenchProject& p) { p.currentScriptCopyId = copies.back(); });
        // Forgets what earlier rows and the seeding left behind, so the checks below see this
        // hydration alone.
        loader.requests.clear();
        standin().clearLog();

        const WorkbenchPageViewState view = hydrate(projectId);

        EXPECT_EQ(projectRequestTails(projectId), c.requests);
        const auto expectedStep = workbenchStepFromNumber(c.step).value();
        const std::optional<std::int64_t> expectedCopy =
            c.copyExpected ? std::optional(copies.back()) : std::nullopt;
        EXPECT_EQ(view.sessionKey, projectId);
        EXPECT_EQ(view.epoch, 1);
        EXPECT_EQ(view.projectVersion, 1);
        EXPECT_EQ(view.previewState, WorkbenchPreviewState::idle());
        EXPECT_EQ(view.state.projectId, projectId);
        EXPECT_EQ(view.state.projectTitle, QStringLiteral("雨夜"));
        EXPECT_EQ(view.state.currentStep, expectedStep);
        EXPECT_EQ(view.state.scriptCopyId, expectedCopy);
        // Progress at step 2 means step 1 is done, so the script step is in the completed set for
        // the assets rows and absent from the script row.
        EXPECT_EQ(view.state.completedSteps.contains(WorkbenchStep::script), c.step > 1);
        if (c.step == 1) {
            EXPECT_TRUE(loader.requests.empty()) << "the script step loads nothing more";
        } else {
            // Fatal on purpose: the lines below index the first request. In the row without a copy
            // the loader is still called once, with an empty copy id.
            ASSERT_EQ(loader.requests.size(), 1u);
            EXPECT_EQ(loader.requests[0].step, expectedStep);
            EXPECT_EQ(loader.requests[0].scriptCopyId, expectedCopy);
            EXPECT_EQ(view.state.notice, QStringLiteral("loaded WorkbenchStep.assets")) << "the step's data is folded in";
        }
        // The controller hands its state out twice, in the page's view and in the projection
        // store, and the two must agree after hydration.
        const auto opened = controller(projectId);
        EXPECT_EQ(opened->projectionStore()->currentState(), view.state);
        EXPECT_EQ(opened->runtimeScope(),
                  (WorkbenchRuntimeScope{.projectId = projectId, .sessionGeneration = 1, .kind = WorkbenchRuntimeScopeKind::project}));
    }
}

// Key 0 stands for a draft that has no project on the server yet, so hydration has nothing to
// fetch and ends in the default state.
TEST_F(WorkbenchHydrationTest, TheDraftKeyOpensWithoutAnyRequest) {
    const WorkbenchPageViewState view = hydrate(0);
    EXPECT_TRUE(standin().requests().empty());
    EXPECT_EQ(view.sessionKey, 0);
    EXPECT_EQ(view.state, WorkbenchState{});
    EXPECT_EQ(controller(0)->projectionStore()->currentState(), WorkbenchState{});
    EXPECT_EQ(controller(0)->runtimeScope().kind, WorkbenchRuntimeScopeKind::draft);

    // Before any build a controller answers the default state of its key.
    EXPECT_EQ(WorkbenchController(12).currentState().projectId, 12);
    // Key 0 is not a project id, so the default state leaves the id unset instead of holding 0.
    EXPECT_FALSE(WorkbenchController(0).currentState().projectId.has_value());
}

// Checks both layers of a failure: the hydration exception says which stage broke, and its cause
// keeps the original app error. A 404 on the snapshot must come out as projectMetadata with the
// cause notFound.
TEST_F(WorkbenchHydrationTest, AFailedLoadBecomesThePagesLoadErrorWithItsSource) {
    struct Case {
        const char* name;
        std::function<void(std::int64_t projectId)> breakIt;
        // A flag apart from breakIt because it works at another moment: the override has to be
        // passed in when the scope is built, while breakIt runs afterwards with the id of the
        // seeded project.
        bool failingCopySource;
        WorkbenchHydrationFailureSource source;
        AppErrorKind causeKind;
    };
    const std::vector<Case> cases = {
        {"the snapshot fetch",
         [this](std::int64_t) { standin().injectFault("GET", kProjectPattern, standin::Fault::status(404)); }, false,
         WorkbenchHydrationFailureSource::projectMetadata, AppErrorKind::notFound},
        {"the copy list", [](std::int64_t) {}, true, WorkbenchHydrationFailureSource::stepResource,
         AppErrorKind::serviceUnavailable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<platform::ProviderOverride> extra;
        if (c.failingCopySource) {
            extra.push_back(workbenchScriptCopySourceProvider.overrideWith(
                [](platform::ProviderRef&) { return std::make_shared<FailingCopySource>(); }));
        }
        // The previous row's scope goes first, so neither its overrides nor its cached controllers
        // carry over into this row.
        m_scope.reset();
        buildScope(std::move(extra));
        // Step 2 with no current copy forces the build to ask for the copy list; at step 1 the
        // failing copy source would never be called.
        const auto projectId = seedProject([](StandinWorkbenchProject& p) {
            p.progressStep = 2;
            p.resumeStep = 2;
        });
        c.breakIt(projectId);

        const auto failure = hydrationFailure(projectId);
        EXPECT_EQ(hydrationSourceOf(failure), c.source) << messageOf(failure).toStdString();
        // Unwraps the two layers by rethrowing each. The outer catch-all can stay silent because a
        // wrong outer type has already failed the source comparison above, whereas a wrong inner
        // type has to be reported here.
        try {
            std::rethrow_exception(failure);
        } catch (const WorkbenchHydrationException& error) {
            try {
                std::rethrow_exception(error.cause());
            } catch (const AppError& cause) {
                EXPECT_EQ(cause.kind(), c.causeKind);
            } catch (...) {
                ADD_FAILURE() << "the cause is no app error";
            }
        } catch (...) {
        }
        // After a failed load the controller's value is an error with no view state, so the page
        // has no half-loaded project to show.
        const auto& value = controller(projectId)->state();
        EXPECT_EQ(value.status, WorkbenchControllerValue::Status::error);
        EXPECT_FALSE(value.viewState.has_value());
        // The 404 would otherwise hit the next row's snapshot fetch, and its copy list would never
        // be reached.
        standin().clearFaults();
    }

    // A step whose data cannot be loaded (no loader for it yet) fails as a step resource.
    m_scope.reset();
    buildScope({});
    const auto projectId = seedProject([](StandinWorkbenchProject& p) { p.resumeStep = p.progressStep = 3; });
    // With a copy in place the copy lookup succeeds, which leaves the step's own data as the part
    // that fails.
    seedCopies(projectId, 1);
    EXPECT_EQ(hydrationSourceOf(hydrationFailure(projectId)), WorkbenchHydrationFailureSource::stepResource);
}

// Two builds of one controller overlap. The first hangs in its fetch, the second opens from a
// hand-off, and then the first one's answer arrives. The titles differ so that a late overwrite
// would show.
TEST_F(WorkbenchHydrationTest, ARebuildDuringTheSnapshotFetchEndsTheOldBuildAsSupersededAndLeavesTheNewOneAlone) {
    const auto projectId = seedProject([](StandinWorkbenchProject& p) { p.title = "服务端标题"; });
    standin().injectFault("GET", kProjectPattern, standin::Fault::hold());
    const auto opened = controller(projectId);
    // Taken before the rebuild, since it must belong to the first build; a later call could answer
    // for the second.
    auto firstReady = opened->ready();
    ASSERT_TRUE(waitUntilHeld(standin(), 1));
    // The same controller object gets a new store with the rebuild, so the first store has to be
    // kept here to check its disposal later.
    const auto firstStore = opened->projectionStore();

    // The new build takes a hand-off, so it opens at once with a title the held fetch does not have.
    WorkbenchProjectSnapshot handedOver;
    handedOver.projectId = projectId;
    handedOver.title = QStringLiteral("交接标题");
    handedOver.version = handedOver.projectVersion = 4;
    scope().read(projectHandoffSlotProvider)->put({.sessionId = QStringLiteral("s-1"),
                                                   .projectId = projectId,
                                                   .title = handedOver.title,
                                                   .projectVersion = 4,
                                                   .snapshot = handedOver});
    scope().invalidate(workbenchControllerProvider, projectId);
    // The held request has not been released yet, so this also shows that the old build ends at
    // once and does not wait for the network.
    EXPECT_TRUE(isSupersededFailure(failureOf(std::move(firstReady))));
    EXPECT_TRUE(firstStore->isDisposed());

    const WorkbenchPageViewState view = hydrate(projectId);
    // Epoch counts builds and session generation counts hydrated projects. The superseded build
    // raised the epoch to 2 but not the generation, which is still 1 at the end.
    EXPECT_EQ(view.epoch, 2);
    EXPECT_EQ(view.state.projectTitle, QStringLiteral("交接标题"));
    EXPECT_EQ(view.projectVersion, 4);

    // Connected after the second build has published, so any count above zero comes from the late
    // answer.
    int published = 0;
    QObject::connect(opened.get(), &platform::NotifierBase::changed, [&] { ++published; });
    // Joining the held fetch: its first waiter, the old build, resumes before this one.
    auto sameFetch = scope().read(workbenchV2ProjectRepositoryProvider)->fetchProjectSnapshotShared(projectId);
    standin().releaseHeldRequests();
    EXPECT_EQ(awaitTask(std::move(sameFetch)).title, QStringLiteral("服务端标题"));

    EXPECT_EQ(published, 0) << "the old build publishes nothing";
    EXPECT_EQ(opened->currentState().projectTitle, QStringLiteral("交接标题"));
    EXPECT_EQ(opened->projectionStore()->header().title, QStringLiteral("交接标题"));
    EXPECT_EQ(opened->sessionGeneration(), 1) << "only the new build hydrated a project";
    EXPECT_EQ(projectRequestTails(projectId), (Tails{"", "/input"})) << "the new build sent nothing";
}

// Collects one of each thing a build owns, drops the build, and checks that each is released or
// reports itself as disposed.
TEST_F(WorkbenchHydrationTest, TheBuildsDisposalReleasesWhatTheBuildOwns) {
    const auto projectId = seedProject();
    hydrate(projectId);
    const auto opened = controller(projectId);
    const auto supervisor = scope().read(workbenchTaskSupervisorStateProvider);
    // Counted after hydration, so the number includes the controller's own listener; disposal must
    // lower it by exactly one and leave other listeners alone.
    const auto listeners = supervisor->changeListenerCount();
    const auto store = opened->projectionStore();

    const WorkbenchOperationKey key{.projectId = projectId, .sessionGeneration = 1,
                                    .scope = QStringLiteral("project-preview"), .kind = WorkbenchOperationKind::previewLoad};
    const auto operation = opened->issueOperation(key);
    opened->commitTarget().scopes()->issue(QStringLiteral("task:1"), QStringLiteral("ai-task-1"));
    const auto ticket = opened->commitTarget().newCommandTicket();
    // Shows that the ticket was usable before the drop, so the disposed status below is an effect
    // of the disposal.
    ASSERT_EQ(ticket.state(), WorkbenchCommitStatus::applied);

    // Nothing reads the provider after this, so no new build starts and the old objects can be
    // seen in their disposed state.
    scope().invalidate(workbenchControllerProvider, projectId);

    EXPECT_TRUE(store->isDisposed());
    EXPECT_EQ(opened->commitTarget().operations().size(), 0u);
    EXPECT_FALSE(opened->commitTarget().scopes()->entry(QStringLiteral("task:1")).has_value());
    EXPECT_EQ(supervisor->changeListenerCount(), listeners - 1) << "the task listener is removed";
    EXPECT_EQ(ticket.state(), WorkbenchCommitStatus::disposed);
    EXPECT_EQ(opened->scopeStatus(operation), WorkbenchCommitStatus::disposed);
    // Writing to a disposed store throws instead of being ignored, so a caller that still holds
    // the old store finds out.
    try {
        store->apply(WorkbenchState{});
        ADD_FAILURE() << "the disposed store took a state";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("WorkbenchProjectionStore is disposed"));
    }
}

// The current step comes from the session and the furthest step from the project's record. With
// progress 2 and a session on storyboard, the page opens on storyboard while the furthest step
// stays assets.
TEST_F(WorkbenchHydrationTest, AHandedOffProjectOpensAtTheSessionsStepWithoutARequest) {
    const auto projectId = seedProject([](StandinWorkbenchProject& p) {
        p.progressStep = 2;
        p.resumeStep = 2;
        p.projectVersion = 3;
    });
    seedCopies(projectId, 1);
    const auto copy = copyIdsOf(projectId).front();
    editStoredProject(projectId, [&](StandinWorkbenchProject& p) { p.currentScriptCopyId = copy; });
    RecordingStepLoader loader;
    buildScope({loader.asOverride()});

    // Loading for the opening does talk to the server. The log is cleared only after the hand-off,
    // so the empty log below speaks for hydration alone.
    const auto opened = awaitTask(loadProjectForOpening(ref(), projectId)).value();
    const WorkbenchActiveSession session{.sessionId = QStringLiteral("s-1"),
                                         .projectId = projectId,
                                         .projectTitle = opened.title,
                                         .currentStep = WorkbenchStep::storyboard};
    scope().read(activeWorkbenchSessionStateProvider)->setState(session);
    handOffOpenedProject(ref(), opened, session);
    standin().clearLog();

    const WorkbenchPageViewState view = hydrate(projectId);
    EXPECT_TRUE(projectRequestTails(projectId).empty());
    EXPECT_EQ(view.state.currentStep, WorkbenchStep::storyboard);
    EXPECT_EQ(view.state.furthestStep, WorkbenchStep::assets);
    EXPECT_EQ(view.state.scriptCopyId, copy);
    EXPECT_EQ(view.projectVersion, 3);
    // A hand-off is good for one build: hydration takes it out of the slot, and its version goes
    // into the version registry.
    EXPECT_FALSE(scope().read(projectHandoffSlotProvider)->held().has_value());
    EXPECT_EQ(scope().read(projectVersionRegistryProvider)->versionOf(projectId), 3);
}

// A take that does not match leaves the slot as it was, and a matching one empties it. The refused
// takes must come first, since a successful one would leave nothing to refuse.
TEST(ProjectHandoffSlotTest, TakesTheHandOffOnlyForItsProjectAndSession) {
    ProjectHandoffSlot slot;
    slot.put({.sessionId = QStringLiteral("s-1"), .projectId = 5});
    EXPECT_FALSE(slot.takeHandoff(5, QStringLiteral("s-2")).has_value()) << "another session";
    EXPECT_FALSE(slot.takeHandoff(6).has_value()) << "another project";
    ASSERT_TRUE(slot.held().has_value()) << "a refused take keeps the hand-off";
    EXPECT_EQ(slot.takeHandoff(5, QStringLiteral("s-1"))->sessionId, QStringLiteral("s-1"));
    EXPECT_FALSE(slot.held().has_value());
}

// The project matches but the session does not, so the build falls back to the normal requests and
// leaves the hand-off in the slot.
TEST_F(WorkbenchHydrationTest, AHandOffOfAnotherSessionIsLeftAndTheProjectIsFetched) {
    const auto projectId = seedProject();
    WorkbenchProjectSnapshot snapshot;
    snapshot.projectId = projectId;
    scope().read(projectHandoffSlotProvider)->put({.sessionId = QStringLiteral("s-old"), .projectId = projectId,
                                                   .snapshot = snapshot});
    scope().read(activeWorkbenchSessionStateProvider)
        ->setState(WorkbenchActiveSession{.sessionId = QStringLiteral("s-new"), .projectId = projectId});
    hydrate(projectId);
    EXPECT_EQ(projectRequestTails(projectId), (Tails{"", "/input"}));
    EXPECT_TRUE(scope().read(projectHandoffSlotProvider)->held().has_value());
}

// Each row takes a ticket, lets something happen, then commits. The commit may change the state
// only if the ticket still stands for the same project, build and operation; otherwise it reports
// why it was refused.
TEST_F(WorkbenchHydrationTest, CommittersDropResultsOfAnotherProjectEpochOrTicket) {
    struct Case {
        const char* name;
        std::int64_t key;
        std::function<WorkbenchCommandTicket(WorkbenchController&)> ticket;
        std::function<void(WorkbenchController&)> meanwhile;
        WorkbenchCommitStatus expected;
    };
    const auto projectId = seedProject();
    // The key carries the controller's current session generation. Two calls without a rebuild in
    // between give equal keys, so issuing a second operation replaces the first.
    const auto titleKeyOf = [projectId](const WorkbenchController& c) {
        return WorkbenchOperationKey{.projectId = projectId, .sessionGeneration = c.sessionGeneration(),
                                     .scope = QStringLiteral("project-title"), .kind = WorkbenchOperationKind::projectTitle};
    };
    const std::vector<Case> cases = {
        {"nothing changed", projectId, [](WorkbenchController& c) { return c.commitTarget().newCommandTicket(); },
         [](WorkbenchController&) {}, WorkbenchCommitStatus::applied},
        {"the draft became another project", 0, [](WorkbenchController& c) { return c.commitTarget().newCommandTicket(); },
         [](WorkbenchController& c) { c.setWorkbenchState(c.currentState().copyWith({.projectId = 77})); },
         WorkbenchCommitStatus::stale},
        {"the controller was rebuilt", projectId,
         [](WorkbenchController& c) { return c.commitTarget().newCommandTicket(); },
         [this, projectId](WorkbenchController&) {
             // Hydrating right after the invalidation gives the old ticket a newer live build to
             // lose against, hence stale. The last row invalidates without hydrating, so there is
             // no live build and the answer is disposed.
             scope().invalidate(workbenchControllerProvider, projectId);
             hydrate(projectId);
         },
         WorkbenchCommitStatus::stale},
        {"a project ticket survives a newer stamp", projectId,
         [projectId](WorkbenchController& c) { return c.commitTarget().ticketForProject(projectId, c.sessionGeneration()); },
         [](WorkbenchController& c) { c.commitTarget().nextCommandStamp(); }, WorkbenchCommitStatus::applied},
        {"the operation is still the current one", projectId,
         [titleKeyOf](WorkbenchController& c) { return c.ticketForScope(c.issueOperation(titleKeyOf(c))); },
         [](WorkbenchController&) {}, WorkbenchCommitStatus::applied},
        {"a newer ticket replaced the operation", projectId,
         [titleKeyOf](WorkbenchController& c) { return c.ticketForScope(c.issueOperation(titleKeyOf(c))); },
         [titleKeyOf](WorkbenchController& c) { c.issueOperation(titleKeyOf(c)); }, WorkbenchCommitStatus::stale},
        {"the build was dropped", projectId, [](WorkbenchController& c) { return c.commitTarget().newCommandTicket(); },
         [this, projectId](WorkbenchController&) { scope().invalidate(workbenchControllerProvider, projectId); },
         WorkbenchCommitStatus::disposed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows share the same two keys, and earlier ones leave a changed project id, a notice or a
        // dropped build behind, so each row starts from a fresh build.
        scope().invalidate(workbenchControllerProvider, c.key);
        hydrate(c.key);
        const auto page = controller(c.key);
        const auto ticket = c.ticket(*page);
        c.meanwhile(*page);
        // Counts calls of the updater: a refused commit must not run it at all, rather than run it
        // and throw the result away.
        int updates = 0;
        const auto status = ticket.commit([&](const WorkbenchState& state) {
            ++updates;
            return state.copyWith({.notice = QStringLiteral("命令完成")});
        });
        EXPECT_EQ(status, c.expected);
        EXPECT_EQ(updates, c.expected == WorkbenchCommitStatus::applied ? 1 : 0);
        if (c.expected == WorkbenchCommitStatus::applied) {
            // An applied commit has to reach both the published view and the store's header, which
            // are read separately.
            EXPECT_EQ(page->publishedViewState()->state.notice, QStringLiteral("命令完成"));
            EXPECT_EQ(page->projectionStore()->header().notice, QStringLiteral("命令完成"));
        }
    }
}

// The session key follows the project id in the state. A change of notice keeps the key and the
// preview, while moving from the draft to project 77 changes the key and resets the preview to
// idle.
TEST_F(WorkbenchHydrationTest, ThePreviewStateStaysOnlyWhileTheViewKeepsItsSessionKey) {
    hydrate(0);
    const auto draft = controller(0);
    const WorkbenchPreviewState preview =
        WorkbenchPreviewState::idle().copyWith({.episodeId = 3, .loadStatus = WorkbenchPreviewLoadStatus::success});
    draft->setPreviewState(preview);
    draft->setWorkbenchState(draft->currentState().copyWith({.notice = QStringLiteral("已选择第一集")}));
    EXPECT_EQ(draft->publishedViewState()->previewState, preview);

    // The draft became project 77: its view belongs to another session key now.
    draft->setWorkbenchState(draft->currentState().copyWith({.projectId = 77}));
    EXPECT_EQ(draft->publishedViewState()->sessionKey, 77);
    EXPECT_EQ(draft->publishedViewState()->previewState, WorkbenchPreviewState::idle());
}

TEST_F(WorkbenchHydrationTest, AStoryboardGenerationThatEndsFreesThePage) {
    const auto projectId = seedProject();
    hydrate(projectId);
    const auto page = controller(projectId);
    // The copy's generation: the publishing normalisation, which counts only tasks without a
    // copy, leaves the busy mark in the state, so only the end of the task can take it out.
    auto operation = std::make_shared<detail::TaskOperationState>();
    // The copy id 3 here matches the one set in the page's state below, which ties the task to the
    // copy the page is showing.
    operation->snapshot = {.taskId = QStringLiteral("ai-task-1"),
                           .projectId = projectId,
                           .scriptCopyId = 3,
                           .taskType = WorkbenchAiTaskType::storyboardGeneration,
                           .targetType = WorkbenchAiTaskTargetType::episode,
                           .targetId = QStringLiteral("1"),
                           .status = WorkbenchAiTaskStatus::running};
    // The task must be known to the supervisor before the state turns busy, so that there is a
    // running task behind the blocking mark.
    scope().read(workbenchTaskSupervisorStateProvider)->put(operation);
    page->setWorkbenchState(page->currentState().copyWith(
        {.busy = WorkbenchBusy::storyboard, .scriptCopyId = 3, .blockingTask = WorkbenchBlockingTask::storyboardGeneration}));
    // Without this check the test could pass for the wrong reason, with the busy mark already
    // removed before the task ended.
    ASSERT_EQ(page->publishedViewState()->state.busy, WorkbenchBusy::storyboard);

    auto ended = operation->snapshot;
    ended.status = WorkbenchAiTaskStatus::completed;
    // Publishing the completed snapshot is the sole trigger: the page is not touched again, so its
    // listener on the supervisor must clear both the busy mark and the blocking task.
    operation->publish(ended);

    const WorkbenchState state = page->publishedViewState()->state;
    EXPECT_EQ(state.busy, WorkbenchBusy::none);
    EXPECT_FALSE(state.blockingTask.has_value());
    EXPECT_EQ(page->projectionStore()->header().blockingTask, std::nullopt);
    // Putting the task and publishing its end are two changes, so the revision is at least 2; the
    // check leaves room for further ones.
    EXPECT_GE(scope().read(workbenchTaskSupervisorRevisionProvider)->state(), 2) << "each change raises the revision";
}

TEST_F(WorkbenchHydrationTest, ASecondListenerOfAProjectionStreamHearsTheCurrentSliceAtOnce) {
    hydrate(0);
    const auto stream = scope().read(projectionStreamProvider, WorkbenchProjectionStreamKey{0, WorkbenchStep::script});
    std::vector<QString> first;
    int ends = 0;
    // The key asks for the script step, so the slice is expected to hold the script alternative;
    // std::get would throw on any other.
    auto a = stream->listen([&](const WorkbenchStepSlice& s) { first.push_back(std::get<WorkbenchScriptSlice>(s).ideaText); },
                            [&] { ++ends; });
    const auto page = controller(0);
    page->setWorkbenchState(page->currentState().copyWith({.ideaText = QStringLiteral("雨夜")}));
    std::vector<QString> second;
    auto b = stream->listen([&](const WorkbenchStepSlice& s) { second.push_back(std::get<WorkbenchScriptSlice>(s).ideaText); },
                            [&] { ++ends; });
    // The first listener hears the empty text when it joins and then the change. The second joins
    // after the change and gets the latest text alone, with no replay of the empty one.
    EXPECT_EQ(first, (std::vector<QString>{QString(), QStringLiteral("雨夜")}));
    EXPECT_EQ(second, (std::vector<QString>{QStringLiteral("雨夜")}));

    scope().invalidate(workbenchControllerProvider, 0);
    // One end per listener, so 2 in all. The stream's provider entry goes as well, so a later read
    // cannot return the ended stream.
    EXPECT_EQ(ends, 2) << "a rebuild ends the old store's streams";
    EXPECT_FALSE(scope().exists(projectionStreamProvider, WorkbenchProjectionStreamKey{0, WorkbenchStep::script}));
}

// The title is chosen in order: the project's own unless blank, then the trimmed fallback, then a
// fixed default. So "  " with the fallback " 草稿 " opens as "草稿", while "雨夜" ignores its fallback.
TEST_F(WorkbenchHydrationTest, OpeningAProjectNamesItAndKeepsItsStepAndVersion) {
    struct Case {
        const char* name;
        std::string title;
        std::optional<QString> fallback;
        int step;
        std::int64_t version;
        QString expectedTitle;
        WorkbenchStep expectedStep;
    };
    const std::vector<Case> cases = {
        {"blank title, fallback", "  ", QStringLiteral(" 草稿 "), 1, 1, QStringLiteral("草稿"), WorkbenchStep::script},
        {"blank title, no fallback", "  ", std::nullopt, 1, 1, QStringLiteral("未命名短剧"), WorkbenchStep::script},
        {"own title wins", "雨夜", QStringLiteral("草稿"), 4, 3, QStringLiteral("雨夜"), WorkbenchStep::preview},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto projectId = seedProject([&](StandinWorkbenchProject& p) {
            p.title = c.title;
            p.progressStep = c.step;
            p.resumeStep = c.step;
            p.projectVersion = c.version;
        });
        // A row beyond the script step gets a copy that its record names as current; the script
        // rows go without one.
        if (c.step > 1) {
            seedCopies(projectId, 1);
            editStoredProject(projectId, [&](StandinWorkbenchProject& p) { p.currentScriptCopyId = copyIdsOf(projectId).front(); });
        }
        const auto result = awaitTask(loadProjectForOpening(ref(), projectId, c.fallback));
        ASSERT_TRUE(result.isSuccess());
        const auto& opened = result.success()->value;
        EXPECT_EQ(opened.projectId, projectId);
        EXPECT_EQ(opened.title, c.expectedTitle);
        EXPECT_EQ(opened.step, c.expectedStep);
        EXPECT_EQ(opened.projectVersion, c.version);
    }

    // Adds a project under another owner directly in the server's state. The lock lives only
    // inside this lambda and is released before the request below is made.
    const auto someoneElses = [this] {
        const auto lock = standin().lockState();
        return standin().state<standin::StandinWorkbenchProjects>().addProject("9999").projectId;
    }();
    const auto missing = awaitTask(loadProjectForOpening(ref(), someoneElses));
    ASSERT_TRUE(missing.isFailure());
    // Another owner's project is answered as not found, so the caller cannot tell it from an id
    // that does not exist.
    EXPECT_EQ(missing.failure()->kind(), AppErrorKind::notFound);
    const auto invalid = awaitTask(loadProjectForOpening(ref(), 0));
    ASSERT_TRUE(invalid.isFailure());
    // Id 0 is the draft key, not a project, and comes back as a validation failure in the result
    // rather than as an exception.
    EXPECT_EQ(invalid.failure()->kind(), AppErrorKind::validation);
}

// Changes who owns the scope twice, first to a new session of the same user and then to nobody,
// and checks that the objects bound to the old owner are replaced.
TEST_F(WorkbenchHydrationTest, ANewOwnerScopeGivesANewSchedulerAndReloadsTheModelOptions) {
    // Counts over the whole log, which is not cleared in this test, so the expected numbers add
    // up: 1 after the first load and 2 after the second.
    const auto modelOptionRequests = [this] {
        return standin().requestsMatching("GET", "/api/mobile/v2/workbench/model-options").size();
    };
    const auto firstScheduler = scope().read(workbenchTaskSchedulerProvider);
    EXPECT_EQ(firstScheduler->ownerId(), QStringLiteral("7001:1"));
    auto firstOptions = scope().read(workbenchModelOptionsProvider);
    awaitTask(firstOptions->options());
    EXPECT_EQ(modelOptionRequests(), 1u);

    // The subject stays the same and just the session epoch moves from 1 to 2, so "7001:1" becomes
    // "7001:2"; a new session of the same user is enough to count as a new owner.
    m_identity = SessionIdentity{.subject = QStringLiteral("7001"), .sessionEpoch = 2};
    scope().invalidate(ownerScopeProvider);

    // Checked before anything reads the scheduler again: the invalidation itself disposes the old
    // one, not the creation of its successor.
    EXPECT_TRUE(firstScheduler->isDisposed());
    const auto secondScheduler = scope().read(workbenchTaskSchedulerProvider);
    EXPECT_NE(secondScheduler, firstScheduler);
    EXPECT_EQ(secondScheduler->ownerId(), QStringLiteral("7001:2"));
    const auto secondOptions = scope().read(workbenchModelOptionsProvider);
    EXPECT_NE(secondOptions, firstOptions);
    EXPECT_EQ(secondOptions->owner(), (OwnerScope{.userId = QStringLiteral("7001"), .sessionEpoch = 2}));
    EXPECT_EQ(awaitTask(secondOptions->options()).defaults.imageModelId, 11);
    EXPECT_EQ(modelOptionRequests(), 2u);

    m_identity.reset();
    scope().invalidate(ownerScopeProvider);
    // Only the prefix is compared, because the rest of an anonymous owner id is not fixed by this
    // test.
    EXPECT_TRUE(scope().read(workbenchTaskSchedulerProvider)->ownerId().startsWith(QStringLiteral("anonymous:")));
    EXPECT_EQ(scope().read(workbenchModelOptionsProvider)->state().status, WorkbenchModelOptionsLoad::Status::idle);
}

}  // namespace
}  // namespace corvane
