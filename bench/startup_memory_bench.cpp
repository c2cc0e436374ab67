// Resident memory and idle CPU of the app at rest on its home page, against the bare window
// showing a line of text. Starts the stand-in on the port the build's API address names, then
// the app (startup_bench --child --stay, the runner's code) and the bare window side by side on
// the platform of the environment (offscreen when unset). 10 s after the start it reads each
// process's resident set (VmRSS), then its CPU time (utime + stime) over the next 16 s. The home
// carousel advances every 4 s and nothing else moves, so that window holds four advances: a
// quarter of the app's CPU in it is what one advance costs.
//
//   startup_memory_bench [runs]          (default 3)

#include "corvane/build_defines.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int kSettleMs = 10000;
constexpr int kIdleMs = 16000;
constexpr int kAdvanceMs = 4000;

// VmRSS of /proc/<pid>/status, in MiB.
std::optional<double> residentMiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return std::nullopt;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("VmRSS:")) continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 2) return fields[1].toDouble() / 1024.0;
    }
    return std::nullopt;
}

// utime + stime of /proc/<pid>/stat, in seconds.
std::optional<double> cpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray text = stat.readAll();
    // The command name may hold spaces; the fields after it are plain.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return std::nullopt;
    const double ticks = fields[11].toDouble() + fields[12].toDouble();  // fields 14 and 15 of stat
    return ticks / double(sysconf(_SC_CLK_TCK));
}

std::unique_ptr<QProcess> startChild(const QString& program, const QStringList& arguments, const QString& configHome,
                                     bool quiet = false) {
    auto child = std::make_unique<QProcess>();
    if (quiet) {
        child->setStandardOutputFile(QProcess::nullDevice());
        child->setStandardErrorFile(QProcess::nullDevice());
    }
    auto environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM"))) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    child->setProcessEnvironment(environment);
    if (!quiet) child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child->start(program, arguments);
    child->waitForStarted();
    return child;
}

void stopChild(QProcess& child) {
    child.terminate();
    if (!child.waitForFinished(5000)) {
        child.kill();
        child.waitForFinished();
    }
}

struct Reading {
    double residentMiB = 0;
    double idleCpuPercent = 0;
};

// Reads both processes at the same moments: RSS at the settle time, CPU across the idle window.
std::optional<std::pair<Reading, Reading>> readSideBySide(QProcess& app, QProcess& bare) {
    QElapsedTimer since;
    since.start();
    while (since.elapsed() < kSettleMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(50);
    }
    const auto appRss = residentMiB(app.processId());
    const auto bareRss = residentMiB(bare.processId());
    const auto appCpu0 = cpuSeconds(app.processId());
    const auto bareCpu0 = cpuSeconds(bare.processId());
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < kIdleMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(50);
    }
    const double window = double(idle.elapsed()) / 1000.0;
    const auto appCpu1 = cpuSeconds(app.processId());
    const auto bareCpu1 = cpuSeconds(bare.processId());
    if (!appRss || !bareRss || !appCpu0 || !appCpu1 || !bareCpu0 || !bareCpu1) return std::nullopt;
    return std::pair{Reading{*appRss, (*appCpu1 - *appCpu0) / window * 100.0},
                     Reading{*bareRss, (*bareCpu1 - *bareCpu0) / window * 100.0}};
}

// A share of a core over the window, as milliseconds of CPU per 4-s advance.
double perAdvanceMs(double percent) { return percent / 100.0 * kAdvanceMs; }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication driver(argc, argv);
    const int runs = argc >= 2 ? std::max(1, QByteArray(argv[1]).toInt()) : 3;
    const QUrl api(QString::fromLatin1(corvane::build::kApiBaseUrl));
    if (api.scheme() != QStringLiteral("http") || api.host() != QStringLiteral("127.0.0.1") || api.port() <= 0) {
        std::fprintf(stderr,
                     "startup_memory_bench: the build's API address (%s) is not the stand-in on loopback; configure "
                     "with -DAPI_BASE_URL=http://127.0.0.1:<port>\n",
                     corvane::build::kApiBaseUrl);
        return 1;
    }
    const QString dir = QCoreApplication::applicationDirPath();
    auto standin = startChild(QString::fromLatin1(CORVANE_STANDIN_PROGRAM),
                              {QStringLiteral("--port"), QString::number(api.port()), QStringLiteral("--chat-port"),
                               QString::number(corvane::build::kChatSocketPort)},
                              dir, /*quiet=*/true);
    QThread::msleep(500);  // the stand-in listens within a few milliseconds; the app retries nothing

    std::vector<double> appRss, bareRss, appCpu, bareCpu;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir configHome;
        auto app = startChild(dir + QStringLiteral("/startup_bench"), {QStringLiteral("--child"), QStringLiteral("--stay")},
                              configHome.path());
        auto bare = startChild(dir + QStringLiteral("/startup_bench_bare"),
                               {QStringLiteral("text"), QStringLiteral("--stay")}, configHome.path());
        const auto reading = readSideBySide(*app, *bare);
        stopChild(*app);
        stopChild(*bare);
        if (!reading) {
            std::fprintf(stderr, "startup_memory_bench: a child ended early\n");
            stopChild(*standin);
            return 1;
        }
        appRss.push_back(reading->first.residentMiB);
        bareRss.push_back(reading->second.residentMiB);
        appCpu.push_back(reading->first.idleCpuPercent);
        bareCpu.push_back(reading->second.idleCpuPercent);
        std::printf("run %d: app %.1f MiB, %.2f %% of a core (%.0f ms per advance); bare %.1f MiB, %.2f %%\n", i + 1,
                    appRss.back(), appCpu.back(), perAdvanceMs(appCpu.back()), bareRss.back(), bareCpu.back());
    }
    stopChild(*standin);
    std::printf("at rest %d s after start, median of %d runs:   resident MiB   CPU %% of a core over %d s\n",
                kSettleMs / 1000, runs, kIdleMs / 1000);
    std::printf("  bare window with text                       %8.1f       %6.2f\n", median(bareRss), median(bareCpu));
    std::printf("  corvane home page, feed from the stand-in   %8.1f       %6.2f\n", median(appRss), median(appCpu));
    std::printf("  resident ratio: %.2fx (goal at most 2.5x)\n", median(appRss) / median(bareRss));
    std::sort(appCpu.begin(), appCpu.end());
    std::printf("  CPU per carousel advance: %.0f ms (%.0f-%.0f; goal under 60 ms, idle under 1.5 %%)\n",
                perAdvanceMs(median(appCpu)), perAdvanceMs(appCpu.front()), perAdvanceMs(appCpu.back()));
    return 0;
}
