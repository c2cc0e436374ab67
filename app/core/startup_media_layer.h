#pragma once

#include "platform/libmpv/libmpv_backend.h"
#include "platform/libmpv/libmpv_library.h"
#include "platform/video_playback.h"

#include <QString>

#include <memory>

namespace corvane {

// libmpv could not be brought up in this process. A player waiting on a failed load receives
// it as its failure to open.
class MediaLayerError : public platform::VideoPlaybackError {
public:
    using VideoPlaybackError::VideoPlaybackError;
};

// The banner printed when libmpv cannot be brought up: the cause between two lines of
// 80 hyphens.
QString libmpvMissingBanner(const QString& cause);

// Step 4: sets LC_NUMERIC to "C" (libmpv needs it) and locates libmpv's library as the dynamic
// loader would, without loading it; the load comes at the first player. Once located, later
// calls do nothing. A library that cannot be located prints the banner to stderr and raises
// MediaLayerError; that is not remembered, so a later call tries again.
void initializeLibmpvMediaLayer(const platform::LibmpvLoader& loader = platform::systemLibmpvLoader());
bool isLibmpvMediaLayerInitialized();
void resetLibmpvMediaLayerForTesting();

// The process's libmpv, loaded once at first use from where step 4 found it (or, when step 4
// never ran, from where the system's loader finds it then). A load that fails prints the banner
// and gives every player waiting on it the MediaLayerError.
std::shared_ptr<platform::LibmpvLibrary> libmpvMediaLayer();

// Makes the libmpv-backed player the implementation behind the app's video playback, with an
// empty player registry.
void registerLibmpvVideoPlayback();

inline constexpr const char* kLibmpvPlaybackBackend = platform::kLibmpvBackendName;

}  // namespace corvane
