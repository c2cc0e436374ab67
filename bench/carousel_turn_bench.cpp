// The CPU of one turn of the home carousel, alone: the carousel of four banners at the home
// page's desktop width, over an opaque backdrop as the page hands it in, turned by `next` again
// and again. Qt's animation clock is stepped by hand in 16 ms ticks (a 60 Hz screen) and each
// tick's paint is made at once, so a turn takes no wall time and nothing but the carousel runs;
// the process's CPU time (pool threads included) is read around each turn. Prints the median CPU
// per turn with its range, the stage's paints per turn and the median paint.
//
// With --frames it first saves the stage at fixed moments of one turn (every animation held and
// set to that time), turn_000.png to turn_420.png; --compare prints, for each picture of two such
// folders, the largest channel gap and how many pixels differ, so that a change to the drawing is
// checked against the build before it (run that build's bench with its library).
//
//   carousel_turn_bench [turns] [--frames FOLDER]     (default 40, offscreen unless QT_QPA_PLATFORM is set)
//   carousel_turn_bench --compare FOLDER FOLDER

#include "app/shell/home/home_banner_carousel.h"
#include "platform/clock.h"

#include <QAbstractAnimation>
#include <QVariantAnimation>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainterPath>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QTemporaryDir>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kTickMs = 16;
constexpr int kTurnMs = 480;  // the 420 ms turn and a few ticks after it
constexpr int kStageWidth = 1156;

// Qt's animation clock, moved only by tick().
class SteppedAnimationDriver final : public QAnimationDriver {
public:
    qint64 elapsed() const override { return m_now; }
    void tick() {
        m_now += kTickMs;
        advance();
    }

private:
    qint64 m_now = 0;
};

double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A banner picture in the stand-in's manner: a sky, a sun and hills.
QImage bannerPicture(int seed) {
    QImage image(1080, 600, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 600);
    sky.setColorAt(0, QColor::fromHsv((seed * 67) % 360, 160, 120));
    sky.setColorAt(1, QColor::fromHsv((seed * 67 + 40) % 360, 200, 30));
    painter.fillRect(image.rect(), sky);
    QRadialGradient sun(QPointF(300 + seed * 90, 180), 160);
    sun.setColorAt(0, QColor(255, 230, 190));
    sun.setColorAt(1, QColor(255, 230, 190, 0));
    painter.fillRect(image.rect(), sun);
    painter.setPen(Qt::NoPen);
    for (int band = 0; band < 3; ++band) {
        QPainterPath hill;
        hill.moveTo(0, 600);
        for (int x = 0; x <= 1080; x += 60) hill.lineTo(x, 330 + band * 70 + 30 * std::sin((x + seed * 50) / 140.0));
        hill.lineTo(1080, 600);
        painter.setBrush(QColor::fromHsv(90 + seed * 10, 120, 70 - band * 18));
        painter.drawPath(hill);
    }
    return image;
}

constexpr int kMoments[] = {0, 35, 70, 105, 140, 210, 280, 350, 420};

QString momentName(int ms) { return QStringLiteral("turn_%1.png").arg(ms, 3, 10, QLatin1Char('0')); }

int comparePictures(const QString& before, const QString& after) {
    int worst = 0;
    for (const int ms : kMoments) {
        const QImage a = QImage(QDir(before).filePath(momentName(ms))).convertToFormat(QImage::Format_ARGB32);
        const QImage b = QImage(QDir(after).filePath(momentName(ms))).convertToFormat(QImage::Format_ARGB32);
        if (a.isNull() || a.size() != b.size()) {
            std::printf("%s: missing or of another size\n", qPrintable(momentName(ms)));
            return 1;
        }
        int gap = 0;
        qint64 differing = 0;
        for (int y = 0; y < a.height(); ++y) {
            const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
            const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
            for (int x = 0; x < a.width(); ++x) {
                const int g = std::max({std::abs(qRed(ra[x]) - qRed(rb[x])), std::abs(qGreen(ra[x]) - qGreen(rb[x])),
                                        std::abs(qBlue(ra[x]) - qBlue(rb[x])), std::abs(qAlpha(ra[x]) - qAlpha(rb[x]))});
                gap = std::max(gap, g);
                differing += g > 0;
            }
        }
        worst = std::max(worst, gap);
        std::printf("%s: largest channel gap %d, %lld of %lld pixels differ\n", qPrintable(momentName(ms)), gap,
                    static_cast<long long>(differing), static_cast<long long>(a.width()) * a.height());
    }
    std::printf("largest gap over the turn: %d\n", worst);
    return 0;
}

