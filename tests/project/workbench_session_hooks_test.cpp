#include "app/account/api_auth_interceptor.h"
#include "app/workbench/copy/script_copy_repository_providers.h"
#include "app/workbench/core/active_session_providers.h"
#include "app/workbench/script/script_copy_providers.h"
#include "app/workbench/script/script_step_controller.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_project_opening.h"
#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/core/workbench_session_hooks.h"
#include "tests/project/workbench_scope_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane {
namespace {

using corvane::testing::awaitTask;

// The hooks as start-up installs them on the root scope, over the stand-in's API client.
class RootWorkbenchHooksTest : public testing::WorkbenchScopeFixture {
protected:
    RootWorkbenchHooksTest() {
        auto overrides = m_harness.rootOverrides();
        // The root's API client talks to the configured service; these tests talk to the stand-in.
        std::erase_if(overrides, [](const platform::ProviderOverride& o) { return o.providerId() == apiClientProvider.id(); });
        // The configured client's override was erased first, so the scope gets one override for
        // this provider and not two that compete.
        overrides.push_back(apiClientProvider.overrideWithValue(m_api));
        // m_clock belongs to the fixture, so the shared_ptr gets a deleter that does nothing; the
        // default one would call delete on a member object.
        overrides.push_back(workbenchClockProvider.overrideWithValue(
            std::shared_ptr<platform::Clock>(&m_clock, [](platform::Clock*) {})));
        m_scope = std::make_unique<platform::ProviderScope>(std::move(overrides));
    }

    const WorkbenchSessionHooks& hooks() { return *scope().read(workbenchSessionHooksProvider); }
};

TEST_F(RootWorkbenchHooksTest, ResetDropsTheOpenProjectAndRebuildsTheDraftWithAFreshVersionRegistry) {
    const auto projectId = seedProject();
    scope().read(activeWorkbenchSessionStateProvider)
        ->setState(WorkbenchActiveSession{.sessionId = QStringLiteral("s-1"), .projectId = projectId});
    hydrate(projectId);
    // Both controllers must exist before the reset, or the check that the project's controller is
    // gone would pass without the reset doing anything.
    hydrate(0);
    const auto draft = controller(0);
    const auto registry = scope().read(projectVersionRegistryProvider);
    // Proves that opening the project recorded it; otherwise the isKnown check on the fresh
    // registry below would hold for an old registry too.
    ASSERT_TRUE(registry->isKnown(projectId));

    awaitTask(hooks().reset());

    EXPECT_FALSE(scope().exists(workbenchControllerProvider, projectId)) << "the open project's controller is dropped";
    ASSERT_TRUE(scope().exists(workbenchControllerProvider, std::int64_t(0)));
    // The reset keeps the draft's controller object and moves its session epoch on, so a pointer
    // taken before the reset still names the current draft.
    EXPECT_EQ(controller(0), draft);
    EXPECT_EQ(draft->sessionEpoch(), 2) << "the draft is built again";
    EXPECT_EQ(draft->publishedViewState()->epoch, 2);
    const auto fresh = scope().read(projectVersionRegistryProvider);
    EXPECT_NE(fresh, registry);
    EXPECT_FALSE(fresh->isKnown(projectId));
    EXPECT_TRUE(scope().exists(workbenchModelOptionsProvider)) << "the model options are rebuilt";
}

// The task id stays when state and result name the same one: 9 with 9 keeps 9, while 8 with 9, or
// 9 with no task, ends with none. The text and setting fields are written in each case.
TEST_F(RootWorkbenchHooksTest, ApplyResultWritesTheDraftsFieldsAndKeepsOnlyItsOwnTask) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> stateTask;
        std::optional<std::int64_t> resultTask;
        std::optional<std::int64_t> expectedTask;
    };
    const std::vector<Case> cases = {
        {"the state follows the result's task", 9, 9, 9},
        {"the state follows another task", 8, 9, std::nullopt},
        {"the result has no task", 9, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hydrate(0);
        const auto draft = controller(0);
        // The status is set to running in each case, so a missing status afterwards means that
        // applyResult cleared it along with the id.
        draft->setWorkbenchState(draft->currentState().copyWith(
            {.scriptTaskId = c.stateTask, .scriptTaskStatus = WorkbenchScriptTaskStatus::running}));

        awaitTask(hooks().applyResult({.projectTitle = QStringLiteral("雨夜"),
                                       .ideaText = QStringLiteral("一个雨夜的故事"),
                                       .pastedScriptText = QStringLiteral("第一集"),
                                       .episodeLimit = EpisodeLimit::of(6),
                                       .aspectRatio = QStringLiteral("16:9"),
                                       .taskId = c.resultTask}));

        const WorkbenchState state = draft->publishedViewState()->state;
        EXPECT_EQ(state.projectTitle, QStringLiteral("雨夜"));
        EXPECT_EQ(state.ideaText, QStringLiteral("一个雨夜的故事"));
        EXPECT_EQ(state.pastedScriptText, QStringLiteral("第一集"));
        EXPECT_EQ(state.episodeLimit, EpisodeLimit::of(6));
        EXPECT_EQ(state.aspectRatio, QStringLiteral("16:9"));
        EXPECT_EQ(state.scriptTaskId, c.expectedTask);
        EXPECT_EQ(state.scriptTaskStatus.has_value(), c.expectedTask.has_value());
        // The projection store keeps a state of its own, so the applied text has to arrive there
        // as well as in the published view.
        EXPECT_EQ(draft->projectionStore()->currentState().ideaText, QStringLiteral("一个雨夜的故事"));
        // Resets the draft so that the next case does not find the fields applied here already in
        // place.
        awaitTask(hooks().reset());
    }
}

