#include "app/core/app_exceptions.h"
#include "app/workbench/core/active_session_providers.h"
#include "app/workbench/core/project_command_queue_providers.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_project_gateway.h"
#include "app/workbench/core/workbench_providers.h"
#include "tests/project/gated_preferences_backend.h"
#include "tests/project/workbench_scope_support.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using corvane::testing::awaitTask;
using corvane::testing::failureOf;
using corvane::testing::messageOf;
using corvane::testing::waitUntil;
using Kind = WorkbenchSessionTakeoverResult::Kind;

const std::string kCreatePattern = "/api/mobile/v2/workbench/projects";

// The draft workbench of a signed-in user whose active session is a fresh draft, over the
// stand-in, with preferences whose writes a test may hold or refuse.
class ProjectMaterialisationTest : public testing::WorkbenchScopeFixture {
protected:
    ProjectMaterialisationTest() {
        buildSignedInRootScope(m_backend, m_user);
    }

    ActiveWorkbenchSessionStore& store() { return *scope().read(activeWorkbenchSessionStoreProvider); }
    std::optional<WorkbenchActiveSession> saved() {
        return awaitTask(scope().read(activeSessionPersistenceProvider)->load(m_user));
    }
    std::shared_ptr<const WorkbenchProjectGateway> draftGateway() {
        hydrate(0);
        return controller(0)->projectGateway();
    }
    std::size_t creations() { return standin().requestsMatching("POST", kCreatePattern).size(); }

    std::shared_ptr<testing::GatedPreferencesBackend> m_backend = std::make_shared<testing::GatedPreferencesBackend>();
    QString m_user = QString::fromLatin1(kUserId);
};

TEST_F(ProjectMaterialisationTest, OperationsAskingTogetherCreateOneProjectAndPromoteTheDraftSessionToIt) {
    ASSERT_EQ(awaitTask(store().startNewDraft(m_user)).kind, Kind::takenOver);
    const auto draft = store().current();
    const auto gateway = draftGateway();
    const auto before = storedProjectCount();

    standin().injectFault("POST", kCreatePattern, standin::Fault::hold());
    auto first = gateway->ensureProjectId(WorkbenchProjectCreateSource::home, QStringLiteral("  雨夜  "));
    auto second = gateway->ensureProjectId();
    auto third = gateway->ensureProjectId(WorkbenchProjectCreateSource::upload);
    ASSERT_TRUE(testing::waitUntilHeld(standin(), 1));
    standin().releaseHeldRequests();

    const auto projectId = awaitTask(first);
    ASSERT_TRUE(projectId);
    EXPECT_EQ(awaitTask(second), projectId);
    EXPECT_EQ(awaitTask(third), projectId);
    EXPECT_EQ(creations(), 1u);
    EXPECT_EQ(storedProjectCount(), before + 1);
    const auto state = controller(0)->currentState();
    EXPECT_EQ(state.projectId, projectId);
    EXPECT_EQ(state.projectTitle, QStringLiteral("雨夜"));

    m_clock.advance(1s);
    const auto session = saved();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->sessionId, draft->sessionId) << "the draft's session became the project's";
    EXPECT_EQ(session->projectId, projectId);
    EXPECT_FALSE(session->localDraft);

    EXPECT_EQ(awaitTask(gateway->ensureProjectId()), projectId) << "a bound workbench asks nothing";
    EXPECT_EQ(creations(), 1u);
}

TEST_F(ProjectMaterialisationTest, APromotionThatFailsOnceLeavesTheCreatedProjectForTheNextAttempt) {
    ASSERT_EQ(awaitTask(store().startNewDraft(m_user)).kind, Kind::takenOver);
    const auto gateway = draftGateway();

    m_backend->refuseWrites(1);
    EXPECT_EQ(messageOf(failureOf(gateway->ensureProjectId())),
              QStringLiteral("Unable to persist workbench active session."));
    EXPECT_FALSE(controller(0)->currentState().projectId);
    ASSERT_EQ(creations(), 1u);

    const auto projectId = awaitTask(gateway->ensureProjectId());
    ASSERT_TRUE(projectId);
    EXPECT_EQ(creations(), 1u) << "the project the service made first is the one bound";
    EXPECT_EQ(controller(0)->currentState().projectId, projectId);
    EXPECT_EQ(controller(0)->currentState().projectTitle, QStringLiteral("未命名短剧"));
    m_clock.advance(1s);
    const auto session = saved();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->projectId, projectId);
}

