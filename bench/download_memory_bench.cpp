// Peak memory of downloading a large export, the app's streamed way against the whole-body way.
// The clients are made before the peak is reset; what the first request of a client sets up
// (its network thread, its buffers) counts, and does not grow with the file: run with a small
// size to see that part alone.
// Writes a file of 200 MB, starts corvane-standin serving it behind a download token, then runs
// itself as a child once per road. Each child resets its peak resident set (VmHWM, through
// /proc/self/clear_refs), fetches the file and saves it where a fake save panel says:
//
//   streamed  WorkbenchV2DownloadRepository::resolveDownloadToken into a temporary file, then
//             WorkbenchExportService::saveExportBytes, which moves it;
//   whole     ApiClient::download, the body in memory, then written out (as the bytes were read
//             and saved before downloads were streamed).
//
// The figure is the added peak (VmHWM after the save over VmHWM before the fetch) over the file
// size; the streamed road's goal is below 0.05. Not timed.
//
//   download_memory_bench [megabytes] [runs]     (default 200 and 1)

#include "app/core/api_client.h"
#include "app/core/api_http_client.h"
#include "app/workbench/export/workbench_export_service.h"
#include "app/workbench/export/workbench_v2_download_repository.h"
#include "platform/file_dialogs.h"
#include "platform/http_client.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>

#include <QCoroTask>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

using namespace corvane;

// VmHWM of this process, in KiB.
qint64 peakKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("VmHWM:")) continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 2) return fields[1].toLongLong();
    }
    return -1;
}

// Lowers VmHWM to the resident set as it is now, so that the peak after is this road's alone.
bool resetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// The user of the benchmark always picks the same path.
class FixedSavePanel final : public platform::FilePanels {
public:
    explicit FixedSavePanel(QString path) : m_path(std::move(path)) {}
    QCoro::Task<std::optional<QString>> savePath(platform::SavePanelRequest, QWidget*) override { co_return m_path; }
    QCoro::Task<std::optional<QString>> openPath(platform::OpenPanelRequest, QWidget*) override { co_return std::nullopt; }

private:
    QString m_path;
};

// What each road is given before its peak is reset: its clients, made as the app makes them once.
struct Roads {
    explicit Roads(const QUrl& base, const QString& folder)
        : downloads(std::make_shared<platform::HttpClient>(downloadHttpClientOptions(base))),
          repository({.api = nullptr, .downloads = downloads, .resolveContext = {}, .observer = {}, .temporaryFolder = folder}),
          service(downloads, std::make_shared<FixedSavePanel>(folder + QStringLiteral("/streamed.mp4"))),
          api(createBareApiHttpClient(base)),
          folder(folder) {}

    std::shared_ptr<platform::HttpClient> downloads;
    WorkbenchV2DownloadRepository repository;
    WorkbenchExportService service;
    ApiClient api;
    QString folder;
};

QCoro::Task<qint64> streamed(Roads& roads, QString token) {
    auto resolving = roads.repository.resolveDownloadToken({}, token);
    platform::DownloadedFile file = co_await std::move(resolving);
    auto saving = roads.service.saveExportBytes(file, QStringLiteral("streamed"));
    const std::optional<QString> path = co_await std::move(saving);
    co_return path ? QFileInfo(*path).size() : -1;
}

QCoro::Task<qint64> whole(Roads& roads, QString token) {
    auto fetching = roads.api.download(downloadTokenPath(token));
    const platform::HttpResponse response = co_await std::move(fetching);
    QSaveFile out(roads.folder + QStringLiteral("/whole.mp4"));
    if (!out.open(QIODevice::WriteOnly) || out.write(response.bytes) != response.bytes.size() || !out.commit()) co_return -1;
    co_return response.bytes.size();
}

