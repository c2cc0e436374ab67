#include "app/account/root_scope_providers.h"
#include "app/core/app_error.h"
#include "app/ui/media/app_video_controller.h"
#include "app/ui/media/video_player_factory.h"
#include "app/ui/toast/app_toast.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_elided_label.h"
#include "app/ui/widgets/app_icon_view.h"
#include "app/ui/widgets/app_status_view.h"
#include "app/ui/widgets/desktop_style_scope.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_save_panels_provider.h"
#include "app/workbench/export/export_providers.h"
#include "app/workbench/export/screens/export_episode_download_dialog.h"
#include "standin/export_endpoints.h"
#include "standin/fault.h"
#include "tests/export/export_test_support.h"
#include "tests/media/media_test_support.h"
#include "tests/project/task_supervisor_support.h"
#include "tests/ui/shell_test_support.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::awaitTask;
using testing::clickInWindow;
using testing::exportRows;
using testing::FolderSavePanel;
using testing::waitUntil;
using Outcome = WorkbenchCommandOutcome<>;

const std::string kListPattern = "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}/downloads/episodes";
const std::string kBatchPattern = "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}/downloads";

// Takes its arguments by value, so the coroutine's frame keeps both the task and the result slot
// alive. The slot stays empty until the command has ended, which is what the poll in exportEpisode
// looks at.
QCoro::Task<void> settle(QCoro::Task<Outcome> running, std::shared_ptr<std::optional<Outcome>> out) {
    Outcome outcome = co_await std::move(running);
    *out = outcome;
}

// A signed-in workbench page of a project whose current copy has two episodes, its save panel a
// folder of the test's own; the dialog opens over a shown window as the page's download does.
class EpisodeDownloadDialogTest : public testing::TaskSupervisorFixture {
public:
    EpisodeDownloadDialogTest() {
        AppToast::reset();
        // The save panel is replaced while the app starts, before any page exists, so nothing can
        // have picked up a real panel already.
        startApp({workbenchAssetSavePanelsProvider.overrideWith(
            [panel = m_panel](platform::ProviderRef&) -> std::shared_ptr<platform::FilePanels> { return panel; })});
        m_projectId = openProject();
        std::tie(m_copyId, m_episodeIds) = testing::seedCurrentCopy(standin(), m_projectId);
        hydrate(m_projectId);
        // The controller is fetched after hydrate, and its state is then completed by hand below.
        m_page = controller(m_projectId);
        // The copy the page's step loads leave in the state; the downloads are of that copy.
        m_page->setWorkbenchState(m_page->currentState().copyWith({.scriptCopyId = m_copyId}));
        m_window = std::make_unique<testing::TestWindow>(1440, 900);
        m_window->show();
        EXPECT_TRUE(testing::waitUntilExposed(m_window.get()));
    }
    ~EpisodeDownloadDialogTest() override {
        // The order matters: the window takes an open dialog with it, and held requests must be
        // released before the wait, or their replies would stay active and the count would never
        // reach zero. The controller goes only after the replies have ended.
        m_window.reset();
        standin().releaseHeldRequests();
        EXPECT_TRUE(waitUntil([&] { return m_api->httpClient().activeReplyCount() == 0; }));
        m_page.reset();
        AppToast::reset();
    }

    // The episode exported through the page's export port, its clips made first.
    std::int64_t exportEpisode(std::size_t index, const std::vector<standin::StandinClip>& clips) {
        testing::giveEpisodeClips(standin(), m_projectId, m_copyId, index, clips);
        const auto port = scope().read(workbenchExportPortProvider, m_projectId);
        // Shared with the coroutine, which may still write to the slot if the wait below gives up
        // first.
        auto out = std::make_shared<std::optional<Outcome>>();
        auto running = settle(port->submitExport(ExportDialogResult{.episodes = exportRows({m_episodeIds[index]})}), out);
        EXPECT_TRUE(waitUntil([&] {
            // Time moves on only while no reply is under way, so the 30-second jumps fall between
            // requests and not into the middle of one.
            if (!out->has_value() && m_api->httpClient().activeReplyCount() == 0) advance(30s);
            return out->has_value();
        }));
        awaitTask(std::move(running));
        // If the export never finished, the missing outcome compares as a failure instead of
        // throwing.
        EXPECT_EQ(out->value_or(Outcome::failedWithoutCause()), Outcome::applied());
        const auto lock = standin().lockState();
        for (const auto& [id, made] : standin().state<standin::StandinExports>().exports)
            if (made.episodeId == m_episodeIds[index] && made.status == "success") return id;
        ADD_FAILURE() << "no export of episode " << index;
        return 0;
    }

