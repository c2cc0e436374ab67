#pragma once

#include "app/core/startup_media_layer.h"
#include "platform/video_playback.h"
#include "standin/media_endpoints.h"
#include "tests/support/await_task.h"
#include "tests/support/standin_fixture.h"
#include "tests/support/wait_until.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <cstdlib>

namespace corvane::testing {

// The real libmpv backend behind the video playback service while it lives, as start-up
// installs it; the service is empty again afterwards.
class ScopedLibmpvPlayback {
public:
    ScopedLibmpvPlayback() {
        initializeLibmpvMediaLayer();
        registerLibmpvVideoPlayback();
    }
    ~ScopedLibmpvPlayback() { platform::VideoPlayback::instance().resetForTesting(); }
    ScopedLibmpvPlayback(const ScopedLibmpvPlayback&) = delete;
    ScopedLibmpvPlayback& operator=(const ScopedLibmpvPlayback&) = delete;
};

// Where a test leaves a picture for a person to look at: CORVANE_SCREENSHOTS when it names a
// folder, else a folder of this run alone, so that runs side by side keep apart.
inline QString screenshotPath(const QString& name) {
    static const QTemporaryDir run(QDir::temp().filePath(QStringLiteral("corvane-media-XXXXXX")));
    const QString chosen = qEnvironmentVariable("CORVANE_SCREENSHOTS");
    return QDir(chosen.isEmpty() ? run.path() : chosen).filePath(name);
}

inline QColor clipColour(const std::string& name) {
    const auto colour = standin::findStandinClipColour(name);
    return colour ? QColor::fromRgb(colour->rgb) : QColor();
}

// Equal within what H.264 and the colour conversions change.
inline bool nearColour(const QColor& seen, const QColor& wanted, int tolerance = 24) {
    return std::abs(seen.red() - wanted.red()) <= tolerance && std::abs(seen.green() - wanted.green()) <= tolerance &&
           std::abs(seen.blue() - wanted.blue()) <= tolerance;
}

// The pixel in the middle of the lower right quarter: the clip's colour, away from its pattern.
inline QColor clipColourIn(const QImage& image) {
    if (image.isNull()) return {};
    return image.pixelColor(image.width() * 3 / 4, image.height() * 3 / 4);
}

// A stand-in with its media made before any player asks, so that ffmpeg's time is never part
// of an open.
class MediaFixture : public StandinFixture {
protected:
    QUrl clipUrl(const standin::StandinClip& clip) {
        standin::standinClipBytes(clip);
        return standinUrl(QString::fromStdString(standin::standinClipPath(clip)));
    }
    QUrl sampleUrl(const std::string& name, int seconds = 1) {
        standin::standinSampleBytes(name, seconds);
        return standinUrl(QString::fromStdString(standin::standinSamplePath(name, seconds)));
    }
    void holdClip(const standin::StandinClip& clip) {
        standin().injectFault("GET", standin::standinClipPath(clip), standin::Fault::hold(), standin::StandinServer::kUnlimited);
    }
    void TearDown() override {
        standin().clearFaults();
        standin().releaseHeldRequests();
    }

    ScopedLibmpvPlayback m_playback;
};

}  // namespace corvane::testing
