#include "app/core/app_exceptions.h"
#include "app/ui/media/app_video_controller.h"
#include "app/ui/toast/app_toast.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/ui/widgets/app_image.h"
#include "app/ui/widgets/app_image_loader.h"
#include "app/workbench/media/dubbing/shot_dubbing_panel.h"
#include "app/workbench/storyboard/storyboard_detail_cache.h"
#include "tests/media/media_test_support.h"
#include "tests/storyboard/storyboard_support.h"
#include "tests/support/toast_test_support.h"
#include "tests/ui/shell_test_support.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::awaitTask;
using testing::clickInWindow;
using testing::waitUntil;

// Parameters are taken by value so that they live in the coroutine frame; references could dangle
// once the caller's full expression ends while the read is suspended. An empty detail becomes an
// empty item, otherwise just the item part is passed on.
QCoro::Task<std::optional<StoryboardItem>> detailItem(std::shared_ptr<WorkbenchStoryboardController> storyboards,
                                                      std::int64_t id, std::optional<StoryboardItem> item) {
    // The cache is a local of the coroutine, so it stays alive across the co_await below and
    // outlasts the load started on it.
    StoryboardDetailCache cache(std::move(storyboards));
    auto loading = cache.load(id, std::move(item));
    const std::optional<StoryboardDetail> detail = co_await std::move(loading);
    if (!detail) co_return std::nullopt;
    co_return detail->item;
}

// The dubbing panel of a generated copy's shots, its detail read through the page's cache from the stand-in.
class ShotDubbingPanelTest : public testing::StoryboardFixture {
protected:
    // The load is awaited before any test body runs, so the controller already knows the copy's
    // storyboards. The toast reset comes last, so a test starts with no toast from the set-up.
    ShotDubbingPanelTest() : m_storyboards(std::make_shared<WorkbenchStoryboardController>(dependencies())) {
        awaitTask(m_storyboards->loadStoryboardsForCopy(m_projectId));
        m_window.show();
        EXPECT_TRUE(testing::waitUntilExposed(&m_window));
        AppToast::reset();
    }
    // The body runs while the window and controller members still exist, which popping the routes
    // requires. The order matters: routes close first, then the players they held go away, then a
    // few event loop turns run what is still queued before the shared toast and image cache are
    // cleared for the next test.
    ~ShotDubbingPanelTest() override {
        while (auto* route = AppDialogRoute::topOf(&m_window)) route->pop();
        // A closed preview disposes its player on a later turn of the loop.
        EXPECT_TRUE(waitUntil([] { return platform::VideoPlayback::instance().playerIds().isEmpty(); }));
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        AppToast::reset();
        AppImageLoader::shared().clearCache();
    }

    // The state callback reads m_state at the moment it is called, so a test can change the state
    // after building the services. The other callbacks hold their own shared pointer to the
    // controller. The regenerate callback is left empty; the test that needs one fills it in on
    // its copy.
    ShotDubbingServices services() {
        const auto storyboards = m_storyboards;
        return {.state = [this] { return m_state; },
                .isGenerating = [storyboards](const QString& id) { return storyboards->isStoryboardGenerating(id); },
                .loadDetail = [storyboards](std::int64_t id, std::optional<StoryboardItem> item) {
                    return detailItem(storyboards, id, std::move(item));
                },
                .regenerate = {},
                .players = VideoPlayerFactory()};
    }
    std::size_t detailReads() { return standin().requestsMatching("GET", kStoryboardPattern).size(); }
    std::size_t historyReads() { return standin().requestsMatching("GET", kHistoriesPattern).size(); }
    // Returns a copy, so a test may alter the item without touching m_state.
    StoryboardItem shot(std::size_t index) { return m_state.storyboardShots.at(index); }
    // Looks under the topmost route alone and gives null when there is no route or that route
    // holds no dubbing panel.
    ShotDubbingPanel* shownPanel() {
        auto* route = AppDialogRoute::topOf(&m_window);
        return route ? route->findChild<ShotDubbingPanel*>() : nullptr;
    }
    // Several widgets may share a name while some are hidden, as with wide and narrow layouts, so
    // the first visible one is taken. Null means nothing of that name is on screen. Callers cast
    // the result to a label without a runtime check, so the name they pass must belong to one.
    QWidget* shown(const QString& key) {
        for (auto* widget : m_window.findChildren<QWidget*>(key))
            if (widget->isVisible()) return widget;
        return nullptr;
    }