    ExportEpisodeDownloadDialog* open(std::int64_t sessionKey) {
        // The dialog exists as soon as this call returns, though its list may still be loading.
        // That lets the loading block be checked.
        showExportEpisodeDownloadDialog(m_window.get(), ref(), sessionKey);
        auto* dialog = m_window->findChild<ExportEpisodeDownloadDialog*>();
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }
    ExportEpisodeDownloadDialog* openLoaded(std::int64_t sessionKey) {
        auto* dialog = open(sessionKey);
        if (!dialog) return nullptr;
        // A failure block ends the wait as well, so a list that failed is reported at once by the
        // caller's check of isLoaded() and not by a timeout.
        EXPECT_TRUE(waitUntil([&] { return dialog->isLoaded() || dialog->findChild<QWidget*>(failureKey()); }));
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        return dialog;
    }
    static QString failureKey() { return QString::fromLatin1(ExportEpisodeDownloadDialog::kFailureKey); }
    static QString rowKey(std::int64_t id) { return QString::fromLatin1(EpisodeDownloadRow::kKeyPrefix) + QString::number(id); }
    QString toast() const {
        const auto shown = AppToast::current();
        return shown ? shown->message : QString();
    }
    // The answer names the page's own copy, because the dialog treats a list that belongs to
    // another copy as failed.
    void answerList(const json& entries) {
        standin().injectFault("GET", kListPattern,
                              standin::Fault::answerWith(standin::ok({{"scriptCopyId", m_copyId}, {"episodeDownloadItems", entries}})));
    }
    void saveShot(const QString& name) {
        if (auto* route = AppDialogRoute::topOf(m_window.get())) {
            EXPECT_TRUE(waitUntil([&] { return route->transitionValue() >= 1.0; }));  // in place, not fading in
        }
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        const QString path = testing::screenshotPath(name);
        EXPECT_TRUE(m_window->grab().save(path));
        std::cout << "screenshot: " << path.toStdString() << "\n";
    }

    QTemporaryDir m_saved;
    // Takes its path from m_saved, which therefore has to be declared above it.
    std::shared_ptr<FolderSavePanel> m_panel = std::make_shared<FolderSavePanel>(m_saved.path());
    std::int64_t m_projectId = 0;
    std::int64_t m_copyId = 0;
    std::vector<std::int64_t> m_episodeIds;
    std::shared_ptr<WorkbenchController> m_page;
    std::unique_ptr<testing::TestWindow> m_window;
};

