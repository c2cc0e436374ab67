#include "app/ui/widgets/app_dialog.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/workbench/export/screens/export_dialog.h"
#include "app/workbench/export/screens/export_episode_download_dialog.h"
#include "app/workbench/export/screens/preview_playback_state.h"
#include "app/workbench/page/workbench_task_overlay.h"
#include "standin/export_endpoints.h"
#include "standin/fault.h"
#include "tests/media/media_test_support.h"
#include "tests/preview/preview_page_support.h"

#include <nlohmann/json.hpp>

#include <QAccessible>
#include <QKeyEvent>
#include <QLabel>

#include <set>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using testing::clickInWindow;
using testing::waitUntil;

constexpr const char* kTimelinePattern =
    "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}/episodes/{episodeId}/timeline";
constexpr const char* kExportsPattern = "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}/exports";
constexpr const char* kHistoriesPattern =
    "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}/storyboards/{storyboardId}/histories";
constexpr const char* kStoryboardPattern =
    "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}/storyboards/{storyboardId}";

// Counts the key presses that reach the widget it watches, which the page left to others.
class KeyRecorder : public QObject {
public:
    // Returning false lets the watched widget still receive the event, so recording does not
    // change how keys are handled.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) keys.push_back(static_cast<QKeyEvent*>(event)->key());
        return false;
    }
    std::vector<int> keys;
};

// Step 4 of the shell's workbench page against the stand-in: its layouts, strip, keys and
// failure view, and exports through its dialog to the composing overlay and "导出成功".
class PreviewExportPageTest : public testing::PreviewPageFixture {
public:
    ~PreviewExportPageTest() override {
        // Routes still open are popped while the window exists. Some tests have already closed the
        // window themselves, hence the check for null.
        if (m_window)
            while (auto* route = AppDialogRoute::topOf(m_window.get())) route->pop();
    }

    std::int64_t openProject(int width = 1440, int height = 900) {
        // Two clips of one second each give the project its video. The preview lists three clips,
        // because a shot without video keeps its place.
        m_projectId = seedPreviewProject({{.colour = "red", .seconds = 1}, {.colour = "blue", .seconds = 1}});
        m_page = openPage(m_projectId, width, height);
        // EXPECT and not ASSERT, since GoogleTest's fatal checks return without a value and this
        // method returns one.
        EXPECT_TRUE(m_page);
        EXPECT_TRUE(waitUntil([&] { return m_page->playback().state().index == 0; })) << "the first clip is chosen";
        return m_projectId;
    }
    // The ids come from the loaded preview state, so this works only once the page is open and its
    // episodes are there.
    std::vector<std::int64_t> episodeIds() {
        std::vector<std::int64_t> ids;
        for (const auto& episode : pageController(m_projectId)->currentViewState().previewState.episodes)
            ids.push_back(episode.episodeId);
        return ids;
    }
    WorkbenchState state() { return pageController(m_projectId)->currentState(); }
    // The window as wide as puts the page at pageWidth (the page sits inside the workbench's margins).
    void resizePageTo(int pageWidth) {
        // The window is corrected by the page's difference from the target: with a 1440 window
        // around a 1400 page, aiming at 600 sets the window to 640. The margins may change with
        // the new width, so it tries up to three times and lets the layout run after each.
        for (int i = 0; i < 3 && m_page->width() != pageWidth; ++i) {
            m_window->resize(m_window->width() + pageWidth - m_page->width(), m_window->height());
            for (int j = 0; j < 5; ++j) QCoreApplication::processEvents();
        }
        ASSERT_EQ(m_page->width(), pageWidth);
    }
    // The key goes to the window and not to a widget, so the focus decides who receives it, as
    // with a real keyboard.
    void press(Qt::Key key) { QTest::keyClick(m_window->windowHandle(), key); }
    void letEventsRun() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // Null when no route is open and also when the topmost one holds something other than an
    // AppDialog. The helpers below pass that null on, so waiting for a dialog to open or close can
    // simply poll them.
    AppDialog* exportDialog() const {
        auto* route = AppDialogRoute::topOf(m_window.get());
        return route ? qobject_cast<AppDialog*>(route->content()) : nullptr;
    }
    ExportDialogBody* dialogBody() const {
        auto* dialog = exportDialog();
        return dialog ? dialog->findChild<ExportDialogBody*>() : nullptr;
    }
    ExportEpisodeCheckboxRow* row(const QString& key) const {
        return dialogBody() ? dialogBody()->findChild<ExportEpisodeCheckboxRow*>(key) : nullptr;
    }
    void openExportDialog() {
        auto* button = m_page->exportButton();
        // Fatal checks need a void function, which is why this helper returns nothing and a test
        // fetches the dialog afterwards with dialogBody().
        ASSERT_TRUE(button && button->isEnabled());
        clickInWindow(button);
        ASSERT_TRUE(waitUntil([&] { return dialogBody() != nullptr; }));
        letEventsRun();
    }
    void setExports(const std::function<void(standin::StandinExports&)>& edit) {
        const auto lock = standin().lockState();
        edit(standin().state<standin::StandinExports>());
    }
    std::size_t exportCreations() { return standin().requestsMatching("POST", kExportsPattern).size(); }
    // Moves the clock on by step whenever nothing is on the wire, until done.
    bool drive(const std::function<bool()>& done, std::chrono::milliseconds step = 30s) {
        return waitUntil([&] {
            // Time stands still while a reply is outstanding, so a request is not overtaken by
            // waits on the clock. The 30 s step carries the export past its pauses between status
            // reads; with a step of 0 the call waits for work under way without moving time.
            if (!done() && m_api->httpClient().activeReplyCount() == 0) m_clock.advance(step);
            return done();
        });
    }
    void saveShot(const QString& name) {
        // Events run first, so the picture shows the finished layout and not the one before the
        // last resize.
        letEventsRun();
        EXPECT_TRUE(m_window->grab().save(testing::screenshotPath(name)));
    }

