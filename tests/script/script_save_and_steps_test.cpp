#include "app/workbench/script/script_file_commands.h"
#include "app/workbench/script/script_file_controller.h"
#include "app/workbench/script/script_state_folds.h"
#include "app/workbench/script/script_step_controller.h"
#include "app/workbench/script/script_workspace_loader.h"
#include "app/workbench/script/step_loading.h"

#include "app/core/app_exceptions.h"
#include "app/workbench/copy/script_copy_loads.h"
#include "platform/completer.h"
#include "tests/script/script_command_support.h"

#include <gtest/gtest.h>

#include <utility>

namespace corvane {
namespace {

using corvane::testing::awaitTask;
using corvane::testing::failureOf;
using corvane::testing::messageOf;
using corvane::testing::ScriptCommandFixture;
using BoolOutcome = WorkbenchCommandOutcome<bool>;

class ScriptSaveTest : public ScriptCommandFixture {};

TEST_F(ScriptSaveTest, TheSameTextIsSavedOnceAndBlanksAreNeverSent) {
    openProject(seedScriptProject(1));
    EXPECT_EQ(awaitTask(controller->saveScriptDraft(QStringLiteral("第一幕"))), appliedWithTrue());
    // The same text equals lastSavedText, so the call reports success without a second persist and
    // the count stays at 1.
    EXPECT_EQ(awaitTask(controller->saveScriptDraft(QStringLiteral("第一幕"))), appliedWithTrue());
    EXPECT_EQ(persistedDrafts, 1);
    // Blank text also reports success, but it is neither persisted nor remembered: lastSavedText
    // below is still the first text.
    EXPECT_EQ(awaitTask(controller->saveScriptDraft(QStringLiteral(" \n "))), appliedWithTrue());
    EXPECT_EQ(persistedDrafts, 1);
    EXPECT_EQ(controller->saveLoopState().lastSavedText, QStringLiteral("第一幕"));

    // While the step is busy even new text is refused, and the caller sees blocked instead of
    // true.
    state = state.copyWith({.busy = WorkbenchBusy::script});
    EXPECT_EQ(awaitTask(controller->saveScriptDraft(QStringLiteral("第二幕"))),
              BoolOutcome::blocked(WorkbenchCommandReason::duplicate));
    EXPECT_EQ(persistedDrafts, 1);
}

TEST_F(ScriptSaveTest, ALocalDraftKeepsItsTextUntilTheProjectExists) {
    // A default state has no project id, so a save has nowhere to go and just remembers the text.
    state = WorkbenchState{};
    EXPECT_EQ(awaitTask(controller->saveScriptDraft(QStringLiteral("草稿"))), appliedWithTrue());
    EXPECT_EQ(persistedDrafts, 0);
    EXPECT_EQ(controller->saveLoopState().lastSavedText, QStringLiteral("草稿"));

    // The text remembered before the project existed counts as saved: repeating it persists
    // nothing, and the longer text after it is the first to be persisted (0, then 1).
    state = state.copyWith({.projectId = seedScriptProject(0)});
    EXPECT_EQ(awaitTask(controller->saveScriptDraft(QStringLiteral("草稿"))), appliedWithTrue());
    EXPECT_EQ(persistedDrafts, 0);
    EXPECT_EQ(awaitTask(controller->saveScriptDraft(QStringLiteral("草稿，续写"))), appliedWithTrue());
    EXPECT_EQ(persistedDrafts, 1);
}

TEST_F(ScriptSaveTest, TextTypedDuringASaveIsSavedByTheSameLoop) {
    openProject(seedScriptProject(1));
    platform::Completer<> gate;
    bool holdNext = true;
    // The captures live in the closure and not in the coroutine frame, so persistHook has to keep
    // this lambda while a call is suspended at the gate.
    persistHook = [&gate, &holdNext](std::int64_t) -> QCoro::Task<void> {
        // exchange hands back true once, so the first persist stops at the gate and later ones
        // return at once.
        if (!std::exchange(holdNext, false)) co_return;
        co_await gate.wait();
    };

    // Not awaited yet: the task runs up to the gate by itself, which the count of 1 on the next
    // line confirms.
    auto first = controller->saveScriptDraft(QStringLiteral("第一稿"));
    ASSERT_EQ(persistedDrafts, 1);
    auto second = controller->saveScriptDraft(QStringLiteral("第一稿，又加一句"));
    EXPECT_FALSE(second.isReady());  // it joined the running loop
    gate.complete();

    EXPECT_EQ(awaitTask(first), appliedWithTrue());
    EXPECT_EQ(awaitTask(second), appliedWithTrue());
    // One persist for the held text and one for the text that arrived meanwhile.
    EXPECT_EQ(persistedDrafts, 2);
    EXPECT_EQ(controller->saveLoopState().lastSavedText, QStringLiteral("第一稿，又加一句"));
    EXPECT_FALSE(controller->saveLoopState().runningLoop);
}

TEST_F(ScriptSaveTest, AFailedSaveSaysSoAndTriesAgainNextTime) {
    openProject(seedScriptProject(1));
    persistHook = [](std::int64_t) -> QCoro::Task<void> {
        throw StateError(QStringLiteral("queue full"));
        // Never reached, but it makes the lambda a coroutine, so the error travels in the returned
        // task and is not thrown by the call itself.
        co_return;
    };
    // The user sees the general message; the thrown "queue full" appears neither in the outcome
    // nor in the notice.
    EXPECT_EQ(awaitTask(controller->saveScriptDraft(QStringLiteral("一句"))),
              BoolOutcome::failed(WorkbenchCommandReason::unknown, QStringLiteral("剧本保存失败，请重试")));
    EXPECT_EQ(state.notice, QStringLiteral("剧本保存失败，请重试"));
    persistHook = nullptr;
    // A failed text is not taken as saved, so the same words are sent again: one failed attempt
    // plus this one makes 2.
    EXPECT_EQ(awaitTask(controller->saveScriptDraft(QStringLiteral("一句"))), appliedWithTrue());
    EXPECT_EQ(persistedDrafts, 2);
}

class ScriptFileCommandsTest : public ScriptCommandFixture {};

TEST_F(ScriptFileCommandsTest, ASecondFileReplacesTheFirst) {
    const std::int64_t projectId = seedScriptProject(0);
    openProject(projectId);
    auto& files = controller->files();
    EXPECT_EQ(awaitTask(files.uploadScriptFile(QByteArrayLiteral("旧稿"), QStringLiteral("旧稿.txt"))),
              WorkbenchCommandOutcome<>::applied());
    // Kept now because the second upload puts another file into state.inputFile.
    const auto firstId = state.inputFile->id;
    EXPECT_EQ(awaitTask(files.uploadScriptFile(QByteArrayLiteral("# 新稿"), QStringLiteral("新稿.md"))),
              WorkbenchCommandOutcome<>::applied());
    ASSERT_TRUE(state.inputFile);
    EXPECT_EQ(state.inputFile->name, QStringLiteral("新稿.md"));
    EXPECT_FALSE(state.scriptFileBusy);
    const auto deletions = standin().requestsMatching("DELETE", "/api/mobile/v2/workbench/projects/{id}/script-files/{fileId}");
    // One deletion for two uploads: the first upload had nothing to replace. The id in its path
    // shows that the old file went, not the new one.
    ASSERT_EQ(deletions.size(), 1u);
    EXPECT_NE(deletions.front().path.find(std::to_string(firstId)), std::string::npos);
    EXPECT_EQ(storedProject(projectId).file.value("name", std::string()), "新稿.md");

    EXPECT_EQ(awaitTask(files.deleteScriptFile()), WorkbenchCommandOutcome<>::applied());
    EXPECT_FALSE(state.inputFile);
    // With no file left in the state the command is refused with a message, where the call before
    // it was applied.
    EXPECT_EQ(awaitTask(files.deleteScriptFile()),
              WorkbenchCommandOutcome<>::blocked(WorkbenchCommandReason::validation, QStringLiteral("没有已上传的剧本文件")));
}

TEST_F(ScriptFileCommandsTest, FilesWaitWhileAGenerationRunsOrTheSlotIsHeld) {
    openProject(seedScriptProject(0));
    auto& files = controller->files();
    state = state.copyWith({.busy = WorkbenchBusy::script});
    EXPECT_EQ(awaitTask(files.uploadScriptFile(QByteArrayLiteral("稿"), QStringLiteral("a.md"))),
              WorkbenchCommandOutcome<>::blocked(WorkbenchCommandReason::duplicate, QStringLiteral("正在生成中，请稍后再试")));
    state = state.copyWith({.busy = WorkbenchBusy::none});
    // Holding the slot by hand stands for another file operation under way. Both refusals in this
    // test give the reason duplicate and differ in their message.
    const auto held = files.slot().beginScriptFileOperation();
    ASSERT_TRUE(held);
    EXPECT_EQ(awaitTask(files.uploadScriptFile(QByteArrayLiteral("稿"), QStringLiteral("a.md"))),
              WorkbenchCommandOutcome<>::blocked(WorkbenchCommandReason::duplicate, QStringLiteral("正在处理剧本文件，请稍候")));
    files.slot().endScriptFileOperation(*held);
    EXPECT_EQ(countRequests("POST", "/api/mobile/v2/workbench/projects/{id}/script-files"), 0u);
}

class StepLoadingTest : public ScriptCommandFixture {};

TEST_F(StepLoadingTest, EnteringAStepLoadsOnlyWhatTheStateLacks) {
    // One row of input state and expected effect.
    struct Case {
        const char* name;
        WorkbenchStep step;
        WorkbenchState state;
        // The row for the unsaved project has 0 here, and that keeps its assets loader from
        // running although the script is missing.
        std::optional<std::int64_t> projectVersion;
        const char* loaded;  // which loader ran, "" for none
        // True in just one row, the preview load; the assets and storyboard loads run and still
        // report false.
        bool result;
    };
    const WorkbenchState project = WorkbenchState{}.copyWith({.projectId = 12});
    const WorkbenchState withScript = project.copyWith({.scriptContent = QStringLiteral("剧本")});
    const WorkbenchState withScenes = project.copyWith({.sceneAssets = std::vector<WorkbenchAsset>{WorkbenchAsset{}}});
    const WorkbenchState withShots = project.copyWith({.storyboardShots = std::vector<StoryboardItem>{StoryboardItem{}}});
    const Case cases[] = {
        {"script", WorkbenchStep::script, project, 3, "", false},
        {"assets without a script", WorkbenchStep::assets, project, 3, "assets", false},
        {"assets with a script", WorkbenchStep::assets, withScript, 3, "", false},
        {"assets of an unsaved project", WorkbenchStep::assets, project, 0, "", false},
        {"storyboard without scenes", WorkbenchStep::storyboard, project, 3, "storyboard", false},
        {"storyboard with scenes", WorkbenchStep::storyboard, withScenes, 3, "", false},
        {"preview without data", WorkbenchStep::preview, project, 3, "preview", true},
        {"preview with data", WorkbenchStep::preview, withShots, 3, "", false},
        {"preview without a project", WorkbenchStep::preview, WorkbenchState{}, 3, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string loaded;
        // Built anew for each row. The lambdas refer to loaded and c, which is fine because
        // awaitTask finishes the load within the same pass.
        WorkbenchStepLoader loaders{
            .loadAssetsStep = [&loaded](WorkbenchCommandTicket) -> QCoro::Task<void> { loaded = "assets"; co_return; },
            .loadStoryboardStep = [&loaded](WorkbenchCommandTicket) -> QCoro::Task<void> {
                loaded = "storyboard";
                co_return;
            },
            .loadPreviewStep = [&loaded](std::int64_t, WorkbenchCommandTicket) -> QCoro::Task<void> {
                loaded = "preview";
                co_return;
            },
            .projectVersion = [&c] { return c.projectVersion; },
        };
        const bool result = awaitTask(loadStepDataOnEnter(loaders, c.state, c.step, target->newCommandTicket()));
        EXPECT_EQ(loaded, c.loaded);
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(StepLoadingTest, TheAssetsStepLoadsTheCopysWorkspaceAndFoldsItIn) {
    const std::int64_t projectId = seedScriptProject(2);
    const auto copies = copyIdsOf(projectId);
    ScriptWorkspaceLoader loader([this](std::int64_t project, std::int64_t copy) {
        return loadScriptWorkspace(m_copies, m_projects, project, copy);
    });
    // Zero and a missing id are refused with the same message, and the request count below shows
    // that neither asked the server for a copy.
    const auto refused = failureOf(loadAssetsStepForCopy(loader, projectId, 0));
    EXPECT_EQ(messageOf(refused), QStringLiteral("A positive V2 script copy id is required"));
    EXPECT_EQ(messageOf(failureOf(loadAssetsStepForCopy(loader, projectId, std::nullopt))),
              QStringLiteral("A positive V2 script copy id is required"));
    EXPECT_EQ(countRequests("GET", kCopyPattern), 0u);

    // The second of the two seeded copies, so a loader that fell back to the first would be
    // noticed.
    const AssetsStepData data = awaitTask(loadAssetsStepForCopy(loader, projectId, copies[1]));
    EXPECT_EQ(data.detail.copy.scriptCopyId, copies[1]);
    EXPECT_EQ(data.copies.size(), 2u);
    EXPECT_EQ(data.content.scenes.size(), data.detail.script.scenes.size());

    WorkbenchState opened = WorkbenchState{}.copyWith({.projectId = projectId});
    // The opened state names the copy the data belongs to, and the fold has to keep it.
    opened.scriptCopyId = copies[1];
    const WorkbenchState next = applyAssetsStepData(opened, data);
    EXPECT_EQ(next.scriptCopyId, copies[1]);
    EXPECT_EQ(next.scriptCopies.size(), 2u);
    EXPECT_EQ(next.inputVersion, data.input.inputVersion);
    EXPECT_FALSE(next.storyboardShots.empty());
    EXPECT_TRUE(next.completedSteps.contains(WorkbenchStep::assets));
}

}  // namespace
}  // namespace corvane