// Every selectable episode starts ticked; a click on a row changes only its own tick and the
// count, rows that cannot be downloaded say why and take no click; while the download runs
// nothing can be changed or closed, and afterwards the dialog stays until "关闭".
TEST_F(EpisodeDownloadDialogTest, RowsTickByClicksAndTheDialogHoldsStillWhileDownloading) {
    testing::ScopedReducedMotion still;
    answerList(json::array({
        {{"episodeId", 701}, {"episodeNo", 1}, {"displayName", "旧信重现"}, {"downloadable", true},
         {"exportId", 9901}, {"durationSeconds", 42}, {"currentDownloadableQuality", "1080p"}},
        {{"episodeId", 702}, {"episodeNo", 2}, {"displayName", "真相与和解"}, {"downloadable", true},
         {"exportId", 9902}, {"durationSeconds", 7}},
        {{"episodeId", 703}, {"episodeNo", 3}, {"displayName", "尾声"}, {"downloadable", true}, {"durationSeconds", 5}},
        {{"episodeId", 704}, {"episodeNo", 4}, {"displayName", "番外"}, {"progress", 40},
         {"disabledReason", "export_processing"}},
        {{"episodeId", 705}, {"episodeNo", 5}, {"displayName", "彩蛋"}, {"downloadable", true},
         {"exportId", 9905}, {"durationSeconds", 3}},
    }));
    auto* dialog = openLoaded(m_projectId);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isLoaded());
    EXPECT_EQ(dialog->title(), QStringLiteral("按集下载"));
    EXPECT_EQ(dialog->downloadButton()->label(), QStringLiteral("下载所选"));

    struct RowCase {
        std::int64_t id;
        const char* title;
        const char* status;
        // Whether the row takes clicks while no download runs; during a download none does.
        bool enabled;
    };
    const std::vector<RowCase> rows = {
        {701, "第 1 集 · 旧信重现", "1080p · 42s", true},
        {702, "第 2 集 · 真相与和解", "自动画质 · 7s", true},
        {703, "第 3 集 · 尾声", "自动画质 · 5s", false},  // downloadable, but no export to fetch
        {704, "第 4 集 · 番外", "导出处理中 40%", false},
        {705, "第 5 集 · 彩蛋", "自动画质 · 3s", true},
    };
    // Compares every row with the expected ticks, including its colours and weight, and then the
    // count below the list. The count is passed separately because during a download it does not
    // match the ticks shown.
    const auto check = [&](const std::set<std::int64_t>& ticked, int count) {
        for (const auto& c : rows) {
            SCOPED_TRACE(c.id);
            auto* row = m_window->findChild<EpisodeDownloadRow*>(rowKey(c.id));
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->titleText(), QString::fromUtf8(c.title));
            EXPECT_EQ(row->statusText(), QString::fromUtf8(c.status));
            EXPECT_EQ(row->isRowEnabled(), c.enabled && !dialog->isDownloading());
            EXPECT_EQ(row->isTicked(), ticked.contains(c.id));
            EXPECT_EQ(row->endIcon()->color(), appColor(row->isRowEnabled() ? AppPalette::kAccent : AppPalette::kMutedText));
            EXPECT_EQ(row->title()->style().weight, row->isTicked() ? 800 : 600);
            EXPECT_EQ(row->checkFillTarget(), row->isTicked() ? appColor(AppPalette::kAccent) : QColor(Qt::transparent));
        }
        EXPECT_EQ(dialog->countLabel()->text(), QStringLiteral("已选择 %1 集").arg(count));
    };
    check({701, 702, 705}, 3);
    // No value means that the user has not chosen yet and every selectable episode counts; the
    // first click turns this into an explicit set.
    EXPECT_FALSE(dialog->selectedEpisodeIds().has_value()) << "nothing was touched yet";
    EXPECT_TRUE(dialog->downloadButton()->isEnabled());

    clickInWindow(m_window->findChild<EpisodeDownloadRow*>(rowKey(702)));
    check({701, 705}, 2);
    EXPECT_EQ(dialog->selectedEpisodeIds(), (std::set<std::int64_t>{701, 705}));
    // The clicks on the two disabled rows must leave both the ticks and the count as they were.
    for (const std::int64_t refused : {703, 704}) clickInWindow(m_window->findChild<EpisodeDownloadRow*>(rowKey(refused)));
    check({701, 705}, 2);
    clickInWindow(m_window->findChild<EpisodeDownloadRow*>(rowKey(701)));
    clickInWindow(m_window->findChild<EpisodeDownloadRow*>(rowKey(705)));
    check({}, 0);
    EXPECT_FALSE(dialog->downloadButton()->isEnabled());
    // With nothing ticked the button is disabled, and a click on it must not send an empty batch.
    clickInWindow(dialog->downloadButton());
    EXPECT_TRUE(standin().requestsMatching("POST", kBatchPattern).empty());
    // Ticked again in reverse, 705 before 701, while the batch further down is expected to list
    // 701 first.
    clickInWindow(m_window->findChild<EpisodeDownloadRow*>(rowKey(705)));
    clickInWindow(m_window->findChild<EpisodeDownloadRow*>(rowKey(701)));
    check({701, 705}, 2);
    EXPECT_EQ(m_window->findChild<EpisodeDownloadRow*>(rowKey(701))->backgroundTarget(), appColor(AppPalette::kAccent, 0.10));

    // The service holds the batch: the dialog is busy meanwhile.
    standin().injectFault("POST", kBatchPattern, standin::Fault::hold());
    clickInWindow(dialog->downloadButton());
    // From here until the release the dialog is known to be waiting for the batch, so the checks
    // that follow cannot race with its end.
    ASSERT_TRUE(waitUntil([&] { return standin().heldRequestCount() == 1; }));
    EXPECT_TRUE(dialog->isDownloading());
    EXPECT_EQ(dialog->downloadButton()->label(), QStringLiteral("下载中…"));
    EXPECT_TRUE(dialog->downloadButton()->isLoading());
    EXPECT_FALSE(dialog->downloadButton()->isEnabled());
    EXPECT_FALSE(dialog->closeButton()->isEnabled());
    // While the download runs the disabled rows show no tick, yet the count stays at 2: the
    // selection is kept and comes back afterwards.
    check({}, 2);
    saveShot(QStringLiteral("episode-download-dialog-downloading-1440x900.png"));
    // Becomes null when the dialog is destroyed, so it can tell without touching the dialog
    // whether it is still there.
    QPointer<ExportEpisodeDownloadDialog> shown(dialog);
    // Tries the close button, the barrier, Escape and a row in turn; each would close the dialog
    // or change the selection if it were idle.
    clickInWindow(dialog->closeButton());
    clickInWindow(m_window.get(), QPoint(10, 10));  // beside the dialog, on the barrier
    QTest::keyClick(m_window->windowHandle(), Qt::Key_Escape);
    clickInWindow(m_window->findChild<EpisodeDownloadRow*>(rowKey(705)));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    ASSERT_TRUE(shown) << "nothing closes the dialog while it downloads";
    EXPECT_EQ(dialog->pickedEntries().size(), 2u);

    const auto sent = standin().requestsMatching("POST", kBatchPattern);
    ASSERT_EQ(sent.size(), 1u);
    const json body = json::parse(sent[0].body);
    // Episode and export ids go out in pairs and without the unticked 702, which shows that the
    // batch follows the selection and not the whole list.
    EXPECT_EQ(body["items"], json::parse(R"([{"episodeId":701,"exportId":9901},{"episodeId":705,"exportId":9905}])"));
    EXPECT_TRUE(QString::fromStdString(body["clientMutationId"].get<std::string>()).startsWith(u"download-"));

    // Exports the service does not know: both items come back failed.
    standin().releaseHeldRequests();
    ASSERT_TRUE(waitUntil([&] { return !dialog->isDownloading(); }));
    EXPECT_EQ(toast(), QStringLiteral("已下载 0 集，2 集下载失败"));
    ASSERT_TRUE(shown) << "the dialog stays after a download";
    EXPECT_EQ(dialog->downloadButton()->label(), QStringLiteral("下载所选"));
    EXPECT_TRUE(dialog->closeButton()->isEnabled());
    check({701, 705}, 2);
    // Neither item received a token, so no save panel was opened.
    EXPECT_TRUE(m_panel->offered.empty());

    m_window->resize(500, 800);
    // The narrow window changes the dialog's form; the screenshot waits until its width has
    // followed.
    ASSERT_TRUE(waitUntil([&] { return dialog->form() == AppDialogForm::alert && dialog->width() <= 500; }));
    saveShot(QStringLiteral("episode-download-dialog-500x800.png"));
    clickInWindow(dialog->closeButton());
    ASSERT_TRUE(waitUntil([&] { return !shown; }));
}

