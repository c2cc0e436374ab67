// Time to the first frame of a stand-in clip over loopback, through the app's player layer
// (createVideoPlayerController, AppVideoController.initialize, the first frame drawn) against
// bare libmpv on the same clip with the same options and render API (software, offscreen): a
// handle, the render context, loadfile, the first frame rendered. Runs alternate between the
// two; the table gives the median and the spread of each and the ratio of the medians.
//
// Then the preview step's case: a PreviewClipPlayer playing one clip is moved to the next, as the
// page does when a clip ends, and timed until the next clip is the one shown and its first frame
// is drawn; against AppVideoController alone opening that clip. Goal: at most 1.2 x.
//
//   video_first_frame_bench [runs]          (default 41: single runs vary by a factor of two)

#include "app/core/startup_media_layer.h"
#include "app/ui/media/app_video_controller.h"
#include "app/ui/media/video_player_factory.h"
#include "app/workbench/media/preview/preview_clip_player.h"
#include "platform/clock.h"
#include "platform/libmpv/libmpv_backend.h"
#include "standin/media_endpoints.h"
#include "standin/service_endpoints.h"
#include "standin/standin_server.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <QApplication>
#include <QCoroSignal>
#include <QEventLoop>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace corvane;
using Clock = std::chrono::steady_clock;

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

QCoro::Task<void> openThroughTheLayer(QString url, bool& opened) {
    AppVideoController player(createVideoPlayerController(url));
    auto* platformPlayer = player.controller();
    co_await player.initialize();
    if (platformPlayer->renderedFrameCount() == 0) {
        co_await qCoro(platformPlayer, &platform::VideoPlayerController::frameRendered);
    }
    opened = true;
    co_await player.release();
}

double layerRun(const QString& url) {
    const auto start = Clock::now();
    bool opened = false;
    auto run = openThroughTheLayer(url, opened);
    QEventLoop loop;
    while (!opened) loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    const double elapsed = millisSince(start);
    while (!run.isReady()) loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return elapsed;
}

constexpr int kWidth = 320;
constexpr int kHeight = 180;

std::atomic<bool> g_frameReady{false};
void onUpdate(void*) { g_frameReady = true; }

