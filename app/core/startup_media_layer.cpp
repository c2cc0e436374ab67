#include "app/core/startup_media_layer.h"

#include "platform/libmpv/libmpv_backend.h"
#include "platform/video_playback.h"

#include <cstdio>

namespace corvane {

namespace {

bool g_initialized = false;

}  // namespace

MediaLayerError::MediaLayerError(QString message) : m_message(std::move(message)), m_what(m_message.toStdString()) {}

LibmpvProbe realLibmpvProbe() {
    return [] { return platform::probeLibmpv(); };
}

QString libmpvMissingBanner(const QString& cause) {
    const QString rule(80, u'-');
    return rule + u'\n' + QStringLiteral("The media layer could not start: ") + cause + u'\n' +
           QStringLiteral("Cause: missing dependencies. The libmpv native libraries were not found or could not be "
                          "loaded; install libmpv (package libmpv2 or libmpv-dev) and start the app again.") +
           u'\n' + rule + u'\n';
}

void initializeLibmpvMediaLayer(const LibmpvProbe& probe) {
    if (g_initialized) return;
    // libmpv parses option values with the C library and refuses to start under a locale
    // whose decimal separator is not a point.
    platform::useLibmpvNumericLocale();
    const bool created = probe ? probe() : false;
    if (!created) {
        const QString cause = QStringLiteral("mpv_create returned no handle");
        std::fputs(libmpvMissingBanner(cause).toLocal8Bit().constData(), stderr);
        throw MediaLayerError(QStringLiteral("libmpv could not be initialised: ") + cause);
    }
    g_initialized = true;
}

bool isLibmpvMediaLayerInitialized() { return g_initialized; }

void resetLibmpvMediaLayerForTesting() { g_initialized = false; }

void registerLibmpvVideoPlayback() {
    platform::VideoPlayback::instance().installBackend(platform::makeLibmpvVideoBackend());
}

}  // namespace corvane
