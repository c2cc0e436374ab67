#include "app/workbench/copy/asset_mutation_queue.h"
#include "app/workbench/copy/workbench_v2_script_copy_repository.h"
#include "app/workbench/core/workbench_commit_target.h"
#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/script/script_state_folds.h"
#include "app/workbench/storyboard/controller/storyboard_generation_controller.h"
#include "app/workbench/storyboard/controller/storyboard_task_gateway.h"
#include "app/workbench/storyboard/records/workbench_v2_storyboard_repository.h"
#include "app/workbench/storyboard/workbench_storyboard_controller.h"
#include "standin/fault.h"
#include "standin/script_copy_endpoints.h"
#include "standin/standin_response.h"
#include "tests/project/task_supervisor_support.h"
#include "tests/storyboard/storyboard_support.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using corvane::testing::awaitTask;
using corvane::testing::waitUntil;

// The route template goes in with its placeholders unfilled, both when sent requests are looked up
// and when a fault is injected.
const std::string kGenerate = "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}/storyboards/generate";

// A page of a project with one copy of shots on the stand-in, generating through the signed-in
// scope's scheduler and task supervisor.
class StoryboardGenerationTest : public testing::TaskSupervisorFixture {
public:
    // The project id is set in the initializer list because every later step, from seeding the
    // copy to building the state, needs it.
    StoryboardGenerationTest() : m_projectId(openProject()) {
        {
            const auto lock = standin().lockState();
            auto& project = *standin().state<standin::StandinWorkbenchProjects>().find(m_projectId, kUserId);
            auto& copies = standin().state<standin::StandinScriptCopies>();
            m_copyId = copies.addCopy(m_projectId).scriptCopyId;
            copies.markCurrent(project, m_copyId);
        }
        m_copies = std::make_shared<WorkbenchV2ScriptCopyRepository>(m_api, std::make_shared<AssetMutationQueues>());
        const ScriptCopyDetail detail = awaitTask(m_copies->fetchCopy(m_projectId, m_copyId));
        // The starting state is folded from a copy fetched through the repository, with the
        // project id set first, so it has the shape a real selection gives.
        m_state = applyScriptCopySelection(WorkbenchState{}.copyWith({.projectId = m_projectId}), detail)
                      .copyWith({.contextVersion = 1});
        // The three callbacks capture the fixture and work on m_state directly. They are valid
        // only as long as the fixture, which is why the destructor shuts the target down.
        m_target = WorkbenchCommitTarget::create({
            .readState = [this] { return m_state; },
            .writeState = [this](WorkbenchState next) { m_state = std::move(next); },
            .readSignedInIdentity = [this] { return m_identity; },
        });
        m_target->beginEpoch();
        m_target->advanceSessionGeneration();
        m_storyboards = std::make_shared<WorkbenchStoryboardController>(WorkbenchStoryboardController::Dependencies{
            .target = m_target,
            .repository = std::make_shared<WorkbenchV2StoryboardRepository>(m_api),
            .isGenerating = {},
            .dialogContent = {}});
        // The target, storyboard controller and copy repository are the fixture's own instances,
        // so what a run commits shows up in m_state at once. Scheduler, supervisor and observer
        // come from the signed-in scope.
        m_generation = std::make_unique<StoryboardGenerationController>(StoryboardGenerationController::Dependencies{
            .target = m_target,
            .gateway = std::make_shared<StoryboardTaskGateway>(m_api),
            .storyboards = m_storyboards,
            .copies = m_copies,
            .scheduler = scope().read(workbenchTaskSchedulerProvider),
            .supervisor = scope().read(workbenchTaskSupervisorStateProvider),
            .observer = scope().read(workbenchTaskObserverProvider),
            .fold = [](const WorkbenchState& state, const ScriptCopyDetail& copy) {
                // A copy read after the task is folded by the same function that built the
                // starting state.
                return applyScriptCopySelection(state, copy);
            },
        });
    }
    ~StoryboardGenerationTest() override {
        // The generation controller goes first, while the target it holds is still running; only
        // then is the target shut down.
        m_generation.reset();
        m_target->shutDown();
    }