    std::int64_t m_projectId = 0;
    WorkbenchPreviewPage* m_page = nullptr;
};

TEST_F(PreviewExportPageTest, ThePageIsWideFrom600PxAndShowsEveryKeyOfItsLayout) {
    openProject();
    const auto episodes = episodeIds();
    ASSERT_EQ(episodes.size(), 2u);
    EXPECT_EQ(m_page->objectName(), QStringLiteral("workbench-preview-%1").arg(m_projectId));
    const QStringList wideKeys = {QStringLiteral("workbench-export-video"), QStringLiteral("workbench-download-export"),
                                  QStringLiteral("preview-action-bar"), QStringLiteral("preview-episode-column"),
                                  QStringLiteral("preview-episode-%1").arg(episodes[0])};
    const QStringList narrowKeys = {
        QStringLiteral("preview-mobile-layout"), QStringLiteral("preview-mobile-stage-header"),
        QStringLiteral("preview-mobile-player-stage"), QStringLiteral("preview-mobile-episode-card"),
        QStringLiteral("preview-mobile-episode-strip"), QStringLiteral("preview-mobile-timeline-card"),
        QStringLiteral("preview-mobile-actions-footer"), QStringLiteral("preview-mobile-primary-export"),
        QStringLiteral("preview-mobile-primary-download"),
        QStringLiteral("preview-mobile-episode-%1").arg(episodes[1])};
    struct Case {
        int pageWidth;
        bool wide;
    };
    // 600 is the narrowest wide page and 599 the widest narrow one. Going back to 600 checks that
    // the wide layout also returns after the narrow one has been built.
    for (const Case& c : {Case{600, true}, Case{599, false}, Case{600, true}}) {
        SCOPED_TRACE(c.pageWidth);
        resizePageTo(c.pageWidth);
        EXPECT_EQ(m_page->isWide(), c.wide);
        // A key must be shown in its own layout and absent from the other, so leftovers of the
        // previous layout fail here too.
        for (const auto& key : wideKeys) EXPECT_EQ(shown(key) != nullptr, c.wide) << key.toStdString();
        for (const auto& key : narrowKeys) EXPECT_EQ(shown(key) != nullptr, !c.wide) << key.toStdString();
        EXPECT_EQ(m_page->timeline()->inputs().showZoomControls, c.wide);
        EXPECT_EQ(m_page->timeline()->inputs().labelWidth, c.wide ? 56 : 38);
        EXPECT_TRUE(m_page->player()->isVisibleTo(m_window.get())) << "the one player moves between the layouts";
        EXPECT_EQ(m_page->timeline()->inputs().clips.size(), 3u);
        ASSERT_EQ(m_page->strip()->buttons().size(), 2);
        for (auto* entry : m_page->strip()->buttons()) {
            if (c.wide) {
                EXPECT_EQ(entry->height(), PreviewEpisodeStrip::kButtonHeight);
            } else {
                EXPECT_EQ(entry->size(), QSize(92, 36));
            }
        }
        EXPECT_EQ(m_page->strip()->buttons()[1]->accessibleName(), QStringLiteral("选择第2集"));
        EXPECT_TRUE(m_page->exportButton()->isEnabled());
        EXPECT_TRUE(m_page->downloadButton()->isEnabled());
        if (!c.wide) {
            auto* stage = shown(QStringLiteral("preview-mobile-player-stage"));
            // The stage keeps 16:9 in whole pixels, rounded down: 480 wide gives 270, and 500
            // gives 281.
            EXPECT_EQ(stage->height(), stage->width() * 9 / 16);
            EXPECT_EQ(shown(QStringLiteral("preview-mobile-timeline-card"))->height(), 218);
            EXPECT_EQ(m_page->exportButton()->height(), PreviewActionTile::kHeight);
        }
    }
    m_window->resize(1440, 900);
    saveShot(QStringLiteral("preview-page-1440x900.png"));
    m_window->resize(500, 800);
    saveShot(QStringLiteral("preview-page-500x800.png"));
}