// The loading block until the list answers; the failure and empty blocks after it. Without a
// project nothing is asked of the service.
TEST_F(EpisodeDownloadDialogTest, AFailedOrEmptyListLeavesOnlyClose) {
    // Holding the list keeps the dialog in its loading state for as long as the checks need.
    standin().injectFault("GET", kListPattern, standin::Fault::hold());
    auto* waiting = open(m_projectId);
    ASSERT_NE(waiting, nullptr);
    auto* loading = waiting->findChild<AppStatusView*>(QString::fromLatin1(ExportEpisodeDownloadDialog::kLoadingKey));
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->shownTitle(), QStringLiteral("正在加载可下载分集"));
    EXPECT_EQ(loading->height(), 180);
    EXPECT_FALSE(waiting->downloadButton()->isEnabled());
    // The request must have arrived before it is released, otherwise the release would find
    // nothing and the request would be held afterwards.
    ASSERT_TRUE(waitUntil([&] { return standin().heldRequestCount() == 1; }));
    standin().releaseHeldRequests();
    ASSERT_TRUE(waitUntil([&] { return waiting->isLoaded(); }));
    EXPECT_EQ(waiting->countLabel()->text(), QStringLiteral("已选择 0 集")) << "no episode was exported";
    QPointer<ExportEpisodeDownloadDialog> first(waiting);
    clickInWindow(waiting->closeButton());
    // The old dialog has to be destroyed before the next one opens, because open() finds its
    // dialog by type and could return the one that is closing.
    ASSERT_TRUE(waitUntil([&] { return !first; }));

    struct Case {
        const char* name;
        // Runs just before the dialog opens, to set the fault or the page state that the case is
        // about.
        std::function<void()> arrange;
        std::int64_t sessionKey;
        const char* key;
        const char* text;
    };
    // A refusal, a list for another copy and a page without a project all end in the same failure
    // block; an empty list is a success and has a block of its own.
    const std::vector<Case> cases = {
        {"the service refuses",
         [this] { standin().injectFault("GET", kListPattern, standin::Fault::business("busy", "服务繁忙")); },
         m_projectId, ExportEpisodeDownloadDialog::kFailureKey, "可下载分集加载失败"},
        {"the list is of another copy",
         [this] {
             standin().injectFault("GET", kListPattern,
                                   standin::Fault::answerWith(standin::ok({{"scriptCopyId", m_copyId + 1},
                                                                           {"episodeDownloadItems", json::array()}})));
         },
         m_projectId, ExportEpisodeDownloadDialog::kFailureKey, "可下载分集加载失败"},
        {"an empty list", [this] { answerList(json::array()); }, m_projectId, ExportEpisodeDownloadDialog::kEmptyKey,
         "暂无分集下载记录"},
        {"a page without project", [this] { hydrate(0); }, 0, ExportEpisodeDownloadDialog::kFailureKey, "可下载分集加载失败"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is emptied for each case, so the check that nothing was requested without a
        // project does not see the lists of earlier cases.
        standin().clearLog();
        c.arrange();
        auto* dialog = open(c.sessionKey);
        ASSERT_NE(dialog, nullptr);
        QPointer<ExportEpisodeDownloadDialog> shown(dialog);
        ASSERT_TRUE(waitUntil([&] { return dialog->findChild<AppStatusView*>(QString::fromLatin1(c.key)) != nullptr; }));
        auto* block = dialog->findChild<AppStatusView*>(QString::fromLatin1(c.key));
        EXPECT_EQ(block->shownTitle(), QString::fromUtf8(c.text));
        EXPECT_EQ(block->actionButton(), nullptr) << "no retry inside the dialog";
        EXPECT_FALSE(dialog->downloadButton()->isEnabled());
        EXPECT_TRUE(dialog->closeButton()->isEnabled());
        if (c.sessionKey == 0) {
            EXPECT_TRUE(standin().requestsMatching("GET", kListPattern).empty());
        }
        clickInWindow(dialog->closeButton());
        ASSERT_TRUE(waitUntil([&] { return !shown; }));
        // A fault left over from this case must not answer the next one's list.
        standin().clearFaults();
    }
}

