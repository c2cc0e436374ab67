#include "app/core/app_error.h"
#include "app/ui/toast/app_toast.h"
#include "app/workbench/export/episode_download_runner.h"
#include "app/workbench/export/download_records.h"
#include "app/workbench/export/workbench_export_service.h"
#include "app/workbench/export/workbench_v2_download_repository.h"
#include "platform/http_client.h"
#include "platform/logger.h"
#include "standin/ai_task_route.h"
#include "standin/download_endpoints.h"
#include "standin/export_endpoints.h"
#include "standin/fault.h"
#include "tests/export/export_test_support.h"
#include "tests/support/task_observer_harness.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using nlohmann::json;
using testing::awaitTask;
using testing::errorText;
using testing::exportRows;
using testing::FolderSavePanel;
using testing::probedSeconds;
using testing::readFile;

const std::string kTokenRoute = "/api/mobile/v2/workbench/downloads/*";
const std::string kBatchRoute = "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}/downloads";

// An exported project on the stand-in, its downloads read through the download client; downloads
// wait in a folder of the test's own, so a file left behind is seen.
class DownloadRepositoryTest : public testing::ExportRepositoryFixture {
public:
    DownloadRepositoryTest() {
        {
            const auto lock = standin().lockState();
            standin::setAiTaskClock(standin(), 0);
        }
    }

    // Gives the episode its clips, exports it and returns the export id, or 0 after recording a
    // failure. EXPECT is used because GoogleTest's ASSERT macros need a function that returns
    // void. The index goes into the mutation id, so episodes 0 and 1 send "m-0" and "m-1".
    std::int64_t exportEpisode(std::size_t index, const std::vector<standin::StandinClip>& clips) {
        giveClips(index, clips);
        const auto [result, failure] = drive(m_repository->exportVideo({}, exportRows({m_episodeIds[index]}),
                                                                      QStringLiteral("m-%1").arg(index), m_projectId));
        EXPECT_TRUE(result && result->items.size() == 1) << errorText(failure).toStdString();
        return result && !result->items.empty() ? result->items[0].exportId : 0;
    }

    // A failed request is recorded and gives an empty list, so callers assert the size before they
    // index into it. The mutation id is fixed because the first test compares the whole request
    // body.
    std::vector<EpisodeDownloadItem> batch(const std::vector<EpisodeDownloadRequestItem>& items) {
        const auto [batch, failure] = drive(m_downloads->batchDownloadEpisodes({}, QStringLiteral("download-1"), items,
                                                                               m_projectId, std::nullopt, m_copyId));
        EXPECT_TRUE(batch) << errorText(failure).toStdString();
        return batch ? batch->items : std::vector<EpisodeDownloadItem>{};
    }

    // Returns either a file or the exception, so that tests of failing downloads can look at the
    // error instead of being ended by it.
    std::pair<std::optional<platform::DownloadedFile>, std::exception_ptr> resolve(const QString& token) {
        return drive(m_downloads->resolveDownloadToken({}, token));
    }

    // Hidden files are included, so a partial download under a dot name would be noticed too;
    // subfolders are not counted.
    bool temporaryFolderEmpty() const { return QDir(m_temp.path()).isEmpty(QDir::Files | QDir::Hidden); }

    void setDownloads(const std::function<void(standin::StandinDownloads&)>& edit) {
        const auto lock = standin().lockState();
        edit(standin().state<standin::StandinDownloads>());
    }

    // Members are initialised in the order they are declared: both folders and the client must
    // stay above the repository, the panel and the service, whose initialisers use them.
    QTemporaryDir m_temp;
    QTemporaryDir m_saved;
    std::shared_ptr<platform::HttpClient> m_client =
        std::make_shared<platform::HttpClient>(downloadHttpClientOptions(m_standin.baseUrl()), &m_clock);
    // This shared_ptr shares ownership with an empty pointer, so it refers to the fixture's clock
    // without ever deleting it. The clock must outlive whatever holds the pointer.
    testing::TaskObserverHarness m_tasks{m_api, std::shared_ptr<platform::Clock>(std::shared_ptr<void>(), &m_clock)};
    std::shared_ptr<WorkbenchV2DownloadRepository> m_downloads =
        std::make_shared<WorkbenchV2DownloadRepository>(WorkbenchV2DownloadRepository::Dependencies{
            .api = m_api,
            .downloads = m_client,
            .resolveContext = exportContextResolverOver(m_projects, m_api),
            .observer = [observer = m_tasks.observer] { return observer; },
            .temporaryFolder = m_temp.path(),
        });
    std::shared_ptr<FolderSavePanel> m_panel = std::make_shared<FolderSavePanel>(m_saved.path());
    // Shares the client and the panel with the rest of the fixture, so a test can read in
    // m_panel->offered what the service asked for.
    WorkbenchExportService m_service{m_client, m_panel};
};

