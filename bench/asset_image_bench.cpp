// Sixty asset tiles of 2048 x 2048 PNGs drawn at card size (224 x 120): the workbench tile, which
// decodes no larger than it is drawn, against the same tiles decoding every picture at full size.
// Each way runs in a fresh child process (this program again), so that its peak memory is its own;
// a run is the time from building the grid until every picture is decoded and the grid painted,
// then the time of a later frame of the grid. Goal: the bounded grid takes at most 0.25 x the time
// and 0.25 x the added peak memory.
//
//   asset_image_bench [runs]      (default 3)

#include "app/ui/widgets/app_image_loader.h"
#include "app/workbench/kit/workbench_asset_image.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int kTiles = 60;
constexpr int kSide = 2048;
constexpr int kColumns = 6;
constexpr QSize kCard{224, 120};

// VmHWM and VmRSS of this process, in kB.
qint64 statusKb(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    const QString text = QString::fromLatin1(status.readAll());
    const auto match = QRegularExpression(QString::fromLatin1(key) + QStringLiteral(":\\s+(\\d+) kB")).match(text);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

void writePictures(const QString& folder) {
    for (int i = 0; i < kTiles; ++i) {
        QImage image(kSide, kSide, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.fillRect(image.rect(), QColor::fromHsv((i * 37) % 360, 160, 200));
        painter.setPen(QPen(Qt::white, 24));
        for (int k = 0; k < 12; ++k) painter.drawEllipse(QPoint(kSide / 2, kSide / 2), 80 * k + i, 60 * k + i);
        painter.end();
        image.save(folder + QStringLiteral("/tile-%1.png").arg(i), "PNG", 50);
    }
}

int runChild(const QString& mode, const QString& folder) {
    corvane::AppImageLoader::shared().setAssetRoots({folder});
    const qint64 baseKb = statusKb("VmRSS");
    QElapsedTimer timer;
    timer.start();
    QWidget window;
    auto* grid = new QGridLayout(&window);
    grid->setSpacing(8);
    const auto use = mode == QLatin1String("bounded") ? corvane::AppImageUseCase::thumbnail
                                                      : corvane::AppImageUseCase::original;
    std::vector<corvane::WorkbenchAssetImage*> tiles;
    for (int i = 0; i < kTiles; ++i) {
        auto* tile = new corvane::WorkbenchAssetImage({.source = QStringLiteral("tile-%1.png").arg(i), .use = use});
        tile->setFixedSize(kCard);
        grid->addWidget(tile, i / kColumns, i % kColumns);
        tiles.push_back(tile);
    }
    window.show();
    auto allDone = [&] {
        return std::all_of(tiles.begin(), tiles.end(), [](auto* tile) {
            return tile->image() && (tile->image()->state() == corvane::AppImageState::loaded ||
                                     tile->image()->state() == corvane::AppImageState::failed);
        });
    };
    while (!allDone()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    window.grab();  // one painted frame of the whole grid
    const qint64 ms = timer.elapsed();
    // Then the cost of each later frame (a scroll, a hover): ten repaints of the whole grid.
    QElapsedTimer frames;
    frames.start();
    for (int i = 0; i < 10; ++i) window.grab();
    const double frameMs = frames.elapsed() / 10.0;
    int failed = 0;
    for (auto* tile : tiles) failed += tile->image()->state() == corvane::AppImageState::failed;
    std::printf("RESULT ms=%lld peak_kb=%lld frame_ms=%.1f failed=%d\n", static_cast<long long>(ms),
                static_cast<long long>(statusKb("VmHWM") - baseKb), frameMs, failed);
    return failed == 0 ? 0 : 1;
}

struct Figures {
    qint64 ms = 0;
    qint64 peakKb = 0;
    double frameMs = 0;
};

std::optional<Figures> runOnce(const QString& mode, const QString& folder) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode, folder});
    if (!child.waitForFinished(600000)) return std::nullopt;
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    const auto match =
        QRegularExpression(QStringLiteral("RESULT ms=(\\d+) peak_kb=(-?\\d+) frame_ms=([0-9.]+) failed=0")).match(out);
    if (!match.hasMatch()) {
        std::fprintf(stderr, "child %s: %s%s\n", qPrintable(mode), qPrintable(out),
                     qPrintable(QString::fromLocal8Bit(child.readAllStandardError())));
        return std::nullopt;
    }
    return Figures{match.captured(1).toLongLong(), match.captured(2).toLongLong(), match.captured(3).toDouble()};
}

qint64 median(std::vector<qint64> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == QLatin1String("--child")) return runChild(args[2], args[3]);

    const int runs = args.size() >= 2 ? std::max(1, args[1].toInt()) : 3;
    QTemporaryDir folder;
    if (!folder.isValid()) return 1;
    writePictures(folder.path());
    std::vector<qint64> boundedMs, boundedKb, fullMs, fullKb, boundedFrameUs, fullFrameUs;
    for (int run = 0; run < runs; ++run) {
        // Alternated, so that a busy moment of the machine falls on both ways alike.
        const auto bounded = runOnce(QStringLiteral("bounded"), folder.path());
        const auto full = runOnce(QStringLiteral("full"), folder.path());
        if (!bounded || !full) return 1;
        boundedMs.push_back(bounded->ms);
        boundedKb.push_back(bounded->peakKb);
        fullMs.push_back(full->ms);
        fullKb.push_back(full->peakKb);
        boundedFrameUs.push_back(static_cast<qint64>(bounded->frameMs * 1000));
        fullFrameUs.push_back(static_cast<qint64>(full->frameMs * 1000));
        std::printf("run %d: bounded %lld ms %lld kB %.1f ms/frame, full size %lld ms %lld kB %.1f ms/frame\n", run + 1,
                    static_cast<long long>(bounded->ms), static_cast<long long>(bounded->peakKb), bounded->frameMs,
                    static_cast<long long>(full->ms), static_cast<long long>(full->peakKb), full->frameMs);
    }
    const double timeRatio = double(median(boundedMs)) / double(std::max<qint64>(1, median(fullMs)));
    const double memoryRatio = double(median(boundedKb)) / double(std::max<qint64>(1, median(fullKb)));
    std::printf("median: bounded %lld ms %lld kB, full size %lld ms %lld kB\n", static_cast<long long>(median(boundedMs)),
                static_cast<long long>(median(boundedKb)), static_cast<long long>(median(fullMs)),
                static_cast<long long>(median(fullKb)));
    const double frameRatio =
        double(median(boundedFrameUs)) / double(std::max<qint64>(1, median(fullFrameUs)));
    std::printf("time ratio %.3f, peak memory ratio %.3f (goal: <= 0.25 each); later frames %.3f\n", timeRatio,
                memoryRatio, frameRatio);
    return 0;
}