// What the player does, without the player: the same options, one software frame.
double bareRun(const QByteArray& url) {
    const auto start = Clock::now();
    platform::useLibmpvNumericLocale();
    mpv_handle* handle = mpv_create();
    const QByteArray outputs = platform::defaultLibmpvAudioOutputs().toUtf8();
    for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>>{
             {"config", "no"}, {"terminal", "no"}, {"load-scripts", "no"}, {"ytdl", "no"}, {"osc", "no"},
             {"load-stats-overlay", "no"}, {"load-osd-console", "no"}, {"load-auto-profiles", "no"},
             {"input-default-bindings", "no"}, {"input-vo-keyboard", "no"}, {"sub-auto", "no"}, {"audio-display", "no"},
             {"hwdec", "no"}, {"gpu-hwdec-interop", "no"}, {"vo", "libmpv"}, {"ao", outputs.constData()},
             {"keep-open", "yes"}, {"idle", "yes"}, {"pause", "yes"}, {"volume", "100.0"}, {"loop-file", "no"}}) {
        mpv_set_option_string(handle, name, value);
    }
    mpv_initialize(handle);
    char apiType[] = MPV_RENDER_API_TYPE_SW;
    mpv_render_param create[] = {{MPV_RENDER_PARAM_API_TYPE, apiType}, {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_render_context* context = nullptr;
    mpv_render_context_create(&context, handle, create);
    g_frameReady = false;
    mpv_render_context_set_update_callback(context, onUpdate, nullptr);
    const char* command[] = {"loadfile", url.constData(), nullptr};
    mpv_command_async(handle, 0, command);
    std::vector<unsigned char> pixels;
    for (;;) {
        mpv_wait_event(handle, 0.001);
        if (!g_frameReady.exchange(false)) continue;
        if ((mpv_render_context_update(context) & MPV_RENDER_UPDATE_FRAME) == 0) continue;
        // A client that knows its surface: the clip's own size, asked of nobody.
        pixels.resize(std::size_t(kWidth * kHeight * 4));
        int size[2] = {kWidth, kHeight};
        std::size_t stride = std::size_t(kWidth) * 4;
        char format[] = "rgb0";
        int block = 0;
        mpv_render_param render[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                                     {MPV_RENDER_PARAM_SW_FORMAT, format},
                                     {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                     {MPV_RENDER_PARAM_SW_POINTER, pixels.data()},
                                     {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (mpv_render_context_render(context, render) >= 0) break;
    }
    const double elapsed = millisSince(start);
    mpv_render_context_set_update_callback(context, nullptr, nullptr);
    mpv_render_context_free(context);
    mpv_terminate_destroy(handle);
    return elapsed;
}

QCoro::Task<QString> resolveNow(QString url) { co_return url.trimmed(); }

// The preview step's player in a shown window, on the layer's own factory, as the page builds it.
class PreviewStage {
public:
    PreviewStage(std::vector<WorkbenchPreviewClip> clips) : m_clips(std::move(clips)) {
        auto* layout = new QVBoxLayout(&m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        m_player = new PreviewClipPlayer(
            [](const QString& url) { return std::make_shared<AppVideoController>(createVideoPlayerController(url)); },
            [](const QString& url) { return createVideoPlayerController(url); },
            [](QString url) { return resolveNow(std::move(url)); }, m_clock, &m_window);
        layout->addWidget(m_player);
        m_window.resize(640, 360);
        m_window.show();
    }

    // Selects the clip at index, playing, and returns the time until it is the one shown with its
    // first frame drawn.
    double show(int index) {
        const auto start = Clock::now();
        m_player->setInputs({.clips = m_clips, .selectedIndex = index, .playing = true});
        const auto key = previewClipSourceKey(m_player->inputs());
        QEventLoop loop;
        for (;;) {
            const AppVideoController* current = m_player->controller()->currentPlayer();
            if (current && m_player->controller()->state().loadedClip == key &&
                current->controller()->renderedFrameCount() > 0)
                break;
            loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        return millisSince(start);
    }

private:
    std::vector<WorkbenchPreviewClip> m_clips;
    platform::QtClock m_clock;
    QWidget m_window;
    PreviewClipPlayer* m_player = nullptr;
};

struct Figures {
    double median = 0;
    double low = 0;
    double high = 0;
};

Figures figures(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 41;

    standin::StandinServer server;
    standin::installServiceEndpoints(server);
    server.start(0);
    const standin::StandinClip clip{.colour = "blue", .seconds = 2};
    standin::standinClipBytes(clip);  // made before the clock runs
    const QString url = QString::fromStdString(server.baseUrl() + standin::standinClipPath(clip));

    initializeLibmpvMediaLayer();
    registerLibmpvVideoPlayback();
    layerRun(url);  // both warm: libraries, decoders, the clip's first serving
    bareRun(url.toUtf8());

    std::vector<double> layer;
    std::vector<double> bare;
    for (int i = 0; i < runs; ++i) {
        layer.push_back(layerRun(url));
        bare.push_back(bareRun(url.toUtf8()));
    }
    const auto through = figures(layer);
    const auto alone = figures(bare);
    std::printf("first frame of a %d s 320x180 clip over loopback, software renderer, %d runs each\n", clip.seconds, runs);
    std::printf("%-28s %10s %10s %10s\n", "", "median ms", "min ms", "max ms");
    std::printf("%-28s %10.1f %10.1f %10.1f\n", "AppVideoController", through.median, through.low, through.high);
    std::printf("%-28s %10.1f %10.1f %10.1f\n", "bare libmpv", alone.median, alone.low, alone.high);
    std::printf("ratio of medians: %.2f (goal: at most 1.20, and under 300 ms)\n", through.median / alone.median);

    // The preview step: two clips of their own address, played in turn.
    const standin::StandinClip second{.colour = "red", .seconds = 2};
    standin::standinClipBytes(second);
    const QString secondUrl = QString::fromStdString(server.baseUrl() + standin::standinClipPath(second));
    const std::vector<WorkbenchPreviewClip> clips = {
        {.key = QStringLiteral("1"), .videoUrl = url, .position = 1, .durationMs = 2000, .subtitleText = {},
         .dubbingText = {}, .dialogueFailed = false},
        {.key = QStringLiteral("2"), .videoUrl = secondUrl, .position = 2, .durationMs = 2000, .subtitleText = {},
         .dubbingText = {}, .dialogueFailed = false}};
    std::vector<double> next;
    std::vector<double> single;
    {
        PreviewStage stage(clips);
        stage.show(0);
        layerRun(secondUrl);  // warm, as above
        for (int i = 0; i < runs; ++i) {
            const int index = (i + 1) % 2;  // the other clip each time: a new player every run
            next.push_back(stage.show(index));
            single.push_back(layerRun(index == 0 ? url : secondUrl));
        }
    }
    const auto preview = figures(next);
    const auto player = figures(single);
    std::printf("\nthe next clip's first frame in the preview step, %d runs each\n", runs);
    std::printf("%-28s %10s %10s %10s\n", "", "median ms", "min ms", "max ms");
    std::printf("%-28s %10.1f %10.1f %10.1f\n", "PreviewClipPlayer", preview.median, preview.low, preview.high);
    std::printf("%-28s %10.1f %10.1f %10.1f\n", "AppVideoController", player.median, player.low, player.high);
    std::printf("ratio of medians: %.2f (goal: at most 1.20)\n", preview.median / player.median);
    return 0;
}