// From 600 px the workbench page is in the desktop style, whose dialog frame is 368 px wide: the
// rows follow it, a long title on its two lines, and still take their clicks.
TEST_F(EpisodeDownloadDialogTest, InTheDesktopFrameTheRowsFollowItsWidth) {
    answerList(json::array({{{"episodeId", 801}, {"episodeNo", 1},
                             {"displayName", "林夏在整理旧邮件时发现一封写给自己的信，信封上的字迹熟悉得让她心慌"},
                             {"downloadable", true}, {"exportId", 9911}, {"durationSeconds", 42}},
                            {{"episodeId", 802}, {"episodeNo", 2}, {"displayName", "真相与和解"}, {"downloadable", true},
                             {"exportId", 9912}, {"durationSeconds", 7}}}));
    auto* page = new DesktopStyleScope(new QWidget, m_window.get());
    page->setGeometry(m_window->rect());
    page->show();
    // Opened from the widget inside the desktop scope and not from the window, so the dialog takes
    // its form from the page that asks for it.
    showExportEpisodeDownloadDialog(page->child(), ref(), m_projectId);
    auto* dialog = m_window->findChild<ExportEpisodeDownloadDialog*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(waitUntil([&] { return dialog->isLoaded(); }));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(dialog->form(), AppDialogForm::desktop);
    EXPECT_LE(dialog->width(), AppDialog::kDesktopMaxWidth);
    auto* longRow = m_window->findChild<EpisodeDownloadRow*>(rowKey(801));
    ASSERT_NE(longRow, nullptr);
    EXPECT_LE(longRow->width(), AppDialog::kDesktopMaxWidth);
    // Counted at the width the title really has, so a row wider or narrower than its frame would
    // change the number of lines.
    EXPECT_EQ(longRow->title()->lineCountFor(longRow->title()->width()), 2);
    // Painted lines take the font's own height: both must fit in what the row gives the title.
    EXPECT_GE(longRow->title()->height(), 2 * QFontMetricsF(longRow->title()->style().font()).height());
    EXPECT_GE(longRow->height(), EpisodeDownloadRow::kMinHeight);
    clickInWindow(longRow);
    // Both episodes start ticked, so the click takes one away and leaves 1.
    EXPECT_EQ(dialog->countLabel()->text(), QStringLiteral("已选择 1 集"));
    saveShot(QStringLiteral("episode-download-dialog-desktop-1440x900.png"));
    QPointer<ExportEpisodeDownloadDialog> shown(dialog);
    clickInWindow(dialog->closeButton());
    ASSERT_TRUE(waitUntil([&] { return !shown; }));
}

