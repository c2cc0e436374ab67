#include "app/ui/widgets/app_dialog_route.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/export/export_providers.h"
#include "standin/export_endpoints.h"
#include "standin/fault.h"
#include "standin/storyboard_endpoints.h"
#include "tests/export/export_test_support.h"
#include "tests/project/workbench_gate_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::kExportsPattern;
using testing::waitUntil;
using Outcome = WorkbenchCommandOutcome<>;

// Leaves the outcome where the test can poll for it. Both parameters are taken by value, so the
// coroutine frame keeps the task and a share of the result slot across the suspension; an empty
// slot means the export is still running.
QCoro::Task<void> keepOutcome(QCoro::Task<Outcome> running, std::shared_ptr<std::optional<Outcome>> out) {
    Outcome outcome = co_await std::move(running);
    *out = outcome;
}

class ExportPreviewRowsTest : public testing::WorkbenchGateFixture {};

// The rows the preview step offers for the export are the copy's episodes, one each; an export of
// all three sends the service's own episode ids, not their numbers or their places in the list.
TEST_F(ExportPreviewRowsTest, AThreeEpisodeCopyIsExportedByTheServicesEpisodeIds) {
    const auto projectId = seedProject([](auto& project) {
        project.progressStep = 4;
        project.resumeStep = 4;
    });
    seedCopies(projectId, 1);
    const auto copyId = copyIdsOf(projectId).front();
    std::vector<std::int64_t> serviceIds;
    {
        const auto lock = standin().lockState();
        auto& copies = standin().state<standin::StandinScriptCopies>();
        copies.markCurrent(*standin().state<standin::StandinWorkbenchProjects>().find(projectId, kUserId), copyId);
        auto& copy = copies.copies.at(copyId);
        // The last episode is copied whole, so its own id and the id of each shot must be
        // replaced. Storyboards are looked up by shot id, and clips given to the third episode
        // would otherwise land on the shots it was copied from.
        json third = copy.episodes.back();
        third["episodeId"] = copies.nextShotId++;
        third["episodeNo"] = 3;
        third["title"] = "尾声";
        for (auto& shot : third["shots"]) shot["shotId"] = copies.nextShotId++;
        copy.episodes.push_back(third);
        standin::seedGeneratedStoryboards(standin(), copy);
        for (const auto& episode : copy.episodes) serviceIds.push_back(episode["episodeId"].get<std::int64_t>());
    }
    // giveEpisodeClips takes the state lock itself, so it is called after the block above has
    // released its own.
    for (std::size_t i = 0; i < serviceIds.size(); ++i) testing::giveEpisodeClips(standin(), projectId, copyId, i, {{"red", 1}});
    ASSERT_EQ(serviceIds.size(), 3u);
    // The last check compares whole arrays, order included, and the request body lists ids in
    // ascending order.
    ASSERT_TRUE(std::is_sorted(serviceIds.begin(), serviceIds.end()));
    ASSERT_GT(serviceIds.front(), 3) << "ids that cannot pass for numbers or indexes";

    makeActive(projectId);
    open(projectId);
    ASSERT_TRUE(waitForFrame()) << shownTexts().join(u'|').toStdString();
    const auto page = controller(projectId);
    ASSERT_TRUE(waitUntil([&] {
        return page->currentViewState().previewState.loadStatus == WorkbenchPreviewLoadStatus::success;
    }));
    auto rows = page->currentViewState().previewState.exportEpisodes;
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].episodeId, serviceIds[i]);
        EXPECT_EQ(rows[i].episodeNo, std::int64_t(i + 1));
        rows[i].selected = true;  // "全部剧集" in the export dialog
    }

    // The service refuses the batch at once, so the run ends without following it.
    standin().injectFault("POST", kExportsPattern, standin::Fault::business("export_busy", "导出繁忙"));
    const auto port = scope().read(workbenchExportPortProvider, projectId);
    auto out = std::make_shared<std::optional<Outcome>>();
    // What the export dialog hands over: the preview's rows, all ticked.
    auto running = keepOutcome(port->submitExport(ExportDialogResult{.episodes = rows}), out);
    ASSERT_TRUE(waitUntil([&] {
        if (m_api->httpClient().activeReplyCount() == 0) m_clock.advance(0ms);
        return out->has_value();
    }));
    testing::awaitTask(std::move(running));
    const auto sent = standin().requestsMatching("POST", kExportsPattern);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(json::parse(sent[0].body)["episodeIds"], json(serviceIds));
    settle();
}

}  // namespace
}  // namespace corvane