    // Runs a generation to its end, moving the clocks on while the task is followed.
    WorkbenchCommandOutcome<> generated(StoryboardGenerationTrigger trigger) {
        // The optional stays empty until settleOutcome stores a result, so has_value() marks the
        // end of the run.
        auto out = std::make_shared<std::optional<WorkbenchCommandOutcome<>>>();
        auto running = testing::settleOutcome(m_generation->generate(trigger), out);
        // The clock moves only while no reply is awaited, or the request's own time-out would fire.
        EXPECT_TRUE(waitUntil([&] {
            if (m_api->httpClient().awaitingAnswerCount() == 0) advance(1s);
            return out->has_value();
        }));
        awaitTask(std::move(running));
        // If the wait ran out, the optional is empty and a failed outcome stands in for it, so the
        // caller never reads an empty value.
        return out->value_or(WorkbenchCommandOutcome<>::failedWithoutCause());
    }
    // Gives the body of the latest matching POST, or a null JSON value when none was sent. Taking
    // the last one matters because one test generates several times.
    nlohmann::json lastGenerateBody() {
        const auto sent = standin().requestsMatching("POST", kGenerate);
        return sent.empty() ? nlohmann::json() : nlohmann::json::parse(sent.back().body);
    }

    std::int64_t m_projectId;
    std::int64_t m_copyId = 0;
    std::shared_ptr<WorkbenchV2ScriptCopyRepository> m_copies;
    WorkbenchState m_state;
    std::shared_ptr<WorkbenchCommitTarget> m_target;
    std::shared_ptr<WorkbenchStoryboardController> m_storyboards;
    std::unique_ptr<StoryboardGenerationController> m_generation;
};

// The rows share one fixture and their order counts: the first run leaves storyboards in m_state,
// which turns the second primary run into a retry. The third uses the next trigger and is a create
// again, although storyboards are present.
TEST_F(StoryboardGenerationTest, TheFirstRunCreatesAndALaterOneRetriesUntilTheStoryboardsArrive) {
    struct Case {
        const char* name;
        StoryboardGenerationTrigger trigger;
        const char* payloadType;
        const char* taskMode;
        const char* notice;
    };
    const std::vector<Case> cases = {
        {"a copy without storyboards", StoryboardGenerationTrigger::primary, kStoryboardCreateType, "create", "分镜生成任务已提交"},
        {"the same copy again", StoryboardGenerationTrigger::primary, kStoryboardRetryType, "retry", "分镜重新生成任务已提交"},
        {"the next episode", StoryboardGenerationTrigger::next, kStoryboardCreateType, "create", "分镜生成任务已提交"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The builder is called directly on the state as it is before the run, to check the
        // payload type; the mode actually sent is checked after generated() through the recorded
        // body.
        const auto request = buildStoryboardGenerationRequest(m_state, m_projectId, c.trigger);
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(request->payload.json().value("type", std::string()), c.payloadType);
        EXPECT_EQ(request->kind, QStringLiteral("storyboard_gen"));
        EXPECT_EQ(request->targetType, WorkbenchAiTaskTargetType::episode);

        const auto outcome = generated(c.trigger);
        EXPECT_EQ(outcome, WorkbenchCommandOutcome<>::applied()) << outcome.message.value_or(QString()).toStdString();
        EXPECT_EQ(lastGenerateBody().value("taskMode", std::string()), c.taskMode);
        EXPECT_EQ(m_state.notice, QString::fromUtf8(c.notice));
        EXPECT_EQ(m_state.busy, WorkbenchBusy::none);
        EXPECT_FALSE(m_state.blockingTask.has_value());
        EXPECT_FALSE(m_state.pendingStoryboardRequest.has_value());
        EXPECT_TRUE(m_state.storyboardGenerated) << "the copy read after the task says so";
        EXPECT_FALSE(m_state.storyboardShots.empty());
    }
}

TEST_F(StoryboardGenerationTest, AFailedTaskOrAnotherProjectsAnswerClearsBusy) {
    // One task serves all three rows. In the first, the answer has the right project, so the
    // failure must come from the task; the other two differ by a project id one too high or
    // absent.
    const auto failedTask = startTask(m_projectId, 10s, "failed", "storyboard_gen", m_copyId);
    struct Case {
        const char* name;
        standin::StandinResponse answer;
    };
    const std::vector<Case> cases = {
        {"the task failed",
         standin::ok({{"projectId", m_projectId}, {"taskId", failedTask}, {"taskStatus", "queued"}})},
        {"another project", standin::ok({{"projectId", m_projectId + 1}, {"taskId", failedTask}})},
        {"no project", standin::ok({{"taskId", failedTask}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Injected again for each row, before the run that is to receive it.
        standin().injectFault("POST", kGenerate, standin::Fault::answerWith(c.answer));
        const auto outcome = generated(StoryboardGenerationTrigger::primary);
        EXPECT_EQ(outcome.status, WorkbenchCommandStatus::failed);
        // Whichever way the run fails, busy and the blocking task must be cleared, or the next row
        // would start from a blocked state.
        EXPECT_EQ(m_state.busy, WorkbenchBusy::none);
        EXPECT_FALSE(m_state.blockingTask.has_value());
        EXPECT_FALSE(m_state.storyboardGenerated);
    }
}

}  // namespace
}  // namespace corvane
