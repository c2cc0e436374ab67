#include "app/account/api_auth_interceptor.h"
#include "app/core/app_exceptions.h"
#include "app/workbench/core/active_session_providers.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_project_opening.h"
#include "app/workbench/core/workbench_providers.h"
#include "tests/project/gated_preferences_backend.h"
#include "tests/project/workbench_scope_support.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using corvane::testing::awaitTask;
using corvane::testing::waitUntil;
using Kind = WorkbenchSessionTakeoverResult::Kind;

// Used to inject a fault for whichever project is fetched, while projectPath() names a single one.
const std::string kProjectPattern = "/api/mobile/v2/workbench/projects/{id}";

std::string projectPath(std::int64_t projectId) {
    return "/api/mobile/v2/workbench/projects/" + std::to_string(projectId);
}

// The active session store of a root scope as start-up composes it, over the stand-in, with
// preferences whose writes a test may hold open.
class ActiveSessionStoreTest : public testing::WorkbenchScopeFixture {
protected:
    ActiveSessionStoreTest() {
        // The backend and preferences are replaced before the container and the scope are built,
        // because both are put together from the harness. Done later, the store would write to
        // other preferences and holdWrites() would not reach it.
        m_harness.preferencesBackend = m_backend;
        m_harness.preferences = AppPreferences::create(m_backend);
        awaitTask(m_harness.preferences->instance());
        m_harness.context.container.emplace(
            m_harness.preferences, m_harness.context.flags,
            TokenStoreSources{.keychain = m_harness.keychain, .inMemory = m_harness.tokens});
        m_scope = std::make_unique<platform::ProviderScope>(m_harness.rootOverrides(workbenchOverrides()));
        testing::signInAs(scope(), m_user);
    }

    ActiveWorkbenchSessionStore& store() { return *scope().read(activeWorkbenchSessionStoreProvider); }
    ActiveWorkbenchSessionPersistence& persistence() { return *scope().read(activeSessionPersistenceProvider); }
    std::optional<WorkbenchActiveSession> saved() { return awaitTask(persistence().load(m_user)); }
    // Reads the state provider, which is separate from the store. It can differ from current(),
    // because recording a draft changes the store's memory without publishing.
    std::optional<WorkbenchActiveSession> published() {
        return scope().read(activeWorkbenchSessionStateProvider)->state();
    }

