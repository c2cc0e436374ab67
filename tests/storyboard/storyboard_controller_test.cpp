#include "app/workbench/core/project_command_queue.h"
#include "app/workbench/script/script_state_folds.h"
#include "app/workbench/storyboard/controller/script_copy_content_controller.h"
#include "app/workbench/storyboard/controller/storyboard_controller.h"
#include "app/workbench/storyboard/records/shot_mutations.h"
#include "app/workbench/storyboard/controller/storyboard_task_gateway.h"
#include "standin/fault.h"
#include "tests/storyboard/storyboard_support.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using corvane::testing::awaitTask;
using corvane::testing::StoryboardFixture;

// The task list is handed over through a lambda that reads m_tasks on each call, so a test can
// fill it after the controller has been built.
class StoryboardCommandsTest : public StoryboardFixture {
public:
    StoryboardCommandsTest()
        : m_storyboards(std::make_shared<WorkbenchStoryboardController>(dependencies())),
          m_commands(StoryboardController::Dependencies{
              .target = m_target,
              .gateway = std::make_shared<StoryboardTaskGateway>(m_api),
              .storyboards = m_storyboards,
              .projectTasks = [this](std::int64_t) { return m_tasks; },
              .cancelQueuedTask =
                  [this](const QString& taskId) {
                      // Only records the id and reports success. No task is withdrawn anywhere, so
                      // m_cancelled shows exactly which ids the controller let through.
                      m_cancelled.push_back(taskId);
                      return true;
                  },
          }) {}

    // Fetches the list afresh through the repository and does not read m_state, so it sends a
    // request of its own. An index past the end throws and fails the test.
    StoryboardItem shotAt(std::size_t index) {
        const StoryboardList list = awaitTask(m_repository->fetchV2Storyboards(m_projectId, m_copyId));
        return list.items.at(index);
    }

    std::size_t deletesSent() { return standin().requestsMatching("DELETE", kStoryboardPattern).size(); }

    // Has to stay ahead of m_commands: members are initialised in declaration order, and
    // m_commands is given this pointer.
    std::shared_ptr<WorkbenchStoryboardController> m_storyboards;
    StoryboardController m_commands;
    std::vector<WorkbenchAiTaskSnapshot> m_tasks;
    std::vector<QString> m_cancelled;
};

TEST_F(StoryboardCommandsTest, DeletingChecksTheIdReloadsAndTellsAFailure) {
    // A placeholder or a state without its copy is refused before anything is sent.
    StoryboardItem placeholder{.id = QStringLiteral("storyboard-pending-1")};
    // Empties the log so that the zero checked below covers both refused calls and nothing from
    // the setup.
    standin().clearLog();
    EXPECT_EQ(awaitTask(m_commands.deleteStoryboard(placeholder)), WorkbenchCommandOutcome<>::blockedByValidation());
    // The id 31 is an ordinary one, so this refusal comes from the missing copy id alone. It is
    // put back afterwards because the real deletion needs it.
    m_state.scriptCopyId.reset();
    EXPECT_EQ(awaitTask(m_commands.deleteStoryboard(StoryboardItem{.id = QStringLiteral("31")})),
              WorkbenchCommandOutcome<>::blockedByValidation());
    m_state.scriptCopyId = m_copyId;
    EXPECT_EQ(deletesSent(), 0u);

    // A deletion removes the shot and reloads the list.
    const auto before = shotIds();
    const StoryboardItem gone = shotAt(1);
    EXPECT_EQ(awaitTask(m_commands.deleteStoryboard(gone)), WorkbenchCommandOutcome<>::applied());
    EXPECT_EQ(deletesSent(), 1u);
    EXPECT_EQ(shotIds().size(), before.size() - 1);
    // The size is asserted before the search, so an empty list cannot pass as one that merely
    // lacks the deleted shot.
    ASSERT_EQ(m_state.storyboardShots.size(), before.size() - 1);
    EXPECT_TRUE(std::none_of(m_state.storyboardShots.begin(), m_state.storyboardShots.end(),
                             [&](const StoryboardItem& item) { return item.id == gone.id; }));
    EXPECT_TRUE(m_state.notice.isEmpty());

    // A refused deletion, and a deletion whose reload fails, leave the notice.
    struct Case {
        const char* name;
        std::string method;
        std::string pattern;
    };
    // In the second row the DELETE itself goes through and only the list read after it fails. The
    // command still reports failure with the same notice, although the shot is gone from the
    // backend.
    for (const auto& c : std::vector<Case>{{"deletion refused", "DELETE", kStoryboardPattern},
                                           {"reload failed", "GET", kStoryboardsPattern}}) {
        SCOPED_TRACE(c.name);
        // Cleared for each row, or the notice of the first would satisfy the check of the second.
        m_state.notice.clear();
        // Read before the fault is set, since this read is a GET of the list and would run into
        // the second row's fault itself.
        const StoryboardItem item = shotAt(1);
        standin().injectFault(c.method, c.pattern, standin::Fault::business("storyboard_busy"));
        EXPECT_EQ(awaitTask(m_commands.deleteStoryboard(item)).status, WorkbenchCommandStatus::failed);
        EXPECT_EQ(m_state.notice, QString::fromUtf8(kStoryboardDeleteFailedNotice));
    }
}

