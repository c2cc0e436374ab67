#include "app/ui/widgets/app_dialog_route.h"
#include "app/workbench/assets/asset_step_providers.h"
#include "app/workbench/core/workbench_draft_registry.h"
#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/core/workbench_task_kinds.h"
#include "app/workbench/core/workbench_task_supervisor_providers.h"
#include "app/workbench/script/script_copy_providers.h"
#include "standin/ai_task_route.h"
#include "standin/asset_endpoints.h"
#include "standin/script_copy_endpoints.h"
#include "tests/project/workbench_gate_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace corvane::testing {
namespace {

using namespace std::chrono_literals;

const std::string kTaskPattern = "/api/mobile/v2/workbench/ai-tasks/{id}";
const std::string kCopyDetailPattern = "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}";
const std::string kSlotGeneratePattern =
    "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}/assets/{assetId}/image-slots/generate";

// An AI task started on a workbench page, the app torn down while it runs or after it ended, and
// a new app over the same preferences opening the page again. The stand-in's tasks run on their
// own manual clock, which moves with the app's.
class SupervisedTaskRestartTest : public WorkbenchGateFixture {
protected:
    SupervisedTaskRestartTest() {
        const auto lock = standin().lockState();
        standin().state<standin::StandinScriptCopies>().setClock(m_clock.now());
        standin().state<standin::StandinAiTasks>().manualNowMs = m_clock.now();
        auto& images = standin().state<standin::StandinAssetImages>();
        // Image tasks leave the queue at once and run for 20 s: after 10 s of downtime one is
        // still running, after 30 s it has ended.
        images.taskQueuedMs = 0;
        images.taskRunningMs = 20000;
    }

    // A project of the user taken over as the saved active session (so task references are saved
    // with it); with a copy and its assets when the page opens at the assets step.
    std::int64_t openSavedProject(bool withCopy) {
        const auto projectId = seedProject([withCopy](standin::StandinWorkbenchProject& project) {
            if (withCopy) project.resumeStep = 2;
        });
        if (withCopy) {
            const auto lock = standin().lockState();
            auto& copies = standin().state<standin::StandinScriptCopies>();
            // The lookup is dereferenced unchecked, which holds because the project was seeded
            // just above and is looked up under the signed-in user's id.
            auto& project = *standin().state<standin::StandinWorkbenchProjects>().find(projectId, kUserId);
            copies.markCurrent(project, copies.addCopy(projectId).scriptCopyId);
        }
        EXPECT_EQ(awaitTask(store().takeOverProject(m_user, projectId)).kind,
                  WorkbenchSessionTakeoverResult::Kind::takenOver);
        open(projectId);
        EXPECT_TRUE(waitForFrame());
        return projectId;
    }

    // The app goes (as a kill would take it) and starts again over the same preferences.
    void restart() {
        // The window goes first and gate is cleared with it, since overlayShows reads a null gate
        // as no overlay. Replies still on the wire get time to end before the scope is dropped;
        // the result of that wait is ignored. The scope and the harness's container are both
        // released before a new scope is built, while m_backend stays and carries the saved
        // session over.
        m_window.reset();
        gate = nullptr;
        (void)waitUntil([this] { return m_api->httpClient().activeReplyCount() == 0; });
        m_scope.reset();
        m_harness.context.container.reset();
        buildSignedInRootScope(m_backend, m_user);
    }

    // Moves the stand-in's task clocks on, as the service's time passes while nobody asks.
    void passServiceTime(std::chrono::milliseconds duration) {
        // Two clocks have to move, one for the script copies and one for the AI tasks. The app's
        // clock is left alone, so none of the app's timers fire and the new state is seen at its
        // next read.
        const auto lock = standin().lockState();
        standin().state<standin::StandinScriptCopies>().advanceClock(duration.count());
        auto& tasks = standin().state<standin::StandinAiTasks>();
        tasks.manualNowMs = tasks.nowMs() + duration.count();
    }
    // Moves every clock a second at a time, whenever no request is on the wire, until done.
    [[nodiscard]] bool runClocksUntil(const std::function<bool()>& done) {
        // The condition is tested before a step, so the clocks stop as soon as it holds. They
        // stand still while a reply is open or no timer is waiting, so time does not run past a
        // request. Service time moves before the app's clock: a poll fired by the advance then
        // sees the task as it is after that second.
        return waitUntil([&] {
            if (done()) return true;
            if (m_api->httpClient().activeReplyCount() == 0 && m_clock.pendingCount() > 0) {
                passServiceTime(1s);
                m_clock.advance(1s);
            }
            return false;
        });
    }