// The port's download calls work on the page's project and current copy: an exported episode's
// file by its export id, its token and its bytes; a page without project or without a download
// repository refuses with the texts the dialog and the runner show, sending nothing.
TEST_F(EpisodeDownloadDialogTest, ThePortsDownloadCallsSpeakForThePagesProjectAndCopy) {
    const std::int64_t exportId = exportEpisode(0, {{"red", 1}, {"blue", 1}});
    // The service's own file is the yardstick for both ways of fetching that follow.
    const QByteArray original = testing::readFile(QString::fromStdString(*standin::standinExportFile(standin(), exportId)));
    const auto port = scope().read(workbenchExportPortProvider, m_projectId);
    const auto token = awaitTask(port->fetchExportFileToken(exportId));
    ASSERT_TRUE(token.has_value());
    // The downloaded file is a temporary object that lives until the end of this full expression,
    // so its path is still valid while readFile runs.
    EXPECT_EQ(testing::readFile(awaitTask(port->resolveDownloadToken(*token)).path()), original);
    const auto bytes = awaitTask(port->downloadExportBytes(exportId));
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(testing::readFile(bytes->path()), original);
    const auto list = awaitTask(port->loadEpisodeDownloads());
    EXPECT_EQ(list.scriptCopyId, m_copyId);
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0].exportId, exportId);
    // The two clips of one second each add up to 2.
    EXPECT_EQ(list.entries[0].durationSeconds, 2) << "the merged video's length";

    // Gives the error's type and message, or two empty strings if the task succeeds, which matches
    // none of the expected pairs. Exceptions that are not an AppError pass through and fail the
    // test.
    const auto failureText = [](auto task) -> std::pair<QString, QString> {
        try {
            awaitTask(std::move(task));
        } catch (const AppError& error) {
            return {error.typeName(), error.message()};
        }
        return {};
    };
    hydrate(0);
    // Key 0 stands for the page without a project that hydrate(0) has just set up.
    const auto draft = scope().read(workbenchExportPortProvider, 0);
    standin().clearLog();
    const std::pair<QString, QString> needsProject{QStringLiteral("WorkbenchValidationError"), QStringLiteral("请先创建项目")};
    EXPECT_EQ(failureText(draft->loadEpisodeDownloads()), needsProject);
    EXPECT_EQ(failureText(draft->batchDownloadEpisodes(QStringLiteral("download-1"), {{.episodeId = 1, .exportId = exportId}})),
              needsProject);
    // These two calls answer with an empty value instead of an error, unlike the two before them.
    EXPECT_FALSE(awaitTask(draft->downloadExportBytes(exportId)).has_value());
    EXPECT_FALSE(awaitTask(draft->fetchExportFileToken(exportId)).has_value());
    // The log was emptied after the draft was set up, so this covers all four calls on the draft
    // port.
    EXPECT_TRUE(standin().requests().empty());

    // Only the controller is given. The page does have a project, so the errors below come from
    // the absent download repository and not from the project check.
    WorkbenchExportPort bare({.controller = m_page});
    EXPECT_EQ(failureText(bare.resolveDownloadToken(*token)),
              (std::pair<QString, QString>{QStringLiteral("WorkbenchOperationError"), QStringLiteral("当前项目暂不支持令牌下载")}));
    EXPECT_EQ(failureText(bare.loadEpisodeDownloads()),
              (std::pair<QString, QString>{QStringLiteral("WorkbenchOperationError"), QStringLiteral("按集下载列表加载失败")}));
    EXPECT_EQ(failureText(bare.batchDownloadEpisodes(QStringLiteral("download-1"), {})),
              (std::pair<QString, QString>{QStringLiteral("WorkbenchOperationError"), QStringLiteral("批量下载请求失败")}));
}

