#include "app/account/root_scope_providers.h"
#include "app/core/app_error.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/core/workbench_task_recovery.h"
#include "app/workbench/core/workbench_task_supervisor_state.h"
#include "app/workbench/export/export_providers.h"
#include "standin/export_endpoints.h"
#include "standin/fault.h"
#include "tests/export/export_test_support.h"
#include "tests/project/task_supervisor_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::awaitTask;
using testing::exportRows;
using testing::kExportBatchPattern;
using testing::kExportsPattern;
using testing::waitUntil;
using Outcome = WorkbenchCommandOutcome<>;

QCoro::Task<void> settle(QCoro::Task<Outcome> running, std::shared_ptr<std::optional<Outcome>> out) {
    Outcome outcome = co_await std::move(running);
    *out = outcome;
}

// A signed-in page of a project whose current copy has two episodes with clips, exporting through
// the scope's scheduler, project queue and export repository; the refresh after an export counted.
class ExportCommandTest : public testing::TaskSupervisorFixture {
public:
    ExportCommandTest() {
        startApp({refreshProjectListsProvider.overrideWith([this](platform::ProviderRef&) {
            return std::make_shared<const ProjectListsRefresher>([this](bool includeInspirations) -> QCoro::Task<void> {
                m_refreshes.push_back(includeInspirations);
                co_return;
            });
        })});
        m_projectId = openProject();
        std::tie(m_copyId, m_episodeIds) = testing::seedCurrentCopy(standin(), m_projectId);
        testing::giveEpisodeClips(standin(), m_projectId, m_copyId, 0, {{"red", 1}});
        testing::giveEpisodeClips(standin(), m_projectId, m_copyId, 1, {{"green", 1}});
        hydrate(m_projectId);
        m_page = controller(m_projectId);
        m_port = scope().read(workbenchExportPortProvider, m_projectId);
        offerRows(exportRows(m_episodeIds));
    }
    ~ExportCommandTest() override {
        m_port.reset();
        m_page.reset();
    }

    void offerRows(std::vector<ExportEpisodeCandidate> rows) {
        m_page->setWorkbenchState(m_page->currentState().copyWith({.exportEpisodes = std::move(rows)}));
    }
    void setExports(const std::function<void(standin::StandinExports&)>& edit) {
        const auto lock = standin().lockState();
        edit(standin().state<standin::StandinExports>());
    }

    // Starts a submission; the outcome lands in the returned slot once it ends.
    std::pair<QCoro::Task<void>, std::shared_ptr<std::optional<Outcome>>> start(
        std::optional<ExportDialogResult> request = std::nullopt) {
        auto out = std::make_shared<std::optional<Outcome>>();
        return {settle(m_port->submitExport(std::move(request)), out), out};
    }
    // Moves the clocks on whenever nothing is on the wire, until the submission ends.
    Outcome finish(std::pair<QCoro::Task<void>, std::shared_ptr<std::optional<Outcome>>> started) {
        auto& [running, out] = started;
        EXPECT_TRUE(waitUntil([&] {
            if (!out->has_value() && m_api->httpClient().activeReplyCount() == 0) advance(30s);
            return out->has_value();
        }));
        awaitTask(std::move(running));
        return out->value_or(Outcome::failedWithoutCause());
    }
    Outcome submitted(std::optional<ExportDialogResult> request = std::nullopt) { return finish(start(std::move(request))); }
    std::size_t creations() { return standin().requestsMatching("POST", kExportsPattern).size(); }
    WorkbenchState state() { return m_page->currentState(); }
    std::vector<WorkbenchAiTaskSnapshot> supervisorStateTasks() {
        return scope().read(workbenchTaskSupervisorStateProvider)->tasksFor(m_projectId);
    }

    std::int64_t m_projectId = 0;
    std::int64_t m_copyId = 0;
    std::vector<std::int64_t> m_episodeIds;
    std::shared_ptr<WorkbenchController> m_page;
    std::shared_ptr<WorkbenchExportPort> m_port;
    std::vector<bool> m_refreshes;
};

