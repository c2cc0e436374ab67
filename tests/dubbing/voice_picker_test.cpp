/*
 * Opens the voice picker over a shown window, clicks its tiles and avatars, and checks selection,
 * sample playback, the column count and the empty list. open() starts a coroutine that stores the
 * picker's answer in m_chosen and then raises m_done, so a test waits for m_done before it reads
 * the answer. Playback and closing finish on later turns of the event loop, which is why results
 * are polled with waitUntil. Players are counted in the process-wide VideoPlayback instance, so
 * teardown waits until it is empty before another test may count them.
 */
#include "app/ui/media/voice_sample_player.h"
#include "app/ui/toast/app_toast.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/ui/widgets/app_image.h"
#include "app/ui/widgets/app_image_loader.h"
#include "app/ui/widgets/app_pressable.h"
#include "app/workbench/kit/voice_picker_dialog.h"
#include "app/workbench/kit/workbench_picker_dialog.h"
#include "tests/media/media_test_support.h"
#include "tests/ui/shell_test_support.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using platform::VideoPlayback;
using testing::clickInWindow;
using testing::waitUntil;

// The voice picker against the stand-in's samples, played through libmpv.
class VoicePickerTest : public testing::MediaFixture {
protected:
    VoicePickerTest() {
        m_window.show();
        EXPECT_TRUE(testing::waitUntilExposed(&m_window));
        m_voices = {{.id = QStringLiteral("11"), .name = QStringLiteral("温柔女声"), .description = QStringLiteral("女/青年"),
                     .audioUrl = sampleUrl("voice-a", 20).toString()},
                    {.id = QStringLiteral("12"), .name = QStringLiteral("沉稳男声"), .description = QStringLiteral("男/中年"),
                     .audioUrl = sampleUrl("voice-b", 20).toString()}};
    }
    // Routes are popped first: a picker still open could keep its sample's player alive, and the
    // wait for an empty player list below would then time out.
    ~VoicePickerTest() override {
        while (auto* route = AppDialogRoute::topOf(&m_window)) route->pop();
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        // A sample's player is disposed on a later turn of the loop; one left at exit is a leak.
        EXPECT_TRUE(waitUntil([] { return VideoPlayback::instance().playerIds().isEmpty(); }));
        // The loader is shared by the whole process, so images cached here would otherwise carry
        // over into later tests.
        AppImageLoader::shared().clearCache();
    }

    // The answer lands in the fixture, which outlives a picker still open when a test ends.
    VoicePickerBody* open() {
        // The screenshot test opens the picker twice in one fixture; a stale m_done would end its
        // second wait at once.
        m_chosen.reset();
        m_done = false;
        // The lambda captures nothing because the coroutine outlives it: parameters are kept in
        // the coroutine's frame, while captures would die with this local when open() returns. The
        // answer is written before the flag, so whoever sees the flag can read the answer.
        auto task = [](QWidget* window, std::vector<VoiceOption> voices, std::optional<VoiceOption>* out,
                       bool* finished) -> QCoro::Task<void> {
            auto showing = showVoicePicker(window, std::move(voices));
            *out = co_await std::move(showing);
            *finished = true;
        };
        m_running = task(&m_window, m_voices, &m_chosen, &m_done);
        VoicePickerBody* body = nullptr;
        // The lookup is repeated on each poll and assigned inside the condition. After a timeout
        // body may still be null, so callers assert on what they get.
        EXPECT_TRUE(waitUntil([&] { return (body = m_window.findChild<VoicePickerBody*>()) && body->isVisible(); }));
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        return body;
    }
    VoicePickerOptionTile* tile(const QString& id) {
        return m_window.findChild<VoicePickerOptionTile*>(QStringLiteral("asset-voice-option-") + id);
    }
    void clickAndSettle(QWidget* target) {
        // Pending layout runs before the click so that it lands where the target now is; the turns
        // after it deliver what the click posted.
        for (int i = 0; i < 2; ++i) QCoreApplication::processEvents();
        clickInWindow(target);
        for (int i = 0; i < 2; ++i) QCoreApplication::processEvents();
    }
    // An unset id equals no string, and the controller must also report playback, so a wait on
    // this does not end while the sample is chosen but not yet running.
    bool playing(VoicePickerBody* body, const char* id) {
        const auto& now = body->samplePlayer().playingVoiceId();
        const auto* controller = body->samplePlayer().currentController();
        return now == QString::fromLatin1(id) && controller && controller->value().isPlaying;
    }

    // Declared before the window, so reduced motion is in force from the window's construction
    // until after its destruction.
    testing::ScopedReducedMotion m_motion;
    testing::TestWindow m_window{1000, 760};
    std::vector<VoiceOption> m_voices;
    std::optional<VoiceOption> m_chosen;
    bool m_done = false;
    // Declared last and so destroyed first, while m_chosen and m_done, which the coroutine writes
    // through pointers, still exist.
    std::optional<QCoro::Task<void>> m_running;
};

TEST_F(VoicePickerTest, TheFirstVoiceIsSelectedAndATappedOneIsConfirmed) {
    VoicePickerBody* body = open();
    ASSERT_TRUE(body);
    ASSERT_TRUE(body->selected());
    EXPECT_EQ(body->selected()->id, QStringLiteral("11"));
    EXPECT_TRUE(tile(QStringLiteral("11"))->isSelected());
    auto* confirm = body->actions()->confirmButton();
    EXPECT_TRUE(confirm->isEnabled()) << "A is selected at once";
    EXPECT_EQ(tile(QStringLiteral("12"))->pressable()->semanticLabel(), QStringLiteral("选择音色 沉稳男声"));

    clickAndSettle(tile(QStringLiteral("12"))->pressable());
    EXPECT_TRUE(tile(QStringLiteral("12"))->isSelected());
    EXPECT_FALSE(tile(QStringLiteral("11"))->isSelected());
    EXPECT_FALSE(m_done) << "a tap selects; it does not close";
    clickAndSettle(confirm);
    ASSERT_TRUE(waitUntil([&] { return m_done; }));
    ASSERT_TRUE(m_chosen);
    EXPECT_EQ(m_chosen->id, QStringLiteral("12"));
}

