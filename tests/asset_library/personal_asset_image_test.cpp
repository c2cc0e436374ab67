#include "tests/asset_library/asset_library_test_support.h"

#include "app/core/app_exceptions.h"
#include "app/workbench/assets/library/personal_asset_image_controller.h"
#include "standin/ai_task_route.h"
#include "tests/support/task_observer_harness.h"

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

using Phase = PersonalAssetGenerationPhase;
using Status = PersonalAssetTaskStatus;

class PersonalAssetImageTest : public AssetLibraryFixture {
protected:
    std::shared_ptr<platform::Clock> clock() { return m_sharedClock; }

    // The editor's observer: the task followed by a task supervisor on the manual clock.
    PersonalAssetTaskObserver supervised() {
        // The inner observer is captured by value, so the returned function does not refer back to
        // this fixture.
        auto watch = std::make_shared<const SupervisorTaskWatch>(
            [observer = m_tasks.observer](std::int64_t taskId, std::function<void(const SupervisedTaskUpdate&)> update) {
                return watchThroughSupervisor(observer, taskId, std::move(update));
            });
        return supervisedTaskObserver(watch);
    }

    // The key maker reads the manual clock, so idempotency keys follow from the time a test sets.
    // The observer is moved in and may be empty.
    std::unique_ptr<PersonalAssetImageController> controllerFor(std::int64_t id, PersonalAssetTaskObserver observer) {
        return std::make_unique<PersonalAssetImageController>(m_repository, id, personalAssetKeyMaker(clock()),
                                                              std::move(observer));
    }

    // An observer that answers the given statuses as updates and ends with the last.
    static PersonalAssetTaskObserver scripted(std::vector<Status> statuses, int* calls = nullptr) {
        // The body has no co_await, so it has read its captures by the time the call returns. They
        // live in the closure and not in the coroutine frame; with a suspension here the closure
        // would have to outlive the task.
        return [statuses, calls](std::int64_t, PersonalAssetTaskUpdate update) -> QCoro::Task<PersonalAssetTaskSnapshot> {
            if (calls) ++*calls;
            // All but the last status are sent as updates: {running, cancelled} updates with
            // running and returns cancelled, {unknown} returns unknown without an update. The list
            // must not be empty, because back() needs an element.
            for (std::size_t i = 0; i + 1 < statuses.size(); ++i) update({.status = statuses[i]});
            co_return PersonalAssetTaskSnapshot{.status = statuses.back()};
        };
    }

    // Built from members of the base fixture, which exist before this one and are destroyed after
    // it.
    TaskObserverHarness m_tasks{m_api, m_sharedClock};
};

TEST_F(PersonalAssetImageTest, AGenerationRunsThroughItsPhasesToTheNewImage) {
    const auto id = seedAsset("person", "林夏");
    editStore([](auto& store) { store.taskReadsUntilDone = 1; });
    auto controller = controllerFor(id, supervised());
    std::vector<Phase> phases;
    // Connected before the first call so that loadingModels is recorded too. The list grows with
    // each signal, even when the phase stays the same.
    QObject::connect(controller.get(), &PersonalAssetImageController::stateChanged,
                     [&] { phases.push_back(controller->state().phase); });

    awaitTask(controller->loadModels());
    EXPECT_EQ(controller->state().options.size(), 3u);
    EXPECT_EQ(controller->state().selectedModelId, 301);  // the first enabled option, not by priority
    EXPECT_EQ(standin().requestsMatching("GET", std::string(kAsset) + "/image-model-options").back().queryValue("slotCode"),
              "main");

    // Set after the models are loaded and before the submission, because the key is made when the
    // generation is submitted.
    m_clock.setNow(1'700'000'000'123);
    awaitTask(controller->submitGeneration());
    const auto sent = standin().requestsMatching("POST", std::string(kAsset) + "/image-generation");
    ASSERT_EQ(sent.size(), 1u);
    // The clock's 1700000000123 appears multiplied by 1000, and twice, since the manual clock does
    // not move in between.
    EXPECT_EQ(nlohmann::json::parse(sent[0].body)["idempotencyKey"], "personal-asset-1700000000123000-1700000000123000");
    EXPECT_EQ(controller->state().phase, Phase::running);

    // The task is read at once, and its first read ends it.
    const auto asset = awaitTask(controller->observeTask());
    ASSERT_TRUE(asset);
    EXPECT_TRUE(asset->imageUrl && !asset->imageUrl->isEmpty());
    EXPECT_EQ(asset->generationStatus, PersonalAssetGenerationStatus::generated);
    EXPECT_EQ(controller->state().phase, Phase::completed);
    EXPECT_EQ(controller->state().refreshedAsset, asset);
    // The supervisor hands every fetched snapshot to the update, the terminal one too; then the
    // observation's end and the refreshed asset.
    const std::vector<Phase> expected{Phase::loadingModels, Phase::idle,      Phase::submitting, Phase::running,
                                      Phase::completed,     Phase::completed, Phase::completed};
    // Compares order and repetitions. loadModels accounts for the first two phases,
    // submitGeneration for the next two and observeTask for the three completed ones.
    EXPECT_EQ(phases, expected);
}