    // Reads the preferences through the persistence, so it shows what a restart would find and not
    // what the running app holds in memory.
    std::optional<WorkbenchActiveSession> saved() {
        return awaitTask(scope().read(activeSessionPersistenceProvider)->load(m_user));
    }
    // A missing session gives an empty list too, so an empty result alone does not tell a finished
    // task from a session that is gone.
    std::vector<WorkbenchTaskRef> savedRefs() {
        const auto session = saved();
        return session ? session->taskRefs : std::vector<WorkbenchTaskRef>{};
    }
    bool overlayShows() { return gate && scaffold() && scaffold()->pageOverlay() != nullptr; }
    WorkbenchState stateOf(std::int64_t projectId) { return controller(projectId)->currentState(); }
    std::size_t taskReads() { return standin().requestsMatching("GET", kTaskPattern).size(); }

    // Starts the script generation of the page and waits until its task is saved with the session.
    std::int64_t startScriptGeneration(std::int64_t projectId, QCoro::Task<WorkbenchCommandOutcome<>>& command) {
        // The command is handed out through the reference because the caller has to keep it: it
        // runs on while the test restarts the app, and is checked for having ended afterwards. The
        // result is 0 when no reference was saved, which callers rule out with ASSERT_GT before
        // they use savedRefs().front().
        command = scope().read(scriptStepControllerProvider, projectId)->generateScript(QStringLiteral("一个灯塔看守人"), {});
        EXPECT_TRUE(waitUntil([&] { return !savedRefs().empty(); }));
        const auto refs = savedRefs();
        return refs.empty() ? 0 : refs.front().taskId;
    }