TEST_F(PreviewExportPageTest, OnlyASpaceKeyDownTogglesPlayAndOtherKeysGoOnAlsoAfterATimelineClick) {
    openProject();
    KeyRecorder passedOn;
    // Qt passes a key press that a widget ignores on to its parent, so the recorder sees just what
    // the page did not take.
    workbench->installEventFilter(&passedOn);
    ASSERT_TRUE(waitUntil([&] { return m_page->shortcuts()->hasFocus(); })) << "focus after the first frame";
    EXPECT_EQ(m_page->shortcuts()->objectName(), QStringLiteral("mv-preview-shortcuts"));

    press(Qt::Key_Space);
    EXPECT_TRUE(m_page->playback().state().playing);
    // Qt has two codes for this key, Key_Return on the main block and Key_Enter on the keypad;
    // neither may toggle playback.
    press(Qt::Key_Return);
    press(Qt::Key_Enter);
    EXPECT_TRUE(m_page->playback().state().playing) << "Enter is no shortcut";
    EXPECT_EQ(passedOn.keys, (std::vector<int>{Qt::Key_Return, Qt::Key_Enter})) << "the space stayed with the page";

    // A click elsewhere in the page takes the focus; the shortcuts take it back on the press.
    auto* zoomIn = m_page->timeline()->findChild<QWidget*>(QStringLiteral("preview-timeline-zoom-in"));
    ASSERT_NE(zoomIn, nullptr);
    clickInWindow(zoomIn);
    // A drag, not a tap: a tap on a video clip opens the shot's detail over the page.
    auto* second = m_page->timeline()->findChild<QWidget*>(
        QStringLiteral("preview-timeline-video-%1").arg(m_page->player()->inputs().clips[1].key));
    ASSERT_NE(second, nullptr);
    // Mouse events are sent to the window's handle, so the clip's centre has to be given in window
    // coordinates.
    const QPoint from = second->mapTo(m_window.get(), second->rect().center());
    const QPoint to = from + QPoint(12, 0);
    QTest::mousePress(m_window->windowHandle(), Qt::LeftButton, {}, from);
    QTest::mouseMove(m_window->windowHandle(), to);
    QTest::mouseRelease(m_window->windowHandle(), Qt::LeftButton, {}, to);
    letEventsRun();
    // No route on top shows that the press and move were taken as a drag and did not open the
    // shot's detail.
    EXPECT_EQ(AppDialogRoute::topOf(m_window.get()), nullptr);
    EXPECT_TRUE(m_page->shortcuts()->hasFocus());
    EXPECT_EQ(m_page->playback().state().index, 1) << "the press on the second clip seeks into it";
    // Cleared so that the next comparison covers only the keys pressed after the clicks.
    passedOn.keys.clear();
    press(Qt::Key_Enter);
    press(Qt::Key_Right);
    EXPECT_EQ(passedOn.keys, (std::vector<int>{Qt::Key_Enter, Qt::Key_Right}));
    // Playback has been on since the first space, so this one pauses it. It also shows that the
    // key still works after the focus moved away and came back.
    press(Qt::Key_Space);
    EXPECT_FALSE(m_page->playback().state().playing);
    // A held space repeats without toggling again.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QApplication::sendEvent(m_page->shortcuts(), &repeat);
    EXPECT_FALSE(m_page->playback().state().playing);
    workbench->removeEventFilter(&passedOn);
}