// The merged mp4 of three clips, listed, asked for in a batch, streamed through its token and saved:
// byte for byte the service's file, as long as its clips together, with no temporary file left.
TEST_F(DownloadRepositoryTest, AnExportedEpisodeIsListedBatchedStreamedAndSavedWhole) {
    const std::int64_t exportId = exportEpisode(0, {{"red", 2}, {"green", 3}, {"blue", 4}});
    const auto [list, listFailure] = drive(m_downloads->fetchEpisodeDownloadList(m_projectId, m_copyId));
    ASSERT_TRUE(list) << errorText(listFailure).toStdString();
    ASSERT_EQ(list->entries.size(), 2u);
    EXPECT_EQ(list->entries[0].exportId, exportId);
    EXPECT_TRUE(isEpisodeDownloadSelectable(list->entries[0]));
    // The second episode was never exported, so it is listed but cannot be picked.
    EXPECT_FALSE(isEpisodeDownloadSelectable(list->entries[1]));

    const auto items = batch({{.episodeId = m_episodeIds[0], .exportId = exportId}});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].status, QStringLiteral("ready"));
    ASSERT_TRUE(items[0].downloadToken);
    const auto sent = standin().requestsMatching("POST", kBatchRoute);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(json::parse(sent[0].body),
              json({{"items", {{{"episodeId", m_episodeIds[0]}, {"exportId", exportId}}}}, {"clientMutationId", "download-1"}}));

    // Not const, because the file is given up by hand further down to see its temporary copy go.
    auto [file, failure] = resolve(*items[0].downloadToken);
    ASSERT_TRUE(file) << errorText(failure).toStdString();
    const auto served = standin::standinExportFile(standin(), exportId);
    ASSERT_TRUE(served);
    const QByteArray original = readFile(QString::fromStdString(*served));
    EXPECT_EQ(readFile(file->path()), original);

    const auto saved = awaitTask(m_service.saveExportBytes(*file, QStringLiteral("第1集: 开端")));
    ASSERT_TRUE(saved);
    // The name only gains its extension here and keeps the colon; replacing such characters is the
    // job of episodeDownloadFileName, which the runner's test checks.
    EXPECT_EQ(*saved, m_saved.filePath(QStringLiteral("第1集: 开端.mp4")));
    EXPECT_EQ(m_panel->offered.back().filterName, QStringLiteral("MP4 Video"));
    EXPECT_EQ(m_panel->offered.back().extensions, QStringList{QStringLiteral("mp4")});
    EXPECT_EQ(readFile(*saved), original);
    // The clips last 2 + 3 + 4 = 9 seconds; the tolerance allows for the length of encoded frames.
    EXPECT_NEAR(probedSeconds(*saved), 9.0, 0.2);
    // The temporary file lives as long as the DownloadedFile, so the folder can be empty only
    // after this reset. Saving made a separate copy, which stays.
    file.reset();
    EXPECT_TRUE(temporaryFolderEmpty());
}

