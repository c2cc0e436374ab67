#include "app/core/app_exceptions.h"
#include "app/workbench/core/active_session_providers.h"
#include "app/workbench/core/project_command_queue_providers.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_project_gateway.h"
#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/script/script_copy_providers.h"
#include "app/workbench/script/script_file_commands.h"
#include "app/workbench/script/script_file_controller.h"
#include "app/workbench/script/script_step_controller.h"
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
        // Both members have initialisers in the class, so they are ready before this body runs
        // although they are declared further down.
        buildSignedInRootScope(m_backend, m_user);
    }

    ActiveWorkbenchSessionStore& store() { return *scope().read(activeWorkbenchSessionStoreProvider); }
    // Reads the session back through the persistence layer, so it shows what was written and not
    // what the store holds in memory.
    std::optional<WorkbenchActiveSession> saved() {
        return awaitTask(scope().read(activeSessionPersistenceProvider)->load(m_user));
    }
    // Id 0 stands for the draft page. It is hydrated before its controller is asked for the
    // gateway.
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

    // Holding the POST keeps the first request open while the other two calls arrive; they then
    // join it instead of finding a bound project.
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
    // The title comes from the first call, trimmed of its blanks; the later calls add neither a
    // title nor a second request.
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

    // Set after the draft has been started and hydrated, so that the one refusal falls on the
    // write that promotes the session and not on an earlier one.
    m_backend->refuseWrites(1);
    EXPECT_EQ(messageOf(failureOf(gateway->ensureProjectId())),
              QStringLiteral("Unable to persist workbench active session."));
    // The project exists on the server by now, but the page is not bound to it until the promotion
    // has been persisted.
    EXPECT_FALSE(controller(0)->currentState().projectId);
    ASSERT_EQ(creations(), 1u);

    // The second attempt takes up the project already made and repeats just the promotion, whose
    // write is now accepted. A second POST would leave a stray untitled project behind.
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
    // The fault serves one POST. Both callers fail from that single request, and the failure is
    // not remembered, so the third call sends again and succeeds.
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
    // Without a project there is no order to keep a place in, so the call completes at once and
    // must not create a project either.
    awaitTask(gateway->scriptAutosave(1));
    EXPECT_EQ(creations(), 0u) << "a draft queues nothing";

    const auto projectId = *awaitTask(gateway->ensureProjectId());
    platform::Completer<void> gate;
    // Keeps the project busy so that the autosaves below have to wait; with nothing running the
    // first could start before the second could replace it.
    auto running = queue->enqueue<void>([gate](ProjectCommandHandle) -> QCoro::Task<void> { co_await gate.wait(); },
                                        QStringLiteral("running"), projectId);
    auto older = gateway->scriptAutosave(1);
    auto newer = gateway->scriptAutosave(1);
    // One waiting entry and not two: the second autosave for the same step took the place of the
    // first.
    EXPECT_EQ(queue->waitingCount(projectId), 1u);
    gate.complete();
    awaitTask(running);
    awaitTask(newer);
    try {
        // The older task is awaited last, as its failure stays in the task until someone asks for
        // it. An exception of another type is not caught here and fails the test.
        awaitTask(older);
        ADD_FAILURE() << "the replaced autosave ended with a value";
    } catch (const ProjectCommandSuperseded&) {
    }
}

// A keyed operation begun on the draft (a slot's upload, an asset's image) goes on for the project
// the draft became: its token moves to the project's key, the draft's key is free again, and a
// token another one replaced meanwhile gets nothing and creates nothing.
TEST_F(ProjectMaterialisationTest, AnOperationBegunOnTheDraftIsReboundToTheProjectItBecame) {
    ASSERT_EQ(awaitTask(store().startNewDraft(m_user)).kind, Kind::takenOver);
    hydrate(0);
    const auto page = controller(0);
    // The key has no project yet. Together with the page's session generation, the scope and the
    // kind it identifies the operation while the page is a draft.
    const WorkbenchOperationKey key{.projectId = std::nullopt,
                                    .sessionGeneration = page->sessionGeneration(),
                                    .scope = QStringLiteral("asset-image:7"),
                                    .kind = WorkbenchOperationKind::assetImage,
                                    .extra = std::nullopt};
    // Issuing a second ticket for an equal key makes the first one stale, which is how a newer
    // upload displaces an older one.
    const WorkbenchOperationTicket replaced = page->issueOperation(key);
    const WorkbenchOperationTicket token = page->issueOperation(key);
    EXPECT_FALSE(awaitTask(page->ensureProjectForScope(replaced, WorkbenchProjectCreateSource::upload)));
    EXPECT_EQ(creations(), 0u) << "a token no longer current asks for nothing";

    const auto scoped = awaitTask(page->ensureProjectForScope(token, WorkbenchProjectCreateSource::upload));
    ASSERT_TRUE(scoped);
    const auto projectId = page->currentState().projectId;
    ASSERT_TRUE(projectId);
    EXPECT_EQ(creations(), 1u);
    EXPECT_EQ(nlohmann::json::parse(standin().requestsMatching("POST", kCreatePattern).front().body).value(
                  "createSource", std::string()),
              "home_upload");
    // Only the project part of the key changes. The sequence stays the same, so the operation is
    // still the one that was begun and not a new one.
    EXPECT_EQ(scoped->token.key.projectId, projectId);
    EXPECT_EQ(scoped->token.sequence, token.sequence);
    EXPECT_EQ(page->scopeStatusForProject(scoped->token), WorkbenchCommitStatus::applied);
    EXPECT_EQ(page->scopeStatus(token), WorkbenchCommitStatus::stale) << "the draft's key is free";
    // The commit receives the present state and returns the changed copy; it is applied because
    // the ticket now carries the project's key.
    EXPECT_EQ(scoped->ticket.commit([](const WorkbenchState& s) { return s.copyWith({.notice = QStringLiteral("已上传")}); }),
              WorkbenchCommitStatus::applied)
        << "the operation's ticket commits on the project";
    EXPECT_EQ(page->currentState().notice, QStringLiteral("已上传"));

    // Asked again on the project, the token stays where it is and nothing is created.
    const auto again = awaitTask(page->ensureProjectForScope(scoped->token));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->token, scoped->token);
    EXPECT_EQ(creations(), 1u);
}

