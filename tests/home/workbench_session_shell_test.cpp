/*
 * Checks that events in the shell reach the active workbench session store and the controllers
 * that go with it. Leaving the workbench route traces the active project, a change of user empties
 * the store and drops the old controllers, and a resumed draft fills the draft workbench. Every
 * test signs in before it touches the store and names the user in its store calls. Project id 0 is
 * the draft throughout, 9 a project of its own.
 */
#include "app/core/app_exceptions.h"
#include "app/workbench/core/active_session_providers.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "platform/router.h"
#include "tests/home/home_test_support.h"
#include "tests/support/await_task.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::awaitTask;
using testing::HomeHarness;
using Kind = WorkbenchSessionTakeoverResult::Kind;

// The shell over the root's own workbench session hooks: they reach the active session store.
class WorkbenchSessionShellTest : public ::testing::Test {
protected:
    WorkbenchSessionShellTest() : m_harness(HomeHarness::Options{.rootWorkbenchSessionHooks = true}) {}

    ActiveWorkbenchSessionStore& store() { return *m_harness.scope().read(activeWorkbenchSessionStoreProvider); }
    // The time is fixed, so two sessions made for the same id are alike: 9 gives "s-9", project 9
    // and the epoch.
    WorkbenchActiveSession projectSession(std::int64_t projectId) {
        return {.sessionId = QStringLiteral("s-%1").arg(projectId),
                .projectId = projectId,
                .updatedAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)};
    }
    // The journal records other calls too; only those with the trace prefix are kept, in the order
    // they were made.
    QStringList traces() const {
        QStringList lines;
        for (const auto& call : m_harness.journal->calls)
            if (call.startsWith(QLatin1String("trace:"))) lines.append(call);
        return lines;
    }

    HomeHarness m_harness;
};

TEST_F(WorkbenchSessionShellTest, LeavingTheWorkbenchHandsTheActiveProjectToTheAdapter) {
    m_harness.signIn();
    m_harness.showApp(1200, 800);
    store().setCurrent(QStringLiteral("u-1"), projectSession(9));
    m_harness.router().go(QStringLiteral("/mv-maker?project-id=9"));
    // Arriving must trace nothing, so that the single line found after the next navigation can
    // only come from leaving.
    EXPECT_TRUE(traces().isEmpty());
    m_harness.router().go(QStringLiteral("/"));
    ASSERT_EQ(traces().size(), 1);
    EXPECT_TRUE(traces().front().endsWith(QStringLiteral("session.workbench_left | projectId=9"))) << traces().front().toStdString();
}

TEST_F(WorkbenchSessionShellTest, AnIdentityChangeEmptiesTheStoreAndRebuildsTheUsersControllers) {
    m_harness.signIn();
    m_harness.showApp(1200, 800);
    store().setCurrent(QStringLiteral("u-1"), projectSession(9));
    const auto token = store().nextToken(QStringLiteral("u-1"));
    auto& scope = m_harness.scope();
    const auto draft = scope.read(workbenchControllerProvider, std::int64_t(0));
    const auto project = scope.read(workbenchControllerProvider, std::int64_t(9));
    // The epochs are copied as numbers before the user changes, so the comparison at the end does
    // not have to ask the old controllers.
    const auto draftEpoch = draft->sessionEpoch();
    const auto projectEpoch = project->sessionEpoch();

    m_harness.signIn(QStringLiteral("u-2"));

    EXPECT_FALSE(store().current());
    EXPECT_FALSE(store().isTokenCurrent(token)) << "earlier tokens are stale";
    EXPECT_FALSE(*scope.read(activeWorkbenchSessionProvider));
    // Both exists() checks have to come before the reads below, which build the controllers again.
    EXPECT_FALSE(scope.exists(workbenchControllerProvider, std::int64_t(0)));
    EXPECT_FALSE(scope.exists(workbenchControllerProvider, std::int64_t(9)));
    // A larger epoch shows that a new controller was built, not the earlier one handed back.
    EXPECT_GT(scope.read(workbenchControllerProvider, std::int64_t(0))->sessionEpoch(), draftEpoch);
    EXPECT_GT(scope.read(workbenchControllerProvider, std::int64_t(9))->sessionEpoch(), projectEpoch);
}

TEST_F(WorkbenchSessionShellTest, AResumedDraftReachesTheDraftWorkbench) {
    m_harness.signIn();
    const QString user = QStringLiteral("u-1");
    // The save that follows names no session, so the draft has to be started first for there to be
    // a current one.
    ASSERT_EQ(awaitTask(store().startNewDraft(user)).kind, Kind::takenOver);
    awaitTask(saveLocalDraftToSession(m_harness.ref(), WorkbenchLocalDraft{.projectTitle = QStringLiteral("雨夜"),
                                                                           .ideaText = QStringLiteral("一个雨夜的故事"),
                                                                           .aspectRatio = QStringLiteral("16:9")}));

    const auto result = awaitTask(store().resumeActiveSession(user));
    EXPECT_EQ(result, WorkbenchSessionTakeoverResult::takenOver());
    // The state is read only after the controller has finished loading; read sooner, it could
    // still lack the draft's fields.
    awaitTask(awaitWorkbenchController(m_harness.ref(), 0));
    const auto state = m_harness.scope().read(workbenchControllerProvider, std::int64_t(0))->currentState();
    EXPECT_EQ(state.projectTitle, QStringLiteral("雨夜"));
    EXPECT_EQ(state.ideaText, QStringLiteral("一个雨夜的故事"));
    EXPECT_EQ(state.aspectRatio, QStringLiteral("16:9"));
}

}  // namespace
}  // namespace corvane