TEST_F(ExportCommandTest, ASuccessfulExportShowsItsProgressThenItsResultAndRefreshesTheListsOnce) {
    auto started = start();
    // While the batch is followed, the page shows the export running.
    ASSERT_TRUE(waitUntil([&] {
        if (m_api->httpClient().activeReplyCount() == 0) advance(0ms);
        return creations() == 1;
    }));
    EXPECT_TRUE(state().exporting);
    EXPECT_EQ(state().busy, WorkbenchBusy::export_);
    EXPECT_EQ(state().notice, QStringLiteral("正在合成视频..."));
    EXPECT_TRUE(m_refreshes.empty());

    const Outcome outcome = finish(std::move(started));
    EXPECT_EQ(outcome, Outcome::applied()) << outcome.message.value_or(QString()).toStdString();
    EXPECT_TRUE(state().exportCompleted) << "the success stays for the page's dialog after the task ended";
    EXPECT_FALSE(state().exporting);
    EXPECT_EQ(state().busy, WorkbenchBusy::none);
    EXPECT_EQ(state().notice, QStringLiteral("导出完成"));
    EXPECT_EQ(m_refreshes, std::vector<bool>{false});
}

TEST_F(ExportCommandTest, RefusedSubmissionsSayWhyAndSendNothing) {
    hydrate(0);
    const auto draftPort = scope().read(workbenchExportPortProvider, 0);
    auto out = std::make_shared<std::optional<Outcome>>();
    awaitTask(settle(draftPort->submitExport(ExportDialogResult{.episodes = exportRows(m_episodeIds)}), out));
    ASSERT_TRUE(out->has_value());
    EXPECT_EQ(**out, Outcome::blocked(WorkbenchCommandReason::unknown, QStringLiteral("请先创建项目")));
    EXPECT_EQ(controller(0)->currentState().notice, QStringLiteral("请先创建项目"));

    auto rows = exportRows({m_episodeIds[0]}, {m_episodeIds[0]});
    rows.push_back({.episodeId = -2, .episodeNo = 5, .selected = true});
    EXPECT_EQ(submitted(ExportDialogResult{.episodes = rows}),
              Outcome::blocked(WorkbenchCommandReason::validation, QStringLiteral("请选择可导出的剧集")));
    EXPECT_EQ(state().notice, QStringLiteral("请选择可导出的剧集"));
    EXPECT_EQ(creations(), 0u);
    EXPECT_TRUE(m_refreshes.empty());
}

TEST_F(ExportCommandTest, TheKeyAndTheSentIdsAreTheSelectedOnesOnceAscending) {
    auto rows = exportRows({5, 3, 5, 7}, {7});
    const auto key = exportOperationKeyFor(m_projectId, rows);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->keyText, QStringLiteral("episodes:3,5:publish:0"));
    EXPECT_EQ(key->episodeIds, (std::vector<std::int64_t>{3, 5}));
    EXPECT_FALSE(exportOperationKeyFor(std::nullopt, rows).has_value());
    EXPECT_FALSE(exportOperationKeyFor(m_projectId, exportRows({7}, {7})).has_value());

    const json reused = {{"allReuse", true},
                         {"reusedItems", {{{"episodeId", 3}, {"exportId", 31}}, {{"episodeId", 5}, {"exportId", 51}}}}};
    standin().injectFault("POST", kExportsPattern, standin::Fault::answerWith(standin::ok(reused)));
    const Outcome outcome = submitted(ExportDialogResult{.episodes = rows});
    EXPECT_EQ(outcome, Outcome::applied()) << outcome.message.value_or(QString()).toStdString();
    EXPECT_EQ(state().notice, QStringLiteral("已复用现有成片"));
    const auto sent = standin().requestsMatching("POST", kExportsPattern);
    ASSERT_EQ(sent.size(), 1u);
    const json body = json::parse(sent[0].body);
    EXPECT_EQ(body["episodeIds"], json({3, 5}));
    EXPECT_FALSE(body["clientMutationId"].get<std::string>().empty());
}

TEST_F(ExportCommandTest, TheSameSelectionIsRefusedWhileItRunsAndEachSubmissionHasItsOwnKey) {
    standin().injectFault("POST", kExportsPattern, standin::Fault::hold());
    auto first = start();
    ASSERT_TRUE(waitUntil([&] {
        advance(0ms);
        return standin().heldRequestCount() == 1;
    }));
    const auto running = supervisorStateTasks();
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(running[0].targetId, QStringLiteral("episodes:%1,%2:publish:0").arg(m_episodeIds[0]).arg(m_episodeIds[1]));
    EXPECT_EQ(running[0].targetType, WorkbenchAiTaskTargetType::export_);

    EXPECT_EQ(submitted(), Outcome::blocked(WorkbenchCommandReason::duplicate));
    standin().releaseHeldRequests();
    EXPECT_EQ(finish(std::move(first)), Outcome::applied());

    EXPECT_EQ(submitted(), Outcome::applied()) << "the same selection again, once the first has ended";
    const auto sent = standin().requestsMatching("POST", kExportsPattern);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(json::parse(sent[0].body)["clientMutationId"], json::parse(sent[1].body)["clientMutationId"]);
    EXPECT_EQ(m_refreshes, (std::vector<bool>{false, false}));
}