    // Members are destroyed in reverse order, so being declared first keeps the playback set-up in
    // place until the window and its widgets are gone.
    testing::ScopedLibmpvPlayback m_playback;
    testing::ScopedReducedMotion m_motion;
    std::shared_ptr<WorkbenchStoryboardController> m_storyboards;
    testing::TestWindow m_window{1440, 900};
};

TEST_F(ShotDubbingPanelTest, BadIdsAndAGeneratingShotToastWithoutARequest) {
    struct Case {
        const char* name;
        QString id;
        // Puts the shot at index 1 into the generating state for this row; the other rows set it
        // back to pending.
        bool generating;
        AppFeedbackTone tone;
        QString toast;
    };
    const QString generatingId = shot(1).id;
    const std::vector<Case> cases = {
        {"letters", QStringLiteral("abc"), false, AppFeedbackTone::error, QStringLiteral("配音与字幕数据加载失败")},
        {"zero", QStringLiteral("0"), false, AppFeedbackTone::error, QStringLiteral("配音与字幕数据加载失败")},
        {"a trailing letter", QStringLiteral("12a"), false, AppFeedbackTone::error, QStringLiteral("配音与字幕数据加载失败")},
        {"a generating shot", generatingId, true, AppFeedbackTone::info, QStringLiteral("该分镜正在生成，暂不可编辑")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first three rows expect the same text, so without this reset a toast left by one row
        // could satisfy the next.
        AppToast::reset();
        // The list is copied, changed and put back as a new state, which the services' state
        // callback then returns when the open function asks.
        auto shots = m_state.storyboardShots;
        shots[1].status = c.generating ? StoryboardStatus::generating : StoryboardStatus::pending;
        m_state = m_state.copyWith({.storyboardShots = shots});
        // Item and history reads are added together, so one comparison shows that neither kind was
        // sent.
        const std::size_t before = detailReads() + historyReads();
        awaitTask(openShotDubbingPanel(&m_window, services(), c.id));
        ASSERT_TRUE(AppToast::current());
        EXPECT_EQ(AppToast::current()->message, c.toast);
        EXPECT_EQ(AppToast::current()->tone, c.tone);
        EXPECT_EQ(detailReads() + historyReads(), before) << "nothing is sent";
        EXPECT_FALSE(shownPanel());
    }
    // Without a project nothing is read either.
    m_state.projectId.reset();
    AppToast::reset();
    // This entry point takes the item itself instead of an id, so no id parsing can be the cause
    // of the toast.
    awaitTask(openShotDubbingPanelForStoryboard(&m_window, services(), shot(0)));
    ASSERT_TRUE(AppToast::current());
    EXPECT_EQ(AppToast::current()->message, QStringLiteral("配音与字幕数据加载失败"));
}

TEST_F(ShotDubbingPanelTest, AFailedDetailReadToastsAndOpensNothing) {
    // The fault hits the histories request alone and leaves the shot's own GET untouched, so the
    // failure comes from the detail part of the load.
    standin().injectFault("GET", kHistoriesPattern, standin::Fault::status(404));
    awaitTask(openShotDubbingPanel(&m_window, services(), shot(0).id));
    ASSERT_TRUE(AppToast::current());
    EXPECT_EQ(AppToast::current()->message, QStringLiteral("配音与字幕数据加载失败"));
    EXPECT_FALSE(shownPanel());
}

// A cached item of another version is dropped and the item read again before the detail; one
// that agrees is used as it is.
TEST_F(ShotDubbingPanelTest, TheDetailCacheRefreshesAnItemOfAnotherVersionFirst) {
    const StoryboardItem item = shot(0);
    const std::int64_t id = item.id.toLongLong();
    StoryboardDetailCache cache(m_storyboards);
    // The first load fills the controller's cached detail, which the key below looks up; the next
    // steps depend on that entry being there.
    const auto first = awaitTask(cache.load(id, item));
    ASSERT_TRUE(first);
    const StoryboardDetailKey key{.projectId = m_projectId, .scriptCopyId = m_copyId, .storyboardId = id};
    ASSERT_TRUE(m_storyboards->cachedDetail(key));

    std::size_t details = detailReads();
    std::size_t histories = historyReads();
    ASSERT_TRUE(awaitTask(cache.load(id, item)));
    EXPECT_EQ(detailReads(), details) << "the cached item agrees";
    // Even with a matching cached item the histories are requested again, so the second load costs
    // one request and not zero.
    EXPECT_EQ(historyReads(), histories + 1);

    // The stored shot and the item passed in must both move to version 2: the passed item makes
    // the cached one disagree, and the stored one is what the new read returns.
    editStoryboard(id, [](standin::StandinStoryboard& stored) { stored.promptVersion = 2; });
    StoryboardItem newer = item;
    newer.promptVersion = 2;
    details = detailReads();
    histories = historyReads();
    const auto refreshed = awaitTask(cache.load(id, newer));
    ASSERT_TRUE(refreshed);
    EXPECT_EQ(refreshed->item.promptVersion, 2);
    EXPECT_EQ(m_storyboards->cachedDetail(key)->promptVersion, 2);
    ASSERT_EQ(detailReads(), details + 1);
    ASSERT_EQ(historyReads(), histories + 1);
    const auto& log = standin().requests();
    // Later matches overwrite earlier ones, so both indexes end at the last request of their kind.
    // The asserts above show that the third load added exactly one of each, so those last ones are
    // its own. With histories at 4, 6 and 9 and the item at 8, the result is 8 against 9. The item
    // path must end in the id, which keeps the histories path out of that branch.
    std::size_t detailAt = 0;
    std::size_t historiesAt = 0;
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i].method != "GET") continue;
        if (log[i].path.ends_with("/histories")) historiesAt = i;
        else if (log[i].path.ends_with("/storyboards/" + std::to_string(id))) detailAt = i;
    }
    EXPECT_LT(detailAt, historiesAt) << "the item is refreshed before the detail is read";
}

