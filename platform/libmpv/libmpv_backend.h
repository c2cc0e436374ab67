#pragma once

#include "platform/video_playback.h"

#include <QString>

#include <memory>

// The libmpv backend of the video playback service, without libmpv's own headers: callers
// never see libmpv itself.

namespace corvane::platform {

inline constexpr char kLibmpvBackendName[] = "libmpv";

// How a player draws its frames: OpenGL into a texture shown by a QOpenGLWidget, or libmpv's
// software renderer into an image where there is no OpenGL (the offscreen platform).
enum class LibmpvRenderApi { Automatic, Software, OpenGl };

struct LibmpvPlayerOptions {
    LibmpvRenderApi renderApi = LibmpvRenderApi::Automatic;
    // Tried in order; empty: defaultLibmpvAudioOutputs().
    QString audioOutputs;
};

// The audio outputs of this platform, ending in "null", so that a machine without sound still
// plays and ends on time.
QString defaultLibmpvAudioOutputs();

class LibmpvLibrary;

// Players that load libmpv through library at their first initialise.
std::shared_ptr<VideoPlayerBackend> makeLibmpvVideoBackend(std::shared_ptr<LibmpvLibrary> library,
                                                           LibmpvPlayerOptions options = {});

// Sets LC_NUMERIC to "C": libmpv refuses to start under a locale whose decimal separator is not
// a point.
void useLibmpvNumericLocale();

}  // namespace corvane::platform
