#include "app/workbench/script/script_copy_controller.h"

#include "app/core/app_exceptions.h"
#include "standin/fault.h"
#include "tests/script/script_command_support.h"

#include <gtest/gtest.h>

#include <chrono>

namespace corvane {
namespace {

using corvane::testing::awaitTask;
using corvane::testing::ScriptCommandFixture;

const std::string kSwitchPattern = "/api/mobile/v2/workbench/projects/{id}/current-script-copy";
const std::string kReplicatePattern = "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}/replicate";
using Outcome = WorkbenchCommandOutcome<>;

// A delay this long does not run out, so the request stays open until releaseHeldRequests() and
// overlaps do not depend on timing.
standin::Fault heldUntilReleased() {
    standin::Fault fault;
    fault.delay = std::chrono::milliseconds::max();
    return fault;
}

class ScriptCopyCommandsTest : public ScriptCommandFixture {
public:
    ScriptCopyCommandsTest() : m_projectId(seedScriptProject(3)), m_copyIds(copyIdsOf(m_projectId)) {
        openProject(m_projectId);
    }

    ScriptCopyController& copyCommands() { return controller->copies(); }

    std::int64_t m_projectId;
    std::vector<std::int64_t> m_copyIds;
};

TEST_F(ScriptCopyCommandsTest, ReplicationMakesANewCurrentCopyAndRefusesASecondMeanwhile) {
    standin().injectFault("POST", kReplicatePattern, heldUntilReleased());
    auto first = copyCommands().replicateScriptCopy(m_copyIds[0]);
    // Makes sure the first replication has reached the service before the second is tried. The
    // second is then refused by the command itself, as the single POST counted below confirms.
    ASSERT_TRUE(testing::waitUntilHeld(standin(), 1));
    const Outcome second = awaitTask(copyCommands().replicateScriptCopy(m_copyIds[0]));
    EXPECT_EQ(second, Outcome::blocked(WorkbenchCommandReason::duplicate, QStringLiteral("正在复刻剧本副本")));

    standin().releaseHeldRequests();
    EXPECT_EQ(awaitTask(first), Outcome::applied());
    EXPECT_EQ(countRequests("POST", kReplicatePattern), 1u);
    const auto now = copyIdsOf(m_projectId);
    ASSERT_EQ(now.size(), 4u);
    // The new copy has the last id in the list and becomes the page's copy; the step moves on from
    // script, where openProject() left it, to assets.
    EXPECT_EQ(state.scriptCopyId, now.back());
    EXPECT_EQ(state.notice, QStringLiteral("副本复刻完成"));
    EXPECT_EQ(state.currentStep, WorkbenchStep::assets);
    EXPECT_EQ(state.scriptCopies.size(), 4u);
    EXPECT_EQ(std::count_if(state.scriptCopies.begin(), state.scriptCopies.end(), [](const auto& c) { return c.current; }), 1);
    EXPECT_FALSE(copyCommands().isReplicating());
}

TEST_F(ScriptCopyCommandsTest, SwitchingToTheCurrentCopySendsNothing) {
    // Being on the copy already counts as applied, while id 0 is refused as invalid. The zero
    // count at the end covers both calls.
    EXPECT_EQ(awaitTask(copyCommands().switchScriptCopy(*state.scriptCopyId)), Outcome::applied());
    EXPECT_EQ(awaitTask(copyCommands().switchScriptCopy(0)),
              Outcome::blocked(WorkbenchCommandReason::validation, QStringLiteral("剧本副本无效")));
    EXPECT_EQ(countRequests("PUT", kSwitchPattern), 0u);
}

TEST_F(ScriptCopyCommandsTest, ThreeFastSwitchesSendTheFirstAndTheLastAndOnlyTheLastApplies) {
    standin().injectFault("PUT", kSwitchPattern, heldUntilReleased());
    auto first = copyCommands().switchScriptCopy(m_copyIds[1]);
    // The first PUT has to be out before the other switches start. They then wait behind it, and
    // the newest replaces the one before, so the switch to m_copyIds[2] is never sent.
    ASSERT_TRUE(testing::waitUntil([&] { return countRequests("PUT", kSwitchPattern) == 1; }));
    auto second = copyCommands().switchScriptCopy(m_copyIds[2]);
    auto third = copyCommands().switchScriptCopy(m_copyIds[1]);
    standin().releaseHeldRequests();

    EXPECT_EQ(awaitTask(third), Outcome::applied());
    // Stale although it asked for the same copy as the third: the order of the commands decides,
    // not the copy id.
    EXPECT_EQ(awaitTask(first), Outcome::stale());
    EXPECT_EQ(awaitTask(second), Outcome::stale());
    const auto sent = standin().requestsMatching("PUT", kSwitchPattern);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(sent[0].body).at("scriptCopyId"), m_copyIds[1]);
    EXPECT_EQ(nlohmann::json::parse(sent[1].body).at("scriptCopyId"), m_copyIds[1]);
    EXPECT_EQ(state.scriptCopyId, m_copyIds[1]);
    EXPECT_EQ(state.notice, QStringLiteral("已切换剧本副本"));
}

// The state must not move to a copy the service never switched to.
TEST_F(ScriptCopyCommandsTest, AFailedSwitchRequestKeepsTheCopyAndSaysSo) {
    const auto before = state.scriptCopyId;
    // The fault is spent on one request, which is why the same switch goes through further down.
    standin().injectFault("PUT", kSwitchPattern, standin::Fault::status(500));
    EXPECT_EQ(awaitTask(copyCommands().switchScriptCopy(m_copyIds[2])),
              Outcome::failed(WorkbenchCommandReason::unknown, QStringLiteral("剧本副本切换失败，请重试")));
    EXPECT_EQ(state.scriptCopyId, before);

    // The coordinator is not left stuck: the next switch goes out and applies.
    EXPECT_EQ(awaitTask(copyCommands().switchScriptCopy(m_copyIds[2])), Outcome::applied());
    EXPECT_EQ(state.scriptCopyId, m_copyIds[2]);
}

TEST_F(ScriptCopyCommandsTest, RegenerationListsItsTaskAndEndsOnTheResultCopy) {
    // Copied out now, because the page's copy id changes to the result copy when the task ends.
    const std::int64_t source = *state.scriptCopyId;
    auto run = copyCommands().regenerateScript(QStringLiteral("让结局更温暖"));
    ASSERT_TRUE(testing::waitUntil([&] { return !state.scriptConversation.empty(); }));
    EXPECT_EQ(state.scriptConversation.front().status, WorkbenchScriptConversationStatus::pending);
    EXPECT_EQ(state.scriptConversation.front().sourceScriptCopyId, source);
    EXPECT_EQ(state.notice, QStringLiteral("AI 正在按修改要求重新生成剧本..."));

    EXPECT_EQ(finish(run), Outcome::applied());
    // Still one entry: the pending one was updated in place to success, with the result copy's id
    // filled in.
    ASSERT_EQ(state.scriptConversation.size(), 1u);
    const auto& entry = state.scriptConversation.front();
    EXPECT_EQ(entry.status, WorkbenchScriptConversationStatus::success);
    EXPECT_EQ(entry.text, QStringLiteral("让结局更温暖"));
    EXPECT_EQ(entry.resultScriptCopyId, state.scriptCopyId);
    EXPECT_NE(state.scriptCopyId, source);
    EXPECT_EQ(state.notice, QStringLiteral("剧本重新生成完成"));
    EXPECT_EQ(state.busy, WorkbenchBusy::none);
    const auto body = nlohmann::json::parse(
        standin().requestsMatching("POST", "/api/mobile/v2/workbench/projects/{id}/script-copies/generate").back().body);
    EXPECT_EQ(body.at("taskMode"), "regenerate");
    EXPECT_EQ(body.at("scriptCopyId"), source);
    EXPECT_EQ(body.at("ideaText"), "让结局更温暖");
}

TEST_F(ScriptCopyCommandsTest, RegenerationFailuresAndRefusals) {
    // Each refusal sets up one condition and clears the one before, so only that one can be the
    // reason: blank text, a busy page, a locked copy. Being busy with assets blocks too, so the
    // check is not limited to script work.
    EXPECT_EQ(awaitTask(copyCommands().regenerateScript(QStringLiteral("  "))),
              Outcome::blocked(WorkbenchCommandReason::validation, QStringLiteral("重新生成条件不完整")));
    state = state.copyWith({.busy = WorkbenchBusy::assets});
    EXPECT_EQ(awaitTask(copyCommands().regenerateScript(QStringLiteral("改"))),
              Outcome::blocked(WorkbenchCommandReason::duplicate, QStringLiteral("已有任务正在处理中")));
    state = state.copyWith({.busy = WorkbenchBusy::none, .scriptLocked = true});
    EXPECT_EQ(awaitTask(copyCommands().regenerateScript(QStringLiteral("改"))),
              Outcome::blocked(WorkbenchCommandReason::validation, QStringLiteral("当前剧本副本已锁定，只能查看")));
    state = state.copyWith({.scriptLocked = false});

    {
        const auto lock = standin().lockState();
        standin().state<standin::StandinScriptCopies>().failNextTaskWith = "修改要求无法理解";
    }
    // The task's own error text reaches both the outcome and the entry, unlike a failed switch,
    // which has a fixed message. The single entry below also shows that the three refusals added
    // none.
    auto failed = copyCommands().regenerateScript(QStringLiteral("改"));
    EXPECT_EQ(finish(failed), Outcome::failed(WorkbenchCommandReason::unknown, QStringLiteral("修改要求无法理解")));
    ASSERT_EQ(state.scriptConversation.size(), 1u);
    EXPECT_EQ(state.scriptConversation.front().status, WorkbenchScriptConversationStatus::failed);
    EXPECT_EQ(state.scriptConversation.front().message, QStringLiteral("修改要求无法理解"));
    EXPECT_EQ(state.busy, WorkbenchBusy::none);
}

TEST(ScriptConversationEntries, UpsertKeepsOneEntryPerTaskInCreationOrder) {
    const auto entry = [](std::int64_t task, std::int64_t at) {
        return ScriptConversationEntry{.taskId = task, .sourceScriptCopyId = 3, .createdAtMs = at};
    };
    // Task 2 goes in first with time 200, then task 1 with time 100. The list comes out as 1, 2,
    // so creation time decides the place, not arrival.
    auto entries = upsertConversationEntry({}, entry(2, 200));
    entries = upsertConversationEntry(entries, entry(1, 100));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].taskId, 1);
    EXPECT_EQ(entries[1].taskId, 2);

    // With the same task id the entry is replaced where it stands, at index 1, and the list stays
    // at two.
    auto again = entry(2, 200);
    again.pendingCopyId = 9;
    entries = upsertConversationEntry(entries, again);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].pendingCopyId, 9);

    // Zero is refused as a task id and as a pending copy id; having no pending copy is an empty
    // optional instead.
    EXPECT_THROW(makeScriptConversationEntry(entry(0, 1)), ArgumentError);
    auto badPending = entry(4, 1);
    badPending.pendingCopyId = 0;
    EXPECT_THROW(makeScriptConversationEntry(badPending), ArgumentError);
}

