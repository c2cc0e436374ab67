// One frame's worth of the home carousel's poster drawing: a poster of the active size (with its
// shadow margin) drawn into a stage-sized surface mid-turn, as the stage draws it, in each of the
// three shadings a turn uses: plain (the active poster), dimmed (a side poster) and fading under
// its dim (a far poster leaving). The time per call is what one poster costs per frame.
//
//   projected_image_bench [benchmark flags]

#include "app/ui/projected_image.h"
#include "bench/interleaved_main.h"

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <cmath>

namespace {

constexpr int kMargin = 24;

// A poster as the stage keeps it flat: a soft shadow in a transparent margin, a rounded picture
// with detail in both directions.
QImage flatPoster(QSize size) {
    QImage image(size + QSize(2 * kMargin, 2 * kMargin), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(kMargin, kMargin, size.width(), size.height());
    painter.setPen(Qt::NoPen);
    for (int i = 6; i >= 1; --i) {
        const qreal grow = i * 3.0;
        painter.setBrush(QColor(0, 0, 0, int(0.22 * 255 / (i * 3.0))));
        painter.drawRoundedRect(box.adjusted(-grow, -grow + 6, grow, grow + 6), 12 + grow, 12 + grow);
    }
    QLinearGradient wash(box.topLeft(), box.bottomRight());
    wash.setColorAt(0, QColor(180, 90, 40));
    wash.setColorAt(0.5, QColor(40, 120, 200));
    wash.setColorAt(1, QColor(220, 200, 60));
    QPainterPath clip;
    clip.addRoundedRect(box, 12, 12);
    painter.fillPath(clip, wash);
    for (int x = 0; x < size.width(); x += 23) {
        painter.fillRect(QRectF(box.left() + x, box.top(), 3, box.height()), QColor(255, 255, 255, 90));
    }
    return image;
}

// Through the stage's scale and turn about the poster's centre, placed in the stage.
QTransform midTurn(QSize poster, qreal turn, qreal scale, QPointF centre) {
    QTransform t = QTransform::fromTranslate(-(poster.width() / 2.0 + kMargin), -(poster.height() / 2.0 + kMargin));
    t *= QTransform::fromScale(scale, scale);
    t *= QTransform(std::cos(turn), 0, -0.0014 * std::sin(turn), 0, 1, 0, 0, 0, 1);
    t *= QTransform::fromTranslate(centre.x(), centre.y());
    return t;
}

void drawPoster(benchmark::State& state, qreal opacity, qreal dim) {
    const QSize size(425, 236);
    const QImage source = flatPoster(size);
    QImage surface(1180, 310, QImage::Format_ARGB32_Premultiplied);
    surface.fill(QColor(20, 18, 15));
    const QTransform transform = midTurn(size, 0.07, 0.97, QPointF(590, 150));
    for (auto _ : state) {
        corvane::drawProjectedImage(surface, surface.rect(), source, transform, opacity, dim);
        benchmark::DoNotOptimize(surface.constBits());
    }
    state.SetItemsProcessed(state.iterations() * source.width() * source.height());
}

void BM_ActivePosterPlain(benchmark::State& state) { drawPoster(state, 1.0, 0.0); }
void BM_SidePosterDimmed(benchmark::State& state) { drawPoster(state, 1.0, 0.4); }
void BM_FarPosterFadingUnderDim(benchmark::State& state) { drawPoster(state, 0.5, 0.62); }

BENCHMARK(BM_ActivePosterPlain)->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_SidePosterDimmed)->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_FarPosterFadingUnderDim)->Unit(benchmark::kMicrosecond)->Repetitions(9);

}  // namespace

int main(int argc, char** argv) {
    benchmark::ConsoleReporter reporter;
    return runInterleavedBenchmarks(argc, argv, reporter);
}