TEST_F(StoryboardCommandsTest, ADeletionEndingAfterAProjectSwitchIsStale) {
    const StoryboardItem item = shotAt(1);
    const auto shots = m_state.storyboardShots;
    standin().injectFault("DELETE", kStoryboardPattern, standin::Fault::hold());
    auto deleting = m_commands.deleteStoryboard(item);
    // Makes sure the request has left before the project changes. Switching earlier would test a
    // command that starts in the wrong project, not one that ends in it.
    ASSERT_TRUE(testing::waitUntilHeld(standin(), 1));
    m_state.projectId = m_projectId + 1000;
    // Drops the list read made by shotAt, so a GET in the log after this point can only be a
    // reload.
    standin().clearLog();
    standin().releaseHeldRequests();
    // The deletion was accepted by the backend, yet the result belongs to a project that is no
    // longer open. So the outcome is stale, and the list and the notice stay as they were.
    EXPECT_EQ(awaitTask(deleting), WorkbenchCommandOutcome<>::stale());
    EXPECT_TRUE(standin().requestsMatching("GET", kStoryboardsPattern).empty()) << "no reload for another project";
    EXPECT_EQ(m_state.storyboardShots, shots);
    EXPECT_TRUE(m_state.notice.isEmpty());
}

TEST_F(StoryboardCommandsTest, OnlyAQueuedRegenerationIsWithdrawn) {
    const auto task = [&](const char* id, WorkbenchAiTaskStatus status, WorkbenchAiTaskType type) {
        return WorkbenchAiTaskSnapshot{.taskId = QString::fromLatin1(id),
                                       .projectId = m_projectId,
                                       .taskType = type,
                                       .targetType = WorkbenchAiTaskTargetType::storyboard,
                                       .targetId = QStringLiteral("31"),
                                       .status = status};
    };
    // The second and third tasks each miss one condition: one has the right type but is already
    // running, the other is queued but is a first generation. Only the first task meets both.
    m_tasks = {task("queued", WorkbenchAiTaskStatus::queued, WorkbenchAiTaskType::storyboardRegeneration),
               task("running", WorkbenchAiTaskStatus::running, WorkbenchAiTaskType::storyboardRegeneration),
               task("generation", WorkbenchAiTaskStatus::queued, WorkbenchAiTaskType::storyboardGeneration)};
    struct Case {
        const char* taskId;
        WorkbenchCommandOutcome<> outcome;
    };
    // The last two ids are not in the task list at all. They are blocked in the same way as the
    // unsuitable tasks, without a notice and without reaching the cancel callback.
    for (const auto& c : std::vector<Case>{{"running", WorkbenchCommandOutcome<>::blockedWithoutCause()},
                                           {"generation", WorkbenchCommandOutcome<>::blockedWithoutCause()},
                                           {"unknown", WorkbenchCommandOutcome<>::blockedWithoutCause()},
                                           {"", WorkbenchCommandOutcome<>::blockedWithoutCause()}}) {
        SCOPED_TRACE(c.taskId);
        EXPECT_EQ(m_commands.cancelQueuedRegeneration(QString::fromLatin1(c.taskId)), c.outcome);
    }
    EXPECT_TRUE(m_cancelled.empty()) << "a running task is left alone";
    EXPECT_TRUE(m_state.notice.isEmpty());

    EXPECT_EQ(m_commands.cancelQueuedRegeneration(QStringLiteral("queued")), WorkbenchCommandOutcome<>::applied());
    EXPECT_EQ(m_cancelled, std::vector<QString>{QStringLiteral("queued")});
    EXPECT_EQ(m_state.notice, QString::fromUtf8(kStoryboardRegenerationWithdrawnNotice));
}

