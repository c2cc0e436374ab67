// Round trips per second of ApiClient.get through the whole chain (limiter, a pass-through
// authentication slot, retry, logger) against a bare QNetworkAccessManager GET of the same
// stand-in route, in one run, and the same bare GET given the one-time empty body every request of
// the client carries. The last lines give what that guard costs, what the chain costs beyond it,
// and what the chain costs in all.

#include "app/core/api_client.h"
#include "app/core/api_http_client.h"
#include "platform/http_upload_body.h"
#include "bench/interleaved_main.h"
#include "standin/standin_server.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace corvane;

constexpr char kPath[] = "/bench/item";

standin::StandinServer& standinServer() {
    static standin::StandinServer server;
    if (!server.isRunning()) {
        server.route("GET", kPath, [](const standin::StandinRequest&) {
            return standin::ok({{"id", 1}, {"title", "第一集"}, {"status", "ready"}});
        });
        server.start(0);
    }
    return server;
}

QUrl baseUrl() { return QUrl(QString::fromStdString(standinServer().baseUrl())); }

// Both sides wait the same way: the UI loop runs until the answer is in.
template <typename Done>
void runLoopUntil(Done done) {
    QEventLoop loop;
    while (!done()) loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // What a running application loop would do with the replies given to deleteLater.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// CPU time of the calling (UI) thread: the chain's own work, apart from the network's and the
// stand-in's threads.
double threadCpuMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

void reportUiCpu(benchmark::State& state, double startedAt) {
    state.counters["ui_cpu_us"] =
        benchmark::Counter((threadCpuMicroseconds() - startedAt) / double(state.iterations()));
}

// Stands where the authentication interceptor goes and passes everything on.
class PassThroughAuth final : public platform::HttpInterceptor {};

// A bare GET; with `once`, given the empty body the client gives every request so that Qt
// never sends it again by itself (see HttpUploadBody): what that guard costs, apart from the chain.
void rawGet(benchmark::State& state, bool once) {
    QNetworkAccessManager manager;
    const QString base = baseUrl().toString();
    const double cpuStart = threadCpuMicroseconds();
    for (auto _ : state) {
        // Built per request, with the same headers, as any caller would.
        QNetworkRequest request(QUrl(base + QString::fromLatin1(kPath)));
        request.setRawHeader("Content-Type", "application/json");
        request.setRawHeader("Accept", "application/json");
        QNetworkReply* reply = nullptr;
        if (once) {
            request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
            request.setHeader(QNetworkRequest::ContentLengthHeader, 0);
            auto* body = new platform::HttpUploadBody;
            body->seal();
            reply = manager.sendCustomRequest(request, "GET", body);
            body->setParent(reply);
            QCoreApplication::sendPostedEvents(reply, QEvent::MetaCall);
        } else {
            reply = manager.get(request);
        }
        bool finished = false;
        QObject::connect(reply, &QNetworkReply::finished, [&finished] { finished = true; });
        runLoopUntil([&] { return finished; });
        const QByteArray body = reply->readAll();
        benchmark::DoNotOptimize(nlohmann::json::parse(body.cbegin(), body.cend(), nullptr, false));
        if (reply->error() != QNetworkReply::NoError) state.SkipWithError("raw GET failed");
        reply->deleteLater();
    }
    reportUiCpu(state, cpuStart);
    state.SetItemsProcessed(state.iterations());
}

void BM_RawNetworkAccessManagerGet(benchmark::State& state) { rawGet(state, false); }
void BM_RawNetworkAccessManagerGetSentOnce(benchmark::State& state) { rawGet(state, true); }

void BM_ApiClientGet(benchmark::State& state) {
    ApiHttpClientDependencies parts;
    parts.authInterceptor = std::make_unique<PassThroughAuth>();
    ApiClient api(createApiHttpClient(baseUrl(), std::move(parts)));
    const double cpuStart = threadCpuMicroseconds();
    for (auto _ : state) {
        auto task = api.get(QString::fromLatin1(kPath));
        runLoopUntil([&] { return task.isReady(); });
    }
    reportUiCpu(state, cpuStart);
    state.SetItemsProcessed(state.iterations());
}

// Wall time, and the median of several runs taken in turns (see main): the stand-in's threads do
// half of the work and the machine may be busy.
BENCHMARK(BM_RawNetworkAccessManagerGet)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime()->Repetitions(10);
BENCHMARK(BM_RawNetworkAccessManagerGetSentOnce)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0)
    ->UseRealTime()
    ->Repetitions(10);
BENCHMARK(BM_ApiClientGet)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime()->Repetitions(10);

// The console report, then both rates and their ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            const auto found = run.counters.find("items_per_second");
            if (found != run.counters.end()) m_rates[run.benchmark_name()] = found->second.value;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double raw = rate("BM_RawNetworkAccessManagerGet/");
        const double once = rate("BM_RawNetworkAccessManagerGetSentOnce/");
        const double chain = rate("BM_ApiClientGet/");
        if (raw > 0 && once > 0) {
            std::printf("raw QNetworkAccessManager: %.0f round trips/s; given the one-time body: %.0f round "
                        "trips/s (that guard costs %.1f%%)\n",
                        raw, once, (raw / once - 1.0) * 100.0);
        }
        if (raw <= 0 || chain <= 0) return;
        if (once > 0) std::printf("the chain beyond the guard costs %.1f%%\n", (once / chain - 1.0) * 100.0);
        std::printf("raw QNetworkAccessManager: %.0f round trips/s; ApiClient.get: %.0f round trips/s; "
                    "the chain costs %.1f%% per round trip\n",
                    raw, chain, (raw / chain - 1.0) * 100.0);
    }

private:
    // The median of the repetitions when there are several, else the single run.
    double rate(const std::string& prefix) const {
        double single = 0;
        for (const auto& [name, value] : m_rates) {
            if (name.rfind(prefix, 0) != 0) continue;
            if (name.size() >= 7 && name.compare(name.size() - 7, 7, "_median") == 0) return value;
            single = value;
        }
        return single;
    }
    std::map<std::string, double> m_rates;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    RatioReporter reporter;
    return runInterleavedBenchmarks(argc, argv, reporter);
}