QCoro::Task<int> runChild(QString road, QUrl base, QString token, QString folder) {
    Roads roads(base, folder);
    if (!resetPeak()) {
        std::fprintf(stderr, "download_memory_bench: cannot reset the peak through /proc/self/clear_refs\n");
        co_return 1;
    }
    const qint64 before = peakKiB();
    qint64 size = -1;
    try {
        auto running = road == QLatin1String("streamed") ? streamed(roads, token) : whole(roads, token);
        size = co_await std::move(running);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "download_memory_bench: %s road failed: %s\n", qPrintable(road), error.what());
        co_return 1;
    }
    const qint64 after = peakKiB();
    std::printf("%lld %lld %lld\n", static_cast<long long>(before), static_cast<long long>(after),
                static_cast<long long>(size));
    co_return size > 0 ? 0 : 1;
}

int child(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();  // program --child road base token folder
    int code = 1;
    auto task = [](QString road, QUrl base, QString token, QString folder, int* out) -> QCoro::Task<void> {
        *out = co_await runChild(road, base, token, folder);
        QCoreApplication::quit();
    }(args[2], QUrl(args[3]), args[4], args[5], &code);
    app.exec();
    return code;
}

bool writeFile(const QString& path, qint64 megabytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    for (qint64 i = 0; i < megabytes; ++i) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        if (i == 0) block.replace(0, 8, QByteArray("\0\0\0\x20" "ftyp", 8));  // an mp4's head, not JSON
        if (file.write(block) != block.size()) return false;
    }
    return true;
}

int freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

int parent(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 200;
    const int runs = argc > 2 ? QByteArray(argv[2]).toInt() : 1;
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("export.mp4"));
    if (megabytes < 1 || runs < 1 || !writeFile(source, megabytes)) {
        std::fprintf(stderr, "usage: download_memory_bench [megabytes] [runs]\n");
        return 2;
    }

    QProcess standin;
    standin.setProcessChannelMode(QProcess::SeparateChannels);
    standin.setStandardErrorFile(QProcess::nullDevice());
    const int port = freePort();
    standin.start(QString::fromLatin1(CORVANE_STANDIN_PROGRAM),
                  {QStringLiteral("--port"), QString::number(port), QStringLiteral("--chat-port"),
                   QString::number(freePort()), QStringLiteral("--serve-download"), source});
    QString token;
    while (token.isEmpty() && standin.waitForReadyRead(30'000)) {
        while (standin.canReadLine()) {
            const QString line = QString::fromUtf8(standin.readLine()).trimmed();
            const QString mark = QStringLiteral("download token ");
            if (const auto at = line.indexOf(mark); at >= 0) token = line.mid(at + mark.size());
        }
    }
    if (token.isEmpty()) {
        std::fprintf(stderr, "download_memory_bench: the stand-in gave no download token\n");
        return 1;
    }
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    const qint64 fileKiB = QFileInfo(source).size() / 1024;
    std::printf("file %lld MiB, %d run(s) per road\n", static_cast<long long>(fileKiB / 1024), runs);
    std::printf("%-9s %14s %14s %12s\n", "road", "baseline MiB", "added MiB", "added/file");
    int failures = 0;
    for (const char* road : {"streamed", "whole"}) {
        for (int run = 0; run < runs; ++run) {
            QTemporaryDir saved;
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--child"), QString::fromLatin1(road), base, token, saved.path()});
            child.waitForFinished(600'000);
            const QList<QByteArray> fields = child.readAllStandardOutput().simplified().split(' ');
            if (child.exitCode() != 0 || fields.size() != 3 || fields[2].toLongLong() / 1024 != fileKiB) {
                std::printf("%-9s failed\n", road);
                ++failures;
                continue;
            }
            const double before = fields[0].toDouble();
            const double added = fields[1].toDouble() - before;
            std::printf("%-9s %14.1f %14.1f %12.3f\n", road, before / 1024, added / 1024, added / double(fileKiB));
        }
    }
    standin.terminate();
    standin.waitForFinished(5000);
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && QByteArray(argv[1]) == "--child") return child(argc, argv);
    return parent(argc, argv);
}