TEST_F(ExportCommandTest, AResultArrivingAfterTheProjectChangedIsDropped) {
    standin().injectFault("POST", kExportsPattern, standin::Fault::hold());
    auto started = start();
    ASSERT_TRUE(waitUntil([&] {
        advance(0ms);
        return standin().heldRequestCount() == 1;
    }));
    const std::int64_t other = seedProject();
    m_page->setWorkbenchState(WorkbenchState{}.copyWith({.projectId = other, .notice = QStringLiteral("另一个项目")}));
    standin().releaseHeldRequests();
    const Outcome outcome = finish(std::move(started));
    EXPECT_NE(outcome.status, WorkbenchCommandStatus::applied);
    EXPECT_EQ(state().projectId, other);
    EXPECT_EQ(state().notice, QStringLiteral("另一个项目"));
    EXPECT_FALSE(state().exportCompleted);
    EXPECT_EQ(state().busy, WorkbenchBusy::none);
    EXPECT_TRUE(m_refreshes.empty());
}

TEST_F(ExportCommandTest, AFailedExportSaysWhyAndClearsTheRunningState) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString notice;
    };
    const std::vector<Case> cases = {
        {"the service failed every episode",
         [this] { setExports([this](auto& exports) { exports.failingEpisodes = {m_episodeIds[0], m_episodeIds[1]}; }); },
         QStringLiteral("分集没有可导出的镜头视频")},
        // The scheduler cancels the task after 1200 s; the export ends first and says it goes on.
        {"the batch outlives the task's deadline",
         [this] {
             setExports([](auto& exports) {
                 exports.failingEpisodes.clear();
                 exports.readsUntilDone = 10'000;
             });
         },
         QStringLiteral("导出仍在处理中，请稍后返回查看")},
        {"the service refused the request", [this] { standin().injectFault("POST", kExportsPattern, standin::Fault::status(500)); },
         QStringLiteral("发生异常，请稍后重试")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const Outcome outcome = submitted();
        EXPECT_EQ(outcome.status, WorkbenchCommandStatus::failed);
        EXPECT_EQ(state().notice, c.notice);
        EXPECT_FALSE(state().exporting);
        EXPECT_FALSE(state().exportCompleted);
        EXPECT_EQ(state().busy, WorkbenchBusy::none);
        standin().clearFaults();
    }
    EXPECT_TRUE(m_refreshes.empty());
}

TEST_F(ExportCommandTest, TheSelectionOperationsTickRowsAndClearTheirInProgressMark) {
    auto rows = exportRows(m_episodeIds);
    for (auto& row : rows) row.inProgress = true;
    offerRows(rows);
    m_page->setExportEpisodeSelected(2, false);
    EXPECT_FALSE(state().exportEpisodes[1].selected);
    EXPECT_FALSE(state().exportEpisodes[1].inProgress);
    EXPECT_EQ(state().exportEpisodes[0], rows[0]) << "another episode number is left alone";

    m_page->setAllExportEpisodesSelected(false);
    for (const auto& row : state().exportEpisodes) {
        EXPECT_FALSE(row.selected);
        EXPECT_FALSE(row.inProgress);
    }

    m_page->selectPreviewOption({.id = QStringLiteral("p1"), .name = QStringLiteral("横屏")});
    EXPECT_EQ(state().selectedPreviewItem, (WorkbenchPreviewChoice{.id = QStringLiteral("p1"), .name = QStringLiteral("横屏")}));
    EXPECT_EQ(state().notice, QStringLiteral("已选择横屏"));
}

