// Time from process start to the first painted frame of the home route, against two bare Qt
// programs: one empty QMainWindow, and one showing a line of our text (the font set-up that
// any text pays). The bench starts the program (itself, as the runner does it) and the bare
// program (this file built alone against Qt Widgets, startup_bench_bare), N times each. Each
// child prints the wall-clock time just after its first frame; the figure is that time minus the
// moment the bench started the process. With QT_QPA_PLATFORM set it runs one round on that
// platform; unset, a round offscreen and then one under X11 on an Xvfb of its own, and prints
// both ratios. It names the build's environment first: a user's build is prod.
//
// Then, a few more runs of the home route stay up 3 s after the first frame and report the
// longest the UI loop was held (the longest gap of a 1 ms timer, less 1 ms), once idle and once
// with a player created at the first frame, so that libmpv loads while the loop is watched.
//
//   startup_bench [runs] [hold runs]          (default 15 and 3)

#if !defined(CORVANE_BARE_CHILD)
#include "corvane/build_defines.h"
#include "platform/video_playback.h"
#include "runner/runner_app.h"
#endif

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QThread>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <numeric>
#include <optional>
#include <vector>

namespace {

constexpr char kMarker[] = "FIRST_FRAME_US ";
constexpr char kHoldMarker[] = "LOOP_HOLD_US ";
constexpr int kWatchMs = 3000;

qint64 wallMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The longest gap between two turns of a 1 ms timer over the watch, less the interval: how long
// something held the UI loop.
class LoopHoldWatch : public QObject {
public:
    explicit LoopHoldWatch(std::function<void(qint64)> done) : m_done(std::move(done)) {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] { turn(); });
        m_total.start();
        m_last.start();
        m_timer.start();
    }

private:
    void turn() {
        m_longest = std::max(m_longest, m_last.nsecsElapsed() / 1000 - 1000);
        m_last.restart();
        if (m_total.elapsed() >= kWatchMs) {
            m_timer.stop();
            m_done(m_longest);
        }
    }

    std::function<void(qint64)> m_done;
    QTimer m_timer;
    QElapsedTimer m_total;
    QElapsedTimer m_last;
    qint64 m_longest = 0;
};

struct ChildMode {
    bool watchLoop = false;  // stay 3 s after the first frame and report the loop's longest hold
    bool stay = false;       // keep running after the first frame (the memory bench reads it)
    bool openPlayer = false; // create a player at the first frame
    QString shots;           // a folder: the window at its first frame and 8 s later, then quit
};

ChildMode childModeOf(const QStringList& arguments) {
    return {.watchLoop = arguments.contains(QStringLiteral("--watch-loop")),
            .stay = arguments.contains(QStringLiteral("--stay")),
            .openPlayer = arguments.contains(QStringLiteral("--open-player")),
            .shots = arguments.indexOf(QStringLiteral("--shots")) >= 0 &&
                             arguments.indexOf(QStringLiteral("--shots")) + 1 < arguments.size()
                         ? arguments[arguments.indexOf(QStringLiteral("--shots")) + 1]
                         : QString()};
}

// Prints the time once the first paint of a widget named target (or inside it) has finished,
// then quits, watches the loop or stays, as the mode says.
class FirstFrameProbe : public QObject {
public:
    FirstFrameProbe(QString target, ChildMode mode, std::function<void()> atFirstFrame = {})
        : m_target(std::move(target)), m_mode(mode), m_atFirstFrame(std::move(atFirstFrame)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (m_seen || event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
        for (auto* w = static_cast<QWidget*>(watched); w; w = w->parentWidget()) {
            if (w->objectName() == m_target) {
                m_seen = true;
                m_window = w->window();
                QTimer::singleShot(0, qApp, [this] { reportFirstFrame(); });
                break;
            }
        }
        return false;
    }

private:
    void reportFirstFrame() {
        std::printf("%s%lld\n", kMarker, static_cast<long long>(wallMicros()));
        std::fflush(stdout);
        // With the loop watched, the player opens on the watch's first turns, so that its own
        // set-up on the UI thread (the GL share context under a window system) is measured too.
        if (m_atFirstFrame && !m_mode.watchLoop) m_atFirstFrame();
        if (!m_mode.shots.isEmpty()) {
            saveShot(QStringLiteral("first_frame.png"));
            QTimer::singleShot(8000, qApp, [this] {
                saveShot(QStringLiteral("feed_loaded.png"));
                QCoreApplication::quit();
            });
        } else if (m_mode.watchLoop) {
            m_watch = std::make_unique<LoopHoldWatch>([](qint64 longest) {
                std::printf("%s%lld\n", kHoldMarker, static_cast<long long>(longest));
                std::fflush(stdout);
                QCoreApplication::quit();
            });
            if (m_atFirstFrame) QTimer::singleShot(0, qApp, m_atFirstFrame);
        } else if (!m_mode.stay) {
            QCoreApplication::quit();
        }
    }

    void saveShot(const QString& name) {
        if (m_window) m_window->grab().toImage().save(QDir(m_mode.shots).filePath(name));
    }

    QString m_target;
    QPointer<QWidget> m_window;
    ChildMode m_mode;
    std::function<void()> m_atFirstFrame;
    std::unique_ptr<LoopHoldWatch> m_watch;
    bool m_seen = false;
};

}  // namespace