struct Turn {
    double cpuMs = 0;
    int paints = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() >= 4 && arguments[1] == QStringLiteral("--compare")) return comparePictures(arguments[2], arguments[3]);
    const int turns = arguments.size() >= 2 && arguments[1] != QStringLiteral("--frames") ? std::max(1, arguments[1].toInt()) : 40;
    const qsizetype framesAt = arguments.indexOf(QStringLiteral("--frames"));
    const QString framesFolder = framesAt >= 0 && framesAt + 1 < arguments.size() ? arguments[framesAt + 1] : QString();
    using namespace corvane;

    QTemporaryDir pictures;
    QList<HomeBanner> banners;
    for (int i = 1; i <= 4; ++i) {
        const QString path = pictures.filePath(QStringLiteral("%1.png").arg(i));
        bannerPicture(i).save(path);
        banners.append(HomeBanner{.id = i, .title = QStringLiteral("横幅 %1").arg(i), .imageUrl = path, .sort = i});
    }

    QWidget window;
    window.resize(kStageWidth + 40 + 220, 900);
    QImage backdrop(window.size() * window.devicePixelRatioF(), QImage::Format_RGB32);
    backdrop.setDevicePixelRatio(window.devicePixelRatioF());
    {
        QPainter painter(&backdrop);
        QLinearGradient wash(0, 0, backdrop.width(), backdrop.height());
        wash.setColorAt(0, QColor(40, 34, 28));
        wash.setColorAt(1, QColor(16, 14, 12));
        painter.fillRect(backdrop.rect(), wash);
    }
    platform::QtClock clock;
    auto* carousel = new HomeBannerCarousel(clock, nullptr, [](const HomeBanner&) {}, &window);
    carousel->setBackdrop([&window, &backdrop](QPainter& painter, const QWidget* onto) {
        painter.drawImage(-onto->mapTo(&window, QPoint(0, 0)), backdrop);
    });
    carousel->setGeometry(220, 0, kStageWidth + 40, carousel->heightForWidth(kStageWidth + 40));
    carousel->setBanners(banners);
    window.show();

    QElapsedTimer waited;
    waited.start();
    auto loaded = [&] {
        for (int i = 0; i < banners.size(); ++i) {
            if (carousel->images().stateOf(i) == HeroBannerImages::State::loading) return false;
        }
        return true;
    };
    while (!loaded() && waited.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!loaded()) {
        std::fprintf(stderr, "carousel_turn_bench: the banner pictures did not load\n");
        return 1;
    }

    auto* stage = window.findChild<QWidget*>(QStringLiteral("hero-poster-stage"));
    if (!stage) {
        std::fprintf(stderr, "carousel_turn_bench: no poster stage\n");
        return 1;
    }
    int paints = 0;
    class PaintCounter final : public QObject {
    public:
        explicit PaintCounter(int& count) : m_count(count) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++m_count;
            return false;
        }

    private:
        int& m_count;
    };
    PaintCounter counter(paints);
    stage->installEventFilter(&counter);

    SteppedAnimationDriver driver;
    driver.install();
    // Qt's animation timer stops between turns and reads the wall clock when it starts again; an
    // animation that never ends keeps it on the stepped clock alone.
    QVariantAnimation keepTicking;
    keepTicking.setDuration(1000);
    keepTicking.setLoopCount(-1);
    keepTicking.start();
    // What the screen's next frame does: the posted work, then the window's update request,
    // which syncs what is dirty into the backing store (the platform would send it from a timer).
    auto settle = [&window] {
        QApplication::sendPostedEvents();
        QEvent request(QEvent::UpdateRequest);
        QApplication::sendEvent(&window, &request);
    };
    settle();

    if (!framesFolder.isEmpty()) {
        QDir().mkpath(framesFolder);
        const QRect area(stage->mapTo(&window, QPoint(0, 0)), stage->size());
        carousel->controller().next();
        QList<QVariantAnimation*> held;
        for (auto* animation : window.findChildren<QVariantAnimation*>()) {
            if (animation == &keepTicking || animation->state() != QAbstractAnimation::Running) continue;
            animation->pause();
            held.append(animation);
        }
        for (const int ms : kMoments) {
            for (auto* animation : held) animation->setCurrentTime(std::min(ms, animation->duration()));
            window.grab(area).toImage().save(QDir(framesFolder).filePath(momentName(ms)));
        }
        for (auto* animation : held) animation->resume();
        for (int ms = 0; ms < kTurnMs; ms += kTickMs) {
            driver.tick();
            settle();
        }
    }

    std::vector<Turn> measured;
    for (int turn = 0; turn < turns + 2; ++turn) {  // two warm-up turns
        paints = 0;
        const double before = processCpuMs();
        carousel->controller().next();
        settle();
        for (int ms = 0; ms < kTurnMs; ms += kTickMs) {
            driver.tick();
            settle();
        }
        const double cpu = processCpuMs() - before;
        if (turn >= 2) measured.push_back({cpu, paints});
    }
    driver.uninstall();

    std::vector<double> cpu;
    std::vector<double> perPaint;
    std::vector<double> paintCounts;
    for (const auto& t : measured) {
        cpu.push_back(t.cpuMs);
        paintCounts.push_back(t.paints);
        if (t.paints > 0) perPaint.push_back(t.cpuMs / t.paints);
    }
    std::printf("carousel turn, %d turns of a %d px stage, 4 banners, %s:\n", turns, kStageWidth,
                qPrintable(QApplication::platformName()));
    std::printf("  CPU per turn: median %.1f ms (%.1f-%.1f)\n", median(cpu), *std::min_element(cpu.begin(), cpu.end()),
                *std::max_element(cpu.begin(), cpu.end()));
    std::printf("  stage paints per turn: median %.0f; CPU per paint (turn / paints): median %.2f ms\n",
                median(paintCounts), median(perPaint));
    return 0;
}
