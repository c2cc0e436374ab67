#include "app/ui/widgets/app_dialog_route.h"
#include "app/workbench/core/workbench_controller.h"
#include "standin/storyboard_endpoints.h"
#include "tests/project/workbench_gate_fixture.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

constexpr const char* kTimelinePattern =
    "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}/episodes/{episodeId}/timeline";

class PreviewStepEntryTest : public testing::WorkbenchGateFixture {};

TEST_F(PreviewStepEntryTest, AProjectOpenedAtThePreviewStepFoldsItsCopysPreview) {
    const auto projectId = seedProject([](auto& project) {
        project.progressStep = 4;
        project.resumeStep = 4;
    });
    seedCopies(projectId, 1);
    const auto copyId = copyIdsOf(projectId).front();
    {
        const auto lock = standin().lockState();
        auto& copies = standin().state<standin::StandinScriptCopies>();
        copies.markCurrent(*standin().state<standin::StandinWorkbenchProjects>().find(projectId, kUserId),
                           copyId);
        standin::seedGeneratedStoryboards(standin(), copies.copies.at(copyId));
    }
    makeActive(projectId);
    open(projectId);
    ASSERT_TRUE(waitForFrame()) << shownTexts().join(u'|').toStdString();
    const auto page = controller(projectId);
    ASSERT_TRUE(testing::waitUntil([&] {
        return page->currentViewState().previewState.loadStatus == WorkbenchPreviewLoadStatus::success;
    }));
    const WorkbenchPreviewState preview = page->currentViewState().previewState;
    EXPECT_EQ(preview.projectId, projectId);
    EXPECT_EQ(preview.scriptCopyId, copyId);
    EXPECT_EQ(preview.clips.size(), 3u);
    EXPECT_EQ(preview.exportEpisodes.size(), 2u);
    EXPECT_EQ(preview.storyboardShots.size(), 6u) << "the copy's storyboards, loaded beside the preview";
    EXPECT_EQ(page->currentState().currentStep, WorkbenchStep::preview);
    EXPECT_EQ(standin().requestsMatching("GET", kTimelinePattern).size(), 1u)
        << "the timeline and its context share one request";
    settle();
}

}  // namespace
}  // namespace corvane