#if defined(CORVANE_BARE_CHILD)

namespace {

// "empty": the window alone; "text": the window showing one line of our text.
int runBareChild(int argc, char** argv) {
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    QMainWindow window;
    window.setObjectName(QStringLiteral("bare-window"));
    window.resize(1280, 800);
    if (arguments.contains(QStringLiteral("text"))) {
        window.setCentralWidget(new QLabel(QStringLiteral("澜鸢 · 灵感广场，开始创作你的第一部作品")));
    }
    FirstFrameProbe probe(QStringLiteral("bare-window"), childModeOf(arguments));
    window.show();
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) { return runBareChild(argc, argv); }

#else

namespace {

using corvane::platform::VideoPlayback;
using corvane::platform::VideoPlayerController;
using corvane::platform::VideoSource;

// A player of a file that is not there: enough to make libmpv load, and to end at once.
std::function<void()> playerOpener(std::shared_ptr<VideoPlayerController>& kept) {
    return [&kept] {
        try {
            kept = VideoPlayback::instance().createPlayer(VideoSource::file(QDir::temp().filePath(
                QStringLiteral("startup-bench-no-such-clip.mp4"))));
            auto opening = [](std::shared_ptr<VideoPlayerController> player) -> QCoro::Task<void> {
                try {
                    co_await player->initialize();
                } catch (const std::exception&) {
                    // The clip is missing on purpose; only the load matters.
                }
            };
            opening(kept);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "startup_bench: no player: %s\n", error.what());
        }
    };
}

// The program as main runs it, with the probe set up once the application exists.
int runAppChild(int argc, char** argv) {
    std::shared_ptr<VideoPlayerController> player;
    std::unique_ptr<FirstFrameProbe> probe;
    return corvane::runner::runProgram(argc, argv, [&](corvane::runner::MainWindow&) {
        const ChildMode mode = childModeOf(QApplication::arguments());
        probe = std::make_unique<FirstFrameProbe>(QStringLiteral("home-page"), mode,
                                                  mode.openPlayer ? playerOpener(player) : nullptr);
        // Both go while the application still exists.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] {
            probe.reset();
            player.reset();
        });
    });
}

struct ChildReport {
    std::optional<double> firstFrameMs;
    std::optional<double> loopHoldMs;
};

// The children's platform and display: the environment's, or one set for a round.
QProcessEnvironment& childBase() {
    static QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
    return base;
}

ChildReport runChild(const QString& program, const QStringList& arguments, const QString& configHome) {
    QProcess child;
    auto environment = childBase();
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM"))) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    // The app's preferences go to a scratch folder, not the user's.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    const qint64 started = wallMicros();
    child.start(program, arguments);
    ChildReport report;
    if (!child.waitForFinished(30000)) {
        child.kill();
        child.waitForFinished();
        return report;
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith(kMarker)) {
            report.firstFrameMs = (line.mid(int(sizeof(kMarker)) - 1).toLongLong() - started) / 1000.0;
        } else if (line.startsWith(kHoldMarker)) {
            report.loopHoldMs = line.mid(int(sizeof(kHoldMarker)) - 1).toLongLong() / 1000.0;
        }
    }
    return report;
}

struct Summary {
    double median = 0;
    double mean = 0;
    double min = 0;
    double max = 0;
};

Summary summarize(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return {.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2,
            .mean = std::accumulate(values.begin(), values.end(), 0.0) / double(n),
            .min = values.front(),
            .max = values.back()};
}

void printRow(const char* name, const std::vector<double>& values) {
    const Summary s = summarize(values);
    std::printf("  %-45s %6.1f %6.1f %6.1f %6.1f\n", name, s.median, s.mean, s.min, s.max);
}