TEST_F(StoryboardCommandsTest, UnofferedActionsOnlyTellTheUserAndTheStyleChoiceIsShown) {
    const StoryboardItem item = shotAt(0);
    EXPECT_EQ(m_commands.cancelGeneration(item), WorkbenchCommandOutcome<>::blockedWithoutCause());
    EXPECT_EQ(m_state.notice, QString::fromUtf8(kStoryboardCancelUnsupportedNotice));
    // The first argument comes back unchanged, not the version passed second, so a caller that
    // stores the result keeps the current shot.
    EXPECT_EQ(m_commands.restoreStoryboardVersion(item, shotAt(1)), item);
    EXPECT_EQ(m_state.notice, QString::fromUtf8(kStoryboardRestoreUnsupportedNotice));

    const WorkbenchVisualStyle style{.styleId = 4, .name = QStringLiteral("水墨")};
    EXPECT_EQ(m_commands.selectStoryboardStyle(style), WorkbenchCommandOutcome<>::applied());
    EXPECT_EQ(m_state.selectedStyle, style);
    // The notice is made from the chosen style's name, here 水墨 after the fixed words.
    EXPECT_EQ(m_state.notice, QStringLiteral("已选择水墨"));
}

// Adds the content controller for saving, adding, ordering and deleting shots, on a state that
// already has a script version and a loaded storyboard list.
class ShotCommandsTest : public StoryboardCommandsTest {
public:
    ShotCommandsTest()
        : m_content(ScriptCopyContentController::Dependencies{
              .target = m_target,
              .copies = m_copies,
              .queue = std::make_shared<ProjectCommandQueue>(),
              .storyboards = m_storyboards,
              .fold =
                  [](const WorkbenchState& state, const ScriptCopyDetail& detail) {
                      // The selection is applied first and the content on top of its result, so
                      // the state returned carries both from the same copy detail.
                      return applyScriptCopyContent(applyScriptCopySelection(state, detail),
                                                    scriptCopyContentFromDetail(detail));
                  },
          }) {
        // Without a script version the content commands are blocked before they send anything, as
        // a later test shows, so it is taken from the stored copy here.
        m_state.scriptVersion = storedCopy(m_copyId).scriptVersion;
        // Fills storyboardShots before the test body starts. Tests that compare a shot before and
        // after a save depend on it.
        awaitTask(m_storyboards->loadStoryboardsForCopy(m_projectId));
    }

    QCoro::Task<WorkbenchCommandOutcome<>> saveVisual(std::int64_t shotId, const QString& visual) {
        return m_content.saveShot(nlohmann::json{{"visual", visual.toStdString()}}, 1, shotId);
    }
    std::size_t shotUpdatesSent() {
        return standin().requestsMatching("PUT", std::string(kCopyPattern) + "/shots/{shotId}").size();
    }

    ScriptCopyContentController m_content;
};