// An episode exported from three clips, downloaded through the dialog into the folder the save
// panel names: the service's file byte for byte, as long as its clips, and its first frame, drawn
// by the app's player layer, is the first clip's colour.
TEST_F(EpisodeDownloadDialogTest, ADownloadThroughTheDialogSavesTheMergedVideoThatPlays) {
    testing::ScopedLibmpvPlayback playback;
    const std::int64_t exportId = exportEpisode(0, {{"red", 1}, {"green", 2}, {"blue", 1}});
    auto* dialog = openLoaded(m_projectId);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isLoaded());
    // Only the first of the two seeded episodes was exported, so it alone starts ticked.
    EXPECT_EQ(dialog->countLabel()->text(), QStringLiteral("已选择 1 集"));
    auto* unexported = m_window->findChild<EpisodeDownloadRow*>(rowKey(m_episodeIds[1]));
    ASSERT_NE(unexported, nullptr);
    EXPECT_FALSE(unexported->isRowEnabled());
    EXPECT_EQ(unexported->statusText(), QStringLiteral("尚未导出"));

    clickInWindow(dialog->downloadButton());
    // The toast appears when the run is over, so the file has been saved by the time it is read.
    ASSERT_TRUE(waitUntil([&] { return !toast().isEmpty(); }));
    EXPECT_EQ(toast(), QStringLiteral("已下载 1 集"));
    ASSERT_EQ(m_panel->offered.size(), 1u);
    // The panel saves under the name it was offered, so folder and offered name together give the
    // path.
    const QString saved = m_saved.filePath(m_panel->offered[0].suggestedName);
    EXPECT_TRUE(saved.endsWith(u".mp4"));
    const auto served = standin::standinExportFile(standin(), exportId);
    ASSERT_TRUE(served);
    const QByteArray original = testing::readFile(QString::fromStdString(*served));
    ASSERT_FALSE(original.isEmpty());
    EXPECT_EQ(testing::readFile(saved), original);
    // The clips last 1 + 2 + 1 = 4 seconds.
    EXPECT_NEAR(testing::probedSeconds(saved), 4.0, 0.2);

    // The saved file, served back over loopback: players take http addresses only.
    standin().route("GET", "/test/saved/{file}", [saved](const standin::StandinRequest&) {
        return standin::fileResponse(saved.toStdString(), "video/mp4");
    });
    const auto factory = scope().read(videoPlayerFactoryProvider);
    AppVideoController player(factory->createVideoPlayerController(m_standin.url(QStringLiteral("/test/saved/episode.mp4")).toString()));
    awaitTask(player.initialize());
    // The duration is counted in microseconds: 4,000,000 is 4 seconds, with 0.2 seconds allowed
    // either way.
    EXPECT_NEAR(player.fallbackDuration().count(), 4'000'000, 200'000);
    testing::TestWindow screen(320, 180);
    QWidget* surface = player.controller()->createSurface(&screen);
    surface->setGeometry(screen.rect());
    screen.show();
    // Until a frame has been rendered the grab would show an empty surface and say nothing about
    // the video.
    ASSERT_TRUE(waitUntil([&] { return player.controller()->renderedFrameCount() > 0; }));
    const QImage frame = surface->grab().toImage();
    frame.save(testing::screenshotPath(QStringLiteral("downloaded-episode-first-frame.png")));
    // Video encoding shifts colours slightly, so the frame is compared for nearness. Red also
    // proves the order of the clips, as it was given first.
    EXPECT_TRUE(testing::nearColour(testing::clipColourIn(frame), testing::clipColour("red")))
        << testing::clipColourIn(frame).name().toStdString();
    // Awaited while the surface and its window still exist; the window is declared after the
    // player and would otherwise be destroyed before it.
    awaitTask(player.release());
}

}  // namespace
}  // namespace corvane