TEST_F(RootWorkbenchHooksTest, DropProjectDropsTheControllerOfThatKey) {
    const auto projectId = seedProject();
    hydrate(projectId);
    hydrate(0);
    // Key 0 goes first while the project's controller is still there; a hook that cleared both at
    // once would fail on the second check.
    hooks().dropProject(0);
    EXPECT_FALSE(scope().exists(workbenchControllerProvider, std::int64_t(0)));
    EXPECT_TRUE(scope().exists(workbenchControllerProvider, projectId));
    hooks().dropProject(projectId);
    EXPECT_FALSE(scope().exists(workbenchControllerProvider, projectId));
}

// The copies' mutation queues carry a copy's version from one mutation to the next; none of one
// account's (or one creation's) may reach the workbench after a reset or another sign-in.
TEST_F(RootWorkbenchHooksTest, AResetOrAnotherAccountDropsTheCopiesMutationQueues) {
    struct Case {
        const char* name;
        bool anotherAccount;
    };
    for (const Case& c : {Case{"the reset of a new creation", false}, Case{"another account signs in", true}}) {
        SCOPED_TRACE(c.name);
        const auto projectId = seedProject();
        seedCopies(projectId, 1);
        const auto copyId = copyIdsOf(projectId).back();
        scope().read(activeWorkbenchSessionStateProvider)
            ->setState(WorkbenchActiveSession{.sessionId = QStringLiteral("s-1"), .projectId = projectId});
        hydrate(projectId);
        const auto queues = scope().read(assetMutationQueuesProvider);
        // Asks for this copy's queue before the switch, so that the find() on the fresh queues has
        // something to miss.
        queues->queueFor(4, projectId, copyId);
        const auto script = scope().read(scriptStepControllerProvider, projectId);
        // Before the switch the script controller shares the provider's queues object, which gives
        // the comparison at the end its meaning.
        ASSERT_EQ(script->context().copies->queues(), queues);

        if (c.anotherAccount) {
            testing::signOut(scope());
            testing::signInAs(scope(), QStringLiteral("7002"));
            // Called by hand after the new sign-in, with the project that was open under the
            // previous account.
            resetWorkbenchForIdentityChange(ref(), projectId);
        } else {
            awaitTask(hooks().reset());
        }

        const auto fresh = scope().read(assetMutationQueuesProvider);
        EXPECT_NE(fresh, queues);
        EXPECT_FALSE(fresh->find(projectId, copyId)) << "no copy version of before is carried on";
        // The repository and the script controller each hold the queues themselves. Replacing the
        // provider's value alone would leave them on the old object, so both are checked.
        EXPECT_EQ(scope().read(workbenchV2ScriptCopyRepositoryProvider)->queues(), fresh);
        EXPECT_EQ(scope().read(scriptStepControllerProvider, projectId)->context().copies->queues(), fresh)
            << "the script commands work on the fresh queues too";
    }
}

}  // namespace
}  // namespace corvane
