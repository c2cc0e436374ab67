/*
 * Checks how the workbench moves between its steps: which moves are refused and with what notice,
 * which of two overlapping loads wins, and how the chosen step reaches the service. A
 * hand-operated loader keeps each step load pending until the test completes or fails it, so the
 * order of answers is fixed by the test. A move goes from goToStep through the load and its fold
 * into the page state to a PUT of the step, which may arrive after the move has already reported
 * success. The last test drives the load tracker directly, without a scope or a server.
 */
#include "app/core/app_exceptions.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_step_data_loader.h"
#include "app/workbench/core/workbench_step_loads.h"
#include "app/workbench/core/workbench_step_navigator.h"
#include "app/workbench/core/workbench_step_rules.h"
#include "platform/completer.h"
#include "tests/project/workbench_scope_support.h"
#include "standin/standin_response.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using corvane::testing::awaitTask;

const std::string kCurrentStepPattern = "/api/mobile/v2/workbench/projects/{id}/current-step";

// Step loads the test answers by hand, each folding a marker into the state.
struct HeldStepLoader {
    struct Held {
        StepLoadRequest request;
        platform::Completer<StepLoadResult> answer;
    };
    // Loads in the order they were asked for. A later load may make the vector grow and move its
    // elements, so the tests index into it afresh instead of keeping references.
    std::vector<Held> held;

    platform::ProviderOverride asOverride() {
        // The lambda captures this, so the loader must stay at the same address while a step can
        // still load.
        return workbenchStepResourceLoaderProvider.overrideWithValue(
            std::make_shared<const WorkbenchStepResourceLoader>([this](StepLoadRequest request) {
                platform::Completer<StepLoadResult> answer;
                // The stored copy and the one awaited below share one result: completing
                // held[i].answer is what resumes the waiting load.
                held.push_back({request, answer});
                // The completer is handed over as a parameter because a coroutine copies its
                // parameters into its own frame. A capture would live in this temporary closure,
                // which is gone before the answer comes.
                return [](platform::Completer<StepLoadResult> answer) -> QCoro::Task<StepLoadResult> {
                    StepLoadResult result = co_await answer.wait();
                    co_return result;
                }(answer);
            }));
    }
    // Builds an answer whose fold writes the marker into ideaText, so a test can read there which
    // load's data was applied.
    static StepLoadResult marking(WorkbenchStep step, QString marker) {
        return {.step = step,
                .scriptText = QString(),
                .fold = [marker](const WorkbenchState& state) { return state.copyWith({.ideaText = marker}); },
                .previewState = std::nullopt};
    }
};

class WorkbenchStepNavigatorTest : public testing::WorkbenchScopeFixture {
protected:
    // Members are built before the constructor body runs, so the override can already point at
    // m_loader.
    WorkbenchStepNavigatorTest() { buildScope({m_loader.asOverride()}); }

    // The project's page with the state changed as given.
    std::shared_ptr<WorkbenchController> pageOf(std::int64_t key, const WorkbenchStateChanges& changes) {
        // The page is hydrated first and changed afterwards, since the change is made on the state
        // that hydrating left. Writing the state directly lets a test start from a copy or a
        // storyboard that nothing has generated.
        hydrate(key);
        const auto page = controller(key);
        page->setWorkbenchState(page->currentState().copyWith(changes));
        return page;
    }
    std::size_t stepPuts() { return standin().requestsMatching("PUT", kCurrentStepPattern).size(); }

    HeldStepLoader m_loader;
};

