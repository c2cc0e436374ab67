#include "app/ui/widgets/app_dialog_route.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/media/player/shot_preview_player_view.h"
#include "app/workbench/export/screens/preview_playback_state.h"
#include "app/workbench/export/screens/workbench_preview_page.h"
#include "app/workbench/media/preview/preview_clip_player.h"
#include "standin/media_endpoints.h"
#include "tests/media/media_test_support.h"
#include "standin/storyboard_endpoints.h"
#include "tests/preview/preview_page_support.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

constexpr const char* kTimelinePattern =
    "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}/episodes/{episodeId}/timeline";

class PreviewStepEntryTest : public testing::PreviewPageFixture {
public:
    WorkbenchPreviewPage* openFrame(std::int64_t projectId, int width = 1440, int height = 900) {
        return openPage(projectId, width, height);
    }
    // Pending events are run first, so that layout and paint work still queued is done before the
    // window is grabbed.
    void saveShot(const QString& name) {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_TRUE(m_window->grab().save(testing::screenshotPath(name)));
    }
};

TEST_F(PreviewStepEntryTest, AProjectOpenedAtThePreviewStepFoldsItsCopysPreview) {
    const auto projectId = seedProject([](auto& project) {
        project.progressStep = 4;
        project.resumeStep = 4;
    });
    seedCopies(projectId, 1);
    const auto copyId = copyIdsOf(projectId).front();
    {
        // The lock covers only this block, so it is no longer held when the project is opened and
        // its loads begin.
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
    // The state below is copied once, so the copy must wait until the load has succeeded.
    ASSERT_TRUE(testing::waitUntil([&] {
        return page->currentViewState().previewState.loadStatus == WorkbenchPreviewLoadStatus::success;
    }));
    const WorkbenchPreviewState preview = page->currentViewState().previewState;
    EXPECT_EQ(preview.projectId, projectId);
    EXPECT_EQ(preview.scriptCopyId, copyId);
    // The clips are those of one episode, the storyboards those of the whole copy: two episodes of
    // three shots make six.
    EXPECT_EQ(preview.clips.size(), 3u);
    EXPECT_EQ(preview.exportEpisodes.size(), 2u);
    EXPECT_EQ(preview.storyboardShots.size(), 6u) << "the copy's storyboards, loaded beside the preview";
    EXPECT_EQ(page->currentState().currentStep, WorkbenchStep::preview);
    EXPECT_EQ(standin().requestsMatching("GET", kTimelinePattern).size(), 1u)
        << "the timeline and its context share one request";
    settle();
}

TEST_F(PreviewStepEntryTest, StepFourPlaysTheStandinsClipsInTurnAfterAClickWithThePlayheadFollowing) {
    // Stays in force to the end of the test, past the reset of the window that holds the player.
    testing::ScopedLibmpvPlayback playback;
    // Two videos for an episode of three shots: the third shot keeps none, which the end of the
    // playback relies on.
    const auto projectId = seedPreviewProject({{.colour = "red", .seconds = 1}, {.colour = "blue", .seconds = 1}});
    WorkbenchPreviewPage* frame = openFrame(projectId);
    ASSERT_NE(frame, nullptr);
    auto* player = dynamic_cast<PreviewClipPlayer*>(frame->player());
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(frame->objectName(), QStringLiteral("workbench-preview-%1").arg(projectId));
    EXPECT_TRUE(frame->isWide());
    EXPECT_EQ(frame->timeline()->inputs().clips.size(), 3u);
    ASSERT_TRUE(testing::waitUntil([&] { return frame->playback().state().index == 0; })) << "the first clip is chosen";
    saveShot(QStringLiteral("preview-step-1440x900.png"));

    auto* hit = frame->player()->findChild<QWidget*>(QString::fromLatin1(ShotPreviewPlayerFrame::kHitLayerKey));
    ASSERT_NE(hit, nullptr);
    testing::clickInWindow(hit);
    ASSERT_TRUE(testing::waitUntil([&] { return frame->playback().state().playing; }));
    ASSERT_TRUE(testing::waitUntil([&] { return frame->playback().state().index == 1; }))
        << "the first clip played to its end and the second followed";
    EXPECT_FALSE(player->frame()->view()->model().noVideo);
    // Playback goes on while this is read, so the playhead may already be past the start of the
    // second clip.
    EXPECT_GE(frame->timeline()->playheadX(), frame->timeline()->scale().clipStart(1))
        << "the playhead follows into the second clip";
    saveShot(QStringLiteral("preview-step-playing-1440x900.png"));
    ASSERT_TRUE(testing::waitUntil([&] { return frame->playback().state().index == 2; }))
        << "the second clip played to its end and the third, without video, followed";
    EXPECT_TRUE(player->frame()->view()->model().noVideo);

    // Below the wide layout the same page stays in use: it swaps in the mobile header, hides the
    // zoom controls and narrows the row labels to 38.
    m_window->resize(500, 800);
    ASSERT_TRUE(testing::waitUntil([&] { return !frame->isWide(); }));
    auto* header = frame->findChild<QWidget*>(QStringLiteral("preview-mobile-stage-header"));
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(header->isVisible());
    EXPECT_FALSE(frame->timeline()->inputs().showZoomControls);
    EXPECT_EQ(frame->timeline()->inputs().labelWidth, 38);
    saveShot(QStringLiteral("preview-step-500x800.png"));
    // The page and the player are children of the window and go with it; frame, player and header
    // must not be used after this.
    m_window.reset();
    settle();
}

}  // namespace
}  // namespace corvane