TEST_F(PreviewExportPageTest, TheFirstClipStartsOncePerClipSignatureAndNotAfterARebuildWithEqualClips) {
    openProject();
    struct Case {
        const char* name;
        std::function<void(WorkbenchPreviewState&)> edit;
        bool starts;
    };
    // The edits add up, as each works on the state the case before left behind. "a clip less"
    // drops to two clips, so the case after it, which edits nothing, counts as unchanged and
    // starts nothing. A changed title in the storyboard list starts the first clip again even with
    // equal clips, and an empty list has no first clip to start.
    const std::vector<Case> cases = {
        {"another message, the same clips", [](auto& p) { p.message = QStringLiteral("loaded"); }, false},
        {"a load with equal clips", [](auto& p) { p.contentVersion = p.contentVersion.value_or(0) + 1; }, false},
        {"a clip less", [](auto& p) { p.clips.pop_back(); }, true},
        {"the same clips as before", [](auto&) {}, false},
        {"another storyboard list", [](auto& p) { p.storyboardShots.back().title += QStringLiteral("!"); }, true},
        {"no clips", [](auto& p) { p.clips.clear(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the playback removes the chosen index, so an index found after the edit means
        // that the page chose the first clip again.
        m_page->playback().setState({});
        editPreview(m_projectId, c.edit);
        letEventsRun();
        EXPECT_EQ(m_page->playback().state().index.has_value(), c.starts);
    }
}

TEST_F(PreviewExportPageTest, TheFailureViewReplacesTheMainViewOnlyWithoutClipsAndRetryLoadsTheTimeline) {
    openProject();
    // Kept so that the cases with clips can put the loaded ones back after a case has emptied the
    // list.
    const auto clips = m_page->snapshot().preview.clips;
    struct Case {
        const char* name;
        WorkbenchPreviewLoadStatus status;
        bool withClips;
        bool failure;
    };
    using Status = WorkbenchPreviewLoadStatus;
    // The failure view needs both a failed status, error or partial, and an empty list. Clips that
    // are there stay usable after an error, and loading is no failure. The last case must be a
    // failing one, because the retry below starts from the view it leaves.
    for (const auto& c : std::vector<Case>{{"error without clips", Status::error, false, true},
                                           {"partial failure with clips", Status::partialFailure, true, false},
                                           {"error with clips", Status::error, true, false},
                                           {"loading without clips", Status::loading, false, false},
                                           {"partial failure without clips", Status::partialFailure, false, true}}) {
        SCOPED_TRACE(c.name);
        editPreview(m_projectId, [&](auto& p) {
            p.loadStatus = c.status;
            p.clips = c.withClips ? clips : std::vector<WorkbenchPreviewClip>{};
        });
        letEventsRun();
        EXPECT_EQ(m_page->showsFailure(), c.failure);
        EXPECT_EQ(shown(QStringLiteral("preview-timeline-failure")) != nullptr, c.failure);
        EXPECT_EQ(shown(QStringLiteral("preview-main-view")) != nullptr, !c.failure);
    }
    // The page is left failed; its retry reads the timeline again and the clips come back.
    auto* failure = shown(QStringLiteral("preview-timeline-failure"));
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->findChild<QLabel*>()->text(), QStringLiteral("时间轴加载失败"));
    // Opening the page has already read timelines, so the retry is measured against this count and
    // must add exactly one request.
    const auto before = standin().requestsMatching("GET", kTimelinePattern).size();
    clickInWindow(failure->findChild<AppButton*>(QStringLiteral("preview-timeline-retry")));
    ASSERT_TRUE(waitUntil([&] { return !m_page->showsFailure() && m_page->snapshot().preview.clips.size() == 3; }));
    EXPECT_EQ(standin().requestsMatching("GET", kTimelinePattern).size(), before + 1);
    EXPECT_TRUE(shown(QStringLiteral("preview-main-view")));
    settle();
}

TEST_F(PreviewExportPageTest, AnEpisodeOfTheStripLoadsFromItsFirstClipAndExportNeedsAKnownEpisode) {
    openProject();
    const auto episodes = episodeIds();
    ASSERT_EQ(m_page->strip()->selected(), episodes[0]);
    // Playback is moved off the first clip beforehand; otherwise index 0 after the click would
    // prove nothing.
    m_page->playback().select(2, 3, 400);
    clickInWindow(m_page->strip()->buttons()[1]);
    // Checked without waiting: playback starts over on the click itself, before the new episode's
    // timeline has arrived.
    EXPECT_EQ(m_page->playback().state().index, 0) << "the choice starts the episode over";
    // Waits for the id and the success together, since an id alone could already be set while the
    // episode is still loading.
    ASSERT_TRUE(waitUntil([&] {
        return m_page->snapshot().preview.episodeId == episodes[1] &&
               m_page->snapshot().preview.loadStatus == WorkbenchPreviewLoadStatus::success;
    }));
    EXPECT_EQ(m_page->strip()->selected(), episodes[1]);
    const auto timelines = standin().requestsMatching("GET", kTimelinePattern);
    ASSERT_FALSE(timelines.empty());
    // The last timeline request must name the chosen episode in its path, which shows that the
    // choice went to the service and not just to the strip.
    EXPECT_NE(timelines.back().path.find("/episodes/" + std::to_string(episodes[1]) + "/timeline"), std::string::npos);
    const auto candidates = m_page->snapshot().exportCandidates;
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_FALSE(candidates[0].selected);
    EXPECT_TRUE(candidates[1].selected) << "the snapshot selects the episode shown";

    struct Case {
        const char* name;
        std::vector<ExportEpisodeCandidate> rows;
        bool enabled;
    };
    // An episode id of 0 marks a row the service does not know. The first case has a selected row
    // but no usable id and leaves the button off; in the second one usable id is enough, although
    // neither row is given as selected.
    for (const auto& c : std::vector<Case>{
             {"every id 0, one selected", {{.episodeId = 0, .episodeNo = 1, .selected = true}, {.episodeId = 0, .episodeNo = 2}}, false},
             {"one the service knows", {{.episodeId = 0, .episodeNo = 1}, {.episodeId = episodes[1], .episodeNo = 2}}, true}}) {
        SCOPED_TRACE(c.name);
        editPreview(m_projectId, [&](auto& p) { p.exportEpisodes = c.rows; });
        EXPECT_EQ(m_page->exportButton()->isEnabled(), c.enabled);
    }
    settle();
}

TEST_F(PreviewExportPageTest, TheDialogsTicksGoIntoTheControllerAndOnlyAKnownSelectedEpisodeEnablesConfirm) {
    openProject();
    const auto episodes = episodeIds();
    openExportDialog();
    auto* body = dialogBody();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(exportDialog()->objectName(), QString::fromLatin1(kExportDialogKey));
    EXPECT_EQ(exportDialog()->form(), AppDialogForm::desktop);
    EXPECT_LE(exportDialog()->width(), AppDialog::kDesktopMaxWidth);
    auto* all = body->selectAllRow();
    EXPECT_EQ(all->label(), QStringLiteral("全部剧集（共 2 集）"));
    // The row keys are built from the episode's number, not its id, so they end in 1 and 2
    // whatever ids the service gave out.
    auto* first = row(QStringLiteral("workbench-export-episode-1"));
    auto* second = row(QStringLiteral("workbench-export-episode-2"));
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->label().startsWith(QStringLiteral("第 1 集 · ")));
    EXPECT_EQ(first->height(), ExportEpisodeCheckboxRow::kRowHeight);
    EXPECT_TRUE(first->isTicked()) << "the episode shown is offered selected";
    EXPECT_FALSE(second->isTicked());
    EXPECT_FALSE(all->isTicked());
    EXPECT_EQ(body->confirmButton()->label(), QStringLiteral("确认导出"));
    EXPECT_TRUE(body->confirmButton()->isEnabled());
    saveShot(QStringLiteral("preview-export-dialog-1440x900.png"));

    // Reads the ticks back from the controller's state. The widgets are checked right after a
    // click, while the state is waited for.
    const auto stateSelection = [&] {
        std::vector<bool> selected;
        for (const auto& candidate : state().exportEpisodes) selected.push_back(candidate.selected);
        return selected;
    };
    // From one ticked row, select-all gives true and true, unticking the first gives false and
    // true, and unticking the second leaves nothing to confirm.
    clickInWindow(all);
    EXPECT_TRUE(all->isTicked());
    EXPECT_TRUE(first->isTicked() && second->isTicked());
    ASSERT_TRUE(waitUntil([&] { return stateSelection() == std::vector<bool>{true, true}; }));
    clickInWindow(first);
    EXPECT_FALSE(first->isTicked());
    EXPECT_FALSE(all->isTicked()) << "one unticked row unticks the select-all row";
    ASSERT_TRUE(waitUntil([&] { return stateSelection() == std::vector<bool>{false, true}; }));
    clickInWindow(second);
    EXPECT_FALSE(body->confirmButton()->isEnabled()) << "nothing selected";
    clickInWindow(body->cancelButton());
    ASSERT_TRUE(waitUntil([&] { return exportDialog() == nullptr; }));
    EXPECT_EQ(exportCreations(), 0u) << "cancel sends nothing";

    // Two candidates of one number change together; a selected one without an id the service
    // knows enables nothing.
    editPreview(m_projectId, [&](auto& p) {
        p.exportEpisodes = {{.episodeId = 0, .episodeNo = 1, .title = QStringLiteral("甲")},
                            {.episodeId = episodes[1], .episodeNo = 1, .title = QStringLiteral("乙")},
                            {.episodeId = 0, .episodeNo = 2, .title = QStringLiteral("丙")}};
        p.episodeId = episodes[1];
    });
    openExportDialog();
    // The earlier body went with its dialog, so it has to be fetched again before use.
    body = dialogBody();
    // Rows are taken by position from here on, since two of them share a number and so cannot be
    // told apart by a key made from it.
    ASSERT_EQ(body->rows().size(), 3u);
    // The first selection goes by episode id, so row 1 starts ticked without row 0. A click goes
    // by number and sets both alike.
    EXPECT_TRUE(body->rows()[1]->isTicked());
    EXPECT_FALSE(body->rows()[0]->isTicked());
    clickInWindow(body->rows()[0]);
    EXPECT_TRUE(body->rows()[0]->isTicked());
    EXPECT_TRUE(body->rows()[1]->isTicked());
    clickInWindow(body->rows()[1]);
    EXPECT_FALSE(body->rows()[0]->isTicked()) << "the number's other candidate moves along";
    EXPECT_FALSE(body->rows()[1]->isTicked());
    clickInWindow(body->rows()[2]);
    EXPECT_TRUE(body->rows()[2]->isTicked());
    EXPECT_FALSE(body->confirmButton()->isEnabled()) << "episode id 0 alone exports nothing";
    // The click ticks rows 0 and 1 beside row 2, and row 1's usable id alone is enough to enable
    // the button.
    clickInWindow(body->rows()[1]);
    EXPECT_TRUE(body->confirmButton()->isEnabled());
    clickInWindow(body->cancelButton());
    EXPECT_EQ(exportCreations(), 0u);
    settle();
}

TEST_F(PreviewExportPageTest, TheDialogIsTheFullScreenFormBelow600AndTheDesktopDialogFrom600) {
    openProject(600, 900);
    struct Case {
        int windowWidth;
        AppDialogForm form;
        const char* key;
    };
    // The form follows the window's width, where the page's own layout follows the page's width,
    // so the window is resized directly here.
    for (const Case& c : {Case{600, AppDialogForm::desktop, kExportDialogKey},
                          Case{599, AppDialogForm::fullScreen, kExportFullScreenKey}}) {
        SCOPED_TRACE(c.windowWidth);
        m_window->resize(c.windowWidth, 900);
        letEventsRun();
        // The dialog is opened anew at each width and closed at the end of the round, so each form
        // is the one chosen at opening.
        openExportDialog();
        auto* dialog = exportDialog();
        EXPECT_EQ(dialog->objectName(), QString::fromLatin1(c.key));
        EXPECT_EQ(dialog->form(), c.form);
        EXPECT_EQ(dialogBody()->isNarrow(), c.form == AppDialogForm::fullScreen);
        if (c.form == AppDialogForm::fullScreen) {
            EXPECT_EQ(dialog->size(), m_window->size());
            EXPECT_EQ(dialogBody()->selectAllRow()->look(), ExportEpisodeCheckboxRow::Look::tile);
            EXPECT_TRUE(dialog->shownCloseButton());
            saveShot(QStringLiteral("preview-export-dialog-500x800.png"));
            // The full-screen form is left by its close button and the desktop one by cancel, so
            // both ways out are shown to send no export.
            clickInWindow(dialog->shownCloseButton());
        } else {
            EXPECT_LE(dialog->width(), AppDialog::kDesktopMaxWidth);
            clickInWindow(dialogBody()->cancelButton());
        }
        ASSERT_TRUE(waitUntil([&] { return exportDialog() == nullptr; }));
    }
    EXPECT_EQ(exportCreations(), 0u);
}

// The whole road at both sizes: confirm closes the dialog at once, the overlay covers the page
// while the stand-in keeps the batch processing, then "导出成功" tells the result until "知道了".
TEST_F(PreviewExportPageTest, AnExportRunsFromTheDialogThroughTheOverlayToTheSuccessDialog) {
    testing::ScopedReducedMotion motion;
    struct Case {
        int width;
        int height;
    };
    for (const Case& c : {Case{1440, 900}, Case{500, 800}}) {
        const QString size = QStringLiteral("%1x%2").arg(c.width).arg(c.height);
        SCOPED_TRACE(size.toStdString());
        // A thousand reads are far more than the steps below make, so the batch stays in progress
        // until the test sets the number to 0.
        setExports([](auto& exports) { exports.readsUntilDone = 1000; });
        openProject(c.width, c.height);
        const std::size_t creationsBefore = exportCreations();
        notices.clear();
        openExportDialog();
        clickInWindow(dialogBody()->confirmButton());
        EXPECT_EQ(exportDialog(), nullptr) << "confirm closes at once";

        // The export's task covers the page at once; the stand-in keeps its batch processing.
        EXPECT_TRUE(scaffold()->pageOverlay());
        // With a step of 0 the clock does not move, so this waits for the creation request without
        // letting the export run on to its next timed step.
        ASSERT_TRUE(drive([&] { return exportCreations() == creationsBefore + 1 && scaffold()->pageOverlay(); }, 0ms));
        // The wire must be quiet before the overlay is checked, so that a late answer cannot
        // change it between the checks and the picture.
        ASSERT_TRUE(drive([&] { return m_api->httpClient().activeReplyCount() == 0; }, 0ms));
        EXPECT_EQ(scaffold()->pageOverlay()->objectName(), QStringLiteral("workbench-brand-task-overlay"));
        EXPECT_EQ(scaffold()->pageOverlay()->title(), QStringLiteral("正在合成视频"));
        EXPECT_TRUE(state().exporting);
        saveShot(QStringLiteral("preview-export-overlay-%1.png").arg(size));

        // From now on the next status read finds the batch finished. The drive below uses the 30 s
        // step, since that read comes only after a pause on the clock.
        setExports([](auto& exports) { exports.readsUntilDone = 0; });
        ASSERT_TRUE(drive([&] { return scaffold()->exportSuccessRoute() != nullptr; }));
        ASSERT_TRUE(drive([&] { return scaffold()->pageOverlay() == nullptr; }, 0ms)) << "the task ends with its run";
        // Taken before the dialog is confirmed, as the dialog's text is compared with this notice.
        const QString message = state().notice;
        EXPECT_FALSE(message.isEmpty());
        auto* route = scaffold()->exportSuccessRoute();
        auto* text = route->findChild<QLabel*>(QString::fromLatin1(kWorkbenchExportSuccessMessageKey));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), message);
        EXPECT_EQ(qobject_cast<AppDialog*>(route->content())->title(), QStringLiteral("导出成功"));
        saveShot(QStringLiteral("preview-export-success-%1.png").arg(size));

        clickInWindow(route->findChild<AppButton*>(QString::fromLatin1(kWorkbenchExportSuccessConfirmKey)));
        ASSERT_TRUE(waitUntil([&] { return scaffold()->exportSuccessRoute() == nullptr; }));
        letEventsRun();
        // Confirming also clears the completed mark in the state; were it left set, the finished
        // export could be reported again.
        EXPECT_FALSE(state().exportCompleted);
        EXPECT_TRUE(notices.empty()) << "the result is not told a second time";
        EXPECT_EQ(exportCreations(), creationsBefore + 1);
        // Each size gets a window and a project of its own, so nothing of the first round's page
        // is left when the second opens.
        m_window.reset();
        settle();
    }
}