    // Builds a project session without a local draft, to be put into storage directly through the
    // persistence and not by way of an open.
    WorkbenchActiveSession projectSession(std::int64_t projectId, const QString& sessionId, const QString& title = {}) {
        return {.sessionId = sessionId,
                .projectId = projectId,
                .projectTitle = title,
                .currentStep = WorkbenchStep::script,
                .contentVersion = 1,
                .updatedAt = QDateTime::fromMSecsSinceEpoch(1'000, Qt::UTC)};
    }

    // Counts GET requests whose path matches exactly, so requests to paths below the project are
    // left out.
    std::size_t fetchesOf(std::int64_t projectId) {
        const auto requests = standin().requests();
        return std::count_if(requests.begin(), requests.end(), [&](const standin::RecordedRequest& r) {
            return r.method == "GET" && r.path == projectPath(projectId);
        });
    }

    // The idea text the draft workbench (key 0) shows.
    QString draftIdea() {
        hydrate(0);
        return controller(0)->currentState().ideaText;
    }

    // Shared with the harness, so a hold set by a test applies to the writes the store makes.
    std::shared_ptr<testing::GatedPreferencesBackend> m_backend = std::make_shared<testing::GatedPreferencesBackend>();
    QString m_user = QString::fromLatin1(kUserId);
};

TEST_F(ActiveSessionStoreTest, TakingOverAProjectSavesItsSessionAndHandsTheProjectToTheWorkbench) {
    // The seeded values come back in the saved session: resume step 2 as WorkbenchStep::assets and
    // project version 3 as content version 3.
    const auto projectId = seedProject([](auto& p) {
        p.title = "雨夜";
        p.resumeStep = 2;
        p.projectVersion = 3;
    });
    const auto result = awaitTask(store().takeOverProject(m_user, projectId));
    EXPECT_EQ(result, WorkbenchSessionTakeoverResult::takenOver(projectId));

    const auto session = saved();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->projectId, projectId);
    EXPECT_EQ(session->projectTitle, QStringLiteral("雨夜"));
    EXPECT_EQ(session->currentStep, WorkbenchStep::assets);
    EXPECT_EQ(session->contentVersion, 3);
    EXPECT_EQ(published(), session);
    EXPECT_TRUE(scope().read(projectHandoffSlotProvider)->held()) << "the opened project waits for its page";

    // Taken after the first open, so the check is that a repeated take-over and a resume add no
    // request, whatever the first open needed.
    const auto fetches = fetchesOf(projectId);
    EXPECT_EQ(awaitTask(store().takeOverProject(m_user, projectId)), result);
    EXPECT_EQ(awaitTask(store().resumeActiveSession(m_user)), result);
    EXPECT_EQ(fetchesOf(projectId), fetches) << "the project already held is not fetched again";
}

TEST_F(ActiveSessionStoreTest, OpensWithOneKeyShareOneFetchAndAnotherStepStartsANewOpen) {
    const auto projectId = seedProject([](auto& p) { p.resumeStep = 2; });
    // The hold covers two requests although one is expected. A second fetch would be held as well
    // and then counted, not slip past.
    standin().injectFault("GET", kProjectPattern, standin::Fault::hold(), 2);
    auto first = store().takeOverProject(m_user, projectId);
    auto second = store().takeOverProject(m_user, projectId);
    ASSERT_TRUE(testing::waitUntilHeld(standin(), 1));
    standin().releaseHeldRequests();
    EXPECT_EQ(awaitTask(first), WorkbenchSessionTakeoverResult::takenOver(projectId));
    EXPECT_EQ(awaitTask(second), WorkbenchSessionTakeoverResult::takenOver(projectId));
    EXPECT_EQ(fetchesOf(projectId), 1u);
    standin().clearFaults();

    const auto other = seedProject([](auto& p) { p.resumeStep = 2; });
    standin().injectFault("GET", kProjectPattern, standin::Fault::hold());
    // The next two calls agree in user, project, step and title, so they join one open. The call
    // for step 3 differs and supersedes it, and both callers of the shared open learn that.
    auto atStep4 = store().openProject(m_user, other, 4, QStringLiteral("标题"));
    auto sameKey = store().openProject(m_user, other, 4, QStringLiteral("标题"));
    ASSERT_TRUE(testing::waitUntilHeld(standin(), 1));
    // Started while the fetch is still held, so the open at step 4 cannot finish before it is
    // superseded.
    auto atStep3 = store().openProject(m_user, other, 3, QStringLiteral("标题"));
    standin().releaseHeldRequests();
    EXPECT_EQ(awaitTask(atStep4).kind, Kind::superseded);
    EXPECT_EQ(awaitTask(sameKey).kind, Kind::superseded);
    EXPECT_EQ(awaitTask(atStep3), WorkbenchSessionTakeoverResult::takenOver(other));
    EXPECT_EQ(fetchesOf(other), 1u) << "the repository shares the read of one project";
    // Steps 4 and 3 were asked for, but the project was seeded with resume step 2, and that is the
    // step saved.
    EXPECT_EQ(saved()->currentStep, WorkbenchStep::assets) << "the step comes from the service";
}

TEST_F(ActiveSessionStoreTest, AProjectTheServiceRefusesOpensAFreshDraftAndANetworkFailureChangesNothing) {
    const auto kept = seedProject();
    ASSERT_EQ(awaitTask(store().takeOverProject(m_user, kept)).kind, Kind::takenOver);
    const auto before = saved();

    struct Case {
        const char* name;
        standin::Fault fault;
        int times;
        Kind kind;
        AppErrorKind errorKind;
    };
    // A refusal is final after one answer, so one fault is enough. A dropped connection is
    // retried, so the fault has to last for every attempt, or a retry would succeed and the open
    // would not fail.
    const std::vector<Case> cases = {
        {"not found", standin::Fault::status(404), 1, Kind::projectInvalid, AppErrorKind::notFound},
        {"forbidden", standin::Fault::status(403), 1, Kind::projectInvalid, AppErrorKind::forbidden},
        {"network", standin::Fault::dropConnection(), standin::StandinServer::kUnlimited, Kind::failed,
         AppErrorKind::network},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(awaitTask(store().takeOverProject(m_user, kept)).kind, Kind::takenOver);  // back to the kept project
        // A new project for each case, so that the open has to fetch and meets the injected fault.
        const auto target = seedProject();
        standin().clearFaults();
        standin().injectFault("GET", projectPath(target), c.fault, c.times);
        auto open = store().takeOverProject(m_user, target);
        // The client's retries wait on the manual clock. Only a dropped connection is retried:
        // moving the clock while a refused request is still on its way would end it by time-out.
        const bool retried = c.kind == Kind::failed;
        ASSERT_TRUE(waitUntil([&] {
            // Each poll moves the clock five seconds, which lets the next waiting retry start
            // until the client gives up.
            if (retried) m_clock.advance(5s);
            return open.isReady();
        }));
        const auto result = awaitTask(open);
        standin().clearFaults();
        ASSERT_EQ(result.kind, c.kind);
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->kind(), c.errorKind);
        // After a refusal the result, the storage and the store's memory must all hold the same
        // new draft. The controller for key 0 is checked as well, since the workbench has to show
        // that draft.
        if (c.kind == Kind::projectInvalid) {
            ASSERT_TRUE(result.session);
            EXPECT_TRUE(result.session->isDraft());
            EXPECT_EQ(result.session->currentStep, WorkbenchStep::script);
            EXPECT_EQ(result.session->localDraft->aspectRatio, QStringLiteral("9:16"));
            EXPECT_EQ(saved(), result.session);
            EXPECT_EQ(store().current(), result.session);
            hydrate(0);
            EXPECT_EQ(controller(0)->currentState().aspectRatio, QStringLiteral("9:16"));
        } else {
            EXPECT_EQ(saved()->projectId, kept) << "the previous session stays";
            EXPECT_EQ(store().current()->projectId, kept);
        }
    }
    EXPECT_TRUE(before);
}