// The draft page's script file makes the project with the source "upload" and lands on it; the
// slot is free again afterwards.
TEST_F(ProjectMaterialisationTest, AScriptFileOnTheDraftMakesTheProjectAsAnUpload) {
    ASSERT_EQ(awaitTask(store().startNewDraft(m_user)).kind, Kind::takenOver);
    hydrate(0);
    // The id is spelled as std::int64_t so that it has the type of the provider's key; 0 again
    // picks the draft page.
    const auto script = scope().read(scriptStepControllerProvider, std::int64_t(0));
    EXPECT_EQ(awaitTask(script->files().uploadScriptFile(QByteArrayLiteral("第一集 雨夜"), QStringLiteral("雨夜.md"))),
              WorkbenchCommandOutcome<>::applied());
    ASSERT_EQ(creations(), 1u);
    EXPECT_EQ(nlohmann::json::parse(standin().requestsMatching("POST", kCreatePattern).front().body).value(
                  "createSource", std::string()),
              "home_upload");
    // The page is still reached under 0 after the upload, although its state now carries the id of
    // the created project.
    const auto state = controller(0)->currentState();
    ASSERT_TRUE(state.projectId);
    ASSERT_TRUE(state.inputFile);
    EXPECT_EQ(state.inputFile->name, QStringLiteral("雨夜.md"));
    EXPECT_EQ(storedProject(*state.projectId).file.value("name", std::string()), "雨夜.md");
    const auto slot = script->files().slot().beginScriptFileOperation();
    EXPECT_TRUE(slot) << "the upload let go of the slot under the project's key";
    // Beginning took the slot, so it is handed back; otherwise the check itself would leave it
    // occupied.
    if (slot) script->files().slot().endScriptFileOperation(*slot);
}

TEST_F(ProjectMaterialisationTest, TheQueueOfAGoneIdentityFailsWhatWaitsInIt) {
    // The order matters: the first round needs the user signed in by the fixture, and the second
    // signs out for good.
    for (const bool signedIn : {true, false}) {
        SCOPED_TRACE(signedIn ? "signed in" : "signed out");
        if (!signedIn) {
            testing::signOut(scope());
            scope().invalidate(currentIdentityProvider);
        }
        // This shared pointer keeps the old queue alive after its provider has been invalidated,
        // so it can still be compared and its running command can finish.
        const auto queue = scope().read(projectCommandQueueProvider);
        platform::Completer<void> gate;
        auto running = queue->enqueue<void>([gate](ProjectCommandHandle) -> QCoro::Task<void> { co_await gate.wait(); },
                                            QStringLiteral("running"), 7);
        auto waiting = queue->enqueue<void>([](ProjectCommandHandle) -> QCoro::Task<void> { co_return; },
                                            QStringLiteral("save-project-title"), 7);
        scope().invalidate(currentIdentityProvider);
        // Reads the provider again so that the queue of the new identity is built before the old
        // one's waiting command is checked.
        scope().read(projectCommandQueueProvider);
        // The reason tells what kind of identity was retired: one with a signed-in user or one
        // without.
        const QString reason = signedIn ? QStringLiteral("workbench-user-identity-retired")
                                        : QStringLiteral("workbench-identity-retired");
        EXPECT_EQ(messageOf(failureOf(std::move(waiting))),
                  QStringLiteral("项目命令队列已关闭，无法执行 save-project-title：") + reason);
        // Holds even though the same user is still signed in during the first round: invalidating
        // the identity is enough to get a new queue.
        EXPECT_NE(scope().read(projectCommandQueueProvider), queue) << "the new identity has its own queue";
        // Closing leaves the running body alone, so its gate still has to be opened for the task
        // to end.
        gate.complete();
        awaitTask(running);
    }
}

}  // namespace
}  // namespace corvane
