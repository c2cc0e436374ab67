// A drag across the preview timeline of 120 clips at 200 px/s: each mouse move seeks, the owner
// moves the playback position as the preview page does, and the playhead is repainted. Against
// a plain widget that moves a 2 px line to the pointer on each move. A move's time runs from the
// event sent until the window has painted what it made dirty. Goal: the timeline's median move at
// most 2 x the plain one, and every move of the timeline within 16 ms.
//
//   preview_timeline_drag_bench [moves] [picture.png]      (default 600)
//
// With a picture path it also saves the timeline with a selection, a dimmed clip, a failed
// dialogue and a two-line subtitle, so that a change to its drawing can be compared by eye and by
// pixel.

#include "app/workbench/kit/preview_timeline_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int kClips = 120;
constexpr double kPixelsPerSecond = 200;

class PlainLine final : public QWidget {
public:
    PlainLine() {
        m_line = new QWidget(this);
        m_line->setAutoFillBackground(true);
        QPalette palette = m_line->palette();
        palette.setColor(QPalette::Window, Qt::yellow);
        m_line->setPalette(palette);
        m_line->setGeometry(0, 0, 2, 190);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::black); }
    void mouseMoveEvent(QMouseEvent* event) override { m_line->move(int(event->position().x()), 0); }

private:
    QWidget* m_line;
};

struct Times {
    double median = 0;
    double worst = 0;
};

// Sends `moves` drag moves over the target inside window, across the width the user sees of it
// (clear of the timeline's edge scrolling), and times each until repainted.
Times drag(QWidget& window, QWidget* target, int y, int moves, int shownWidth) {
    std::vector<double> ms;
    ms.reserve(std::size_t(moves));
    const QPoint start = target->mapTo(&window, QPoint(5, y));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(start), window.mapToGlobal(QPointF(start)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    for (int i = 0; i < moves; ++i) {
        const QPoint at = target->mapTo(&window, QPoint(60 + (i * 7) % std::max(10, shownWidth - 120), y));
        const QPoint local = target->mapFrom(&window, at);
        QElapsedTimer timer;
        timer.start();
        QMouseEvent move(QEvent::MouseMove, QPointF(local), window.mapToGlobal(QPointF(at)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        // The window paints what the move made dirty, as it would on the next frame.
        QApplication::processEvents();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, y), window.mapToGlobal(QPointF(5, y)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
    std::sort(ms.begin(), ms.end());
    return {.median = ms[ms.size() / 2], .worst = ms.back()};
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int moves = argc > 1 ? std::max(10, std::atoi(argv[1])) : 600;

    QWidget window;
    window.resize(1440, 300);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new corvane::PreviewTimelineView(&window);
    layout->addWidget(view);
    corvane::PreviewTimelineInputs inputs;
    for (int i = 0; i < kClips; ++i)
        inputs.clips.push_back({.key = QString::number(i + 1), .videoUrl = {}, .position = i, .durationMs = 2000 + (i % 5) * 500,
                                .subtitleText = QStringLiteral("字幕 %1").arg(i), .dubbingText = QStringLiteral("配音"),
                                .dialogueFailed = false});
    inputs.pixelsPerSecond = kPixelsPerSecond;
    inputs.selectedIndex = 0;
    view->setInputs(inputs);
    // The owner as the page: a seek selects the clip holding the time and moves the position.
    view->setCallbacks({.onSelectClip = {}, .onSelectDialogueClip = {}, .onSeek = [&](std::int64_t t) {
                            std::int64_t start = 0;
                            for (std::size_t j = 0; j < inputs.clips.size(); ++j) {
                                const auto d = inputs.clips[j].durationMs;
                                if (start + d >= t || j + 1 == inputs.clips.size()) {
                                    inputs.selectedIndex = int(j);
                                    inputs.positionInClipMs = std::clamp<std::int64_t>(t - start, 0, d);
                                    break;
                                }
                                start += d;
                            }
                            view->setInputs(inputs);
                        }, .onZoomIn = {}, .onZoomOut = {}});
    window.show();
    QApplication::processEvents();

    QWidget plainWindow;
    plainWindow.resize(1440, 300);
    auto* plainLayout = new QVBoxLayout(&plainWindow);
    plainLayout->setContentsMargins(0, 0, 0, 0);
    auto* plain = new PlainLine;
    plainLayout->addWidget(plain);
    plainWindow.show();
    QApplication::processEvents();

    // Alternate halves so that a busy spell of the machine falls on both.
    Times timeline;
    Times bare;
    for (int round = 0; round < 2; ++round) {
        const Times t = drag(window, view->content(), corvane::PreviewTimelineView::kRulerHeight + 10, moves / 2,
                             view->scrollArea()->viewport()->width());
        const Times b = drag(plainWindow, plain, 20, moves / 2, plain->width());
        timeline = {.median = timeline.median + t.median / 2, .worst = std::max(timeline.worst, t.worst)};
        bare = {.median = bare.median + b.median / 2, .worst = std::max(bare.worst, b.worst)};
    }
    std::printf("move to repainted playhead, %d clips at %.0f px/s, %d moves\n", kClips, kPixelsPerSecond, moves);
    std::printf("  timeline: median %.3f ms, worst %.3f ms\n", timeline.median, timeline.worst);
    std::printf("  plain:    median %.3f ms, worst %.3f ms\n", bare.median, bare.worst);
    std::printf("  ratio of medians %.2f (goal <= 2), worst move %s 16 ms\n", timeline.median / bare.median,
                timeline.worst <= 16.0 ? "within" : "past");

    if (argc > 2) {
        inputs.clips[1].dialogueFailed = true;
        inputs.clips[2].subtitleText = QStringLiteral("这是一句很长的字幕，它要折成两行，第二行放不下的部分以省略号结束。这是一句很长的字幕，它要折成两行，第二行放不下的部分以省略号结束");
        inputs.clips[1].dubbingText = QStringLiteral("   ");
        inputs.busyIds = {inputs.clips[0].key};
        inputs.selectedIndex = 2;
        inputs.positionInClipMs = 700;
        view->setInputs(inputs);
        view->scrollArea()->horizontalScrollBar()->setValue(0);
        QApplication::processEvents();
        // A drag back over the start repaints strips only: what the window holds then must be what
        // a whole repaint draws.
        drag(window, view->content(), corvane::PreviewTimelineView::kRulerHeight + 10, 150, 1300);
        inputs.selectedIndex = 2;
        inputs.positionInClipMs = 700;
        view->setInputs(inputs);
        QApplication::processEvents();
        const QImage held = window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage fresh = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        std::printf("  after a drag the window %s a whole repaint\n", held == fresh ? "matches" : "DIFFERS FROM");
        if (!fresh.save(QString::fromLocal8Bit(argv[2]))) {
            std::fprintf(stderr, "could not save %s\n", argv[2]);
            return 1;
        }
    }
    return 0;
}