// "下载" after an export opens "按集下载" over the page: the exported episodes ready and ticked, the others not.
TEST_F(PreviewExportPageTest, DownloadAfterAnExportListsTheExportedEpisodesReady) {
    testing::ScopedReducedMotion motion;
    openProject();
    // Batches are done at the first status read, since this test is about what follows an export
    // and not about the export itself.
    setExports([](auto& exports) { exports.readsUntilDone = 0; });
    openExportDialog();
    clickInWindow(dialogBody()->confirmButton());
    ASSERT_TRUE(drive([&] { return scaffold()->exportSuccessRoute() != nullptr; }));
    clickInWindow(scaffold()->exportSuccessRoute()->findChild<AppButton*>(
        QString::fromLatin1(kWorkbenchExportSuccessConfirmKey)));
    // The download button lies under the overlay and the success dialog, so both must be gone
    // before it is clicked.
    ASSERT_TRUE(drive([&] { return scaffold()->exportSuccessRoute() == nullptr && scaffold()->pageOverlay() == nullptr; },
                      0ms));
    letEventsRun();

    auto* download = m_page->downloadButton();
    ASSERT_TRUE(download && download->isEnabled());
    clickInWindow(download);
    // Looks for the topmost route on each call, so it can be polled before the dialog opens and
    // gives null until then. The type differs from the export dialog's, which is why
    // exportDialog() does not serve here.
    const auto dialog = [&]() -> ExportEpisodeDownloadDialog* {
        auto* route = AppDialogRoute::topOf(m_window.get());
        return route ? qobject_cast<ExportEpisodeDownloadDialog*>(route->content()) : nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return dialog() && dialog()->isLoaded(); }));
    // The expected episodes are read from the request the page really sent, so the test does not
    // assume which ones the export dialog had ticked.
    const auto sent = standin().requestsMatching("POST", kExportsPattern);
    ASSERT_EQ(sent.size(), 1u);
    std::set<std::int64_t> exported;
    const auto body = nlohmann::json::parse(sent[0].body);
    for (const auto& id : body.at("episodeIds")) exported.insert(id.get<std::int64_t>());
    ASSERT_FALSE(exported.empty());
    // Each episode of the copy needs a row, including those not exported; being enabled and being
    // ticked must both match the request.
    for (const auto id : episodeIds()) {
        auto* row = dialog()->rowOf(id);
        ASSERT_NE(row, nullptr) << id;
        EXPECT_EQ(row->isRowEnabled(), exported.contains(id)) << id;
        EXPECT_EQ(row->isTicked(), exported.contains(id)) << id;
    }
    EXPECT_EQ(dialog()->countLabel()->text(), QStringLiteral("已选择 %1 集").arg(exported.size()));
    saveShot(QStringLiteral("preview-download-dialog-1440x900.png"));
}