// B's avatar while A's sample plays switches to B; B again stops it and the pulse; closing
// the picker stops a sample that plays.
TEST_F(VoicePickerTest, TheAvatarsPlayOneSampleAtATimeAndClosingStopsIt) {
    VoicePickerBody* body = open();
    ASSERT_TRUE(body);
    auto* a = tile(QStringLiteral("11"));
    auto* b = tile(QStringLiteral("12"));
    clickAndSettle(a->sampleButton());
    ASSERT_TRUE(waitUntil([&] { return playing(body, "11"); }));
    EXPECT_TRUE(a->sampleButton()->isPlaying());
    EXPECT_TRUE(body->isPulsing());
    EXPECT_TRUE(a->isSelected()) << "the avatar plays; it does not select";

    clickAndSettle(b->sampleButton());
    ASSERT_TRUE(waitUntil([&] { return playing(body, "12"); }));
    EXPECT_TRUE(b->sampleButton()->isPlaying());
    EXPECT_FALSE(a->sampleButton()->isPlaying());
    EXPECT_TRUE(body->isPulsing());
    EXPECT_TRUE(a->isSelected());
    // Switching from A to B must dispose of A's player, not merely pause it, or two ids would be
    // listed here.
    EXPECT_EQ(VideoPlayback::instance().playerIds().size(), 1);

    clickAndSettle(b->sampleButton());
    ASSERT_TRUE(waitUntil([&] { return !body->samplePlayer().playingVoiceId(); }));
    EXPECT_FALSE(b->sampleButton()->isPlaying());
    EXPECT_FALSE(body->isPulsing());

    clickAndSettle(a->sampleButton());
    ASSERT_TRUE(waitUntil([&] { return playing(body, "11"); }));
    clickAndSettle(m_window.findChild<QWidget*>(QString::fromLatin1(WorkbenchPickerDialogActions::kCancelKey)));
    ASSERT_TRUE(waitUntil([&] { return m_done; }));
    // Voice 11 was still selected, yet cancelling returns no choice.
    EXPECT_FALSE(m_chosen);
    EXPECT_TRUE(waitUntil([] { return VideoPlayback::instance().playerIds().isEmpty(); })) << "the sample stopped";
}

TEST_F(VoicePickerTest, TheGridHasThreeColumnsFrom600PixelsAndOneBelow) {
    struct Case {
        int width;
        int columns;
    };
    for (const Case c : {Case{599, 1}, Case{600, 3}}) {
        SCOPED_TRACE(c.width);
        // The body is built without its dialog, so the width it lays out for is exactly the one
        // set below and not what a dialog frame would leave it.
        auto* body = new VoicePickerBody(m_voices, std::nullopt, VideoPlayerFactory(), &m_window);
        body->setGeometry(0, 0, c.width, 500);
        body->show();
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(body->columns(), c.columns);
        const auto* a = body->findChild<VoicePickerOptionTile*>(QStringLiteral("asset-voice-option-11"));
        const auto* b = body->findChild<VoicePickerOptionTile*>(QStringLiteral("asset-voice-option-12"));
        // With two voices, sharing a row means several columns: at 600 both sides are true, at 599
        // the second tile sits lower and both are false.
        EXPECT_EQ(a->y() == b->y(), c.columns == 3);
        EXPECT_EQ(a->height(), VoicePickerOptionTile::kHeight);
        delete body;
    }
}

TEST_F(VoicePickerTest, ScreenshotsWideAndNarrow) {
    for (const QSize size : {QSize(1440, 900), QSize(500, 800)}) {
        m_window.resize(size);
        VoicePickerBody* body = open();
        ASSERT_TRUE(body);
        clickAndSettle(tile(QStringLiteral("12"))->sampleButton());
        ASSERT_TRUE(waitUntil([&] { return playing(body, "12"); }));
        // An image that failed to load also counts as settled, since only the loading state holds
        // the screenshot back.
        EXPECT_TRUE(waitUntil([&] {
            for (auto* image : m_window.findChildren<AppImage*>())
                if (image->isVisible() && image->state() == AppImageState::loading) return false;
            return true;
        }));
        m_window.grab().save(testing::screenshotPath(QStringLiteral("voice-picker-%1.png").arg(size.width())));
        clickAndSettle(m_window.findChild<QWidget*>(QString::fromLatin1(WorkbenchPickerDialogActions::kCancelKey)));
        ASSERT_TRUE(waitUntil([&] { return m_done; }));
    }
}

TEST_F(VoicePickerTest, WithoutVoicesItSaysSoAndCannotConfirm) {
    // open() copies the list when it is called, so it has to be emptied before that.
    m_voices.clear();
    VoicePickerBody* body = open();
    ASSERT_TRUE(body);
    auto* empty = body->findChild<QLabel*>(QStringLiteral("voice-picker-empty"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), QStringLiteral("暂无可用音色"));
    EXPECT_FALSE(body->actions()->confirmButton()->isEnabled());
}

}  // namespace
}  // namespace corvane
