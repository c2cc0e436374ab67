#include "app/core/app_error.h"
#include "standin/export_endpoints.h"
#include "standin/fault.h"
#include "tests/export/export_test_support.h"
#include "tests/support/wait_until.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::awaitTask;
using testing::errorText;
using testing::exportRows;
using testing::kExportBatchPattern;
using testing::kExportsPattern;
using testing::waitUntil;

const std::string kTimelinePattern =
    "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}/episodes/{episodeId}/timeline";

// Adds shortcuts for starting an export and counting its requests to the shared fixture, which
// supplies a project with one script copy and a repository of its own for each test.
class ExportRepositoryTest : public testing::ExportRepositoryFixture {
public:
    std::pair<std::optional<ExportBatchResult>, std::exception_ptr> exported(
        const std::vector<ExportEpisodeCandidate>& rows, const QString& mutationId = QStringLiteral("m-1"),
        std::optional<QDateTime> deadline = std::nullopt, WorkbenchCancellationToken cancel = {}) {
        return drive(m_repository->exportVideo(cancel, rows, mutationId, m_projectId, deadline));
    }
    void setExports(const std::function<void(standin::StandinExports&)>& edit) {
        const auto lock = standin().lockState();
        edit(standin().state<standin::StandinExports>());
    }
    // Counts reads of the batch since the log was last cleared, so a loop must clear it for each
    // case to get a figure of its own.
    std::size_t polls() { return countRequests("GET", kExportBatchPattern); }
    std::size_t creations() { return countRequests("POST", kExportsPattern); }
};