TEST_F(PreviewExportPageTest, AFailedExportEndsWithItsToastAndNoSuccessDialog) {
    openProject();
    setExports([&](auto& exports) {
        exports.readsUntilDone = 0;
        // All episodes of the project are set to fail, so the export fails whichever of them the
        // dialog had selected.
        for (const auto id : episodeIds()) exports.failingEpisodes.insert(id);
    });
    openExportDialog();
    clickInWindow(dialogBody()->confirmButton());
    ASSERT_TRUE(drive([&] { return !notices.empty(); }));
    EXPECT_FALSE(state().exporting);
    EXPECT_EQ(scaffold()->exportSuccessRoute(), nullptr);
    EXPECT_EQ(scaffold()->pageOverlay(), nullptr);
    ASSERT_TRUE(AppToast::current());
    EXPECT_EQ(AppToast::current()->message, notices.back());
    // The message that ends the run must not be the progress text, which would mean that the
    // failure itself was never told.
    EXPECT_NE(notices.back(), QStringLiteral("正在合成视频..."));
    settle();
}

TEST_F(PreviewExportPageTest, TheDubbingRowsOpenTheShotsPanelWithItsChecks) {
    openProject();
    const auto clips = m_page->snapshot().preview.clips;
    // Adds up the two kinds of reads that fetch a shot's details. A count that stays the same
    // shows that the panel was refused before a request went out.
    const auto detailReads = [&] {
        return standin().requestsMatching("GET", kHistoriesPattern).size() +
               standin().requestsMatching("GET", kStoryboardPattern).size();
    };
    const auto voiceTile = [&](const QString& key) {
        return m_page->timeline()->findChild<QWidget*>(QStringLiteral("preview-timeline-voice-") + key);
    };

    // A clip whose key is no storyboard id.
    editPreview(m_projectId, [](auto& p) { p.clips[0].key = QStringLiteral("12a"); });
    // Toasts outlive the step that raised them, so the current one is cleared first; otherwise the
    // wait below could end on an old message.
    AppToast::reset();
    std::size_t before = detailReads();
    clickInWindow(voiceTile(QStringLiteral("12a")));
    ASSERT_TRUE(waitUntil([] { return AppToast::current().has_value(); }));
    EXPECT_EQ(AppToast::current()->message, QStringLiteral("配音与字幕数据加载失败"));
    EXPECT_EQ(detailReads(), before);
    // The loaded clips are put back, because the cases below find their tiles by the original
    // keys.
    editPreview(m_projectId, [&](auto& p) { p.clips = clips; });

    // A shot being generated.
    const auto page = pageController(m_projectId);
    // This is a copy of the list, and the iterator below points into that copy. The change takes
    // effect only when the whole list is set on the controller again.
    auto shots = page->currentState().storyboardShots;
    const auto generating = std::find_if(shots.begin(), shots.end(), [&](const auto& s) { return s.id == clips[1].key; });
    ASSERT_NE(generating, shots.end());
    generating->status = StoryboardStatus::generating;
    page->setWorkbenchState(page->currentState().copyWith({.storyboardShots = shots}));
    AppToast::reset();
    before = detailReads();
    clickInWindow(voiceTile(clips[1].key));
    ASSERT_TRUE(waitUntil([] { return AppToast::current().has_value(); }));
    EXPECT_EQ(AppToast::current()->message, QStringLiteral("该分镜正在生成，暂不可编辑"));
    EXPECT_EQ(AppToast::current()->tone, AppFeedbackTone::info);
    EXPECT_EQ(detailReads(), before);

    // The page closed while the shot's data loads: nothing opens, nothing is told.
    standin().injectFault("GET", kHistoriesPattern, standin::Fault::hold());
    AppToast::reset();
    clickInWindow(voiceTile(clips[0].key));
    // The click must have got as far as its request before the window goes; closed earlier, the
    // load would not be interrupted midway.
    ASSERT_TRUE(testing::waitUntilHeld(standin(), 1));
    // The window takes the page with it, so m_page must not be used from here on. The held answer
    // is released only afterwards and arrives when there is no page left to show it.
    m_window.reset();
    standin().releaseHeldRequests();
    settle();
    EXPECT_FALSE(AppToast::current().has_value());
}

}  // namespace
}  // namespace corvane
