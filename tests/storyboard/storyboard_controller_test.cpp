#include "app/workbench/storyboard/controller/storyboard_controller.h"
#include "app/workbench/storyboard/controller/storyboard_task_gateway.h"
#include "standin/fault.h"
#include "tests/storyboard/storyboard_support.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using corvane::testing::awaitTask;
using corvane::testing::StoryboardFixture;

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
                      m_cancelled.push_back(taskId);
                      return true;
                  },
          }) {}

    StoryboardItem shotAt(std::size_t index) {
        const StoryboardList list = awaitTask(m_repository->fetchV2Storyboards(m_projectId, m_copyId));
        return list.items.at(index);
    }

    std::size_t deletesSent() { return standin().requestsMatching("DELETE", kStoryboardPattern).size(); }

    std::shared_ptr<WorkbenchStoryboardController> m_storyboards;
    StoryboardController m_commands;
    std::vector<WorkbenchAiTaskSnapshot> m_tasks;
    std::vector<QString> m_cancelled;
};

TEST_F(StoryboardCommandsTest, DeletingChecksTheIdReloadsAndTellsAFailure) {
    // A placeholder or a state without its copy is refused before anything is sent.
    StoryboardItem placeholder{.id = QStringLiteral("storyboard-pending-1")};
    standin().clearLog();
    EXPECT_EQ(awaitTask(m_commands.deleteStoryboard(placeholder)), WorkbenchCommandOutcome<>::blockedByValidation());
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
    for (const auto& c : std::vector<Case>{{"deletion refused", "DELETE", kStoryboardPattern},
                                           {"reload failed", "GET", kStoryboardsPattern}}) {
        SCOPED_TRACE(c.name);
        m_state.notice.clear();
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
    ASSERT_TRUE(testing::waitUntilHeld(standin(), 1));
    m_state.projectId = m_projectId + 1000;
    standin().clearLog();
    standin().releaseHeldRequests();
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
    m_tasks = {task("queued", WorkbenchAiTaskStatus::queued, WorkbenchAiTaskType::storyboardRegeneration),
               task("running", WorkbenchAiTaskStatus::running, WorkbenchAiTaskType::storyboardRegeneration),
               task("generation", WorkbenchAiTaskStatus::queued, WorkbenchAiTaskType::storyboardGeneration)};
    struct Case {
        const char* taskId;
        WorkbenchCommandOutcome<> outcome;
    };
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
    EXPECT_EQ(m_commands.restoreStoryboardVersion(item, shotAt(1)), item);
    EXPECT_EQ(m_state.notice, QString::fromUtf8(kStoryboardRestoreUnsupportedNotice));

    const WorkbenchVisualStyle style{.styleId = 4, .name = QStringLiteral("水墨")};
    EXPECT_EQ(m_commands.selectStoryboardStyle(style), WorkbenchCommandOutcome<>::applied());
    EXPECT_EQ(m_state.selectedStyle, style);
    EXPECT_EQ(m_state.notice, QStringLiteral("已选择水墨"));
}

}  // namespace
}  // namespace corvane
