/*
 * Drives the shot preview's view and frame by handing them models and input, then reads the result
 * back from child widgets found by object name. Most tests use a model without a player, so looks,
 * overlays, volume texts and clicks are checked with no video backend. The last test opens a
 * generated clip through libmpv and compares pixels of the grabbed window. Keys, not pointers to
 * members, tie the checks to the widgets, so a renamed key shows up here as a missing widget.
 */
#include "app/ui/media/app_video_controller.h"
#include "app/ui/media/video_player_factory.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/workbench/media/player/shot_preview_player_view.h"
#include "tests/media/media_test_support.h"
#include "tests/ui/shell_test_support.h"

#include <QLabel>
#include <QSlider>

#include <gtest/gtest.h>

#include <vector>

namespace corvane {
namespace {

using testing::awaitTask;

// The search goes through all descendants and gives null when no object has both that name and
// type T.
template <typename T = QWidget>
T* child(QWidget* root, const char* key) {
    return root->findChild<T*>(QString::fromLatin1(key));
}

// isVisibleTo asks whether the widget would show if root did, so the answer does not depend on the
// window being on screen. A widget that does not exist counts as hidden.
bool shown(QWidget* root, const char* key) {
    auto* widget = child(root, key);
    return widget && widget->isVisibleTo(root);
}

// Clicks are sent to the window's handle, so the control's centre has to be in window coordinates.
QPoint placeOf(QWidget* control, QWidget* window) { return control->mapTo(window, control->rect().center()); }

// The view's looks and overlays as each input asks, without video.
TEST(ShotPreviewPlayerViewTest, EachStateShowsItsLookAndOverlays) {
    testing::ScopedReducedMotion still;
    // look is the key of the one look that must show; the other two must then be hidden.
    struct Case {
        const char* name;
        ShotPreviewPlayerViewModel model;
        const char* look;
        bool caption;
        bool glyph;
    };
    // Loading and failed carry a caption yet must not show it. The glyph is expected as soon as
    // the model is ready or has no video, even while a missing player keeps the loading look.
    const std::vector<Case> cases = {
        {"loading", {.caption = QStringLiteral("台词"), .clipIndex = 0, .clipCount = 3}, ShotPreviewPlayerView::kLoadingKey,
         false, false},
        {"failed", {.failed = true, .caption = QStringLiteral("台词"), .clipIndex = 1, .clipCount = 3},
         ShotPreviewPlayerView::kFailedKey, false, false},
        {"no video, with a caption", {.noVideo = true, .caption = QStringLiteral("他说：走吧。"), .clipIndex = 2, .clipCount = 3},
         ShotPreviewPlayerView::kNoVideoKey, true, true},
        {"no video, a caption of blanks", {.noVideo = true, .caption = QStringLiteral("  \n "), .clipCount = 1},
         ShotPreviewPlayerView::kNoVideoKey, false, true},
        {"no video wins over failed", {.failed = true, .noVideo = true, .clipCount = 1}, ShotPreviewPlayerView::kNoVideoKey,
         false, true},
        {"ready without a player", {.ready = true, .clipCount = 1}, ShotPreviewPlayerView::kLoadingKey, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TestWindow window(480, 270);
        // The window owns the view, and each case gets a new pair, so no state carries over from
        // the case before.
        auto* view = new ShotPreviewPlayerView(&window);
        view->setGeometry(window.rect());
        view->setModel(c.model);
        window.show();
        for (const char* look : {ShotPreviewPlayerView::kLoadingKey, ShotPreviewPlayerView::kFailedKey,
                                 ShotPreviewPlayerView::kNoVideoKey}) {
            // std::string makes this a comparison of characters; comparing the two const char
            // pointers would compare addresses.
            EXPECT_EQ(shown(view, look), std::string(look) == c.look) << look;
        }
        EXPECT_EQ(shown(view, ShotPreviewPlayerView::kCaptionKey), c.caption);
        EXPECT_EQ(shown(view, ShotPreviewPlayerView::kGlyphKey), c.glyph);
        EXPECT_TRUE(shown(view, ShotPreviewPlayerView::kCounterKey));
        EXPECT_EQ(child<QLabel>(view, ShotPreviewPlayerView::kCounterKey)->text(),
                  shotPreviewClipCounter(c.model.clipIndex, c.model.clipCount));
        // Makes a file name of the case: "no video, with a caption" becomes
        // no_video_with_a_caption.
        const QString name = QString::fromLatin1(c.name).replace(u' ', u'_').remove(u',');
        EXPECT_TRUE(window.grab().save(testing::screenshotPath(QStringLiteral("shot_preview_%1.png").arg(name))));
    }
}

// The clip index counts from 0 and the text from 1, so index 2 of 3 reads 3 / 3.
TEST(ShotPreviewPlayerViewTest, TextsOfTheCounterAndTheVolume) {
    EXPECT_EQ(shotPreviewClipCounter(0, 3), QStringLiteral("片段 1 / 3"));
    EXPECT_EQ(shotPreviewClipCounter(2, 3), QStringLiteral("片段 3 / 3"));
    struct Case {
        double volume;
        const char* label;
        AppGlyph glyph;
    };
    // The label rounds but the glyph goes by the raw volume. 0.004 reads 0% yet keeps volumeDown,
    // as volumeOff is for 0 itself; 0.495 reads 50% yet stays below the 0.5 where volumeUp begins.
    const std::vector<Case> cases = {{0.0, "音量 0%", AppGlyph::volumeOff},
                                     {0.004, "音量 0%", AppGlyph::volumeDown},
                                     {0.495, "音量 50%", AppGlyph::volumeDown},
                                     {0.5, "音量 50%", AppGlyph::volumeUp},
                                     {1.0, "音量 100%", AppGlyph::volumeUp}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume);
        EXPECT_EQ(shotPreviewVolumeLabel(c.volume), QString::fromUtf8(c.label));
        EXPECT_EQ(shotPreviewVolumeGlyph(c.volume), c.glyph);
        ShotPreviewPlayerFrame frame;
        frame.setVolume(c.volume);
        EXPECT_EQ(child<QSlider>(&frame, ShotPreviewPlayerFrame::kVolumeSliderKey)->accessibleName(),
                  QString::fromUtf8(c.label));
        EXPECT_EQ(child<AppIconButton>(&frame, ShotPreviewPlayerFrame::kVolumeButtonKey)->appIcon().glyph, c.glyph);
    }
}

// The glyph fades over 200 ms to nothing while playing and to 0.6 while paused.
TEST(ShotPreviewPlayerViewTest, ThePlayGlyphFadesWithThePlayingFlag) {
    ShotPreviewPlayerView view;
    view.resize(320, 180);
    view.setModel({.noVideo = true, .playing = false, .clipCount = 1});
    EXPECT_DOUBLE_EQ(view.glyphTargetOpacity(), ShotPreviewPlayerView::kPausedGlyphOpacity);
    view.setModel({.noVideo = true, .playing = true, .clipCount = 1});
    // The target changes at once while the drawn opacity follows it, so the next check must come
    // before the event loop gets time to finish the fade.
    EXPECT_DOUBLE_EQ(view.glyphTargetOpacity(), 0.0);
    EXPECT_GT(view.glyphOpacity(), 0.0);  // on its way
    ASSERT_TRUE(testing::waitUntil([&] { return view.glyphOpacity() == 0.0; }));
}

// Taps anywhere on the picture reach the tap callback through the hit layer; the volume button
// and the slider answer with their own callbacks, as a user meets them in the window.
TEST(ShotPreviewPlayerViewTest, TapsTheVolumeButtonAndTheSliderReachTheirCallbacks) {
    testing::ScopedReducedMotion still;
    testing::TestWindow window(480, 270);
    auto* frame = new ShotPreviewPlayerFrame(&window);
    frame->setGeometry(window.rect());
    frame->view()->setModel({.noVideo = true, .clipCount = 2});
    int taps = 0;
    int volumeButtons = 0;
    std::vector<double> volumes;
    frame->setOnTap([&] { ++taps; });
    // The frame only reports the press; showing or hiding the slider is left to this callback.
    frame->setOnVolumeButton([&] {
        ++volumeButtons;
        frame->setVolumeSliderShown(!frame->isVolumeSliderShown());
    });
    frame->setOnVolumeChanged([&](double volume) { volumes.push_back(volume); });
    frame->setVolume(0.5);
    window.show();
    // The native handle exists only once the window has been shown, and the clicks below go to it.
    ASSERT_TRUE(testing::waitUntilExposed(&window));
    QWindow* handle = window.windowHandle();

    // Sending clicks to the window rather than to a widget lets Qt choose the receiver, so an
    // overlay that swallowed them would fail the count.
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(240, 135));
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(20, 20));  // on the counter
    EXPECT_EQ(taps, 2);

