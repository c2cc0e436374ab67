#include "app/core/startup_media_layer.h"

#include "platform/libmpv/libmpv_backend.h"
#include "platform/video_playback.h"

#include <cstdio>

namespace corvane {

namespace {

bool g_initialized = false;
std::shared_ptr<platform::LibmpvLibrary> g_library;

const QString kFailurePrefix = QStringLiteral("libmpv could not be initialised: ");

// Printed once per failed attempt, however many players wait on it.
std::exception_ptr reportMediaLayerFailure(const QString& cause) {
    std::fputs(libmpvMissingBanner(cause).toLocal8Bit().constData(), stderr);
    return std::make_exception_ptr(MediaLayerError(kFailurePrefix + cause));
}

}  // namespace

QString libmpvMissingBanner(const QString& cause) {
    const QString rule(80, u'-');
    return rule + u'\n' + QStringLiteral("The media layer could not start: ") + cause + u'\n' +
           QStringLiteral("Cause: missing dependencies. The libmpv native libraries were not found or could not be "
                          "loaded; install libmpv (package libmpv2 or libmpv-dev) and start the app again.") +
           u'\n' + rule + u'\n';
}

void initializeLibmpvMediaLayer(const platform::LibmpvLoader& loader) {
    if (g_initialized) return;
    // libmpv parses option values with the C library and refuses to start under a locale
    // whose decimal separator is not a point; set here, on the UI thread, before any load.
    platform::useLibmpvNumericLocale();
    const std::optional<QString> located = loader.locate ? loader.locate() : std::nullopt;
    if (!located) {
        const QString cause =
            QStringLiteral("its library (%1) could not be located").arg(platform::libmpvLibraryNames().join(u'/'));
        std::rethrow_exception(reportMediaLayerFailure(cause));
    }
    // Players made before this (tests that skip step 4) keep the library they were given.
    if (!g_library) g_library = std::make_shared<platform::LibmpvLibrary>(loader, located, reportMediaLayerFailure);
    g_initialized = true;
}

bool isLibmpvMediaLayerInitialized() { return g_initialized; }

void resetLibmpvMediaLayerForTesting() {
    g_initialized = false;
    g_library.reset();
}

std::shared_ptr<platform::LibmpvLibrary> libmpvMediaLayer() {
    if (!g_library) {
        g_library = std::make_shared<platform::LibmpvLibrary>(platform::systemLibmpvLoader(), std::nullopt,
                                                              reportMediaLayerFailure);
    }
    return g_library;
}

void registerLibmpvVideoPlayback() {
    platform::VideoPlayback::instance().installBackend(platform::makeLibmpvVideoBackend(libmpvMediaLayer()));
}

}  // namespace corvane