TEST_F(PersonalAssetImageTest, AnEditorOpenedAgainAfterARestartFollowsTheRunningTaskThroughTheSupervisor) {
    const auto id = seedAsset("person", "林夏");
    // With the read count cleared, the task no longer ends after a number of reads but after 60 s
    // of service time, so the test can hold it open across the restart.
    editStore([](auto& store) {
        store.taskReadsUntilDone.reset();
        store.taskRunningMs = 60000;  // on the service's own clock
    });
    // Has to come before the submission, so that the task's running time is measured from the same
    // moment at which the manual clock stands.
    standin::setAiTaskClock(standin(), m_clock.now());
    const std::string taskPattern = "/api/mobile/v2/workbench/ai-tasks/{id}";
    auto first = controllerFor(id, supervised());
    awaitTask(first->loadModels());
    awaitTask(first->submitGeneration());
    auto observing = first->observeTask();
    ASSERT_TRUE(waitUntil([&] { return countRequests("GET", taskPattern) == 1; }));

    // The app goes while the task runs: its supervisor ends the wait without a result.
    m_tasks.supervisor->dispose();
    EXPECT_FALSE(awaitTask(observing));
    // The task's fate is not known at this point, so the phase is neither failed nor completed.
    EXPECT_EQ(first->state().phase, Phase::awaitingConfirmation);
    first.reset();

    // The next app's editor takes the asset's running task over and follows it to its end.
    TaskObserverHarness restarted(m_api, m_sharedClock);
    auto watch = std::make_shared<const SupervisorTaskWatch>(
        [observer = restarted.observer](std::int64_t taskId, std::function<void(const SupervisedTaskUpdate&)> update) {
            return watchThroughSupervisor(observer, taskId, std::move(update));
        });
    auto again = controllerFor(id, supervisedTaskObserver(watch));
    // The fetched state carries the running task, which brings the new controller to the running
    // phase without loading models or submitting again.
    again->adoptTask(awaitTask(m_repository->fetchState(id)));
    ASSERT_EQ(again->state().phase, Phase::running);
    auto following = again->observeTask();
    ASSERT_TRUE(waitUntil([&] {
        if (following.isReady()) return true;
        // Time moves only when no reply is open and a timer is waiting; otherwise the clock could
        // jump while a read is still under way. The service's clock goes first, so the read that
        // m_clock then sets off already sees the later time.
        if (m_api->httpClient().activeReplyCount() == 0 && m_clock.pendingCount() > 0) {
            standin::advanceAiTaskClock(standin(), 30000);
            m_clock.advance(std::chrono::seconds(30));
        }
        return false;
    }));
    const auto asset = awaitTask(following);
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->generationStatus, PersonalAssetGenerationStatus::generated);
    EXPECT_EQ(again->state().phase, Phase::completed);
    // One read came from the first editor, then the second reads at 0 s, 30 s and 60 s, where the
    // running time of 60000 ms is over.
    EXPECT_EQ(countRequests("GET", taskPattern), 4u) << "the task itself is read, 30 s apart, until it ended";
    EXPECT_EQ(countRequests("GET", kAsset), 2u) << "the asset only for the take-over and the new image";
}

TEST_F(PersonalAssetImageTest, SelectionsAreRefusedWhileATaskRunsOrForDisabledModels) {
    const auto id = seedAsset("scene", "雨夜邮局");
    editStore([](auto& store) {
        store.optionsUnderList = true;  // the options may come under "list"
        store.taskReadsUntilDone.reset();
    });
    // An empty observer, so nothing follows the submitted task and it stays in the running phase
    // for the refusals below.
    auto controller = controllerFor(id, {});
    awaitTask(controller->loadModels());
    ASSERT_EQ(controller->state().options.size(), 3u);
    // The result tells whether the model is the selected one afterwards, not whether something
    // changed: a disabled or unknown id gives false, the id that is already selected gives true.
    EXPECT_FALSE(controller->selectModel(303));  // disabled
    EXPECT_FALSE(controller->selectModel(999));  // unknown
    EXPECT_TRUE(controller->selectModel(301));   // already selected
    EXPECT_TRUE(controller->selectModel(302));
    EXPECT_EQ(controller->state().selectedModelId, 302);

    awaitTask(controller->submitGeneration());
    const auto before = controller->state().selectedModelId;
    EXPECT_FALSE(controller->selectModel(301));
    EXPECT_EQ(controller->state().selectedModelId, before);
    // The second submission is refused inside the controller, which the single POST counted below
    // confirms.
    EXPECT_EQ(messageOf(failureOf(controller->submitGeneration())), "Personal asset image task is not ready for generation");
    EXPECT_EQ(countRequests("POST", std::string(kAsset) + "/image-generation"), 1u);

    // Without an observer the observation answers nothing and leaves the task as it is.
    EXPECT_FALSE(awaitTask(controller->observeTask()));
    EXPECT_EQ(controller->state().phase, Phase::running);
}