TEST_F(ExportRepositoryTest, CreationAndBatchAnswersDecideTheResult) {
    const json reused = json::array({{{"episodeId", 1}, {"exportId", 11}}, {{"episodeId", 2}, {"exportId", 12}}});
    struct Case {
        const char* name;
        json created;
        std::vector<json> batch;  // the answers of the polls, in order
        QString text;             // the result's message, or the failure's
        std::vector<ExportedEpisode> items;
    };
    // With partial success and no episodes listed, the result depends on when the batch ended.
    // Finished in the creation answer, it yields the reused items and leaves the sub-tasks out;
    // finished after a poll, it yields both, so export 33 appears in one case and not in the
    // other. With full success the sub-tasks count even at once. Where episodes are listed, an
    // entry needs status "success", the downloadable flag and no invalidated flag: 4 fails on
    // "succeeded", 5 on being invalidated.
    const std::vector<Case> cases = {
        {"everything reused without a batch", {{"allReuse", true}, {"reusedItems", reused}}, {}, "已复用现有成片",
         {{1, 11, true}, {2, 12, true}}},
        {"no batch and nothing reused", {{"allReuse", true}, {"reusedItems", json::array()}}, {}, "导出请求未返回批次标识", {}},
        {"an episode both reused and produced keeps its first place with the produced values",
         {{"exportBatchId", 5}, {"status", "finished"}, {"completionStatus", "all_success"}, {"reusedItems", reused},
          {"subTasks", {{{"episodeId", 3}, {"exportId", 33}}, {{"episodeId", 1}, {"exportId", 31}}}}},
         {}, "导出完成", {{1, 31, false}, {2, 12, true}, {3, 33, false}}},
        {"finished partly at once with no episodes listed: only the reused",
         {{"exportBatchId", 5}, {"status", "finished"}, {"completionStatus", "partial_success"}, {"reusedItems", reused},
          {"subTasks", {{{"episodeId", 3}, {"exportId", 33}}}}},
         {}, "部分分集导出完成，失败分集可重试", {{1, 11, true}, {2, 12, true}}},
        {"finished partly after polling with no episodes listed: the reused and the sub-tasks",
         {{"exportBatchId", 5}, {"status", "processing"}, {"reusedItems", reused},
          {"subTasks", {{{"episodeId", 3}, {"exportId", 33}}}}},
         {{{"status", "processing"}}, {{"status", "finished"}, {"completionStatus", "partial_success"}}},
         "部分分集导出完成，失败分集可重试", {{1, 11, true}, {2, 12, true}, {3, 33, false}}},
        {"only downloadable episodes of the last answer count",
         {{"exportBatchId", 5}, {"status", "processing"}, {"subTasks", {{{"episodeId", 3}, {"exportId", 33}}}}},
         {{{"status", "success"},
           {"episodes", {{{"episodeId", 3}, {"exportId", 34}, {"status", "success"}, {"downloadable", true}},
                         {{"episodeId", 4}, {"exportId", 44}, {"status", "succeeded"}, {"downloadable", true}},
                         {{"episodeId", 5}, {"exportId", 55}, {"status", "success"}, {"downloadable", true},
                          {"invalidated", true}}}}}},
         "导出完成", {{3, 34, false}}},
        {"the creation answer already failed", {{"exportBatchId", 5}, {"status", "failed"}, {"errorMessage", "额度不足"}},
         {}, "额度不足", {}},
        {"the batch was cancelled on the service", {{"exportBatchId", 5}, {"status", "processing"}},
         {{{"batch", {{"status", "cancelled"}}}}}, "导出已取消", {}},
        {"the batch finished without a success", {{"exportBatchId", 5}, {"status", "processing"}},
         {{{"status", "finished"}, {"completionStatus", "failed"}}}, "导出失败", {}},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standin().injectFault("POST", kExportsPattern, standin::Fault::answerWith(standin::ok(c.created)));
        for (const auto& answer : c.batch)
            standin().injectFault("GET", kExportBatchPattern, standin::Fault::answerWith(standin::ok(answer)));
        // The cache is shared by all cases of the loop, so a failed case is compared with the
        // state just before it, not with an empty cache.
        const auto before = m_repository->cachedRecords(m_projectId);
        const auto [result, failure] = exported(exportRows(m_episodeIds), QStringLiteral("case-%1").arg(++number));
        EXPECT_EQ(result ? result->message : errorText(failure), c.text);
        EXPECT_EQ(result ? result->items : std::vector<ExportedEpisode>{}, c.items);
        // A success caches a record per exported episode; a failure leaves the cache as it was.
        const auto after = m_repository->cachedRecords(m_projectId);
        if (!result) {
            EXPECT_EQ(after, before);
        }
        // Looks for each record separately because the cache also holds those of earlier cases.
        // The episode list must be exactly the one episode, so a record that covered several would
        // not match.
        for (const auto& item : c.items) {
            EXPECT_TRUE(std::any_of(after.begin(), after.end(), [&](const ExportRecord& r) {
                return r.exportId == item.exportId && r.episodeIds == std::vector<std::int64_t>{item.episodeId};
            }));
        }
        // Faults a case did not use up would otherwise answer the requests of the next one.
        standin().clearFaults();
    }
    const auto cached = m_repository->cachedRecords(m_projectId);
    ASSERT_FALSE(cached.empty());
    // Export 11 came in with the first case and keeps its place. Episode 1 was later exported as
    // 31, but that is another export id and so a separate record. The service sent no name, hence
    // the one built from the id.
    EXPECT_EQ(cached.front().name, QStringLiteral("export-11"));
    EXPECT_EQ(cached.front().status, ExportRecordStatus::succeeded);
    EXPECT_EQ(cached.front().episodeIds, std::vector<std::int64_t>{1});
}

TEST_F(ExportRepositoryTest, ASelectionWithoutPositiveSelectedIdsSendsNothing) {
    // The two rows fail for different reasons: the first has a valid id but is not ticked, the
    // second is ticked but has id 0. Neither remains, and the refusal comes before any request.
    auto rows = exportRows({m_episodeIds[0]}, {m_episodeIds[0]});
    rows.push_back({.episodeId = 0, .episodeNo = 9, .selected = true});
    standin().clearLog();
    const auto [result, failure] = exported(rows);
    EXPECT_EQ(errorText(failure), QStringLiteral("请至少选择一个可导出的分集"));
    EXPECT_TRUE(standin().requests().empty());
}