TEST_F(ActiveSessionStoreTest, EachOpenSupersededAfterItsWriteRestoresTheEntryItOverwrote) {
    const auto p0 = seedProject([](auto& p) { p.title = "新标题"; });
    const auto p1 = seedProject();
    // The open is kept as a function because it must start inside the loop, once the old entry is
    // stored and writes are held.
    struct Case {
        const char* name;
        std::function<QCoro::Task<WorkbenchSessionTakeoverResult>()> open;
    };
    const std::vector<Case> cases = {
        {"take over", [&] { return store().takeOverProject(m_user, p1); }},
        {"open at step", [&] { return store().openProject(m_user, p1, 2, QString()); }},
        {"resume a saved project", [&] { return store().resumeActiveSession(m_user); }},
        {"start a draft", [&] { return store().startNewDraft(m_user); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous round left in memory. The old session is then saved through the
        // persistence, so the store has not seen it and the resume case has to read it from
        // storage.
        store().reset();
        // The title differs from the service's, so a resume writes at once as well.
        const auto original = projectSession(p0, QStringLiteral("s-old"), QStringLiteral("旧标题"));
        awaitTask(persistence().save(m_user, original));

        // Held only after the old session is stored, as that save would otherwise be held too.
        m_backend->holdWrites();
        auto superseded = c.open();
        ASSERT_TRUE(waitUntil([&] { return m_backend->heldWrites() == 1; })) << "the open writes its session";

        const auto newer = seedProject();
        // Keeps the newer open from reaching its own write. This leaves a moment in which the
        // restored entry can be seen; without it the newer session might already have replaced
        // that entry.
        standin().injectFault("GET", "/api/mobile/v2/workbench/projects/" + std::to_string(newer), standin::Fault::hold());
        auto winner = store().openProject(m_user, newer, 1, QString());  // its token is taken at once
        // The first open's write now completes, but its token is no longer current. It therefore
        // puts back the entry for p0 and reports that it was superseded.
        m_backend->releaseWrites();

        EXPECT_EQ(awaitTask(superseded).kind, Kind::superseded);
        ASSERT_TRUE(testing::waitUntilHeld(standin(), 1)) << "the newer open waits for its project";
        EXPECT_EQ(saved(), original) << "the entry the superseded open overwrote is back";
        standin().releaseHeldRequests();
        EXPECT_EQ(awaitTask(winner), WorkbenchSessionTakeoverResult::takenOver(newer));
        EXPECT_EQ(saved()->projectId, newer);
    }
}

TEST_F(ActiveSessionStoreTest, AResumedDraftHandsKeyZeroTheDraftSavedLastAndKeepsItSaved) {
    ASSERT_EQ(awaitTask(store().startNewDraft(m_user)).kind, Kind::takenOver);
    const auto draft = store().current();
    ASSERT_TRUE(draft && draft->isDraft());

    awaitTask(saveLocalDraftToSession(ref(), WorkbenchLocalDraft{.ideaText = QStringLiteral("更新的想法")}));
    EXPECT_EQ(store().current()->localDraft->ideaText, QStringLiteral("更新的想法"))
        << "the session in memory holds the saved draft";
    EXPECT_EQ(published()->localDraft->ideaText, QString()) << "recording a draft tells no listener";

    // The clock has not moved since the draft was recorded, so a delayed save has not come due.
    // The resume must still hand over the recorded idea and not an older one.
    EXPECT_EQ(awaitTask(store().resumeActiveSession(m_user)), WorkbenchSessionTakeoverResult::takenOver());
    EXPECT_EQ(draftIdea(), QStringLiteral("更新的想法"));
    // Lets the one-second wait of the save scheduler run out. The entry is then polled, because
    // the write finishes on its own time.
    m_clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return saved() && saved()->localDraft->ideaText == QStringLiteral("更新的想法"); }));
    EXPECT_EQ(saved()->sessionId, draft->sessionId);
}