TEST_F(ProjectMaterialisationTest, AFailedCreationReachesEveryCallerAndTheNextAttemptSendsAgain) {
    ASSERT_EQ(awaitTask(store().startNewDraft(m_user)).kind, Kind::takenOver);
    const auto gateway = draftGateway();
    standin().injectFault("POST", kCreatePattern, standin::Fault::status(400));
    auto first = gateway->ensureProjectId();
    auto second = gateway->ensureProjectId();
    EXPECT_NE(failureOf(std::move(first)), nullptr);
    EXPECT_NE(failureOf(std::move(second)), nullptr);
    EXPECT_EQ(creations(), 1u);
    EXPECT_TRUE(awaitTask(gateway->ensureProjectId()));
    EXPECT_EQ(creations(), 2u);
}

TEST_F(ProjectMaterialisationTest, TheScriptAutosaveHoldsItsPlaceInTheProjectsOrder) {
    ASSERT_EQ(awaitTask(store().startNewDraft(m_user)).kind, Kind::takenOver);
    const auto gateway = draftGateway();
    const auto queue = scope().read(projectCommandQueueProvider);
    awaitTask(gateway->scriptAutosave(1));
    EXPECT_EQ(creations(), 0u) << "a draft queues nothing";

    const auto projectId = *awaitTask(gateway->ensureProjectId());
    platform::Completer<void> gate;
    auto running = queue->enqueue<void>([gate](ProjectCommandHandle) -> QCoro::Task<void> { co_await gate.wait(); },
                                        QStringLiteral("running"), projectId);
    auto older = gateway->scriptAutosave(1);
    auto newer = gateway->scriptAutosave(1);
    EXPECT_EQ(queue->waitingCount(projectId), 1u);
    gate.complete();
    awaitTask(running);
    awaitTask(newer);
    try {
        awaitTask(older);
        ADD_FAILURE() << "the replaced autosave ended with a value";
    } catch (const ProjectCommandSuperseded&) {
    }
}

TEST_F(ProjectMaterialisationTest, TheQueueOfAGoneIdentityFailsWhatWaitsInIt) {
    for (const bool signedIn : {true, false}) {
        SCOPED_TRACE(signedIn ? "signed in" : "signed out");
        if (!signedIn) {
            testing::signOut(scope());
            scope().invalidate(currentIdentityProvider);
        }
        const auto queue = scope().read(projectCommandQueueProvider);
        platform::Completer<void> gate;
        auto running = queue->enqueue<void>([gate](ProjectCommandHandle) -> QCoro::Task<void> { co_await gate.wait(); },
                                            QStringLiteral("running"), 7);
        auto waiting = queue->enqueue<void>([](ProjectCommandHandle) -> QCoro::Task<void> { co_return; },
                                            QStringLiteral("save-project-title"), 7);
        scope().invalidate(currentIdentityProvider);
        scope().read(projectCommandQueueProvider);
        const QString reason = signedIn ? QStringLiteral("workbench-user-identity-retired")
                                        : QStringLiteral("workbench-identity-retired");
        EXPECT_EQ(messageOf(failureOf(std::move(waiting))),
                  QStringLiteral("项目命令队列已关闭，无法执行 save-project-title：") + reason);
        EXPECT_NE(scope().read(projectCommandQueueProvider), queue) << "the new identity has its own queue";
        gate.complete();
        awaitTask(running);
    }
}

}  // namespace
}  // namespace corvane