TEST_F(ExportRepositoryTest, TheStandinMergesEachEpisodeAndFollowsTheBatchToItsEnd) {
    // Episode 0 gets two clips and episode 1 gets one, so both can be merged and a failure in the
    // table comes from failingEpisodes alone.
    giveClips(0, {{"red", 1}, {"green", 1}});
    giveClips(1, {{"blue", 1}});
    struct Case {
        const char* name;
        std::set<std::int64_t> failing;
        QString text;
        std::size_t produced;
    };
    const std::vector<Case> cases = {
        {"both episodes produced", {}, "导出完成", 2},
        {"one episode fails", {m_episodeIds[1]}, "部分分集导出完成，失败分集可重试", 1},
        {"both fail", {m_episodeIds[0], m_episodeIds[1]}, "分集没有可导出的镜头视频", 0},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the clearing, the videos from the first case would be reused in the later ones
        // and no batch would have to be followed.
        setExports([&](standin::StandinExports& exports) {
            exports.exports.clear();  // nothing to reuse
            exports.failingEpisodes = c.failing;
        });
        standin().clearLog();
        // The clock runs on from case to case, so the elapsed time is measured from here.
        const qint64 start = m_clock.now();
        // Listed twice and out of order: the body holds each once, ascending.
        auto rows = exportRows({m_episodeIds[1], m_episodeIds[0], m_episodeIds[1]});
        // The spaces around the id are deliberate: the body must carry it trimmed, " run-1 " as
        // "run-1".
        const auto [result, failure] = exported(rows, QStringLiteral(" run-%1 ").arg(++number));
        EXPECT_EQ(result ? result->message : errorText(failure), c.text);
        EXPECT_EQ(result ? result->items.size() : 0, c.produced);
        const auto sent = standin().requestsMatching("POST", kExportsPattern);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(json::parse(sent[0].body),
                  json({{"episodeIds", {m_episodeIds[0], m_episodeIds[1]}},
                        {"clientMutationId", QStringLiteral("run-%1").arg(number).toStdString()}}));
        // Two reads answer processing, the third the end: three polls 30 s apart.
        EXPECT_EQ(polls(), 3u);
        EXPECT_EQ(m_clock.now() - start, 90'000);
    }
}

TEST_F(ExportRepositoryTest, TheProgramsStandinEndsABatchByTimeInsteadOfByReads) {
    giveClips(0, {{"red", 1}});
    // The program's way, with no time to run: the first read finds the batch finished.
    setExports([](standin::StandinExports& exports) {
        exports.readsUntilDone.reset();
        exports.runningMs = 0;
    });
    const auto [result, failure] = exported(exportRows({m_episodeIds[0]}), QStringLiteral("timed"));
    EXPECT_EQ(result ? result->message : errorText(failure), QStringLiteral("导出完成"));
    EXPECT_EQ(polls(), 1u);
}

TEST_F(ExportRepositoryTest, TheSameKeyFollowsTheSameBatchAndAFinishedExportIsReused) {
    giveClips(0, {{"red", 1}});
    const auto [first, firstFailure] = exported(exportRows({m_episodeIds[0]}), QStringLiteral("k-1"));
    ASSERT_TRUE(first) << errorText(firstFailure).toStdString();
    // Same key and same selection: the service recognises the creation as a repeat, so the items
    // are equal down to the export id and are not marked as reused.
    const auto [again, againFailure] = exported(exportRows({m_episodeIds[0]}), QStringLiteral("k-1"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->items, first->items) << "a retried creation is the same batch";

    // A new key asks for a new export, but the episode's clips are unchanged since the first one,
    // so its video is handed back under the old export id with the reused mark.
    const auto [reused, reusedFailure] = exported(exportRows({m_episodeIds[0]}), QStringLiteral("k-2"));
    ASSERT_TRUE(reused);
    EXPECT_EQ(reused->message, QStringLiteral("已复用现有成片"));
    ASSERT_EQ(reused->items.size(), 1u);
    EXPECT_EQ(reused->items[0].exportId, first->items[0].exportId);
    EXPECT_TRUE(reused->items[0].reused);

    giveClips(0, {{"green", 1}});  // the episode's clip changed: the old video no longer serves
    // Another new key is needed here as well, since a known one would lead back to its earlier
    // batch whatever the clips are now.
    const auto [remade, remadeFailure] = exported(exportRows({m_episodeIds[0]}), QStringLiteral("k-3"));
    ASSERT_TRUE(remade);
    EXPECT_EQ(remade->message, QStringLiteral("导出完成"));
    EXPECT_NE(remade->items[0].exportId, first->items[0].exportId);
}

TEST_F(ExportRepositoryTest, ABatchStillRunningEndsWithTheStillProcessingText) {
    giveClips(0, {{"red", 1}});
    // Far more reads than the 120 polls the repository makes, so the batch cannot finish and
    // giving up is the one way out.
    setExports([](standin::StandinExports& exports) { exports.readsUntilDone = 10'000; });
    struct Case {
        const char* name;
        std::optional<std::chrono::seconds> deadlineIn;
        std::size_t polls;
    };
    // Polls are 30 s apart. Without a deadline 120 of them take 3600 s. With 1200 s the 39th falls
    // at 1170 s and the 40th would fall at 1200 s, on the deadline itself, so it is not made and
    // the export ends with its own text while there is still time.
    const std::vector<Case> cases = {
        {"after 120 polls", std::nullopt, 120},
        // The task's 1200 s: the poll at 1200 s could not end before the deadline cancels the task.
        {"before the task's deadline", 1200s, 39},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standin().clearLog();
        const qint64 start = m_clock.now();
        std::optional<QDateTime> deadline;
        // Counted from the manual clock, which the repository also waits on; wall-clock time would
        // have no relation to the polls.
        if (c.deadlineIn) deadline = m_clock.currentDateTime().addSecs(c.deadlineIn->count());
        const auto [result, failure] =
            exported(exportRows({m_episodeIds[0]}), QStringLiteral("slow-%1").arg(++number), deadline);
        EXPECT_EQ(errorText(failure), QStringLiteral("导出仍在处理中，请稍后返回查看"));
        EXPECT_EQ(polls(), c.polls);
        if (deadline) {
            // Ending strictly before the deadline is what lets the still-processing text reach the
            // user instead of a cancellation.
            EXPECT_LT(m_clock.now(), deadline->toMSecsSinceEpoch());
        }
        EXPECT_EQ(m_clock.now() - start, qint64(c.polls) * 30'000);
    }
}

TEST_F(ExportRepositoryTest, ACancelledTokenStopsBeforeTheRequestOrThePoll) {
    giveClips(0, {{"red", 1}});
    WorkbenchCancellationToken early;
    early.cancel();
    standin().clearLog();
    // The token is cancelled before the call, so the export must stop ahead of its first request:
    // the service never learns of it and no batch is left behind.
    const auto [never, neverFailure] = exported(exportRows({m_episodeIds[0]}), QStringLiteral("c-1"), std::nullopt, early);
    EXPECT_EQ(errorText(neverFailure), QStringLiteral("操作已取消"));
    EXPECT_EQ(creations(), 0u);

    WorkbenchCancellationToken later;
    auto value = std::make_shared<std::exception_ptr>();
    auto done = std::make_shared<bool>(false);
    // The lambda captures nothing and receives all it needs as parameters. Those are copied into
    // the coroutine frame, whereas captures would stay in the closure object and be lost if that
    // went away during the wait. The finished flag is set after the catch, so it is raised on
    // success and on failure alike.
    auto run = [](QCoro::Task<ExportBatchResult> task, std::shared_ptr<std::exception_ptr> error,
                  std::shared_ptr<bool> finished) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (...) {
            *error = std::current_exception();
        }
        *finished = true;
    };
    auto running = run(m_repository->exportVideo(later, exportRows({m_episodeIds[0]}), QStringLiteral("c-2"), m_projectId),
                       value, done);
    // The batch is created and the first wait armed: cancel during it.
    ASSERT_TRUE(waitUntil([&] {
        return creations() == 1 && m_api->httpClient().activeReplyCount() == 0 && m_clock.pendingCount() > 0;
    }));
    later.cancel();
    // Nothing moves the clock from here on, so the first poll cannot fall due and the export can
    // end through the cancellation alone. That is also why no poll is counted below.
    ASSERT_TRUE(waitUntil([&] { return *done; }));
    awaitTask(std::move(running));
    EXPECT_EQ(errorText(*value), QStringLiteral("操作已取消"));
    EXPECT_EQ(polls(), 0u);
}

TEST_F(ExportRepositoryTest, TheMergedVideoOfThreeClipsLastsTheirSum) {
    // 2 + 3 + 4 seconds make the 9.0 expected below. The lengths differ so that a dropped or
    // repeated clip changes the sum by at least 2, far outside the 0.2 allowed for rounding to
    // whole frames.
    giveClips(0, {{"red", 2}, {"green", 3}, {"blue", 4}});
    const auto [result, failure] = exported(exportRows({m_episodeIds[0]}));
    ASSERT_TRUE(result) << errorText(failure).toStdString();
    ASSERT_EQ(result->items.size(), 1u);
    const auto file = standin::standinExportFile(standin(), result->items[0].exportId);
    ASSERT_TRUE(file.has_value());

    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                            QStringLiteral("format=duration"), QStringLiteral("-of"),
                                            QStringLiteral("default=noprint_wrappers=1:nokey=1"),
                                            QString::fromStdString(*file)});
    ASSERT_TRUE(probe.waitForFinished(60'000));
    const double seconds = QString::fromUtf8(probe.readAllStandardOutput()).trimmed().toDouble();
    EXPECT_NEAR(seconds, 9.0, 0.2);
}

TEST_F(ExportRepositoryTest, RecordsJoinTheCacheTheActiveExportAndTheTimelinesLaterOnesWinning) {
    giveClips(0, {{"red", 1}});
    giveClips(1, {{"blue", 1}});
    const auto [done, doneFailure] = exported(exportRows({m_episodeIds[0]}), QStringLiteral("r-1"));
    ASSERT_TRUE(done) << errorText(doneFailure).toStdString();
    const std::int64_t finishedId = done->items[0].exportId;
    // The cached record has the name built from its id. The timeline will name the same export
    // differently, which shows later on whose record won.
    ASSERT_EQ(m_repository->cachedRecords(m_projectId).at(0).name, QStringLiteral("export-%1").arg(finishedId));

    // A second export left running on the service.
    setExports([](standin::StandinExports& exports) { exports.readsUntilDone = 10'000; });
    // A deadline of 60 s leaves room for the poll at 30 s but not for the one at 60 s. The
    // repository gives up, yet the batch goes on running on the service, as this test needs.
    const auto slow = drive(m_repository->exportVideo({}, exportRows({m_episodeIds[1]}), QStringLiteral("r-2"),
                                                      m_projectId, m_clock.currentDateTime().addSecs(60)));
    EXPECT_EQ(errorText(slow.second), QStringLiteral("导出仍在处理中，请稍后返回查看"));
    std::int64_t runningId = 0;
    {
        const auto lock = standin().lockState();
        // The exports are kept in order of id, so the last entry is the one created most recently.
        runningId = standin().state<standin::StandinExports>().exports.rbegin()->first;
    }

    // The active export names the running one its own way; its episode's timeline names it again.
    const json active = {{"activeBatch", {{"exportBatchId", 1}}},
                         {"items", {{{"exportId", runningId}, {"name", "进行中"}, {"episodeId", m_episodeIds[1]}}}}};
    standin().injectFault("GET", testing::kActiveExportPattern, standin::Fault::answerWith(standin::ok(active)));
    standin().clearLog();
    const auto [records, failure] = drive(m_repository->fetchExportRecords(m_projectId));
    ASSERT_TRUE(records) << errorText(failure).toStdString();
    // Two exports, though each is reported by more than one source: records with the same id are
    // joined. The finished one comes first because it was already in the cache.
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ((*records)[0].exportId, finishedId);
    EXPECT_EQ((*records)[0].name, QStringLiteral("EXP-%1").arg(finishedId)) << "the timeline's record replaces the cached one";
    EXPECT_EQ((*records)[0].status, ExportRecordStatus::succeeded);
    EXPECT_EQ((*records)[1].exportId, runningId);
    EXPECT_EQ((*records)[1].name, QStringLiteral("EXP-%1").arg(runningId)) << "and the active export's";
    EXPECT_EQ((*records)[1].status, ExportRecordStatus::processing);
    // One timeline read per episode of the copy, in order.
    const auto timelines = standin().requestsMatching("GET", kTimelinePattern);
    ASSERT_EQ(timelines.size(), 2u);
    EXPECT_NE(timelines[0].path.find("/episodes/" + std::to_string(m_episodeIds[0]) + "/"), std::string::npos);

    // An active answer whose data is neither an object nor null is refused.
    standin().injectFault("GET", testing::kActiveExportPattern,
                          standin::Fault::answerWith(standin::jsonResponse(200, standin::envelope(0, "ok", json::array()))));
    // The answer has status 200 and code 0, so the array in its data is the sole ground for the
    // refusal.
    const auto refused = drive(m_repository->fetchExportRecords(m_projectId));
    EXPECT_EQ(errorText(refused.second), QStringLiteral("V2 active export returned invalid data"));
}

}  // namespace
}  // namespace corvane