TEST_F(ActiveSessionStoreTest, AStartedDraftSupersededByANewerOpenPutsTheNewerDraftBack) {
    ASSERT_EQ(awaitTask(store().startNewDraft(m_user)).kind, Kind::takenOver);
    const auto draft = store().current();
    awaitTask(saveLocalDraftToSession(ref(), WorkbenchLocalDraft{.ideaText = QStringLiteral("还没写下的想法")}));

    // Holding this request stalls the new draft during the workbench reset, after it has taken its
    // token. The resume that follows then takes a newer one.
    standin().injectFault("GET", "/api/mobile/v2/workbench/model-options", standin::Fault::hold());
    auto fresh = store().startNewDraft(m_user);  // waits while the workbench is reset
    ASSERT_TRUE(testing::waitUntilHeld(standin(), 1));
    auto resumed = store().resumeActiveSession(m_user);
    standin().releaseHeldRequests();

    EXPECT_EQ(awaitTask(fresh).kind, Kind::superseded);
    EXPECT_EQ(awaitTask(resumed), WorkbenchSessionTakeoverResult::takenOver());
    // The session id shows that the earlier draft is back, and not the one that the superseded
    // call was starting.
    EXPECT_EQ(store().current()->sessionId, draft->sessionId);
    EXPECT_EQ(draftIdea(), QStringLiteral("还没写下的想法"));
    m_clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return saved() && saved()->localDraft->ideaText == QStringLiteral("还没写下的想法"); }));
    EXPECT_EQ(saved()->sessionId, draft->sessionId);
}

TEST_F(ActiveSessionStoreTest, APromotionOverlappingADraftSaveTakesTheProjectOver) {
    ASSERT_EQ(awaitTask(store().startNewDraft(m_user)).kind, Kind::takenOver);
    const auto draft = store().current();
    const auto projectId = seedProject();

    // With its write held, the promotion is still under way when the draft save arrives, which is
    // the overlap to be tested.
    m_backend->holdWrites();
    auto promotion = store().promoteCreatedProject(m_user, projectId, 1);
    ASSERT_TRUE(waitUntil([&] { return m_backend->heldWrites() == 1; }));
    auto recorded = saveLocalDraftToSession(ref(), WorkbenchLocalDraft{.ideaText = QStringLiteral("写到一半")});
    m_backend->releaseWrites();

    EXPECT_EQ(awaitTask(promotion), WorkbenchSessionTakeoverResult::takenOver(projectId));
    awaitTask(recorded);
    // Gives a draft save that is still scheduled the time to run. If it did write, it would
    // replace the project's session and the checks below would fail.
    m_clock.advance(1s);
    const auto session = saved();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->sessionId, draft->sessionId) << "the draft's session became the project's";
    EXPECT_EQ(session->projectId, projectId);
    EXPECT_FALSE(session->localDraft);
    EXPECT_EQ(published(), session);
}

