#include "app/workbench/script/script_step_controller.h"

#include "app/workbench/script/script_file_commands.h"
#include "app/workbench/script/script_task_port.h"
#include "standin/ai_task_route.h"
#include "standin/fault.h"
#include "tests/script/script_command_support.h"

#include <gtest/gtest.h>

#include <chrono>

namespace corvane {
namespace {

using corvane::testing::awaitTask;
using corvane::testing::ScriptCommandFixture;

const std::string kGeneratePattern = "/api/mobile/v2/workbench/projects/{id}/script-copies/generate";
const std::string kCurrentStepPattern = "/api/mobile/v2/workbench/projects/{id}/current-step";
const QString kIdea = QStringLiteral("雨夜里，一位邮差送出一封迟到十年的信");

class ScriptGenerationTest : public ScriptCommandFixture {
public:
    // Seeds no copies, so whatever copy a test finds later was made by its own run.
    std::int64_t openEmptyProject() {
        const std::int64_t id = seedScriptProject(0);
        openProject(id);
        return id;
    }

    // Returns the task by value because the lock ends with the function; a reference would let the
    // caller read shared state without it. An unknown id makes at() throw.
    standin::StandinScriptTask storedTask(std::int64_t taskId) {
        const auto lock = standin().lockState();
        return standin().state<standin::StandinScriptCopies>().tasks.at(taskId);
    }
};

TEST_F(ScriptGenerationTest, AnIdeaBecomesTheFirstCopyAndTheProjectResumesAtAssets) {
    const std::int64_t projectId = openEmptyProject();
    auto run = controller->generateScript(kIdea, {});

    // The task is known while it runs on the service; nothing is applied yet.
    ASSERT_TRUE(testing::waitUntil([&] { return state.scriptTaskId.has_value(); }));
    // The checks from here to the empty copy id describe the run halfway: the page is busy and the
    // task pending, but no result has been applied.
    EXPECT_EQ(state.busy, WorkbenchBusy::script);
    EXPECT_EQ(state.scriptTaskStatus, WorkbenchScriptTaskStatus::pending);
    EXPECT_FALSE(state.scriptCopyId);

    const auto outcome = finish(run);
    EXPECT_EQ(outcome, WorkbenchCommandOutcome<>::applied());
    // Comparing the full list also fixes the order and rules out any further notice during the
    // run.
    EXPECT_EQ(notices, (std::vector<QString>{ScriptStepController::kRunningText, ScriptStepController::kDoneText}));

    const auto copies = copyIdsOf(projectId);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(state.scriptCopyId, copies.front());
    EXPECT_EQ(state.scriptBrief, kIdea);
    EXPECT_FALSE(state.sceneAssets.empty());
    EXPECT_FALSE(state.storyboardShots.empty());
    EXPECT_EQ(state.busy, WorkbenchBusy::none);
    EXPECT_FALSE(state.blockingTask);
    EXPECT_FALSE(state.scriptTaskId);
    EXPECT_EQ(state.scriptContent, kIdea);
    EXPECT_EQ(state.pastedScriptText, kIdea);
    // The run completes both the script and the assets step, while the furthest step is assets,
    // not the one after it.
    EXPECT_TRUE(state.completedSteps.contains(WorkbenchStep::script));
    EXPECT_TRUE(state.completedSteps.contains(WorkbenchStep::assets));
    EXPECT_EQ(state.furthestStep, WorkbenchStep::assets);

    const auto steps = standin().requestsMatching("PUT", kCurrentStepPattern);
    ASSERT_EQ(steps.size(), 1u);
    // Step 2 is what is sent when the page resumes at assets. A body without the field would read
    // as 0 and fail the comparison instead of throwing.
    EXPECT_EQ(nlohmann::json::parse(steps.front().body).value("step", 0), 2);
}

// Calls the payload function directly, without running a task. An idea of blanks counts as no idea
// beside a file, giving "upload", but without a file the type falls back to "idea".
TEST_F(ScriptGenerationTest, SourceTypeFollowsTheIdeaAndTheUploadedFile) {
    struct Case {
        const char* name;
        QString idea;
        bool file;
        QString sourceType;
    };
    const Case cases[] = {
        {"idea only", kIdea, false, "idea"},
        {"blank idea without file", QStringLiteral("  "), false, "idea"},
        {"file and idea", kIdea, true, "idea_upload"},
        {"file and a blank idea", QStringLiteral(" \n"), true, "upload"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkbenchInput input{.projectId = 5, .ideaText = c.idea};
        if (c.file) input.file = WorkbenchInputFile{.id = 801, .name = QStringLiteral("a.md"), .size = 3};
        const nlohmann::json payload = scriptGenerationTaskPayload(input, 4);
        EXPECT_EQ(QString::fromStdString(payload.at("sourceType").get<std::string>()), c.sourceType);
        EXPECT_EQ(payload.at("type"), "script_create");
        EXPECT_EQ(payload.at("projectContextVersion"), 4);
        // at() throws on a missing key, so without a file the field must still be there, with an
        // explicit null.
        EXPECT_EQ(payload.at("uploadFileId"), c.file ? nlohmann::json(801) : nlohmann::json(nullptr));
    }
}

TEST_F(ScriptGenerationTest, AnUploadedFileWritesTheScriptFromItsText) {
    const std::int64_t projectId = openEmptyProject();
    makeTasksInstant();
    const auto uploaded = awaitTask(controller->files().uploadScriptFile(
        QByteArrayLiteral("第一集 旧信\n林夏在雨夜的邮局里发现一封信。\n"), QStringLiteral("旧信.md")));
    ASSERT_EQ(uploaded, WorkbenchCommandOutcome<>::applied());
    ASSERT_TRUE(state.inputFile);

    // The idea is empty, which leaves the uploaded file as the only source for the script.
    auto run = controller->generateScript(QString(), {});
    EXPECT_EQ(finish(run), WorkbenchCommandOutcome<>::applied());
    const auto body = nlohmann::json::parse(standin().requestsMatching("POST", kGeneratePattern).back().body);
    EXPECT_EQ(body.at("uploadFileId"), state.inputFile->id);
    // The brief equals the first line of the uploaded text, so the service worked from the file's
    // content and not just its id.
    EXPECT_EQ(storedCopy(copyIdsOf(projectId).front()).brief, "第一集 旧信");
}

TEST_F(ScriptGenerationTest, ASecondGenerationMakesTheFirstStale) {
    openEmptyProject();
    auto first = controller->generateScript(kIdea, {});
    // Waits for a poll, so that the first run is already following its task when the second one
    // starts.
    ASSERT_TRUE(testing::waitUntil([&] { return taskPolls() >= 1; }));
    // The project runs one task at a time: the second run follows the first's task.
    auto second = controller->generateScript(QStringLiteral("另一个想法"), {});

    // The newer run gets the result. The older one ends as stale, although the task it was
    // following succeeded.
    EXPECT_EQ(finish(second), WorkbenchCommandOutcome<>::applied());
    EXPECT_EQ(finish(first), WorkbenchCommandOutcome<>::stale());
    // One done notice and no failure notice for two runs: the stale run must end silently.
    EXPECT_EQ(std::count(notices.begin(), notices.end(), ScriptStepController::kDoneText), 1);
    EXPECT_EQ(std::count(notices.begin(), notices.end(), ScriptStepController::kFailureText), 0);
    EXPECT_EQ(controller->generationCounter(), 2);
}

TEST_F(ScriptGenerationTest, ARunningTaskIsAdoptedOnlyWithAValidTaskId) {
    const std::int64_t projectId = openEmptyProject();
    std::int64_t runningId = 0;
    {
        // The task is planted directly in the store, as if begun elsewhere. The lock covers the
        // whole change and is released before the first request.
        const auto lock = standin().lockState();
        auto& store = standin().state<standin::StandinScriptCopies>();
        standin::StandinScriptTask task;
        task.taskId = runningId = standin::nextAiTaskId(standin());
        task.projectId = projectId;
        task.status = "running";
        task.taskMode = "create";
        task.ideaText = "早先的想法";
        // Sets aside the id the copy will get once the task succeeds; the adopted run must end up
        // showing exactly this copy.
        task.pendingCopyId = store.nextCopyId++;
        task.createdAtMs = store.nowMs();
        store.tasks[task.taskId] = task;
    }

    // Task id 0 is not valid, so there is nothing to follow: the run fails, and the poll count
    // below stays at zero. The fault is spent on this attempt, and the next one reaches the
    // service's own route.
    standin().injectFault("POST", kGeneratePattern,
                          standin::Fault::business("task_running", "当前项目已有剧本任务进行中", {{"taskId", 0}}));
    auto refused = controller->generateScript(kIdea, {});
    EXPECT_EQ(finish(refused),
              WorkbenchCommandOutcome<>::failed(WorkbenchCommandReason::unknown, ScriptStepController::kFailureText));
    EXPECT_EQ(taskPolls(), 0u);

    // Without a fault the service itself answers "task_running" with the open task.
    auto adopted = controller->generateScript(kIdea, {});
    EXPECT_EQ(finish(adopted), WorkbenchCommandOutcome<>::applied());
    EXPECT_EQ(storedTask(runningId).status, "success");
    EXPECT_EQ(state.scriptCopyId, storedTask(runningId).pendingCopyId);
    // The brief comes from the adopted task, not from the idea passed to the call that adopted it.
    EXPECT_EQ(state.scriptBrief, QStringLiteral("早先的想法"));
}

// However a task ends without a usable result, the page shows the same failure text. Even the
// service's own message from the first case is not passed on.
TEST_F(ScriptGenerationTest, TaskEndsOtherThanSuccessFailTheRun) {
    struct Case {
        const char* name;
        std::function<void(ScriptGenerationTest&)> arrange;
    };
    // The first case needs the normal polling route, so it comes before the two that replace that
    // route; nothing in the loop puts it back.
    const Case cases[] = {
        {"failed with a service text",
         [](ScriptGenerationTest& t) {
             const auto lock = t.standin().lockState();
             t.standin().state<standin::StandinScriptCopies>().failNextTaskWith = "内容审核未通过";
         }},
        {"cancelled on the service",
         [](ScriptGenerationTest& t) {
             t.standin().route("GET", "/api/mobile/v2/workbench/ai-tasks/{id}",
                               [&t](const standin::StandinRequest& request) {
                                   auto& store = t.standin().state<standin::StandinScriptCopies>();
                                   const auto id = std::stoll(request.pathParam("id"));
                                   // Cancels before the answer is built, so the very first poll
                                   // already reports the task as cancelled.
                                   store.cancelTask(id);
                                   return standin::ok(standin::StandinScriptCopies::taskJson(store.tasks.at(id)));
                               },
                               standin::StandinServer::Access::Bearer);
         }},
        {"success without a result copy",
         [](ScriptGenerationTest& t) {
             t.standin().route("GET", "/api/mobile/v2/workbench/ai-tasks/{id}",
                               [&t](const standin::StandinRequest& request) {
                                   auto& store = t.standin().state<standin::StandinScriptCopies>();
                                   // Works on a copy, so the stored task stays unfinished. Only
                                   // the answer claims success, and it has no result copy to point
                                   // to.
                                   auto task = store.tasks.at(std::stoll(request.pathParam("id")));
                                   task.status = "success";
                                   task.finishedAtMs = task.createdAtMs + 1000;
                                   return standin::ok(standin::StandinScriptCopies::taskJson(task));
                               },
                               standin::StandinServer::Access::Bearer);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new project each round keeps the earlier task and page state out of the checks.
        const std::int64_t projectId = openEmptyProject();
        c.arrange(*this);
        auto run = controller->generateScript(kIdea, {});
        EXPECT_EQ(finish(run),
                  WorkbenchCommandOutcome<>::failed(WorkbenchCommandReason::unknown, ScriptStepController::kFailureText));
        EXPECT_EQ(state.notice, ScriptStepController::kFailureText);
        EXPECT_EQ(state.busy, WorkbenchBusy::none);
        EXPECT_FALSE(state.scriptTaskId);
        EXPECT_FALSE(state.scriptCopyId);
        EXPECT_TRUE(copyIdsOf(projectId).empty());
        // The resume step is saved only after a success, so a failed run must not send it.
        EXPECT_TRUE(standin().requestsMatching("PUT", kCurrentStepPattern).empty());
        // Empties the request log so that the next round counts only its own requests.
        standin().clearLog();
    }
}

TEST_F(ScriptGenerationTest, ALocalDraftBecomesAProjectOnceBeforeItsTaskStarts) {
    makeTasksInstant();
    // A default state has no project id, which makes the page a local draft that needs a project
    // before it can submit.
    state = WorkbenchState{};
    // Compared as a difference, because the fixture may already have stored projects.
    const std::size_t before = storedProjectCount();
    auto run = controller->generateScript(kIdea, {});
    EXPECT_EQ(finish(run), WorkbenchCommandOutcome<>::applied());
    EXPECT_EQ(storedProjectCount(), before + 1);
    EXPECT_EQ(countRequests("POST", "/api/mobile/v2/workbench/projects"), 1u);
    ASSERT_TRUE(state.projectId);
    EXPECT_EQ(state.scriptCopyId, copyIdsOf(*state.projectId).front());
}

TEST_F(ScriptGenerationTest, AFailedMaterialisationShowsItsText) {
    state = WorkbenchState{};
    // The fault hits the reading of the project's input. That is enough to fail the run with the
    // text for project setup, and no generation is submitted.
    standin().injectFault("GET", "/api/mobile/v2/workbench/projects/{id}/input", standin::Fault::business("project_unavailable"));
    auto run = controller->generateScript(kIdea, {});
    EXPECT_EQ(finish(run), WorkbenchCommandOutcome<>::failed(WorkbenchCommandReason::network,
                                                             QStringLiteral("项目初始化失败，请稍后重试")));
    EXPECT_TRUE(standin().requestsMatching("POST", kGeneratePattern).empty());
}

TEST_F(ScriptGenerationTest, ASubmissionWithoutAnswerFor30SecondsFailsTheRun) {
    openEmptyProject();
    standin::Fault held;
    // The longest possible delay keeps the request held until it is released explicitly.
    held.delay = std::chrono::milliseconds::max();
    standin().injectFault("POST", kGeneratePattern, held);
    auto run = controller->generateScript(kIdea, {});
    // The request must have reached the service before the clock moves; otherwise the time could
    // pass before the submission is waiting.
    ASSERT_TRUE(testing::waitUntilHeld(standin(), 1));
    taskClock.advance(std::chrono::seconds(29));
    // After 29 seconds the run is still open, and one more second ends it, which pins the limit at
    // 30.
    EXPECT_FALSE(run.isReady());
    taskClock.advance(std::chrono::seconds(1));
    EXPECT_EQ(awaitTask(run),
              WorkbenchCommandOutcome<>::failed(WorkbenchCommandReason::unknown, ScriptStepController::kFailureText));
    // Lets the held request go, so that it is not still waiting when the test ends.
    standin().releaseHeldRequests();
}

// Saving the resume step comes after the result has been applied. Its failure therefore changes
// neither the outcome nor the done notice, and the single logged request shows that it is not
// retried.
TEST_F(ScriptGenerationTest, AFailedResumeStepSaveLeavesTheGenerationApplied) {
    openEmptyProject();
    makeTasksInstant();
    standin().injectFault("PUT", kCurrentStepPattern, standin::Fault::business("step_locked"));
    auto run = controller->generateScript(kIdea, {});
    EXPECT_EQ(finish(run), WorkbenchCommandOutcome<>::applied());
    EXPECT_EQ(state.notice, ScriptStepController::kDoneText);
    EXPECT_EQ(standin().requestsMatching("PUT", kCurrentStepPattern).size(), 1u);
}

TEST_F(ScriptGenerationTest, AFixedEpisodeCountAndPolishingAreRefused) {
    openEmptyProject();
    // A limit of 6 episodes is refused as validation on the page, so the run ends as blocked, not
    // failed.
    state = state.copyWith({.episodeLimit = EpisodeLimit::of(6)});
    const auto refused = awaitTask(controller->generateScript(kIdea, {}));
    EXPECT_EQ(refused, WorkbenchCommandOutcome<>::blocked(WorkbenchCommandReason::validation,
                                                          QStringLiteral("当前后端接口暂不支持指定生成集数")));
    EXPECT_EQ(state.notice, QStringLiteral("当前后端接口暂不支持指定生成集数"));
    // The check for blank text comes first: blanks ask for content, and only real text gets the
    // answer that polishing is unsupported.
    EXPECT_EQ(controller->polishScript(QStringLiteral("  ")).message, QStringLiteral("请先输入剧本内容"));
    EXPECT_EQ(controller->polishScript(kIdea).message, QStringLiteral("新版接口暂不支持剧本润色"));
    EXPECT_TRUE(standin().requestsMatching("POST", kGeneratePattern).empty());
}

}  // namespace
}  // namespace corvane