// The stand-in sends a shot's dialogue as its spoken text: the panel shows it as the shot's line
// (and, wide, as the subtitle over the picture); a shot without dialogue shows the empty box.
TEST_F(ShotDubbingPanelTest, ThePanelShowsTheShotsSpokenLineWideAndNarrowAndRegenerateStaysOff) {
    struct Case {
        const char* name;
        std::size_t shot;
        QString line;  // empty: the shot has no dialogue
    };
    const std::vector<Case> cases = {
        {"a shot with a line", 1, QStringLiteral("这是……给我的？")},
        {"a shot without one", 2, QString()},
    };
    // Two sizes by two shots give four passes. The panel counts as wide from 600 pixels, so 1440
    // is wide and 500 is narrow.
    for (const QSize size : {QSize(1440, 900), QSize(500, 800)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(size.width()) + " " + c.name);
            ASSERT_EQ(shot(c.shot).dialogue, c.line) << "the stand-in's seeded shot";
            // The resize comes before the opening, so the panel is built at the width under test.
            m_window.resize(size);
            // Neither shot has a video: the preview shows only its image.
            awaitTask(openShotDubbingPanelForStoryboard(&m_window, services(), shot(c.shot)));
            ShotDubbingPanel* panel = nullptr;
            // The predicate also stores the panel, so once the wait succeeds the pointer is set
            // and its preview exists.
            ASSERT_TRUE(waitUntil([&] { return (panel = shownPanel()) && panel->isVisible() && panel->preview(); }));
            for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
            EXPECT_EQ(panel->isWide(), size.width() >= 600);
            const auto* row = static_cast<QLabel*>(shown(QStringLiteral("storyboard-%1-line-0").arg(shot(c.shot).id)));
            const auto* subtitle = static_cast<QLabel*>(shown(QStringLiteral("voice-subtitle-preview-subtitle")));
            if (c.line.isEmpty()) {
                EXPECT_FALSE(row);
                ASSERT_TRUE(shown(QStringLiteral("voice-subtitle-lines-empty")));
                EXPECT_EQ(static_cast<QLabel*>(shown(QStringLiteral("voice-subtitle-lines-empty")))->text(),
                          QStringLiteral("暂无配音与字幕数据"));
                EXPECT_FALSE(subtitle);
            } else {
                ASSERT_TRUE(row);
                EXPECT_EQ(row->text(), c.line);
                EXPECT_FALSE(shown(QStringLiteral("voice-subtitle-lines-empty")));
                // The note belongs to the narrow layout: at 1440 it must be absent, at 500
                // present.
                EXPECT_EQ(static_cast<bool>(shown(QStringLiteral("voice-subtitle-mobile-note"))), !panel->isWide());
                if (panel->isWide()) {
                    ASSERT_TRUE(subtitle);
                    EXPECT_EQ(subtitle->text(), c.line);
                } else {
                    EXPECT_FALSE(subtitle) << "the narrow preview carries no subtitle";
                }
            }
            EXPECT_FALSE(panel->regenerateButton()->isEnabled()) << "no dialogue record to regenerate with";
            EXPECT_TRUE(shown(QStringLiteral("voice-subtitle-preview-image")));
            // This searches hidden widgets too, unlike shown(), so a video widget that was created
            // but not displayed would also fail.
            EXPECT_FALSE(panel->findChild<QWidget*>(QStringLiteral("voice-subtitle-preview-video")));
            if (!panel->isWide()) {
                EXPECT_TRUE(shown(QStringLiteral("voice-subtitle-mobile-layout")));
                const auto* title = static_cast<QLabel*>(shown(QStringLiteral("voice-subtitle-mobile-shot")));
                ASSERT_TRUE(title);
                // The shot number is padded with zeros to two digits, so shot 3 reads "镜头 03 · "
                // followed by its title.
                EXPECT_EQ(title->text(),
                          QStringLiteral("镜头 %1 · ").arg(shot(c.shot).shotNo, 2, 10, QLatin1Char('0')) + shot(c.shot).title);
                clickInWindow(shown(QStringLiteral("voice-subtitle-mobile-history")));
                ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("voice-subtitle-history-empty")); }));
            }
            // The picture is grabbed once no visible image is still loading. An image that ended
            // in another state, a failed one included, does not hold this up.
            EXPECT_TRUE(waitUntil([&] {
                for (auto* image : m_window.findChildren<AppImage*>())
                    if (image->isVisible() && image->state() == AppImageState::loading) return false;
                return true;
            }));
            m_window.grab().save(testing::screenshotPath(
                QStringLiteral("dubbing-panel-%1-shot%2.png").arg(size.width()).arg(c.shot)));
            while (auto* route = AppDialogRoute::topOf(&m_window)) route->pop();
            // The next pass looks up the topmost route and visible names, so this panel has to be
            // gone first or its widgets could be found instead.
            ASSERT_TRUE(waitUntil([&] { return !AppDialogRoute::topOf(&m_window); }));
        }
    }
}