TEST_F(PersonalAssetImageTest, ObservationsEndingOtherThanSuccessBringNoAsset) {
    const auto id = seedAsset("prop", "旧信封");
    struct Case {
        std::vector<Status> statuses;
        Phase phase;
    };
    // Cancelled and failed both end in the failed phase. An unknown end says nothing about the
    // result, so it waits for confirmation instead.
    const std::vector<Case> cases{{{Status::running, Status::cancelled}, Phase::failed},
                                  {{Status::queued, Status::failed}, Phase::failed},
                                  {{Status::unknown}, Phase::awaitingConfirmation}};
    for (const auto& testCase : cases) {
        auto controller = controllerFor(id, scripted(testCase.statuses));
        controller->adoptTask({.sourceAssetId = id, .sourceRevision = 1, .generationStatus = PersonalAssetGenerationStatus::running,
                               .currentTaskId = 77});
        EXPECT_FALSE(awaitTask(controller->observeTask()));
        EXPECT_EQ(controller->state().phase, testCase.phase);
        // The task keeps the exact last status, so cancelled can still be told from failed
        // although they share a phase.
        EXPECT_EQ(controller->state().task->taskStatus, testCase.statuses.back());
    }
    // The asset is fetched again after a success only; these three endings must not ask for it.
    EXPECT_EQ(countRequests("GET", kAsset), 0u);

    // A controller fresh from construction has neither a task nor a model, so each of the three
    // calls fails on its own precondition.
    auto idle = controllerFor(id, scripted({Status::success}));
    EXPECT_EQ(messageOf(failureOf(idle->observeTask())), "No personal asset image task is available to observe");
    EXPECT_EQ(messageOf(failureOf(idle->reloadTask())), "Only a failed personal asset image task can reload");
    EXPECT_EQ(messageOf(failureOf(idle->submitGeneration())), "No personal asset image model is selected");
}

TEST_F(PersonalAssetImageTest, ATaskOfAnotherAssetIsRefused) {
    const auto id = seedAsset("person", "周远");
    // The answer is acceptable apart from the asset it names. Taking it would tie this asset to
    // the task of another one.
    answerOnce("POST", std::string(kAsset) + "/image-generation",
               {{"taskId", 5}, {"sourceAssetId", id + 1}, {"taskStatus", "queued"}});
    EXPECT_EQ(messageOf(failureOf(m_repository->createImageGeneration(QStringLiteral("k-1"), id))),
              QStringLiteral("personal asset image generation returned sourceAssetId %1 for requested asset %2").arg(id + 1).arg(id));
}

TEST_F(PersonalAssetImageTest, WithoutASupervisorTheObservationEndsUnknown) {
    // Without a watch there is still an observer to call; it answers unknown with a code instead
    // of throwing.
    const auto unavailable = awaitTask(supervisedTaskObserver(nullptr)(5, [](const auto&) {}));
    EXPECT_EQ(unavailable.status, Status::unknown);
    EXPECT_EQ(unavailable.code, "task_supervisor_unavailable");

    auto watch = std::make_shared<const SupervisorTaskWatch>(
        [](std::int64_t, std::function<void(const SupervisedTaskUpdate&)> update) -> QCoro::Task<SupervisedTaskOutcome> {
            update({.status = QStringLiteral("running")});
            // Ends with a stop reason and no final status. The reason "cancelled" comes back as
            // the code "observation_cancelled", so giving up the observation is not mistaken for a
            // cancelled task.
            co_return SupervisedTaskOutcome{.stopReason = QStringLiteral("cancelled")};
        });
    std::vector<Status> updates;
    const auto stopped = awaitTask(supervisedTaskObserver(watch)(5, [&](const auto& seen) { updates.push_back(seen.status); }));
    EXPECT_EQ(updates, std::vector<Status>{Status::running});
    EXPECT_EQ(stopped.code, "observation_cancelled");
    // A status word that is not recognised becomes unknown and is not treated as an error.
    EXPECT_EQ(taskStatusFromText(QStringLiteral("paused")), Status::unknown);
}

}  // namespace
}  // namespace corvane::testing