    auto* button = child(frame, ShotPreviewPlayerFrame::kVolumeButtonKey);
    auto* slider = child<QSlider>(frame, ShotPreviewPlayerFrame::kVolumeSliderKey);
    // QRect's bottomRight is the last pixel inside, hence the extra 1: a 10 pixel margin puts it
    // at (469, 259).
    EXPECT_EQ(button->geometry().bottomRight(), QPoint(480 - 10 - 1, 270 - 10 - 1));
    EXPECT_FALSE(slider->isVisibleTo(&window));
    QTest::mouseClick(handle, Qt::LeftButton, {}, placeOf(button, &window));
    EXPECT_EQ(volumeButtons, 1);
    // A press on the button must not count as a tap on the picture too.
    EXPECT_EQ(taps, 2);
    ASSERT_TRUE(slider->isVisibleTo(&window));
    EXPECT_EQ(child(frame, ShotPreviewPlayerFrame::kVolumeBoxKey)->width(), ShotPreviewPlayerFrame::kSliderBoxWidth);
    EXPECT_TRUE(window.grab().save(testing::screenshotPath(QStringLiteral("shot_preview_volume.png"))));

    // Two pixels inside the right end, so the click should land near the maximum without an exact
    // value being demanded.
    QTest::mouseClick(handle, Qt::LeftButton, {}, slider->mapTo(&window, QPoint(slider->width() - 2, slider->height() / 2)));
    ASSERT_FALSE(volumes.empty());
    EXPECT_GT(volumes.back(), 0.9);
    EXPECT_EQ(taps, 2);