    // EXPECT does not leave the function, so an empty list is answered with a blank asset instead
    // of reading front() of an empty vector.
    WorkbenchAsset firstPerson(std::int64_t projectId) {
        const auto state = stateOf(projectId);
        EXPECT_FALSE(state.personAssets.empty());
        return state.personAssets.empty() ? WorkbenchAsset{} : state.personAssets.front();
    }
    // The failure's notice is a toast, which the page clears from its state once shown; `expected`
    // empty: no failure toast since `toastsBefore`.
    void expectFailureNotice(qsizetype toastsBefore, WorkbenchRecoverableTaskType type, const QString& expected,
                             const WorkbenchState& state) {
        // Toasts pile up over the cases of a test, so the ones shown before are cut off: with
        // toastsBefore at 2 and three texts in the list, just the third is looked at.
        const QStringList shown = toastTexts().mid(toastsBefore);
        if (expected.isEmpty()) {
            EXPECT_FALSE(shown.contains(taskFailureMessage(type))) << shown.join(u'|').toStdString();
        } else {
            EXPECT_TRUE(shown.contains(expected)) << shown.join(u'|').toStdString();
        }
        // The page may or may not have cleared the notice by now, so both an empty one and the
        // expected text pass; another text does not.
        EXPECT_TRUE(state.notice.isEmpty() || state.notice == expected) << state.notice.toStdString();
    }
    std::string storedStatusOf(const WorkbenchAsset& asset) {
        const auto lock = standin().lockState();
        for (const auto& [id, copy] : standin().state<standin::StandinScriptCopies>().copies)
            for (const auto& held : copy.people)
                if (QString::number(held.assetId) == asset.id) return held.generationStatus;
        return {};
    }
};

TEST_F(SupervisedTaskRestartTest, AScriptGenerationIsSavedWithItsProjectAndFollowedAgainAfterARestart) {
    struct Case {
        const char* name;
        std::chrono::milliseconds passedWhileDown;  // service time while no app runs
        std::string failWith;                       // the task ends failed with this text
        bool overlayResumes;
        bool typesMeanwhile;  // the page's script text holds an edit not saved yet when the task ends
        bool scriptLands;
        QString notice;
    };
    // The downtime decides the path: after 10 s the task still runs and the overlay must return,
    // after 30 s it has ended and the result is taken up without one. The last case lets the task
    // succeed but expects neither a script nor a notice, because the user's own text is in the
    // way.
    const Case cases[] = {
        {"still running at the restart", 10s, "", true, false, true, QString()},
        {"succeeded while the app was down", 30s, "", false, false, true, QString()},
        {"failed while the app was down", 30s, "模型繁忙", false, false, false, QStringLiteral("剧本生成失败，请稍后重试")},
        {"an unsaved script text is kept over the result", 10s, "", true, true, false, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            const auto lock = standin().lockState();
            // Set in each round, also to the empty text, so a failure meant for one case cannot
            // reach the next.
            standin().state<standin::StandinScriptCopies>().failNextTaskWith = c.failWith;
        }
        const auto projectId = openSavedProject(false);
        // Gives command a finished value, which startScriptGeneration then replaces. The lambda
        // captures nothing, so its coroutine does not depend on the temporary closure.
        QCoro::Task<WorkbenchCommandOutcome<>> command = []() -> QCoro::Task<WorkbenchCommandOutcome<>> {
            co_return WorkbenchCommandOutcome<>::cancelled();
        }();
        const auto taskId = startScriptGeneration(projectId, command);
        ASSERT_GT(taskId, 0);
        const auto ref = savedRefs().front();
        EXPECT_EQ(ref.scopeKind, WorkbenchTaskScopeKind::project);
        EXPECT_EQ(ref.projectId, projectId);
        EXPECT_EQ(ref.type, WorkbenchRecoverableTaskType::scriptGeneration);
        ASSERT_TRUE(waitUntil([&] { return overlayShows(); })) << "the generation blocks the page";

        restart();
        EXPECT_TRUE(waitUntil([&] { return command.isReady(); })) << "the command ended with its app";
        passServiceTime(c.passedWhileDown);
        ASSERT_EQ(savedRefs().size(), 1u) << "the reference outlives the app";
        // Both counts are taken after the old app is gone and before the page opens, so what is
        // added to them later comes from the new app.
        const auto readsBefore = taskReads();
        const auto toastsBefore = toastTexts().size();
        open(projectId);
        ASSERT_TRUE(waitForFrame());
        if (c.overlayResumes) {
            ASSERT_TRUE(waitUntil([&] { return overlayShows(); })) << "the overlay comes back while the task runs";
            EXPECT_EQ(stateOf(projectId).busy, WorkbenchBusy::script);
        }
        const auto identity = draftIdentityOf(controller(projectId)->currentViewState());
        const auto scriptDraft = pageDraftKey(identity, WorkbenchDraftKind::scriptText);
        if (c.typesMeanwhile) {
            // The edit is made after the overlay is back and before the clocks run, so it is
            // already in the registry when the result arrives.
            scope().read(workbenchDraftRegistryProvider, identity)->editDraft(scriptDraft, {.text = QStringLiteral("我自己写的开头")});
        }
        ASSERT_TRUE(runClocksUntil([&] { return savedRefs().empty(); }));
        // The reference can leave the saved session before the page has dropped its overlay and
        // busy mark, so the page is waited for separately.
        ASSERT_TRUE(waitUntil([&] { return !overlayShows() && stateOf(projectId).busy == WorkbenchBusy::none; }));
        const auto state = stateOf(projectId);
        EXPECT_FALSE(state.blockingTask);
        EXPECT_EQ(state.scriptCopyId.has_value(), c.scriptLands);
        if (c.scriptLands) {
            EXPECT_FALSE(state.scriptEpisodes.empty()) << "the generated script is shown";
            // An exact count works because the log is cleared at the end of each case.
            EXPECT_EQ(standin().requestsMatching("GET", kCopyDetailPattern).size(), 1u) << "its copy was applied once";
        }
        expectFailureNotice(toastsBefore, WorkbenchRecoverableTaskType::scriptGeneration, c.notice, state);
        EXPECT_GT(taskReads(), readsBefore) << "the new app read the task again";
        if (c.typesMeanwhile) {
            EXPECT_EQ(scope().read(workbenchDraftRegistryProvider, identity)->requireDraft(scriptDraft).current.text,
                      QStringLiteral("我自己写的开头"));
            EXPECT_TRUE(standin().requestsMatching("GET", kCopyDetailPattern).empty()) << "the result was not read";
        }
        // The page is closed and the app settled before the log is cleared, so late requests of
        // this case are not counted in the next one.
        m_window.reset();
        gate = nullptr;
        settle();
        standin().clearLog();
    }
}

TEST_F(SupervisedTaskRestartTest, AMainImageGenerationIsFollowedAgainAfterARestartAndAFailureLeavesNoBusyMark) {
    struct Case {
        const char* name;
        std::chrono::milliseconds passedWhileDown;
        std::string endStatus;  // "" while it still runs at the restart
        QString generationStatus;
        QString notice;
    };
    // In the failed case 1 s of downtime is far below the 20 s the task runs, so its end comes
    // from finishAssetTask and not from the clock.
    const Case cases[] = {
        {"still running at the restart", 10s, "", QStringLiteral("generated"), QString()},
        {"succeeded while the app was down", 30s, "", QStringLiteral("generated"), QString()},
        {"failed while the app was down", 1s, "failed", QStringLiteral("failed"), QStringLiteral("图片生成失败，请稍后重试")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto projectId = openSavedProject(true);
        const auto asset = firstPerson(projectId);
        const auto copyId = *stateOf(projectId).scriptCopyId;
        auto command = scope().read(assetStepControllerProvider, projectId)->generateAssetMainImage(asset);
        // The scheduler takes its turns on the app's clock.
        ASSERT_TRUE(waitUntil([&] {
            // Runs what is due without moving the time. The wait also ends when the command is
            // ready, so a command that stops early is reported below and not waited for in vain.
            m_clock.advance(0ms);
            return !savedRefs().empty() || command.isReady();
        }));
        // An image task runs for 20 s of service time, which has not moved yet, so a command that
        // is ready here did not get to follow it. FAIL leaves the test with the outcome and the
        // toasts as the explanation.
        if (command.isReady()) {
            const auto outcome = awaitTask(command);
            FAIL() << int(outcome.status) << " " << outcome.message.value_or(QString()).toStdString() << " "
                   << toastTexts().join(u'|').toStdString();
        }
        const auto ref = savedRefs().front();
        EXPECT_EQ(ref.scopeKind, WorkbenchTaskScopeKind::copy);
        EXPECT_EQ(ref.scriptCopyId, copyId);
        EXPECT_EQ(ref.type, WorkbenchRecoverableTaskType::assetImageGeneration);

        restart();
        EXPECT_TRUE(waitUntil([&] {
            m_clock.advance(0ms);  // the scheduler's last turns
            return command.isReady();
        })) << "the command ended with its app";
        if (!c.endStatus.empty()) {
            // The task is ended under the lock and the block closes before passServiceTime, which
            // takes the lock itself.
            const auto lock = standin().lockState();
            standin::finishAssetTask(standin(), ref.taskId, c.endStatus);
        }
        passServiceTime(c.passedWhileDown);
        const auto toastsBefore = toastTexts().size();
        open(projectId);
        ASSERT_TRUE(waitForFrame());
        ASSERT_TRUE(runClocksUntil([&] { return savedRefs().empty(); }));
        // The status is waited for after the reference has gone, since the saved session and the
        // page's assets need not change in the same turn.
        ASSERT_TRUE(waitUntil([&] { return firstPerson(projectId).generationStatus == c.generationStatus; }))
            << firstPerson(projectId).generationStatus.toStdString();
        const auto state = stateOf(projectId);
        if (c.endStatus.empty()) {
            EXPECT_FALSE(firstPerson(projectId).imageUrl.isEmpty()) << "the image landed";
        }
        expectFailureNotice(toastsBefore, WorkbenchRecoverableTaskType::assetImageGeneration, c.notice, state);
        EXPECT_EQ(state.busy, WorkbenchBusy::none);
        EXPECT_TRUE(state.imageGenerationKeys.empty());
        EXPECT_EQ(QString::fromStdString(storedStatusOf(asset)), c.generationStatus);
        m_window.reset();
        gate = nullptr;
        settle();
    }
}

TEST_F(SupervisedTaskRestartTest, ABlockRecoveryPutUpGoesWithItWhenAnotherSessionTookOver) {
    const auto projectId = openSavedProject(false);
    QCoro::Task<WorkbenchCommandOutcome<>> command = []() -> QCoro::Task<WorkbenchCommandOutcome<>> {
        co_return WorkbenchCommandOutcome<>::cancelled();
    }();
    ASSERT_GT(startScriptGeneration(projectId, command), 0);
    restart();
    ASSERT_TRUE(waitUntil([&] { return command.isReady(); }));
    passServiceTime(10s);
    open(projectId);
    ASSERT_TRUE(waitForFrame());
    ASSERT_TRUE(waitUntil([&] { return overlayShows(); }));

    // Another session replaces the saved one while recovery still follows the task (as another
    // start of the app would); this page and its controller stay.
    const auto page = controller(projectId);
    // Just the session id changes; the task references stay in the record. What recovery meets is
    // therefore a session that is no longer its own, not a task that has vanished.
    ActiveWorkbenchSessionPersistence::Transform replace = [](const WorkbenchActiveSession& stored) {
        WorkbenchActiveSession other = stored;
        other.sessionId = QStringLiteral("another-start");
        return other;
    };
    // Written straight through the persistence and not through the store, so the running app is
    // not told of the change by its own session store.
    ASSERT_TRUE(awaitTask(scope().read(activeSessionPersistenceProvider)->update(m_user, replace)));
    ASSERT_TRUE(runClocksUntil([&] { return !page->currentState().blockingTask; }))
        << "the page is not left covered";
    EXPECT_EQ(page->currentState().busy, WorkbenchBusy::none);
    // The same controller must have lifted the block; a rebuilt one would start without it and
    // prove nothing.
    EXPECT_EQ(controller(projectId), page);
}

TEST_F(SupervisedTaskRestartTest, TwoObserversOfOneTaskShareOnePollPerRound) {
    {
        const auto lock = standin().lockState();
        // With reads 30 s apart, the reads at 30 s and 60 s still find the task running, so both
        // counted rounds are ordinary ones and the end comes later.
        standin().state<standin::StandinScriptCopies>().taskRunningMs = 80000;  // three rounds and more
    }
    const auto projectId = openSavedProject(false);
    QCoro::Task<WorkbenchCommandOutcome<>> command = []() -> QCoro::Task<WorkbenchCommandOutcome<>> {
        co_return WorkbenchCommandOutcome<>::cancelled();
    }();
    const auto taskId = startScriptGeneration(projectId, command);
    ASSERT_GT(taskId, 0);
    // A second party follows the same task: the page's own wait and this one share the polling.
    auto second = observeScriptTask(scope().read(workbenchTaskObserverProvider), projectId, taskId);
    ASSERT_TRUE(waitUntil([&] { return taskReads() >= 1 && m_api->httpClient().activeReplyCount() == 0; }));
    // The reads up to here are the baseline, so the rounds below count just what they add: first +
    // 1, then first + 2.
    const auto first = taskReads();
    const auto supervisor = scope().read(workbenchTaskSupervisorProvider)->supervisor;
    for (int round = 1; round <= 2; ++round) {
        // Once the polling waits for its next round.
        ASSERT_TRUE(waitUntil([&] {
            // One pending wait for two observers is the sharing itself. Waiting for it also makes
            // sure the timer is set before the clock moves; an advance made earlier would miss it.
            return supervisor->scopeRegistry().pendingWaitCount(projectId) == 1 &&
                   m_api->httpClient().activeReplyCount() == 0;
        }));
        passServiceTime(30s);
        m_clock.advance(30s);
        ASSERT_TRUE(waitUntil([&] { return taskReads() >= first + round && m_api->httpClient().activeReplyCount() == 0; }));
        // Gives a second, unshared read the chance to show up; without these turns the exact count
        // below could pass too early.
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(taskReads(), first + round) << "one read per round for both observers";
    }
    ASSERT_TRUE(runClocksUntil([&] { return second.isReady() && command.isReady(); }));
    const auto observed = awaitTask(second);
    ASSERT_TRUE(observed.task);
    EXPECT_EQ(observed.task->status, SupervisedTaskStatus::success);
    EXPECT_EQ(awaitTask(command).status, WorkbenchCommandStatus::applied);
    EXPECT_TRUE(savedRefs().empty()) << "a finished task leaves the session";
}

}  // namespace
}  // namespace corvane::testing