TEST_F(ExportCommandTest, UpdatingTheExportStateTouchesOnlyItsOwnProjectAndKind) {
    struct Case {
        const char* name;
        WorkbenchBusy busy;
        std::int64_t projectOffset;
        std::optional<bool> succeeded;
        WorkbenchBusy busyAfter;
        bool succeededAfter;
        bool published;
    };
    const std::vector<Case> cases = {
        {"another project", WorkbenchBusy::export_, 1, true, WorkbenchBusy::export_, false, false},
        {"another busy kind, no flag", WorkbenchBusy::assets, 0, std::nullopt, WorkbenchBusy::assets, false, false},
        {"another busy kind with the success flag", WorkbenchBusy::assets, 0, true, WorkbenchBusy::assets, true, true},
        {"the export's own busy mark", WorkbenchBusy::export_, 0, std::nullopt, WorkbenchBusy::none, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_page->setWorkbenchState(state().copyWith({.busy = c.busy, .exportCompleted = false}));
        QSignalSpy published(m_page.get(), &platform::NotifierBase::changed);
        m_page->updateExportState(WorkbenchBusy::export_, m_projectId + c.projectOffset, true, c.succeeded);
        EXPECT_EQ(state().busy, c.busyAfter);
        EXPECT_EQ(state().exportCompleted, c.succeededAfter);
        EXPECT_EQ(published.count() > 0, c.published);
    }
}

TEST_F(ExportCommandTest, SettlingWhileAnotherExportRunsKeepsItShownAsRunning) {
    standin().injectFault("POST", kExportsPattern, standin::Fault::hold());
    auto started = start();
    ASSERT_TRUE(waitUntil([&] {
        advance(0ms);
        return standin().heldRequestCount() == 1;
    }));
    ASSERT_TRUE(state().exporting);
    m_page->setWorkbenchState(state().copyWith({.exportCompleted = true}));
    m_page->onExportTaskSettled(m_projectId, m_page->projectionStore(), m_page->sessionGeneration());
    EXPECT_EQ(state().busy, WorkbenchBusy::none);
    EXPECT_TRUE(state().exporting) << "the export task is still running";
    EXPECT_FALSE(state().exportCompleted);

    // Another store or generation is not this session's.
    m_page->setWorkbenchState(state().copyWith({.busy = WorkbenchBusy::export_}));
    m_page->onExportTaskSettled(m_projectId, m_page->projectionStore(), m_page->sessionGeneration() + 1);
    m_page->onExportTaskSettled(m_projectId, nullptr, m_page->sessionGeneration());
    EXPECT_EQ(state().busy, WorkbenchBusy::export_);

    standin().releaseHeldRequests();
    finish(std::move(started));
}

TEST_F(ExportCommandTest, ARecoveredExportLoadsTheProjectsRecordsOnce) {
    const auto taskId = startTask(m_projectId, 1s, "success", "export_merge");
    const WorkbenchTaskRef ref{.taskId = taskId,
                               .scopeKind = WorkbenchTaskScopeKind::copy,
                               .projectId = m_projectId,
                               .scriptCopyId = m_copyId,
                               .type = WorkbenchRecoverableTaskType::export_,
                               .startedAt = m_clock.currentDateTime().toUTC()};
    const auto session = awaitTask(store().updateStoredSession(m_user, [ref](const WorkbenchActiveSession& s) {
        return s.copyWith({.taskRefs = std::vector<WorkbenchTaskRef>{ref}});
    }));
    ASSERT_TRUE(session);
    advance(2s);
    standin().clearLog();
    const auto activeReads = [this] { return standin().requestsMatching("GET", testing::kActiveExportPattern).size(); };
    const auto run = scope().read(workbenchTaskRecoveryProvider, WorkbenchTaskRecoveryKey{*session});
    ASSERT_TRUE(waitUntil([&] { return run->isFinished() && m_api->httpClient().activeReplyCount() == 0; }));
    ASSERT_TRUE(waitUntil([&] { return activeReads() == 1; })) << "the records were read through the active export";
    EXPECT_EQ(standin().requestsMatching("GET", "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}/episodes/{episodeId}/timeline")
                  .size(),
              m_episodeIds.size());

    // The same saved record again: the application is not run a second time.
    scope().invalidate(workbenchTaskRecoveryProvider, WorkbenchTaskRecoveryKey{*session});
    const auto again = scope().read(workbenchTaskRecoveryProvider, WorkbenchTaskRecoveryKey{*session});
    ASSERT_TRUE(waitUntil([&] { return again->isFinished() && m_api->httpClient().activeReplyCount() == 0; }));
    EXPECT_EQ(activeReads(), 1u);
}

}  // namespace
}  // namespace corvane