    QTest::mouseClick(handle, Qt::LeftButton, {}, placeOf(button, &window));
    EXPECT_FALSE(frame->isVolumeSliderShown());
    // The flag flips at once, but the slider may leave the screen later, so its visibility is
    // waited for.
    ASSERT_TRUE(testing::waitUntil([&] { return !slider->isVisibleTo(&window); }));
}

class ShotPreviewPlayerVideoTest : public testing::MediaFixture {};

// Ready with a player: the clip's picture at its shape, centred, under the overlays.
TEST_F(ShotPreviewPlayerVideoTest, AReadyClipShowsItsPictureUnderTheOverlays) {
    testing::ScopedReducedMotion still;
    // Declared before the window, the player is destroyed after it, and so outlives the frame that
    // shows it.
    AppVideoController player(createVideoPlayerController(clipUrl({.colour = "blue", .seconds = 2}).toString()));
    awaitTask(player.initialize());

    testing::TestWindow window(480, 360);
    auto* frame = new ShotPreviewPlayerFrame(&window);
    frame->setGeometry(window.rect());
    frame->view()->setModel({.controller = player.controller(),
                             .ready = true,
                             .aspectRatio = player.aspectRatio(),
                             .caption = QStringLiteral("第一句台词"),
                             .clipIndex = 0,
                             .clipCount = 3});
    window.show();
    // Nothing calls play here: opening the clip must be enough to render a first frame, and a grab
    // before that would lack the picture.
    ASSERT_TRUE(testing::waitUntil([&] { return player.controller()->renderedFrameCount() > 0; }));
    auto* surface = child(frame->view(), ShotPreviewPlayerView::kSurfaceKey);
    ASSERT_NE(surface, nullptr);
    EXPECT_TRUE(surface->isVisibleTo(&window));
    // At 480 wide, 16:9 gives a height of 270, and the 90 left over splits into bars of 45 above
    // and below.
    EXPECT_EQ(surface->geometry(), QRect(0, 45, 480, 270));  // 16:9 in 480 x 360
    const QImage shot = window.grab().toImage();
    EXPECT_TRUE(shot.save(testing::screenshotPath(QStringLiteral("shot_preview_video.png"))));
    // Lower right in the picture, away from the clip's pattern in the top left corner. The point
    // counts image pixels, which match widget coordinates at a device pixel ratio of 1.
    EXPECT_TRUE(testing::nearColour(shot.pixelColor(400, 250), testing::clipColour("blue")));
    EXPECT_EQ(shot.pixelColor(240, 10), QColor(Qt::black));  // above the picture
    EXPECT_TRUE(child(frame->view(), ShotPreviewPlayerView::kCaptionKey)->isVisibleTo(&window));

    // A released player is no longer drawn once the model drops it.
    awaitTask(player.release());
    // With neither a player nor the ready flag in the model, the look falls back to loading.
    frame->view()->setModel({.clipCount = 3});
    EXPECT_EQ(frame->view()->look(), ShotPreviewLook::loading);
}

}  // namespace
}  // namespace corvane
