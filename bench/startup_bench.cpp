// Time from process start to the first painted frame of the home route, against a bare Qt
// program that shows one empty QMainWindow. The bench starts the program (itself, as the runner
// does it) and the bare program (this file built alone against Qt Widgets, startup_bench_bare),
// N times each, on the offscreen platform; each prints the wall-clock time just after its first
// frame and quits. The figure is that time minus the moment the bench started the process.
//
//   startup_bench [runs]          (default 15)

#if !defined(CORVANE_BARE_CHILD)
#include "runner/runner_app.h"
#endif

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <optional>
#include <vector>

namespace {

constexpr char kMarker[] = "FIRST_FRAME_US ";

qint64 wallMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Prints the time once the first paint of a widget named target (or inside it) has finished,
// then quits.
class FirstFrameProbe : public QObject {
public:
    explicit FirstFrameProbe(QString target) : m_target(std::move(target)) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (m_seen || event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
        for (auto* w = static_cast<QWidget*>(watched); w; w = w->parentWidget()) {
            if (w->objectName() == m_target) {
                m_seen = true;
                QTimer::singleShot(0, qApp, [] {
                    std::printf("%s%lld\n", kMarker, static_cast<long long>(wallMicros()));
                    std::fflush(stdout);
                    QCoreApplication::quit();
                });
                break;
            }
        }
        return false;
    }

private:
    QString m_target;
    bool m_seen = false;
};

}  // namespace

#if defined(CORVANE_BARE_CHILD)

namespace {

int runBareChild(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.setObjectName(QStringLiteral("bare-window"));
    window.resize(1280, 800);
    FirstFrameProbe probe(QStringLiteral("bare-window"));
    window.show();
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) { return runBareChild(argc, argv); }

#else

namespace {

int runAppChild(int argc, char** argv) {
    QApplication application(argc, argv);
    FirstFrameProbe probe(QStringLiteral("home-page"));
    return corvane::runner::runApplication(application);
}

std::optional<double> timeChild(const QString& program, const QStringList& arguments, const QString& configHome) {
    QProcess child;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The app's preferences go to a scratch folder, not the user's.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    const qint64 started = wallMicros();
    child.start(program, arguments);
    if (!child.waitForFinished(30000)) {
        child.kill();
        child.waitForFinished();
        return std::nullopt;
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith(kMarker)) return (line.mid(int(sizeof(kMarker)) - 1).toLongLong() - started) / 1000.0;
    }
    return std::nullopt;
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

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && QByteArray(argv[1]) == "--child") return runAppChild(argc, argv);
    QCoreApplication driver(argc, argv);
    const int runs = argc >= 2 ? std::max(1, QByteArray(argv[1]).toInt()) : 15;
    QTemporaryDir configHome;
    const QString app = QCoreApplication::applicationFilePath();
    const QString bareProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/startup_bench_bare");
    const QStringList appArguments{QStringLiteral("--child")};

    // One warm-up of each, so both start from the same file cache.
    timeChild(bareProgram, {}, configHome.path());
    timeChild(app, appArguments, configHome.path());

    std::vector<double> bare;
    std::vector<double> home;
    for (int i = 0; i < runs; ++i) {
        if (auto t = timeChild(bareProgram, {}, configHome.path())) bare.push_back(*t);
        if (auto t = timeChild(app, appArguments, configHome.path())) home.push_back(*t);
    }
    if (bare.empty() || home.empty()) {
        std::fprintf(stderr, "startup_bench: a child did not report its first frame\n");
        return 1;
    }
    const Summary b = summarize(bare);
    const Summary a = summarize(home);
    std::printf("first frame after process start, %d runs each (ms): median  mean   min    max\n", runs);
    std::printf("  bare QMainWindow                               %6.1f %6.1f %6.1f %6.1f\n", b.median, b.mean, b.min, b.max);
    std::printf("  corvane home route                             %6.1f %6.1f %6.1f %6.1f\n", a.median, a.mean, a.min, a.max);
    std::printf("  ratio of medians: %.2fx (goal under 1.5x)\n", a.median / b.median);
    return 0;
}

#endif