// One round of every figure on the children's platform; the first-frame ratio to the text window.
std::optional<double> measureRound(int runs, int holdRuns) {
    QTemporaryDir configHome;
    const QString app = QCoreApplication::applicationFilePath();
    const QString bareProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/startup_bench_bare");
    const QString child = QStringLiteral("--child");
    const QStringList emptyArguments{QStringLiteral("empty")};
    const QStringList textArguments{QStringLiteral("text")};
    const QStringList appArguments{child};

    // One warm-up of each, so all start from the same file cache.
    runChild(bareProgram, emptyArguments, configHome.path());
    runChild(bareProgram, textArguments, configHome.path());
    runChild(app, appArguments, configHome.path());

    std::vector<double> empty;
    std::vector<double> text;
    std::vector<double> home;
    auto keep = [](std::vector<double>& into, std::optional<double> value) {
        if (value) into.push_back(*value);
    };
    for (int i = 0; i < runs; ++i) {
        keep(empty, runChild(bareProgram, emptyArguments, configHome.path()).firstFrameMs);
        keep(text, runChild(bareProgram, textArguments, configHome.path()).firstFrameMs);
        keep(home, runChild(app, appArguments, configHome.path()).firstFrameMs);
    }
    std::vector<double> holdIdle;
    std::vector<double> holdPlayer;
    std::vector<double> holdBare;
    for (int i = 0; i < holdRuns; ++i) {
        keep(holdBare, runChild(bareProgram, {QStringLiteral("text"), QStringLiteral("--watch-loop")}, configHome.path())
                           .loopHoldMs);
        keep(holdIdle, runChild(app, {child, QStringLiteral("--watch-loop")}, configHome.path()).loopHoldMs);
        keep(holdPlayer,
             runChild(app, {child, QStringLiteral("--watch-loop"), QStringLiteral("--open-player")}, configHome.path())
                 .loopHoldMs);
    }
    if (empty.empty() || text.empty() || home.empty() || holdIdle.empty() || holdPlayer.empty() || holdBare.empty()) {
        std::fprintf(stderr, "startup_bench: a child did not report\n");
        return std::nullopt;
    }
    std::printf("first frame after process start, %d runs each (ms):   median   mean    min    max\n", runs);
    printRow("bare QMainWindow, empty", empty);
    printRow("bare QMainWindow, one line of text", text);
    printRow("corvane home route", home);
    const double homeMedian = summarize(home).median;
    std::printf("  ratio to the window with text: %.2fx (goal under 1.5x)\n", homeMedian / summarize(text).median);
    std::printf("  ratio to the empty window:     %.2fx\n", homeMedian / summarize(empty).median);
    std::printf("longest UI-loop hold in the %d s after the first frame, %d runs each (ms):\n", kWatchMs / 1000,
                holdRuns);
    printRow("bare window with text", holdBare);
    printRow("corvane home route", holdIdle);
    printRow("corvane home route, a player opened (goal < 50)", holdPlayer);
    return homeMedian / summarize(text).median;
}

// A virtual X server of our own on a free display, for the round under X11; none without Xvfb.
std::unique_ptr<QProcess> startVirtualDisplay(QString& display) {
    for (int n = 90; n < 130; ++n) {
        if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) continue;
        auto server = std::make_unique<QProcess>();
        server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server->start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(n), QStringLiteral("-screen"),
                                               QStringLiteral("0"), QStringLiteral("1440x900x24"),
                                               QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!server->waitForStarted(5000)) return nullptr;
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) && waited.elapsed() < 5000) {
            QThread::msleep(20);
        }
        if (server->state() != QProcess::Running) continue;  // the display was taken meanwhile
        display = QStringLiteral(":%1").arg(n);
        return server;
    }
    return nullptr;
}

}  // namespace

// With QT_QPA_PLATFORM set, one round on that platform; otherwise a round offscreen and one under
// X11 on a virtual display of the bench's own, each ratio printed.
int main(int argc, char** argv) {
    if (argc >= 2 && QByteArray(argv[1]) == "--child") return runAppChild(argc, argv);
    QCoreApplication driver(argc, argv);
    const int runs = argc >= 2 ? std::max(1, QByteArray(argv[1]).toInt()) : 15;
    const int holdRuns = argc >= 3 ? std::max(1, QByteArray(argv[2]).toInt()) : 3;
    std::printf("build: APP_ENV=%s, API %s\n", corvane::build::kAppEnv, corvane::build::kApiBaseUrl);
    if (childBase().contains(QStringLiteral("QT_QPA_PLATFORM"))) {
        std::printf("platform %s\n", qPrintable(childBase().value(QStringLiteral("QT_QPA_PLATFORM"))));
        return measureRound(runs, holdRuns) ? 0 : 1;
    }
    std::printf("platform offscreen\n");
    const auto offscreen = measureRound(runs, holdRuns);
    QString display;
    auto server = startVirtualDisplay(display);
    if (!server) {
        std::fprintf(stderr, "startup_bench: no Xvfb, so no round under X11\n");
        return offscreen ? 0 : 1;
    }
    childBase().insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    childBase().insert(QStringLiteral("DISPLAY"), display);
    std::printf("platform xcb (Xvfb %s)\n", qPrintable(display));
    const auto x11 = measureRound(runs, holdRuns);
    server->terminate();
    server->waitForFinished(5000);
    if (!offscreen || !x11) return 1;
    std::printf("first frame against the window with text: offscreen %.2fx (goal 1.75x), X11 %.2fx (goal 1.5x)\n",
                *offscreen, *x11);
    return 0;
}

#endif