// Walks through the refusals, each with its own notice. A script of two blanks counts as no
// script, and a running task refuses the move whatever the target.
TEST_F(WorkbenchStepNavigatorTest, ARefusedStepSaysWhyAndStaysWhereItIs) {
    const auto projectId = seedProject();
    const struct {
        const char* name;
        std::int64_t key;
        WorkbenchStateChanges changes;
        WorkbenchStep target;
        const char* notice;
    } cases[] = {
        {"back to the script once a copy exists", projectId,
         {.currentStep = WorkbenchStep::assets, .scriptCopyId = 7}, WorkbenchStep::script, "剧本已生成，无法返回第一步"},
        {"assets of a draft without a script", 0, {.scriptContent = QStringLiteral("  ")}, WorkbenchStep::assets,
         "请先生成或上传剧本"},
        {"storyboard before it is generated", projectId, {.currentStep = WorkbenchStep::assets},
         WorkbenchStep::storyboard, "尚未生成分镜，请先在第二步点击生成分镜"},
        {"preview of a draft without shots", 0, {.scriptContent = QStringLiteral("第一场")}, WorkbenchStep::preview,
         "请先生成分镜"},
        {"any step while a task runs", 0, {.blockingTask = WorkbenchBlockingTask::assetExtraction}, WorkbenchStep::preview,
         "当前任务进行中，请稍候"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto page = pageOf(c.key, c.changes);
        const auto before = page->currentState().currentStep;
        const auto result = awaitTask(page->stepNavigator()->goToStep(c.target));
        EXPECT_FALSE(result.switched);
        EXPECT_EQ(page->currentState().notice, QString::fromUtf8(c.notice));
        EXPECT_EQ(page->currentState().currentStep, before);
        // Clears the notice so that a later refusal which sets none cannot pass on the text left
        // by this one.
        page->setWorkbenchState(page->currentState().copyWith({.notice = QString()}));
    }
    EXPECT_TRUE(m_loader.held.empty()) << "a refused step loads nothing";
    EXPECT_EQ(stepPuts(), 0u);
}

// A draft has no stored project, so the switch is purely local. Comparing the length of the whole
// request log also catches requests other than the step PUT.
TEST_F(WorkbenchStepNavigatorTest, ADraftSwitchesStepsWithoutAnyRequest) {
    const auto page = pageOf(0, {.scriptContent = QStringLiteral("第一场 夜 外")});
    const auto requestsBefore = standin().requests().size();
    const auto result = awaitTask(page->stepNavigator()->goToStep(WorkbenchStep::assets));
    EXPECT_TRUE(result.switched);
    EXPECT_EQ(result.followUp, WorkbenchStepFollowUp::none);
    EXPECT_EQ(page->currentState().currentStep, WorkbenchStep::assets);
    EXPECT_TRUE(m_loader.held.empty());
    EXPECT_EQ(standin().requests().size(), requestsBefore);
}

TEST_F(WorkbenchStepNavigatorTest, TheNewestSwitchWinsAndEachMoveTellsTheServiceOnce) {
    const auto projectId = seedProject();
    // The copy and the generated flag let the storyboard and preview moves through; the shots
    // themselves are still missing, so the first load has work to do.
    const auto page = pageOf(projectId, {.currentStep = WorkbenchStep::assets, .scriptCopyId = 7, .storyboardGenerated = true});
    const auto navigator = page->stepNavigator();

    auto toStoryboard = navigator->goToStep(WorkbenchStep::storyboard);
    ASSERT_EQ(m_loader.held.size(), 1u);
    EXPECT_EQ(m_loader.held[0].request.scriptCopyId, 7);
    // The shots appear while the first load is still pending. The next goToStep looks at the state
    // as it is now and therefore asks for a load without the storyboard.
    page->setWorkbenchState(page->currentState().copyWith({.storyboardShots = std::vector<StoryboardItem>{StoryboardItem{}}}));
    auto toPreview = navigator->goToStep(WorkbenchStep::preview);
    ASSERT_EQ(m_loader.held.size(), 2u);
    EXPECT_FALSE(m_loader.held[1].request.withStoryboard) << "the shots are there already";

    // The newer load is answered first, so the older answer arrives when the page already shows
    // the preview and must change neither the step nor the text.
    m_loader.held[1].answer.complete(HeldStepLoader::marking(WorkbenchStep::preview, QStringLiteral("preview")));
    EXPECT_TRUE(awaitTask(toPreview).switched);
    m_loader.held[0].answer.complete(HeldStepLoader::marking(WorkbenchStep::storyboard, QStringLiteral("storyboard")));
    EXPECT_FALSE(awaitTask(toStoryboard).switched) << "the older load finished last";
    EXPECT_EQ(page->currentState().currentStep, WorkbenchStep::preview);
    EXPECT_EQ(page->currentState().ideaText, QStringLiteral("preview")) << "the older load's data was dropped";

    // The PUT may still be on its way when the move has finished, hence the wait. The overtaken
    // storyboard move sends none, so the one request carries step 4, the preview.
    ASSERT_TRUE(testing::waitUntil([&] { return stepPuts() == 1; }));
    const auto puts = standin().requestsMatching("PUT", kCurrentStepPattern);
    EXPECT_EQ(nlohmann::json::parse(puts[0].body), (nlohmann::json{{"step", 4}}));
    EXPECT_TRUE(page->currentState().notice.isEmpty());

    auto back = navigator->goToStep(WorkbenchStep::assets);
    m_loader.held.back().answer.complete(HeldStepLoader::marking(WorkbenchStep::assets, QStringLiteral("assets")));
    EXPECT_TRUE(awaitTask(back).switched) << "back to the assets is always allowed";
    ASSERT_TRUE(testing::waitUntil([&] { return stepPuts() == 2; }));
}

TEST_F(WorkbenchStepNavigatorTest, FailuresOfTheLoadAndOfTheStepSyncShowTheirTexts) {
    const auto projectId = seedProject();
    const auto page = pageOf(projectId, {.currentStep = WorkbenchStep::assets, .scriptCopyId = 7, .storyboardGenerated = true});
    const auto navigator = page->stepNavigator();

    auto refused = navigator->goToStep(WorkbenchStep::storyboard);
    // A business error shows its own message as the notice. The unavailable error further down
    // gets a fixed text instead, and its "down" is not shown.
    m_loader.held.back().answer.fail(BusinessRuleError(QStringLiteral("storyboard_not_generated"), QStringLiteral("分镜还在路上")));
    EXPECT_FALSE(awaitTask(refused).switched);
    EXPECT_EQ(page->currentState().notice, QStringLiteral("分镜还在路上")) << "the service's own words";
    auto failed = navigator->goToStep(WorkbenchStep::storyboard);
    m_loader.held.back().answer.fail(ServiceUnavailableError(QStringLiteral("down")));
    EXPECT_FALSE(awaitTask(failed).switched);
    EXPECT_EQ(page->currentState().notice, QStringLiteral("分镜加载失败，请稍后重试"));
    EXPECT_EQ(page->currentState().currentStep, WorkbenchStep::assets);

    // The envelope reports success but names step 5, outside the steps 1 to 4, so the sync counts
    // as failed although the request itself went through.
    standin().injectFault("PUT", kCurrentStepPattern,
                          standin::Fault::answerWith(standin::ok({{"projectId", projectId}, {"resumeStep", 5}})));
    auto moved = navigator->goToStep(WorkbenchStep::storyboard);
    m_loader.held.back().answer.complete(HeldStepLoader::marking(WorkbenchStep::storyboard, QStringLiteral("s")));
    EXPECT_TRUE(awaitTask(moved).switched);
    ASSERT_TRUE(testing::waitUntil([&] { return page->currentState().notice == QStringLiteral("项目步骤同步失败，请稍后重试"); }));
    EXPECT_EQ(page->currentState().currentStep, WorkbenchStep::storyboard) << "the step is not rolled back";
}

TEST(StepLoadTest, OnlyTheNewestLoadOfAKeyForTheShownProjectApplies) {
    const auto tracker = std::make_shared<StepLoadTracker>();
    std::int64_t shownProject = 1;
    // shownProject is captured by reference, so the test can move the page to another project
    // while a load is pending.
    const auto isCurrent = [&](std::int64_t projectId, std::int64_t) { return projectId == shownProject; };
    std::vector<int> applied;
    const auto apply = [&](const int& value) {
        applied.push_back(value);
        return true;
    };
    platform::Completer<int> first;
    platform::Completer<int> second;
    const auto held = [](platform::Completer<int> answer) {
        // This coroutine reads answer from its closure, so the std::function that holds it has to
        // live until the task has finished.
        return std::function<QCoro::Task<int>()>([answer]() -> QCoro::Task<int> {
            const int value = co_await answer.wait();
            co_return value;
        });
    };
    // The loads compete because they share this key; the second one started makes the first
    // outdated, whichever is answered first.
    const QString key = QStringLiteral("assets:7");
    auto older = runLatestStepLoad<int>(tracker, held(first), isCurrent, 1, 0, apply, key);
    auto newer = runLatestStepLoad<int>(tracker, held(second), isCurrent, 1, 0, apply, key);
    second.complete(2);
    first.complete(1);
    EXPECT_EQ(awaitTask(newer), StepLoadOutcome::loaded);
    EXPECT_EQ(awaitTask(older), StepLoadOutcome::superseded);
    EXPECT_EQ(applied, std::vector<int>{2});

    const auto failing = std::function<QCoro::Task<int>()>([]() -> QCoro::Task<int> {
        throw ServiceUnavailableError(QStringLiteral("down"));
        // Never reached, but co_return makes the lambda a coroutine. Without it the error would
        // leave the call itself instead of the task it returns.
        co_return 0;
    });
    EXPECT_EQ(awaitTask(runLatestStepLoad<int>(tracker, failing, isCurrent, 1, 0, apply, key)), StepLoadOutcome::failed);
    platform::Completer<int> moved;
    auto overtaken = runLatestStepLoad<int>(tracker, held(moved), isCurrent, 1, 0, apply, key);
    shownProject = 2;
    moved.complete(3);
    EXPECT_EQ(awaitTask(overtaken), StepLoadOutcome::superseded) << "the page moved to another project";
    // Project 2 is shown by now, so even a failing load for project 1 ends as superseded and not
    // as failed: an outdated load reports no error.
    EXPECT_EQ(awaitTask(runLatestStepLoad<int>(tracker, failing, isCurrent, 1, 0, apply, key)), StepLoadOutcome::superseded);
    const auto refuse = std::function<bool(const int&)>([](const int&) { return false; });
    platform::Completer<int> skipped;
    // The load is for the shown project 2 and is the newest, so only the refusing check stands
    // between its value 4 and apply.
    auto declined = runLatestStepLoad<int>(tracker, held(skipped), isCurrent, 2, 0, apply, key, refuse);
    skipped.complete(4);
    EXPECT_EQ(awaitTask(declined), StepLoadOutcome::skipped);
    // The values 1, 3 and 4 were answered as well but never handed to apply.
    EXPECT_EQ(applied, std::vector<int>{2});

    // Passing false takes the step out of the completed ones and leaves the others in place.
    EXPECT_EQ(withCompletedStep({WorkbenchStep::script, WorkbenchStep::assets}, WorkbenchStep::assets, false),
              std::set<WorkbenchStep>{WorkbenchStep::script});
}

}  // namespace
}  // namespace corvane