TEST_F(ShotCommandsTest, ASavedShotOfAGeneratedCopyKeepsItsVideoAndTheListIsReadAgain) {
    const auto ids = shotIds();
    ASSERT_EQ(m_state.storyboardShots.front().status, StoryboardStatus::done);
    // The clip belongs to the first shot while the save below changes the second. Comparing it
    // afterwards shows that a save does not reset the shots it did not touch.
    const QString clip = m_state.storyboardShots.front().videoUrl;
    ASSERT_FALSE(clip.isEmpty());

    EXPECT_EQ(awaitTask(saveVisual(ids[1], QStringLiteral("雨停了"))), WorkbenchCommandOutcome<>::applied());
    EXPECT_EQ(m_state.notice, QString::fromUtf8(kShotSavedNotice));
    // The version in the state has to follow the stored copy after a save, as it does again after
    // the deletions in the next test.
    EXPECT_EQ(m_state.scriptVersion, storedCopy(m_copyId).scriptVersion);
    EXPECT_EQ(m_state.storyboardShots.front().status, StoryboardStatus::done) << "not reset to pending";
    EXPECT_EQ(m_state.storyboardShots.front().videoUrl, clip);
    EXPECT_EQ(m_state.storyboardShots[1].visualDescription, QStringLiteral("雨停了"));
}

TEST_F(ShotCommandsTest, AddingReorderingAndDeletingShotsEachTellTheirNoticeAndFoldTheCopyIn) {
    const auto episodes = storedCopy(m_copyId).episodes;
    const std::int64_t episodeId = episodes.at(0).at("episodeId").get<std::int64_t>();
    const auto shotsOfFirst = [&] {
        std::vector<std::int64_t> ids;
        for (const auto& episode : m_state.scriptEpisodes)
            if (episode.episodeId == episodeId)
                for (const auto& shot : episode.shots) ids.push_back(shot.shotId);
        return ids;
    };

    EXPECT_EQ(awaitTask(m_content.addShot(episodeId, 6)), WorkbenchCommandOutcome<>::applied());
    EXPECT_EQ(m_state.notice, QString::fromUtf8(kShotAddedNotice));
    const auto added = shotsOfFirst();
    // Three shots are deleted further down by index, so fewer would read past the end of the list.
    ASSERT_GE(added.size(), 3u);
    // Takes the last matching POST and checks that the 6 given to addShot went out as the
    // duration.
    const auto create = nlohmann::json::parse(standin().requestsMatching("POST", std::string(kCopyPattern) + "/shots").back().body);
    EXPECT_EQ(create.at("durationSeconds"), 6);

    std::vector<std::int64_t> reversed(added.rbegin(), added.rend());
    EXPECT_EQ(awaitTask(m_content.reorderShots(episodeId, reversed)), WorkbenchCommandOutcome<>::applied());
    EXPECT_EQ(m_state.notice, QString::fromUtf8(kShotsReorderedNotice));
    EXPECT_EQ(shotsOfFirst(), reversed);

    EXPECT_EQ(awaitTask(m_content.deleteShot(reversed[0])), WorkbenchCommandOutcome<>::applied());
    EXPECT_EQ(m_state.notice, QString::fromUtf8(kShotDeletedNotice));
    // For shots a, b, c, d the reversed order is d, c, b, a. The single deletion takes d and this
    // one takes c and b, so what remains is the reversed list from index 3, here just a. With
    // exactly three shots the expected rest is empty.
    EXPECT_EQ(awaitTask(m_content.deleteShots({reversed[1], reversed[2]})), WorkbenchCommandOutcome<>::applied());
    EXPECT_EQ(m_state.notice, QString::fromUtf8(kShotsDeletedNotice));
    EXPECT_EQ(shotsOfFirst(), std::vector<std::int64_t>(reversed.begin() + 3, reversed.end()));
    EXPECT_EQ(m_state.scriptVersion, storedCopy(m_copyId).scriptVersion);
}