// Dialogue text that holds broken line objects says so in the line box; it is never shown as a line.
TEST_F(ShotDubbingPanelTest, UnreadableLineObjectsShowTheirReasonInsteadOfALine) {
    StoryboardItem item = shot(1);
    // The text is valid JSON, but its object has a role and no line, which leads to the missing
    // content message. Both dialogue fields get the same text, so neither still holds the seeded
    // line.
    item.dialogueRaw = QStringLiteral(R"([{"role":"甲"}])");
    item.dialogue = *item.dialogueRaw;
    ASSERT_TRUE(AppDialogRoute::push(&m_window, new ShotDubbingPanel(item, m_projectId, item.id.toLongLong(),
                                                                      std::nullopt, services())));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("voice-subtitle-lines-unreadable")); }));
    EXPECT_EQ(static_cast<QLabel*>(shown(QStringLiteral("voice-subtitle-lines-unreadable")))->text(),
              QStringLiteral("台词数据缺少内容字段"));
    EXPECT_FALSE(shown(QStringLiteral("storyboard-%1-line-0").arg(item.id)));
    EXPECT_FALSE(shown(QStringLiteral("voice-subtitle-preview-subtitle")));
}

// With a dialogue record and lines the control regenerates
// once with the edited lines: applied closes the panel, a refusal or a failure shows its text.
TEST_F(ShotDubbingPanelTest, RegeneratingSendsTheEditedLinesOnceAndTellsARefusal) {
    // An empty answer makes the callback throw, and an empty error means the panel is expected to
    // close. The refusal without a message and the throw share one fallback text.
    struct Case {
        const char* name;
        std::function<WorkbenchCommandOutcome<>()> answer;  // none: the call throws
        std::optional<QString> error;
    };
    const std::vector<Case> cases = {
        {"applied", [] { return WorkbenchCommandOutcome<>::applied(); }, std::nullopt},
        {"refused with a message",
         [] { return WorkbenchCommandOutcome<>::blocked(WorkbenchCommandReason::validation, QStringLiteral("台词过长")); },
         QStringLiteral("台词过长")},
        {"refused without one", [] { return WorkbenchCommandOutcome<>::failedWithoutCause(); },
         QStringLiteral("分镜重新生成提交失败，请重试")},
        {"a throw", {}, QStringLiteral("分镜重新生成提交失败，请重试")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoryboardItem item = shot(1);
        item.dialogueRaw = QStringLiteral(R"([{"line":"走吧","role":"甲"}])");
        std::vector<QString> payloads;
        ShotDubbingServices withRegenerate = services();
        // The callback captures the payload list and the case by reference, so both must outlive
        // the panel's use of it. Each pass therefore waits for the route to go before its locals
        // end.
        withRegenerate.regenerate = [&](StoryboardItem, QString payload) -> QCoro::Task<WorkbenchCommandOutcome<>> {
            payloads.push_back(payload);
            // Thrown inside a coroutine, the exception is kept in the task and reaches the panel
            // when it awaits the result.
            if (!c.answer) throw StateError(QStringLiteral("gone"));
            co_return c.answer();
        };
        // Unlike the panels opened with the plain services, this one gets both a dialogue record
        // and a regenerate callback, which is why its button is enabled.
        auto* panel = new ShotDubbingPanel(item, m_projectId, item.id.toLongLong(),
                                           ShotDialogueRecord{.storyboardId = item.id.toLongLong()}, withRegenerate);
        // The applied case may delete the panel, so after the click it is reached through this
        // guarded pointer, which turns null on deletion; the raw one is used only before that.
        QPointer<ShotDubbingPanel> alive(panel);
        ASSERT_TRUE(AppDialogRoute::push(&m_window, panel));
        ASSERT_TRUE(waitUntil([&] { return panel->isVisible() && panel->regenerateButton(); }));
        EXPECT_TRUE(panel->regenerateButton()->isEnabled());
        panel->editLineText(0, QStringLiteral("快走"));
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        clickInWindow(panel->regenerateButton());
        // A deleted panel counts as finished too. Had the click started nothing, this wait would
        // pass at once, and the payload count below would catch it.
        ASSERT_TRUE(waitUntil([&] { return !alive || !alive->isSubmitting(); }));
        ASSERT_EQ(payloads.size(), 1u);
        // The comparison is on the exact text, so key order and spacing count. Only the line
        // changes, from 走吧 to 快走, while the role is carried over.
        EXPECT_EQ(payloads[0], QStringLiteral(R"([{"line":"快走","role":"甲"}])"));
        if (!c.error) {
            // A popped route may still be the topmost one while it closes, so its popped mark is
            // accepted as well as its absence.
            EXPECT_TRUE(waitUntil([&] { return !AppDialogRoute::topOf(&m_window) || AppDialogRoute::topOf(&m_window)->isPopped(); }));
        } else {
            ASSERT_TRUE(alive);
            EXPECT_EQ(alive->errorText(), c.error);
            EXPECT_TRUE(alive->regenerateButton()->isEnabled()) << "it can be tried again";
        }
        while (auto* route = AppDialogRoute::topOf(&m_window)) route->pop();
        ASSERT_TRUE(waitUntil([&] { return !AppDialogRoute::topOf(&m_window); }));
    }
}

TEST_F(ShotDubbingPanelTest, AShotsClipPlaysAndPausesInThePreview) {
    const StoryboardItem withClip = shot(0);
    ASSERT_FALSE(withClip.videoUrl.trimmed().isEmpty()) << "the stand-in's first shot has a clip";
    awaitTask(openShotDubbingPanel(&m_window, services(), withClip.id));
    ShotDubbingPanel* panel = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (panel = shownPanel()) && panel->preview(); }));
    ShotDubbingPreview* preview = panel->preview();
    // The controller appears some time after the panel does, so the wait covers both it and the
    // visible play button before anything is clicked.
    ASSERT_TRUE(waitUntil([&] { return preview->videoController() && preview->playButton()->isVisible(); }));
    EXPECT_EQ(preview->playButton()->label(), QStringLiteral("播放"));
    clickInWindow(preview->playButton());
    ASSERT_TRUE(waitUntil([&] { return preview->isPlaying(); }));
    // The label gets its own wait because it may follow the playing state on a later turn of the
    // loop.
    ASSERT_TRUE(waitUntil([&] { return preview->playButton()->label() == QStringLiteral("暂停"); }));
    clickInWindow(preview->playButton());
    ASSERT_TRUE(waitUntil([&] { return !preview->isPlaying(); }));
    EXPECT_EQ(preview->playButton()->label(), QStringLiteral("播放"));
    // The panel is left open here; the fixture's destructor pops it and waits for its player to be
    // disposed.
    m_window.grab().save(testing::screenshotPath(QStringLiteral("dubbing-panel-clip.png")));
}

}  // namespace
}  // namespace corvane