// Whatever goes wrong on the way, the episode fails and leaves nothing in the temporary folder.
TEST_F(DownloadRepositoryTest, ACutBodyOrAnAnswerThatIsNoVideoFailsAndLeavesNoFile) {
    const std::int64_t exportId = exportEpisode(0, {{"red", 2}});
    struct Case {
        const char* name;
        standin::Fault fault;
        // Left empty when only the failure itself matters and its wording is not checked.
        QString text;
    };
    // 1024 * 1024 = 1,048,576 blanks between two braces make 1,048,578 bytes, two more than 1 MiB,
    // of what is still valid JSON.
    const std::string bigJson = "{" + std::string(1024 * 1024, ' ') + "}";
    // Three of these bodies are JSON sent under a video or stream type, one of them with a leading
    // blank. They have to be recognised by their content, since going by the declared type would
    // save them as videos.
    const std::vector<Case> cases = {
        {"body cut after 1000 bytes", standin::Fault::cutBody(1000), QStringLiteral("网络连接失败，请检查网络后重试")},
        {"service unavailable", standin::Fault::status(503), QString()},
        {"a refused token", standin::Fault::business("download_token_invalid", "下载凭证已失效"),
         QStringLiteral("发生异常，请稍后重试")},
        {"a success envelope called a stream",
         standin::Fault::answerWith(standin::rawResponse(200, " {\"code\":0,\"message\":\"ok\",\"data\":{}}",
                                                         "application/octet-stream")),
         QString::fromLatin1(kDownloadTokenJsonNotVideo)},
        {"JSON that is no envelope", standin::Fault::answerWith(standin::rawResponse(200, "{\"a\":1}", "video/mp4")),
         QString::fromLatin1(kDownloadTokenInvalidJson)},
        {"declared JSON that does not parse", standin::Fault::answerWith(standin::rawResponse(200, "not json", "application/json")),
         QString::fromLatin1(kDownloadTokenInvalidJson)},
        {"an error answer over 1 MiB", standin::Fault::answerWith(standin::rawResponse(200, bigJson, "video/mp4")),
         QString::fromLatin1(kDownloadTokenInvalidJson)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto items = batch({{.episodeId = m_episodeIds[0], .exportId = exportId}});
        ASSERT_EQ(items.size(), 1u);
        // The fault is set on the token route after the batch has succeeded, so it is the download
        // that fails and not the request before it.
        standin().injectFault("GET", kTokenRoute, c.fault);
        const auto [file, failure] = resolve(*items[0].downloadToken);
        EXPECT_FALSE(file);
        ASSERT_TRUE(failure);
        if (!c.text.isEmpty()) {
            const auto shown = userMessageForError(failure);
            // Some cases name the error's own text and others the message made for the user, so a
            // match with either one is enough.
            EXPECT_TRUE(errorText(failure) == c.text || (shown && *shown == c.text)) << errorText(failure).toStdString();
        }
        EXPECT_TRUE(temporaryFolderEmpty());
    }
}

TEST_F(DownloadRepositoryTest, ATokenWithSlashAndQuestionMarkTravelsAsOneSegmentAndIsNeverShown) {
    const std::int64_t exportId = exportEpisode(0, {{"red", 1}});
    // Sent unescaped, the slash would split the token into two path segments and the question mark
    // would turn the rest into a query.
    const std::string token = "ab/cd?x=1&secret";
    setDownloads([&](standin::StandinDownloads& downloads) { downloads.nextTokenText = token; });
    const auto items = batch({{.episodeId = m_episodeIds[0], .exportId = exportId}});
    ASSERT_EQ(items.size(), 1u);
    ASSERT_EQ(items[0].downloadToken, QString::fromStdString(token));
    // Capturing starts before the first fetch, so the log of both the successful and the refused
    // download is searched for the token.
    platform::LogCapture log;
    const auto [file, failure] = resolve(*items[0].downloadToken);
    ASSERT_TRUE(file) << errorText(failure).toStdString();
    const auto fetched = standin().requestsMatching("GET", kTokenRoute);
    ASSERT_EQ(fetched.size(), 1u);
    // The whole token is found again in the path and the query is empty, which shows that the
    // question mark travelled escaped.
    EXPECT_EQ(fetched[0].path, "/api/mobile/v2/workbench/downloads/" + token);
    EXPECT_TRUE(fetched[0].rawQuery.empty());

    standin().injectFault("GET", kTokenRoute, standin::Fault::status(404));
    const auto [missing, refused] = resolve(*items[0].downloadToken);
    ASSERT_TRUE(refused);
    const QString secret = QStringLiteral("secret");
    EXPECT_FALSE(errorText(refused).contains(secret)) << errorText(refused).toStdString();
    EXPECT_FALSE(log.joined().contains(secret)) << log.joined().toStdString();
    // Blanks around the token are trimmed before it is escaped: " a/b " becomes a%2Fb.
    EXPECT_EQ(downloadTokenPath(QStringLiteral(" a/b ")), QStringLiteral("/api/mobile/v2/workbench/downloads/a%2Fb"));
}

// A pending item is prepared through its transcode task, followed on the manual clock, before the
// batch returns it ready; a failed item stays as it came.
TEST_F(DownloadRepositoryTest, APendingItemWaitsForItsTranscodeThenComesBackReady) {
    const std::int64_t first = exportEpisode(0, {{"red", 1}});
    const std::int64_t second = exportEpisode(1, {{"blue", 1}});
    // Only the second export needs a transcode, and with both of its phases at 0 ms the task has
    // no running time to sit through.
    setDownloads([&](standin::StandinDownloads& downloads) {
        downloads.needsTranscode = {second};
        downloads.transcodeQueuedMs = 0;
        downloads.transcodeRunningMs = 0;
    });
    const auto items = batch({{.episodeId = m_episodeIds[0], .exportId = first},
                              {.episodeId = m_episodeIds[1], .exportId = second},
                              {.episodeId = m_episodeIds[1], .exportId = 99999}});
    // Three requests give three answers in the same order, even though the second had to be
    // prepared and the third names an export that does not exist.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].status, QStringLiteral("ready"));
    EXPECT_EQ(items[1].status, QStringLiteral("ready"));
    EXPECT_TRUE(items[1].downloadToken);
    // Once the item is ready its task id is gone, so a caller cannot mistake it for one still
    // being prepared.
    EXPECT_FALSE(items[1].taskId);
    EXPECT_EQ(items[1].exportId, second);
    EXPECT_EQ(items[2].status, QStringLiteral("failed"));
    // The count covers all three items: neither the one that was ready at once nor the failed one
    // causes a request of its own.
    EXPECT_EQ(standin().requestsMatching("POST", "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}/exports/{exportId}/download").size(), 1u)
        << "one request after the transcode";
}

// Adds what a run needs on screen: a shown page and the toast that reports the result. The current
// toast is static state, so it is reset on both sides of a test.
class EpisodeDownloadRunnerTest : public DownloadRepositoryTest {
public:
    EpisodeDownloadRunnerTest() {
        AppToast::reset();
        m_page->resize(800, 600);
        m_page->show();
    }
    ~EpisodeDownloadRunnerTest() override { AppToast::reset(); }

    EpisodeDownloadOperations operations() {
        auto ops = episodeDownloadOperationsOver(m_downloads, m_shownService, m_projectId, m_copyId, m_page.get());
        // A fixed time makes the batch's mutation id predictable, as it is built from "download-"
        // and these microseconds.
        ops.nowMicros = [] { return std::int64_t(1767225600000000); };
        return ops;
    }
    void run(std::vector<EpisodeDownloadRequestItem> rows) {
        auto running = downloadSelectedEpisodes(m_page.get(), operations(), std::move(rows));
        // The run yields no value, while drive hands back a result together with an error, so the
        // task is wrapped in one that returns 0. It goes in as a parameter and is thereby held by
        // the coroutine's own frame.
        drive([](QCoro::Task<void> inner) -> QCoro::Task<int> {
            co_await std::move(inner);
            co_return 0;
        }(std::move(running)));
    }
    QString toast() const {
        const auto shown = AppToast::current();
        return shown ? shown->message : QString();
    }

    // Held by pointer so that a test can destroy the page in the middle of a run.
    std::unique_ptr<QWidget> m_page = std::make_unique<QWidget>();
    std::shared_ptr<WorkbenchExportService> m_shownService = std::make_shared<WorkbenchExportService>(m_client, m_panel);
};

TEST_F(EpisodeDownloadRunnerTest, CountsSavedAndFailedEpisodesAndNamesTheFilesSafely) {
    const std::int64_t first = exportEpisode(0, {{"red", 1}});
    const std::int64_t second = exportEpisode(1, {{"blue", 1}});
    // The first and third rows are the same episode on purpose: they are offered and saved
    // separately, but under one file name.
    const std::vector<EpisodeDownloadRequestItem> three = {{.episodeId = m_episodeIds[0], .exportId = first},
                                                           {.episodeId = m_episodeIds[1], .exportId = second},
                                                           {.episodeId = m_episodeIds[0], .exportId = first}};
    // The second save panel is cancelled, and a cancelled save counts as a failed episode: three
    // rows give two saved and one failed.
    m_panel->cancelCall = 2;
    run(three);
    EXPECT_EQ(toast(), QStringLiteral("已下载 2 集，1 集下载失败"));
    ASSERT_EQ(m_panel->offered.size(), 3u);
    const auto sent = standin().requestsMatching("POST", kBatchRoute);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(json::parse(sent[0].body)["clientMutationId"], "download-1767225600000000");
    EXPECT_EQ(QDir(m_saved.path()).entryList(QDir::Files).size(), 1u) << "the same episode twice is one file";
    EXPECT_TRUE(temporaryFolderEmpty());

    AppToast::reset();
    m_panel->offered.clear();
    m_panel->cancelCall = 0;
    run({three[0], three[1]});
    EXPECT_EQ(toast(), QStringLiteral("已下载 2 集"));

    // An empty body opens no panel and counts as failed.
    AppToast::reset();
    m_panel->offered.clear();
    standin().injectFault("GET", kTokenRoute, standin::Fault::answerWith(standin::rawResponse(200, "", "video/mp4")));
    run({three[0]});
    EXPECT_TRUE(m_panel->offered.empty());
    EXPECT_EQ(toast(), QStringLiteral("已下载 0 集，1 集下载失败"));

    // A refused batch breaks the run off.
    AppToast::reset();
    standin().injectFault("POST", kBatchRoute, standin::Fault::status(500));
    run({three[0]});
    EXPECT_EQ(toast(), QStringLiteral("下载失败，请稍后重试"));

    // Characters that file names cannot hold each become an underscore, so the third name has
    // seven of them replaced. Without a display name the episode id is used, as in episode-12.mp4.
    const std::pair<EpisodeDownloadItem, const char*> names[] = {
        {{.episodeId = 3, .displayName = QStringLiteral("第1集: 开端/上")}, "第1集_ 开端_上.mp4"},
        {{.episodeId = 12}, "episode-12.mp4"},
        {{.episodeId = 1, .displayName = QStringLiteral("a\\b*c?d\"e<f>g|h")}, "a_b_c_d_e_f_g_h.mp4"},
    };
    for (const auto& [item, expected] : names) EXPECT_EQ(episodeDownloadFileName(item), QString::fromUtf8(expected));
}

TEST_F(EpisodeDownloadRunnerTest, APageGoneBeforeTheEndShowsNoToast) {
    const std::int64_t first = exportEpisode(0, {{"red", 1}});
    standin().injectFault("GET", kTokenRoute, standin::Fault::hold());
    // Started without run(), which would wait for the end; the page has to disappear while the
    // download is still held.
    auto running = downloadSelectedEpisodes(m_page.get(), operations(), {{.episodeId = m_episodeIds[0], .exportId = first}});
    // Waiting for the held request makes sure that the run has passed the batch and is inside the
    // download when the page goes.
    ASSERT_TRUE(testing::waitUntil([&] { return standin().heldRequestCount() == 1; }));
    m_page.reset();
    standin().releaseHeldRequests();
    awaitTask(std::move(running));
    EXPECT_EQ(toast(), QString());
    // The run ends quietly: besides showing no toast, it saves nothing once the page is gone.
    EXPECT_TRUE(QDir(m_saved.path()).isEmpty());
}

TEST(DownloadRecordsTest, TokensStatusesAndFieldsReadAsTheServiceMeansThem) {
    struct TokenCase {
        const char* name;
        json answer;
        std::optional<QString> token;
    };
    // The status is read without regard to case and may sit inside "batch"; one that says queued
    // or processing withholds the token even if it is there. Without a status the token alone
    // decides. A blank token gives way to downloadToken, and one nested in "download" is found
    // too.
    const std::vector<TokenCase> tokens = {
        {"ready in capitals, padded", {{"status", "READY"}, {"token", " abc "}}, QStringLiteral("abc")},
        {"queued with a token", {{"status", "queued"}, {"token", "abc"}}, std::nullopt},
        {"no status, token in download", {{"download", {{"token", "deep"}}}}, QStringLiteral("deep")},
        {"downloadToken when token is blank", {{"token", " "}, {"downloadToken", "dt"}}, QStringLiteral("dt")},
        {"status of the batch", {{"batch", {{"status", "processing"}}}, {"token", "abc"}}, std::nullopt},
        {"success", {{"status", "success"}, {"token", "s"}}, QStringLiteral("s")},
        {"nothing", json::object(), std::nullopt},
    };
    for (const auto& c : tokens) EXPECT_EQ(downloadTokenFrom(c.answer), c.token) << c.name;

    // The status is trimmed but keeps its capitals, and an id sent as text, "3", is read as the
    // number 3.
    const auto pending = parseEpisodeDownloadItem({{"status", " Pending "}, {"episodeId", "3"}, {"taskId", 5}});
    EXPECT_EQ(pending.status, QStringLiteral("Pending"));
    EXPECT_EQ(pending.episodeId, 3);
    EXPECT_EQ(pending.taskId, 5);
    // An object without a status reads as failed, so an incomplete answer is never taken for a
    // ready one.
    EXPECT_EQ(parseEpisodeDownloadItem(json::object()).status, QStringLiteral("failed"));
    EXPECT_EQ(parseEpisodeDownloadItem(json("not an object")), EpisodeDownloadItem{});

    // Ids may arrive as text but flags may not: "true" in quotes does not make an episode
    // downloadable. A real true still needs an export id before the episode can be selected.
    const auto textTrue = parseEpisodeDownloadEntry({{"downloadable", "true"}, {"exportId", 4}});
    EXPECT_FALSE(textTrue.downloadable);
    EXPECT_FALSE(isEpisodeDownloadSelectable(textTrue));
    EXPECT_FALSE(isEpisodeDownloadSelectable(parseEpisodeDownloadEntry({{"downloadable", true}})));
    EXPECT_TRUE(isEpisodeDownloadSelectable(parseEpisodeDownloadEntry({{"downloadable", true}, {"exportId", "4"}})));
    EXPECT_EQ(parseEpisodeDownloadEntry(json::object()).exportStatus, QStringLiteral("none"));

    struct StatusCase {
        EpisodeDownloadEntry entry;
        const char* text;
    };
    // A downloadable entry shows quality and length, with a general text when no quality is named.
    // Otherwise the reason picks the text, and a reason not known here, or none, falls back to the
    // last one.
    const StatusCase statuses[] = {
        {{.durationSeconds = 42, .downloadable = true, .currentDownloadableQuality = QStringLiteral("1080p")}, "1080p · 42s"},
        {{.durationSeconds = 7, .downloadable = true}, "自动画质 · 7s"},
        {{.disabledReason = QStringLiteral("export_processing"), .progress = 40}, "导出处理中 40%"},
        {{.disabledReason = QStringLiteral("not_exported")}, "尚未导出"},
        {{.disabledReason = QStringLiteral("export_invalidated")}, "内容已发生变化，需要重新导出"},
        {{.disabledReason = QStringLiteral("expired")}, "成片已过期"},
        {{.disabledReason = QStringLiteral("something_new")}, "当前不可下载"},
        {{}, "当前不可下载"},
    };
    for (const auto& c : statuses) EXPECT_EQ(episodeDownloadStatusText(c.entry), QString::fromUtf8(c.text)) << c.text;

    // The extension is recognised in capitals and then left as it is. Any other ending stays part
    // of the name, so clip.mov becomes clip.mov.mp4, and a blank name becomes export.mp4.
    const std::pair<const char*, const char*> names[] = {
        {"", "export.mp4"},       {"  ", "export.mp4"},   {"第1集.MP4", "第1集.MP4"},
        {" 片尾 ", "片尾.mp4"},   {"a", "a.mp4"},         {"clip.mov", "clip.mov.mp4"},
    };
    for (const auto& [name, expected] : names)
        EXPECT_EQ(normalizeExportFileName(QString::fromUtf8(name)), QString::fromUtf8(expected)) << name;

    // Without a name in the answer the export id passed in supplies one, export-12, and a negative
    // length is raised to 0.
    const auto record = exportFileRecordFrom({{"status", "ready"}, {"token", "t"}, {"durationMs", -5}}, 12);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->name, QStringLiteral("export-12"));
    EXPECT_EQ(record->durationMs, 0);
    // An answer that only names a running task gives no record, so there is nothing to download
    // yet.
    EXPECT_FALSE(exportFileRecordFrom({{"status", "processing"}, {"taskId", 3}}, 12));
}

}  // namespace
}  // namespace corvane
