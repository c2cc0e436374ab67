/*
 * Drives the store that splits one workbench state into a page header and a slice per step, and
 * checks who hears about a change. A recorder listens to the header stream and to the slice stream
 * of each step, then a test applies a state and compares what arrived with what should have
 * changed. Delivery has to be synchronous, because the expectations read the recorder right after
 * the call. The other tests cover the pending step laid over the header, the rule that closes the
 * script step, and disposal.
 */
#include "app/core/app_exceptions.h"
#include "app/workbench/core/workbench_projection_store.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

namespace corvane {
namespace {

// Gives an equal state on each call. A case can therefore change a fresh one and differ from the
// store's own state in just the field it names.
WorkbenchState projectState() {
    WorkbenchState state = WorkbenchState{}.copyWith({
        .projectId = 12,
        .projectTitle = QStringLiteral("雨夜"),
        .ideaText = QStringLiteral("一个雨夜的故事"),
        .storyboardShots = std::vector<StoryboardItem>{{.id = QStringLiteral("s-1"), .episodeNo = 1, .shotNo = 1}},
    });
    return state;
}

// Hears everything one store publishes.
struct StoreRecorder {
    // The callbacks capture this, so a recorder must stay where it was built while it is
    // subscribed. The tests declare it after the store, which means it is destroyed first.
    explicit StoreRecorder(WorkbenchProjectionStore& store) {
        // Subscribing must not deliver the present value: the case that applies an equal state
        // expects no header at all after this call.
        header = store.headerStream().listen([this](const WorkbenchPageHeader& h) { headers.push_back(h); },
                                             [this] { ++ends; });
        for (const WorkbenchStep step : kWorkbenchSteps) {
            // The step is captured by value because the callback runs long after the loop variable
            // is gone.
            slices.push_back(store.sliceNotifier(step).listen(
                [this, step](const WorkbenchStepSlice&) { notified.insert(step); }, [this] { ++ends; }));
        }
    }
    // The count of ended streams is left out, so it runs over the recorder's whole life.
    void clear() {
        headers.clear();
        notified.clear();
    }

