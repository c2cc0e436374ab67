/*
 * Checks the timeline from its arithmetic up to its pixels: first the scale that maps times to x
 * and the ruler's steps, then a view in a real window under mouse, wheel and touch events. The
 * view reports seeks, selections and zooms through callbacks and changes its picture when its
 * owner hands it new inputs, so the tests play the owner. The last tests drag the playhead and
 * compare what the screen holds with a complete repaint, also while a thumbnail arrives.
 */
#include "app/workbench/kit/preview_timeline_view.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_image_loader.h"
#include "app/workbench/kit/timeline_scale.h"
#include "app/workbench/kit/workbench_asset_image.h"
#include "standin/fault.h"
#include "tests/support/standin_fixture.h"
#include "tests/ui/shell_test_support.h"
#include "tests/support/wait_until.h"

#include <QLabel>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <set>

namespace corvane {
namespace {

using testing::TestWindow;

TEST(TimelineScaleTest, ClipsLieEndToEndWithAGapAndTimesMapBothWays) {
    // At 20 px per second the clips are 40, 20 and 60 px wide with 1 px between neighbours, so
    // they start at 0, 41 and 62 and end at 122.
    const TimelineScale scale({2000, 1000, 3000}, 20);
    EXPECT_DOUBLE_EQ(scale.totalWidth(), 40 + 20 + 60 + 2);
    EXPECT_EQ(scale.totalDurationMs(), 6000);
    struct Case {
        const char* name;
        std::function<double()> value;
        double expected;
    };
    // Times have no gaps but x has: 4500 ms is 1500 into the third clip, so 62 + 30 = 92. Values
    // outside the timeline are cut to its ends rather than extrapolated.
    const std::vector<Case> cases = {
        {"start of the second clip", [&] { return scale.xAtClip(1, 0); }, 41},
        {"an offset past its clip is cut", [&] { return scale.xAtClip(0, 9000); }, 40},
        {"an index past the end is the last", [&] { return scale.xAtClip(7, 500); }, 62 + 10},
        {"a time inside the third clip", [&] { return scale.xAtTime(4500); }, 62 + 30},
        {"a time past the end", [&] { return scale.xAtTime(99000); }, 122},
        {"x inside the first clip", [&] { return double(scale.timeAtX(10)); }, 500},
        {"x in the gap is the next start", [&] { return double(scale.timeAtX(40.5)); }, 2000},
        {"x past the end", [&] { return double(scale.timeAtX(999)); }, 6000},
        {"negative x", [&] { return double(scale.timeAtX(-5)); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(c.value(), c.expected);
    }
    // An empty scale answers 0 to each mapping, so callers need no check of their own for an
    // episode without clips.
    const TimelineScale empty({}, 50);
    EXPECT_EQ(empty.xAtClip(0, 10), 0);
    EXPECT_EQ(empty.xAtTime(10), 0);
    EXPECT_EQ(empty.timeAtX(10), 0);
    // A negative duration counts as 0, which leaves 1000 in total, and a negative scale counts as
    // 0 too.
    const TimelineScale negative({-100, 1000}, -3);
    EXPECT_EQ(negative.totalDurationMs(), 1000);
    EXPECT_EQ(negative.timeAtX(0), 0) << "a scale of 0 has no width to map";
}

TEST(TimelineRulerTest, TheStepKeepsLabelsApartAndTheTickCountBounded) {
    struct Case {
        const char* name;
        std::int64_t durationMs;
        double pixelsPerSecond;
        std::int64_t step;
        std::size_t ticks;
        std::int64_t last;
    };
    // At 20 px/s a step of 2 s puts labels 40 px apart, and 4 px/s needs 10 s for the same. Long
    // episodes take larger steps still: 14400 s by 120 gives 121 ticks. The end is a tick even off
    // the step: 0 to 94 by 2 is 48 ticks, and 95 makes 49.
    const std::vector<Case> cases = {
        {"95 s at 20 px/s", 95'000, 20, 2, 49, 95},
        {"95 s at 4 px/s", 95'000, 4, 10, 11, 95},
        {"4 h at 1 px/s", 4 * 3600'000LL, 1, 120, 121, 14400},
        {"20 h at 1 px/s", 20 * 3600'000LL, 1, 600, 121, 72000},
        {"nothing lasts a second", 0, 50, 1, 2, 1},
        {"a part second is a whole one", 1'200, 50, 1, 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Seconds are rounded up and are at least 1, so 1200 ms gives 2 and an empty episode still
        // has the ticks 0 and 1.
        const std::int64_t seconds = rulerSeconds(c.durationMs);
        const std::int64_t step = chooseRulerStep(seconds, c.pixelsPerSecond);
        EXPECT_EQ(step, c.step);
        const auto ticks = rulerTicks(seconds, step);
        EXPECT_EQ(ticks.size(), c.ticks);
        EXPECT_EQ(ticks.back(), c.last);
        EXPECT_EQ(ticks.front(), 0);
    }
}

// Each clip carries position 0, so the order in the vector alone decides where a clip lies on the
// timeline.
WorkbenchPreviewClip clip(const char* key, std::int64_t durationMs, const char* subtitle = "") {
    return {.key = QString::fromLatin1(key), .videoUrl = {}, .position = 0, .durationMs = durationMs,
            .subtitleText = QString::fromUtf8(subtitle), .dubbingText = {}, .dialogueFailed = false};
}

// A timeline in a shown window whose owner keeps the zoom, as the preview page does.
class PreviewTimelineViewTest : public ::testing::Test {
public:
    PreviewTimelineViewTest() : m_window(900, 260) {
        auto* layout = new QVBoxLayout(&m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        m_view = new PreviewTimelineView(&m_window);
        layout->addWidget(m_view);
        // The callbacks note what the view asks for; only the zoom ones answer with new inputs. A
        // seek therefore does not move the playhead in tests that keep these callbacks.
        m_view->setCallbacks({.onSelectClip = [this](const QString& id) { selected.push_back(id); },
                              .onSelectDialogueClip = [this](const QString& id) { dialogue.push_back(id); },
                              .onSeek = [this](std::int64_t t) { seeks.push_back(t); },
                              .onZoomIn = [this] { zoom(+10); },
                              .onZoomOut = [this] { zoom(-10); }});
        // At 100 px per second the three clips are 200, 100 and 300 px wide and start at 0, 201
        // and 302; the x values in the tests below build on this.
        m_inputs.clips = {clip("11", 2000, "你好"), clip("12", 1000), clip("13", 3000)};
        m_inputs.pixelsPerSecond = 100;
        m_view->setInputs(m_inputs);
        m_window.show();
        // The tests send events to the native window and read positions from its layout, so it has
        // to be exposed first.
        EXPECT_TRUE(testing::waitUntilExposed(&m_window));
    }
    // Counts each request, even one the bounds of 10 and 200 leave without effect. The view shows
    // the new scale only once it gets the inputs back.
    void zoom(double step) {
        ++zooms;
        m_inputs.pixelsPerSecond = std::clamp(m_inputs.pixelsPerSecond + step, 10.0, 200.0);
        m_view->setInputs(m_inputs);
    }
    // A point of the track area (content x, row y) in the window.
    QPoint inWindow(double contentX, int y) const {
        // The mapping includes the current scroll offset, so the same content x gives another
        // window point after scrolling.
        return m_view->content()->mapTo(&m_window, QPoint(int(std::floor(contentX)), y));
    }
    // The event goes to the window and not to the view, so Qt finds the widget under the pointer
    // as it does for a real wheel. The delta is passed as the angle delta; the pixel delta stays
    // empty.
    void wheelAt(QPoint windowPos, QPoint delta, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(windowPos, m_window.mapToGlobal(windowPos), QPoint(), delta, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_window.windowHandle(), &event);
    }

    TestWindow m_window;
    PreviewTimelineView* m_view = nullptr;
    // The owner's copy: a change here reaches the view only through setInputs.
    PreviewTimelineInputs m_inputs;
    std::vector<QString> selected;
    std::vector<QString> dialogue;
    std::vector<std::int64_t> seeks;
    int zooms = 0;
};

TEST_F(PreviewTimelineViewTest, APressSeeksAndATapSelectsTheClipOfItsRow) {
    const int videoRow = PreviewTimelineView::kRulerHeight + 10;
    // The 1 px gap between the first (200 px) and the second clip.
    QTest::mousePress(m_window.windowHandle(), Qt::LeftButton, {}, inWindow(200.5, videoRow));
    QTest::mouseRelease(m_window.windowHandle(), Qt::LeftButton, {}, inWindow(200.5, videoRow));
    // The press alone seeks; the release adds no second one.
    ASSERT_EQ(seeks.size(), 1u);
    EXPECT_EQ(seeks.back(), 2000) << "the start of the second clip";
    EXPECT_TRUE(selected.empty()) << "a gap is no clip";

    QTest::mouseClick(m_window.windowHandle(), Qt::LeftButton, {}, inWindow(50, videoRow));
    EXPECT_EQ(seeks.back(), 500);
    EXPECT_EQ(selected, std::vector<QString>{QStringLiteral("11")});
    // The subtitles are the third row, two row heights below the ruler. x 250 falls in the second
    // clip, which covers 201 to 301, and this row reports through the dialogue callback.
    const int subtitleRow = PreviewTimelineView::kRulerHeight + 2 * PreviewTimelineView::kRowHeight + 10;
    QTest::mouseClick(m_window.windowHandle(), Qt::LeftButton, {}, inWindow(250, subtitleRow));
    EXPECT_EQ(dialogue, std::vector<QString>{QStringLiteral("12")});

    // A clip being regenerated is dimmed and ignores taps; the press still seeks.
    m_inputs.busyIds = {QStringLiteral("13")};
    m_view->setInputs(m_inputs);
    auto* busy = m_view->findChild<QWidget*>(QStringLiteral("preview-timeline-video-13"));
    ASSERT_NE(busy, nullptr);
    EXPECT_NE(busy->graphicsEffect(), nullptr);
    QTest::mouseClick(m_window.windowHandle(), Qt::LeftButton, {}, inWindow(400, videoRow));
    EXPECT_EQ(selected.size(), 1u);
    // The third clip starts at x 302 and at 3000 ms; 98 px further on is 980 ms.
    EXPECT_EQ(seeks.back(), 3000 + 980);

    // A drag seeks all the way.
    const auto before = seeks.size();
    QTest::mousePress(m_window.windowHandle(), Qt::LeftButton, {}, inWindow(10, videoRow));
    QTest::mouseMove(m_window.windowHandle(), inWindow(120, videoRow));
    QTest::mouseRelease(m_window.windowHandle(), Qt::LeftButton, {}, inWindow(120, videoRow));
    // One seek comes from the press and at least one from the move. The release may add another,
    // so only a lower bound is checked.
    EXPECT_GE(seeks.size(), before + 2);
    EXPECT_EQ(seeks.back(), 1200);
    EXPECT_EQ(selected.size(), 1u) << "a drag is no tap";
}

TEST_F(PreviewTimelineViewTest, ControlWithTheWheelZoomsEveryThirtyAndAPlainWheelScrollsOnlyWithShift) {
    const QPoint at = inWindow(100, PreviewTimelineView::kRulerHeight + 40);
    // Small deltas add up: two of 10 make 20 and do nothing, the third reaches 30 and zooms one
    // step.
    for (int i = 0; i < 2; ++i) wheelAt(at, QPoint(0, 10), Qt::ControlModifier);
    EXPECT_EQ(zooms, 0);
    wheelAt(at, QPoint(0, 10), Qt::ControlModifier);
    EXPECT_EQ(zooms, 1);
    EXPECT_EQ(m_inputs.pixelsPerSecond, 110);
    // The Meta key zooms like Control, and the opposite direction zooms out after the same sum of
    // 30.
    for (int i = 0; i < 3; ++i) wheelAt(at, QPoint(0, -10), Qt::MetaModifier);
    EXPECT_EQ(zooms, 2);
    EXPECT_EQ(m_inputs.pixelsPerSecond, 100);

    // Wide enough to scroll.
    m_inputs.clips.push_back(clip("14", 20000));
    m_view->setInputs(m_inputs);
    QScrollBar* bar = m_view->scrollArea()->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    wheelAt(at, QPoint(0, -120), Qt::NoModifier);
    EXPECT_EQ(bar->value(), 0) << "a vertical wheel alone does not scroll the timeline";
    // With Shift the vertical delta becomes a horizontal scroll of the same size: -120 moves the
    // bar by 120.
    wheelAt(at, QPoint(0, -120), Qt::ShiftModifier);
    EXPECT_EQ(bar->value(), 120);
    // A sideways delta scrolls without Shift, here from 120 to 160.
    wheelAt(at, QPoint(-40, 0), Qt::NoModifier);
    EXPECT_EQ(bar->value(), 160);
    EXPECT_EQ(zooms, 2);

    // A zoom at the pointer keeps the time under it there, once the zoomed rows are built.
    const QPoint pointer = m_view->scrollArea()->viewport()->mapTo(&m_window, QPoint(100, 40));
    // Content x 260 is 59 px into the second clip, so 2590 ms. At 110 px/s that clip starts at 221
    // and the time lies at 285.9; keeping it 100 px from the viewport's edge needs a scroll of
    // 186.
    const std::int64_t under = m_view->scale().timeAtX(160 + 100);
    for (int i = 0; i < 3; ++i) wheelAt(pointer, QPoint(0, 10), Qt::ControlModifier);
    EXPECT_EQ(m_inputs.pixelsPerSecond, 110);
    ASSERT_TRUE(testing::waitUntil([&] {
        return bar->value() == int(std::round(m_view->scale().xAtTime(under) - 100));
    })) << bar->value();
}

TEST_F(PreviewTimelineViewTest, TwoFingersZoomOnceTheDistanceChangesByMoreThanFivePercent) {
    // Kept for the run: Qt keeps every registered device.
    static QPointingDevice* device = QTest::createTouchDevice();
    QWidget* content = m_view->content();
    const int y = PreviewTimelineView::kRulerHeight + 40;
    // The fingers start 100 px apart, so each later distance reads as a percentage of the start.
    QTest::touchEvent(content, device).press(0, QPoint(100, y)).press(1, QPoint(200, y));
    QTest::touchEvent(content, device).move(0, QPoint(100, y)).move(1, QPoint(204, y));
    EXPECT_EQ(zooms, 0) << "4% is no pinch";
    QTest::touchEvent(content, device).move(0, QPoint(100, y)).move(1, QPoint(206, y));
    EXPECT_EQ(zooms, 1);
    EXPECT_EQ(m_inputs.pixelsPerSecond, 110);
    // From 106 to 80 px is far more than 5%, yet one move gives one zoom step, not several.
    QTest::touchEvent(content, device).move(0, QPoint(100, y)).move(1, QPoint(180, y));
    EXPECT_EQ(zooms, 2);
    EXPECT_EQ(m_inputs.pixelsPerSecond, 100);
    QTest::touchEvent(content, device).release(0, QPoint(100, y)).release(1, QPoint(180, y));
}

TEST_F(PreviewTimelineViewTest, ItShowsTheRowsTextsRulerAndPlayheadAsTheInputsSay) {
    m_inputs.clips[1].dialogueFailed = true;
    m_inputs.selectedIndex = 2;
    m_inputs.positionInClipMs = 1500;
    m_view->setInputs(m_inputs);
    // The third clip starts at 302, and 1500 ms at 100 px per second is 150.
    EXPECT_DOUBLE_EQ(m_view->playheadX(), 302 + 150);
    auto* playhead = m_view->findChild<QWidget*>(QStringLiteral("preview-timeline-playhead"));
    ASSERT_NE(playhead, nullptr);
    // The playhead's widget starts 9 px left of the time it marks.
    EXPECT_EQ(playhead->x(), 452 - 9);
    for (const char* key : {"preview-timeline-video-11", "preview-timeline-voice-12", "preview-timeline-subtitle-13"}) {
        auto* tile = m_view->findChild<QWidget*>(QString::fromLatin1(key));
        ASSERT_NE(tile, nullptr) << key;
    }
    // The number in the tooltip is the clip's place counted from 1, not its key.
    EXPECT_EQ(m_view->findChild<QWidget*>(QStringLiteral("preview-timeline-voice-12"))->toolTip(),
              QStringLiteral("选择配音片段 2"));
    // The label's name ends in the second it marks; 6 is the end of the 2 + 1 + 3 second episode.
    auto* label = m_view->findChild<QLabel*>(QStringLiteral("preview-timeline-ruler-label-6"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("00:06"));
    EXPECT_EQ(m_view->height(), 190);

    // A position change moves the playhead and keeps the tiles.
    auto* tile = m_view->findChild<QWidget*>(QStringLiteral("preview-timeline-video-11"));
    m_inputs.positionInClipMs = 0;
    m_view->setInputs(m_inputs);
    // The same pointer shows that the tile was kept, not replaced by an equal one. Rebuilding the
    // rows on each position report would also break a drag's cheap repaints.
    EXPECT_EQ(m_view->findChild<QWidget*>(QStringLiteral("preview-timeline-video-11")), tile);
    EXPECT_EQ(playhead->x(), 302 - 9);
    // So does another selection, as a drag into the next clip makes it.
    m_inputs.selectedIndex = 0;
    m_inputs.positionInClipMs = 100;
    m_view->setInputs(m_inputs);
    EXPECT_EQ(m_view->findChild<QWidget*>(QStringLiteral("preview-timeline-video-11")), tile);
    EXPECT_EQ(playhead->x(), 10 - 9);

    m_inputs.showZoomControls = false;
    m_inputs.labelWidth = 38;
    m_inputs.clips.clear();
    m_view->setInputs(m_inputs);
    EXPECT_EQ(m_view->height(), 218);
    // The selected index is still 0 here, though no clip is left for it; the playhead falls back
    // to 0.
    EXPECT_EQ(m_view->playheadX(), 0);
    QTest::mouseClick(m_window.windowHandle(), Qt::LeftButton, {}, inWindow(50, PreviewTimelineView::kRulerHeight + 10));
    EXPECT_TRUE(seeks.empty()) << "nothing to seek without clips";
}


// The owner moves the playhead to every seek, as the preview page does.
void followSeeks(PreviewTimelineView* view, PreviewTimelineInputs& inputs) {
    // Replaces all callbacks, so selections and zooms are no longer noted. The inputs are captured
    // by reference and must outlive the last seek.
    view->setCallbacks({.onSelectClip = {}, .onSelectDialogueClip = {}, .onSeek = [view, &inputs](std::int64_t t) {
                            std::int64_t start = 0;
                            for (std::size_t i = 0; i < inputs.clips.size(); ++i) {
                                // A time on a boundary stays in the earlier clip: with 2000 and
                                // 1000 ms, 2000 is offset 2000 of index 0. The last clip takes
                                // whatever lies beyond.
                                if (start + inputs.clips[i].durationMs >= t || i + 1 == inputs.clips.size()) {
                                    inputs.selectedIndex = int(i);
                                    inputs.positionInClipMs = t - start;
                                    break;
                                }
                                start += inputs.clips[i].durationMs;
                            }
                            view->setInputs(inputs);
                        }, .onZoomIn = {}, .onZoomOut = {}});
}

// What the window holds after the events of a frame, and what a whole repaint of it draws.
QImage heldPicture(QWidget& window) {
    // Paints still queued must reach the window first, or the screen would be read one step
    // behind. Both pictures use one format, since images of different formats do not compare
    // equal.
    QCoreApplication::processEvents();
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}
QImage wholeRepaint(QWidget& window) { return window.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// A drag repaints only the strips the playhead leaves and enters, from a copy of what lies under
// them, and a long episode keeps the tiles far from the viewport hidden: neither may change what
// the user sees, during the drag or after it.
TEST_F(PreviewTimelineViewTest, StripRepaintsAndAScrolledLongEpisodeShowWhatAWholeRepaintDraws) {
    // Clips narrower than the playhead among them: their new border lies wholly under its strip;
    // and a dimmed one.
    for (int i = 0; i < 60; ++i)
        m_inputs.clips.push_back(clip(QByteArray::number(100 + i).constData(), i < 2 ? 80 : 2000,
                                      i % 2 ? "字幕" : ""));
    // The busy clip lies in the path of the drag, so the playhead also crosses a dimmed tile.
    m_inputs.busyIds = {QStringLiteral("13")};
    m_inputs.selectedIndex = 0;
    m_view->setInputs(m_inputs);
    followSeeks(m_view, m_inputs);

    // The second row, where the dubbing tiles are that the colour checks below look at.
    const int y = PreviewTimelineView::kRulerHeight + PreviewTimelineView::kRowHeight + 10;
    QTest::mousePress(m_window.windowHandle(), Qt::LeftButton, {}, inWindow(30, y));
    std::set<int> selections;
    int x = 40;
    for (; x <= 780; x += 3) {
        QTest::mouseMove(m_window.windowHandle(), inWindow(x, y));
        // A frame after each move, not one for the whole drag.
        const QImage held = heldPicture(m_window);
        // Compares every fifth move and the first one noted in a clip. When x is a multiple of 5
        // the insert is skipped, but an 8 px clip gets at least two moves, and the other one
        // records it.
        if (x % 5 == 0 || selections.insert(*m_inputs.selectedIndex).second) {
            ASSERT_TRUE(held == wholeRepaint(m_window)) << "during the drag, at " << x;
        }
    }
    // The narrow clips cover 603 to 611 and 612 to 620, and the next starts at 621, so a drag to
    // 778 passes six clips.
    EXPECT_GE(selections.size(), 6u) << "the drag went through the clips, the narrow ones too";
    const QImage during = heldPicture(m_window);
    // After the loop x is one step too far; x - 3 is the point of the last move, so the release
    // itself moves nothing.
    QTest::mouseRelease(m_window.windowHandle(), Qt::LeftButton, {}, inWindow(x - 3, y));
    EXPECT_TRUE(heldPicture(m_window) == during) << "the playhead and the rows look the same once the drag ends";
    const QColor dubbing(0x6B, 0x4E, 0x2E);
    // A tile that is not found gives a point outside the picture, whose colour is invalid and
    // cannot equal the expected one.
    const auto middleOf = [this](const char* key) {
        auto* tile = m_view->findChild<QWidget*>(QString::fromLatin1(key));
        return tile ? tile->mapTo(&m_window, QPoint(tile->width() / 2, 3)) : QPoint(-1, -1);
    };
    QImage shown = heldPicture(m_window);
    EXPECT_EQ(shown.pixelColor(middleOf("preview-timeline-voice-11")), dubbing) << "the first clip is drawn";
    EXPECT_TRUE(shown == wholeRepaint(m_window)) << "after the drag";

    // Far along the episode, as a user scrolls there.
    QScrollBar* bar = m_view->scrollArea()->horizontalScrollBar();
    // Adding the bar's value keeps the pointer at the same window point while the content moves
    // beneath it. The check that the bar advanced also ends the loop if a wheel event has no
    // effect.
    while (bar->value() < bar->maximum()) {
        const int before = bar->value();
        wheelAt(inWindow(bar->value() + 100, y), QPoint(0, -480), Qt::ShiftModifier);
        ASSERT_GT(bar->value(), before);
    }
    shown = heldPicture(m_window);
    EXPECT_TRUE(shown == wholeRepaint(m_window));
    EXPECT_EQ(shown.pixelColor(middleOf("preview-timeline-voice-159")), dubbing) << "the last clip is drawn";

    // A drag into the right edge scrolls on every move.
    QTest::mousePress(m_window.windowHandle(), Qt::LeftButton, {}, inWindow(bar->value() + 100, y));
    // Starting from the middle leaves room to the right for the scroll that each of the twelve
    // moves must cause.
    bar->setValue(bar->maximum() / 2);
    const int edge = m_view->scrollArea()->viewport()->width() - 10;
    for (int i = 0; i < 12; ++i) {
        const int before = bar->value();
        // Successive moves differ by 1 px, so none repeats the position before it.
        QTest::mouseMove(m_window.windowHandle(), m_view->scrollArea()->viewport()->mapTo(&m_window, QPoint(edge - i % 2, y)));
        ASSERT_TRUE(heldPicture(m_window) == wholeRepaint(m_window)) << "scrolled by a drag, move " << i;
        ASSERT_GT(bar->value(), before);
    }
    QTest::mouseRelease(m_window.windowHandle(), Qt::LeftButton, {},
                        m_view->scrollArea()->viewport()->mapTo(&m_window, QPoint(edge, y)));
}

// A thumbnail that arrives while a drag holds the track area's copy shows at once.
class PreviewTimelineThumbnailTest : public testing::StandinFixture {
public:
    // The loader is shared across tests; a picture left in its cache would be shown at once and no
    // request would be there to hold.
    PreviewTimelineThumbnailTest() { AppImageLoader::shared().clearCache(); }
};

TEST_F(PreviewTimelineThumbnailTest, AThumbnailArrivingDuringADragShows) {
    // Set before the view gets its inputs, so that the thumbnail's request is caught and the
    // picture stays pending until it is released.
    standin().injectFault("GET", "/standin/images/styles/{name}", standin::Fault::hold());
    TestWindow window(900, 260);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new PreviewTimelineView(&window);
    layout->addWidget(view);
    PreviewTimelineInputs inputs;
    inputs.clips = {clip("11", 2000), clip("12", 3000)};
    // The shot's id equals the second clip's key, which ties the cover to that clip. The first
    // clip has no shot, so exactly one request is expected.
    StoryboardItem shot;
    shot.id = QStringLiteral("12");
    shot.coverUrl = standinUrl(QStringLiteral("/standin/images/styles/preset-101.png")).toString();
    inputs.storyboards = {shot};
    inputs.pixelsPerSecond = 100;
    inputs.selectedIndex = 0;
    view->setInputs(inputs);
    followSeeks(view, inputs);
    window.show();
    ASSERT_TRUE(testing::waitUntilExposed(&window));
    // The drag may begin only once the request is held; otherwise the picture might not yet be on
    // its way.
    ASSERT_TRUE(testing::waitUntil([&] { return standin().heldRequestCount() == 1; }));
    auto* thumbnail = view->findChild<WorkbenchAssetImage*>(QStringLiteral("preview-timeline-thumbnail-12"));
    ASSERT_NE(thumbnail, nullptr);
    // The second clip starts at x 201 and the drag stays at 70 or less, so a change of colour here
    // cannot come from the playhead.
    const QPoint inThumbnail = thumbnail->mapTo(&window, QPoint(thumbnail->width() - 20, thumbnail->height() / 2));

    const auto at = [&](int x) { return view->content()->mapTo(&window, QPoint(x, PreviewTimelineView::kRulerHeight + 10)); };
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, at(30));
    QTest::mouseMove(window.windowHandle(), at(60));
    // The colour while the picture is pending, taken after a move so that the drag is already
    // under way.
    const QColor waiting = heldPicture(window).pixelColor(inThumbnail);
    standin().releaseHeldRequests();
    ASSERT_TRUE(testing::waitUntil([&] { return thumbnail->image()->state() == AppImageState::loaded; }));
    // Another move in the same drag: a strip repainted from an outdated copy would show up in the
    // comparison with the whole repaint.
    QTest::mouseMove(window.windowHandle(), at(70));
    const QImage held = heldPicture(window);
    EXPECT_NE(held.pixelColor(inThumbnail), waiting) << "the picture arrived under the drag";
    EXPECT_TRUE(held == wholeRepaint(window));
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, at(70));
}

}  // namespace
}  // namespace corvane
