#pragma once

#include "app/workbench/core/workbench_preview_state.h"
#include "platform/notifier.h"
#include "platform/provider_scope.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

// Where the preview step's playback stands for one project; it outlives the page, so leaving
// and reopening the step keeps the clip, the position and whether it played.
struct PreviewPlaybackState {
    std::optional<int> index;  // the clip being played
    std::int64_t positionMs = 0;  // inside that clip
    bool playing = false;
    std::optional<std::int64_t> seekMs;  // a seek inside the clip the player still has to apply
    bool completed = false;  // the last clip played to its end

    bool operator==(const PreviewPlaybackState&) const = default;
};

class PreviewPlaybackNotifier final : public platform::Notifier<PreviewPlaybackState> {
public:
    // Nothing for an index outside 0..count-1; the position starts at 0 and playing stays.
    void select(int toIndex, int count, std::optional<std::int64_t> seekMs = std::nullopt);
    void setPosition(std::int64_t ms);
    // After the last clip ended, plays again from the first.
    void togglePlay();
    void clearSeek();
    // The next clip plays on; after the last one playback stops, completed.
    void clipEnded(int count);
    // Only the clip being played moves the position.
    void reportPosition(int sourceIndex, std::int64_t ms);
};
// By project id (0 without one).
extern const platform::FamilyProvider<PreviewPlaybackNotifier, std::int64_t> previewPlaybackProvider;

// The timeline's pixels per second for the whole app: 50 at first, ±10 a step, within 10..200.
class PreviewTimelineZoom final : public platform::Notifier<double> {
public:
    static constexpr double kInitial = 50;
    static constexpr double kStep = 10;
    static constexpr double kMin = 10;
    static constexpr double kMax = 200;

    PreviewTimelineZoom() : Notifier(kInitial) {}
    void zoomIn();
    void zoomOut();
};
extern const platform::Provider<PreviewTimelineZoom> previewTimelineZoomProvider;

// The playhead's episode time: the clips before the playing one, plus the pending seek (else
// the position); 0 without a playing clip in the list.
std::int64_t previewTimelinePositionMs(const PreviewPlaybackState& state, const std::vector<WorkbenchPreviewClip>& clips);

// The timeline's seek: the clip holding episode time t is selected at its offset (a time past
// the end selects the last clip at its end); nothing without clips.
void seekPreviewTimeline(PreviewPlaybackNotifier& playback, const std::vector<WorkbenchPreviewClip>& clips,
                         std::int64_t t);

}  // namespace corvane
