// Round trips per second of ApiClient.get through the whole chain (limiter, a pass-through
// authentication slot, retry, logger) against a bare QNetworkAccessManager GET of the same
// stand-in route, in one run. The last line gives what the chain costs.

#include "app/core/api_client.h"
#include "app/core/api_http_client.h"
#include "bench/interleaved_main.h"
#include "standin/standin_server.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <benchmark/benchmark.h>

#include <cstdio>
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

// Stands where the authentication interceptor goes and passes everything on.
class PassThroughAuth final : public platform::HttpInterceptor {};

void BM_RawNetworkAccessManagerGet(benchmark::State& state) {
    QNetworkAccessManager manager;
    const QString base = baseUrl().toString();
    for (auto _ : state) {
        // Built per request, with the same headers, as any caller would.
        QNetworkRequest request(QUrl(base + QString::fromLatin1(kPath)));
        request.setRawHeader("Content-Type", "application/json");
        request.setRawHeader("Accept", "application/json");
        QNetworkReply* reply = manager.get(request);
        bool finished = false;
        QObject::connect(reply, &QNetworkReply::finished, [&finished] { finished = true; });
        runLoopUntil([&] { return finished; });
        const QByteArray body = reply->readAll();
        benchmark::DoNotOptimize(nlohmann::json::parse(body.cbegin(), body.cend(), nullptr, false));
        if (reply->error() != QNetworkReply::NoError) state.SkipWithError("raw GET failed");
        reply->deleteLater();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ApiClientGet(benchmark::State& state) {
    ApiHttpClientDependencies parts;
    parts.authInterceptor = std::make_unique<PassThroughAuth>();
    ApiClient api(createApiHttpClient(baseUrl(), std::move(parts)));
    for (auto _ : state) {
        auto task = api.get(QString::fromLatin1(kPath));
        runLoopUntil([&] { return task.isReady(); });
    }
    state.SetItemsProcessed(state.iterations());
}

// Wall time, and the median of several runs taken in turns (see main): the stand-in's threads do
// half of the work and the machine may be busy.
BENCHMARK(BM_RawNetworkAccessManagerGet)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime()->Repetitions(10);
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
        const double raw = rate("BM_RawNetworkAccessManagerGet");
        const double chain = rate("BM_ApiClientGet");
        if (raw <= 0 || chain <= 0) return;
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