    std::vector<WorkbenchPageHeader> headers;
    // A set drops repeats, so this tells which slices were notified but not how often. Headers are
    // kept in a vector and can be counted.
    std::set<WorkbenchStep> notified;
    int ends = 0;
    // The subscriptions are declared last and so are destroyed before the containers and the
    // counter that their callbacks write to.
    WorkbenchSyncStream<WorkbenchPageHeader>::Subscription header;
    std::vector<WorkbenchSyncStream<WorkbenchStepSlice>::Subscription> slices;
};

TEST(WorkbenchProjectionStoreTest, AnApplyNotifiesTheHeaderAndExactlyTheSlicesWhoseFieldsChanged) {
    using S = WorkbenchStep;
    struct Case {
        const char* name;
        // Takes the state by value, so a case may edit its argument directly, as the storyboard
        // one does, without touching the state the store holds.
        std::function<WorkbenchState(WorkbenchState)> change;
        bool header;
        std::set<WorkbenchStep> slices;
    };
    // The expectations map fields to their viewers. The aspect ratio reaches the storyboard alone,
    // new shots reach storyboard and preview, and the export flag reaches the header and the
    // preview. A blocking task concerns the header and all slices but the preview. The script
    // brief is the counterexample: the state changes and is stored, yet neither the header nor a
    // slice shows it, so nobody is told.
    const std::vector<Case> cases = {
        {"the same state again", [](WorkbenchState s) { return s; }, false, {}},
        {"the idea text", [](WorkbenchState s) { return s.copyWith({.ideaText = QStringLiteral("新的想法")}); },
         false, {S::script}},
        {"the title", [](WorkbenchState s) { return s.copyWith({.projectTitle = QStringLiteral("晴天")}); }, true, {}},
        {"the notice", [](WorkbenchState s) { return s.copyWith({.notice = QStringLiteral("剧本生成完成")}); }, true,
         {}},
        {"the characters",
         [](WorkbenchState s) {
             return s.copyWith({.personAssets = std::vector<WorkbenchAsset>{{.id = QStringLiteral("7")}}});
         },
         false, {S::assets}},
        {"the storyboard shots",
         [](WorkbenchState s) {
             s.storyboardShots.push_back({.id = QStringLiteral("s-2"), .episodeNo = 1, .shotNo = 2});
             return s;
         },
         false, {S::storyboard, S::preview}},
        {"the aspect ratio", [](WorkbenchState s) { return s.copyWith({.aspectRatio = QStringLiteral("16:9")}); },
         false, {S::storyboard}},
        {"the export flag", [](WorkbenchState s) { return s.copyWith({.exporting = true}); }, true, {S::preview}},
        {"the blocking task",
         [](WorkbenchState s) { return s.copyWith({.blockingTask = WorkbenchBlockingTask::scriptGeneration}); }, true,
         {S::script, S::assets, S::storyboard}},
        {"the script copy (which closes the script step)",
         [](WorkbenchState s) { return s.copyWith({.scriptCopyId = 3}); }, true, {S::assets, S::storyboard}},
        {"the generation settings",
         [](WorkbenchState s) {
             return s.copyWith({.generationSettings = WorkbenchProjectGenerationSettings{.textModelId = 1,
                                                                                         .imageModelId = 11,
                                                                                         .videoModelId = 21,
                                                                                         .videoRatio = QStringLiteral("9:16"),
                                                                                         .videoResolution = QStringLiteral("720p"),
                                                                                         .videoDuration = 5}});
         },
         false, {S::script, S::assets}},
        {"a field no slice shows", [](WorkbenchState s) { return s.copyWith({.scriptBrief = QStringLiteral("简介")}); },
         false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case keeps one change from adding to the next; otherwise the
        // expected sets would depend on the order of the table.
        WorkbenchProjectionStore store(projectState());
        StoreRecorder recorder(store);
        const WorkbenchState next = c.change(projectState());
        store.apply(next);
        EXPECT_EQ(recorder.headers.size(), c.header ? 1u : 0u);
        EXPECT_EQ(recorder.notified, c.slices);
        EXPECT_EQ(store.currentState(), next);
        // This covers the steps that were not notified too. If the store wrongly skipped one, its
        // slice would still hold the old value and differ from one built afresh.
        for (const WorkbenchStep step : kWorkbenchSteps) EXPECT_EQ(store.slice(step), buildWorkbenchStepSlice(step, next));

        recorder.clear();
        store.apply(next);
        EXPECT_TRUE(recorder.headers.empty()) << "the same state twice notifies nobody";
        EXPECT_TRUE(recorder.notified.empty());
    }
}

TEST(WorkbenchProjectionStoreTest, APendingStepShowsInTheHeaderUntilTheStateReachesIt) {
    WorkbenchProjectionStore store(projectState());
    StoreRecorder recorder(store);

    // The header is published at once with step assets although the state is still on script, so
    // the page can show the move before the state follows.
    store.setPendingStep(WorkbenchStep::assets);
    ASSERT_EQ(recorder.headers.size(), 1u);
    EXPECT_EQ(recorder.headers.back().currentStep, WorkbenchStep::assets);
    EXPECT_TRUE(recorder.notified.empty()) << "slices follow the state, not the pending step";

    // A state still on the script step keeps the pending step in the header.
    store.apply(projectState().copyWith({.notice = QStringLiteral("素材加载中")}));
    ASSERT_EQ(recorder.headers.size(), 2u);
    EXPECT_EQ(recorder.headers.back().currentStep, WorkbenchStep::assets);
    EXPECT_EQ(recorder.headers.back().notice, QStringLiteral("素材加载中"));
    EXPECT_EQ(store.pendingStep(), WorkbenchStep::assets);

    // Reaching it clears the pending step; the header was already there.
    recorder.clear();
    // The notice is the same as in the last header. With the state now on assets too, the new
    // header equals the one already sent, so nothing goes out; another notice would cause a header
    // and break the check below.
    store.apply(projectState().copyWith({.currentStep = WorkbenchStep::assets, .notice = QStringLiteral("素材加载中")}));
    EXPECT_FALSE(store.pendingStep().has_value());
    EXPECT_TRUE(recorder.headers.empty());

    // A pending step equal to the state's step is cleared by the next apply.
    store.setPendingStep(WorkbenchStep::assets);
    // Just the idea text changes here. Clearing therefore rests on comparing the pending step with
    // the step of the applied state, not on seeing the step move.
    store.apply(store.currentState().copyWith({.ideaText = QStringLiteral("改")}));
    EXPECT_FALSE(store.pendingStep().has_value());
}

TEST(WorkbenchProjectionStoreTest, TheHeaderClosesTheScriptStepOnceTheProjectMovedOn) {
    struct Case {
        const char* name;
        WorkbenchStateChanges changes;
        bool closed;
    };
    // The last two cases differ in the completed steps alone: being on assets does not close the
    // script step unless script is marked done. A script copy, or a furthest step past script, is
    // enough without that mark.
    const std::vector<Case> cases = {
        {"a new draft", {}, false},
        {"a script copy", {.scriptCopyId = 3}, true},
        {"a furthest step past script", {.furthestStep = WorkbenchStep::assets}, true},
        {"on assets with script done",
         {.currentStep = WorkbenchStep::assets, .completedSteps = std::set{WorkbenchStep::script}},
         true},
        {"on assets without script done", {.currentStep = WorkbenchStep::assets}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(buildWorkbenchPageHeader(WorkbenchState{}.copyWith(c.changes)).scriptStepClosed, c.closed);
    }
    // A title passed as the second argument replaces the one in the state, so the stored project
    // title does not appear.
    EXPECT_EQ(buildWorkbenchPageHeader(projectState(), QStringLiteral("改名中")).title, QStringLiteral("改名中"));
}

TEST(WorkbenchProjectionStoreTest, DisposeEndsEveryStreamOnceAndRefusesFurtherUse) {
    WorkbenchProjectionStore store(projectState());
    StoreRecorder recorder(store);
    store.dispose();
    // The second call must do nothing. Were it to end the streams again, the recorder would count
    // more than 5.
    store.dispose();
    EXPECT_EQ(recorder.ends, 5) << "the header stream and four slice streams end once";

    for (const auto& use : std::vector<std::function<void()>>{[&] { store.apply(projectState()); },
                                                              [&] { store.setPendingStep(WorkbenchStep::preview); }}) {
        try {
            use();
            // Reached just when the call returned without throwing. ADD_FAILURE records the
            // failure and goes on, so the other use is still tried.
            ADD_FAILURE() << "a disposed store was used";
        } catch (const StateError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("WorkbenchProjectionStore is disposed"));
        }
    }
    // Declared before the subscription, so the counter outlives the callback that refers to it.
    int lateEnds = 0;
    auto late = store.headerStream().listen([](const WorkbenchPageHeader&) {}, [&] { ++lateEnds; });
    EXPECT_EQ(lateEnds, 1) << "a listener of a disposed store hears the end at once";
}

}  // namespace
}  // namespace corvane