TEST_F(ScriptCopyCommandsTest, ACancelledRegenerationFinishesItsEntryWithoutAResultCopy) {
    // Has to be in place before the regeneration starts. The first poll cancels the task in the
    // store and returns it in that state, so the client learns of the cancellation from an
    // ordinary poll.
    standin().route("GET", "/api/mobile/v2/workbench/ai-tasks/{id}",
                    [this](const standin::StandinRequest& request) {
                        auto& store = standin().state<standin::StandinScriptCopies>();
                        const auto id = std::stoll(request.pathParam("id"));
                        store.cancelTask(id);
                        return standin::ok(standin::StandinScriptCopies::taskJson(store.tasks.at(id)));
                    },
                    standin::StandinServer::Access::Bearer);
    const std::int64_t source = *state.scriptCopyId;
    auto run = copyCommands().regenerateScript(QStringLiteral("加一场雨"));
    EXPECT_EQ(finish(run), Outcome::cancelled());
    ASSERT_EQ(state.scriptConversation.size(), 1u);
    const auto& entry = state.scriptConversation.front();
    EXPECT_EQ(entry.status, WorkbenchScriptConversationStatus::cancelled);
    EXPECT_EQ(entry.message, QStringLiteral("剧本重新生成已取消"));
    // The copy meant for the result stays on the entry as pending, but as none was produced the
    // page keeps its source copy.
    EXPECT_TRUE(entry.pendingCopyId);
    EXPECT_FALSE(entry.resultScriptCopyId);
    EXPECT_EQ(state.scriptCopyId, source);
    EXPECT_EQ(state.notice, QStringLiteral("剧本重新生成已取消"));
    EXPECT_FALSE(state.scriptTaskId);
}

TEST_F(ScriptCopyCommandsTest, ACopyChangeAnnouncedByTheServiceIsFoldedIn) {
    awaitTask(copyCommands().onScriptCopyChanged(m_projectId, m_copyIds[2]));
    EXPECT_EQ(state.scriptCopyId, m_copyIds[2]);
    EXPECT_EQ(state.currentStep, WorkbenchStep::assets);
    // The copy id is a valid one of the open project, so the foreign project id is the only reason
    // for this change to be ignored.
    awaitTask(copyCommands().onScriptCopyChanged(m_projectId + 1000, m_copyIds[1]));
    EXPECT_EQ(state.scriptCopyId, m_copyIds[2]);
}

}  // namespace
}  // namespace corvane