TEST_F(ActiveSessionStoreTest, ReleasingAnInvalidProjectStartsADraftInItsPlace) {
    const auto projectId = seedProject();
    ASSERT_EQ(awaitTask(store().takeOverProject(m_user, projectId)).kind, Kind::takenOver);
    // Only an error that says the project is gone or refused may cost the user the session. The
    // overload error further down says nothing about the project, so the same call then reports a
    // plain failure.
    const auto gone = std::make_shared<NotFoundError>(QStringLiteral("Workbench project not found"));
    const auto result = awaitTask(store().releaseInvalidProject(m_user, gone, projectId));
    EXPECT_EQ(result.kind, Kind::projectInvalid);
    EXPECT_TRUE(saved()->isDraft());

    const auto busy = std::make_shared<AppOverloadedError>(QStringLiteral("busy"));
    EXPECT_EQ(awaitTask(store().releaseInvalidProject(m_user, busy, projectId)).kind, Kind::failed);
    // A blank user id and a step of 5 are refused with an error that names the argument. Step 4 is
    // accepted in an earlier test, so 5 is the first value past the upper end.
    EXPECT_EQ(corvane::testing::argumentErrorOf(store().takeOverProject(QStringLiteral(" "), projectId)).name(),
              QStringLiteral("userId"));
    EXPECT_EQ(corvane::testing::argumentErrorOf(store().openProject(m_user, projectId, 5, QString())).name(),
              QStringLiteral("step"));
}

TEST_F(ActiveSessionStoreTest, TheStoreGoingAwayWritesNothingMoreIntoTheSessionHolder) {
    const auto projectId = seedProject();
    ASSERT_EQ(awaitTask(store().takeOverProject(m_user, projectId)).kind, Kind::takenOver);
    const auto before = published();
    ASSERT_TRUE(before);
    // Holding the store here keeps it alive after the scope drops it, so its token check and its
    // current session can still be examined.
    const auto oldStore = scope().read(activeWorkbenchSessionStoreProvider);
    // Taken while the store is in use, so the later check shows that going away outdates the
    // token, which tells an open still running that it has been superseded.
    const auto token = oldStore->nextToken(m_user);
    scope().invalidate(activeWorkbenchSessionStoreProvider);
    EXPECT_FALSE(oldStore->isTokenCurrent(token)) << "the store is reset as it goes";
    EXPECT_FALSE(oldStore->current());
    EXPECT_EQ(published(), before) << "its session-change callback no longer writes";
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// What the task supervisor was asked to keep and to let go.
class RecordingRetention : public WorkbenchProjectScopeRetention {
public:
    // Both kinds of call go into one list, so a comparison also checks their order: the new
    // project must be retained before the old one is released.
    void retainProject(std::int64_t projectId) override { calls.push_back("retain " + std::to_string(projectId)); }
    void releaseProject(std::int64_t projectId) override { calls.push_back("release " + std::to_string(projectId)); }
    std::vector<std::string> calls;
};

TEST(ProjectScopeRetainerTest, LetsThePreviousProjectGoOnlyWhenNoneOfItsTasksIsQueuedOrRunning) {
    struct Case {
        const char* name;
        bool previousBusy;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"idle previous project", false, {"retain 1", "retain 2", "release 1"}},
        {"previous project still working", true, {"retain 1", "retain 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto retention = std::make_shared<RecordingRetention>();
        // Reports project 1 alone as busy, and only in the case that asks for it. That project is
        // the one being left when the retainer moves on to project 2.
        ProjectScopeRetainer retainer(retention, [&](std::int64_t projectId) { return projectId == 1 && c.previousBusy; });
        retainer.follow(1);
        retainer.follow(1);
        // Moving from 1 to 2 retains 2 first and then looks at 1. If 1 is idle the list ends with
        // "release 1", otherwise with "retain 2".
        retainer.follow(2);
        std::vector<std::string> expected = c.calls;
        expected.insert(expected.begin() + 1, "retain 1");  // following the same project again retains it again
        EXPECT_EQ(retention->calls, expected);
    }
    // With no retention and an empty busy check, following a project and then nothing must still
    // work and must not call either of them.
    ProjectScopeRetainer withoutSupervisor(nullptr, {});
    withoutSupervisor.follow(3);
    withoutSupervisor.follow(std::nullopt);
    EXPECT_EQ(withoutSupervisor.followed(), std::nullopt);
}

}  // namespace
}  // namespace corvane