TEST_F(ShotCommandsTest, ACopyWithoutStoryboardsShowsItsShotsAsPendingItems) {
    // Changed in the stored copy before the save, so the answer to the save is what tells the
    // controller that this copy has no storyboards.
    editStoredCopy(m_copyId, [](auto& copy) { copy.storyboardGenerated = false; });
    const auto ids = shotIds();
    EXPECT_EQ(awaitTask(saveVisual(ids[0], QStringLiteral("灯下的信"))), WorkbenchCommandOutcome<>::applied());
    // The items are now built from the copy's own shots: one for each shot, titled by its number,
    // so the first is 镜头1, and all without a generated state.
    ASSERT_EQ(m_state.storyboardShots.size(), ids.size());
    EXPECT_EQ(m_state.storyboardShots[0].title, QStringLiteral("镜头1"));
    EXPECT_EQ(m_state.storyboardShots[0].visualDescription, QStringLiteral("灯下的信"));
    EXPECT_EQ(m_state.storyboardShots[0].status, StoryboardStatus::pending);
    EXPECT_EQ(m_state.notice, QString::fromUtf8(kShotSavedNotice));
}

TEST_F(ShotCommandsTest, RefusedArgumentsSendNothingAndAMissingCopyCommitsNothing) {
    const auto ids = shotIds();
    standin().clearLog();
    struct Case {
        const char* name;
        nlohmann::json changed;
        std::int64_t shotVersion;
    };
    // Each row breaks one rule: an empty change, a field that cannot be saved this way and a shot
    // version of 0, which counts as none. All end as failed without a notice, and the count after
    // the loop shows that no update was sent.
    for (const auto& c : std::vector<Case>{{"no changed field", nlohmann::json::object(), 1},
                                           {"an unsupported field", {{"title", "x"}}, 1},
                                           {"no shot version", {{"visual", "x"}}, 0}}) {
        SCOPED_TRACE(c.name);
        const auto outcome = awaitTask(m_content.saveShot(c.changed, c.shotVersion, ids[0]));
        EXPECT_EQ(outcome.status, WorkbenchCommandStatus::failed);
        EXPECT_TRUE(m_state.notice.isEmpty());
    }
    EXPECT_EQ(shotUpdatesSent(), 0u);

    // A missing script version gives a different outcome from bad arguments: the command is
    // blocked, not failed, and again sends nothing.
    m_state.scriptVersion.reset();
    EXPECT_EQ(awaitTask(saveVisual(ids[0], QStringLiteral("a"))), WorkbenchCommandOutcome<>::blockedWithoutCause());
    EXPECT_EQ(shotUpdatesSent(), 0u);
}

TEST_F(ShotCommandsTest, AWaitingSaveIsReplacedByANewerOneOfTheSameShot) {
    const auto ids = shotIds();
    standin().injectFault("PUT", std::string(kCopyPattern) + "/shots/{shotId}", standin::Fault::hold());
    auto running = saveVisual(ids[0], QStringLiteral("先"));
    // The first save must be under way before the other two are made. They then wait behind it,
    // and only a waiting save can be replaced.
    ASSERT_TRUE(testing::waitUntilHeld(standin(), 1));
    // Both waiting saves are for the second shot, while the running one is for the first. The
    // newer takes the place of the older and leaves the running save alone.
    auto replaced = saveVisual(ids[1], QStringLiteral("旧"));
    auto newer = saveVisual(ids[1], QStringLiteral("新"));
    standin().releaseHeldRequests();
    EXPECT_EQ(awaitTask(running), WorkbenchCommandOutcome<>::applied());
    EXPECT_EQ(awaitTask(replaced), WorkbenchCommandOutcome<>::stale());
    EXPECT_EQ(awaitTask(newer), WorkbenchCommandOutcome<>::applied());
    // Three saves were asked for but only 先 and 新 were sent. The replaced one ends as stale
    // without a request of its own.
    EXPECT_EQ(shotUpdatesSent(), 2u);
    EXPECT_EQ(m_state.storyboardShots[1].visualDescription, QStringLiteral("新"));
}

}  // namespace
}  // namespace corvane
