/*
 * Moves the preview's playback from clip to clip and converts between episode time and a clip with
 * an offset in it. A playback step copies the state, edits the copy and hands it to setState(), so
 * index, position and seek change together. A seek waits in seekMs until clearSeek() drops it or
 * another step replaces it.
 */
#include "app/workbench/export/screens/preview_playback_state.h"

#include <algorithm>

namespace corvane {

void PreviewPlaybackNotifier::select(int toIndex, int count, std::optional<std::int64_t> seekMs) {
    if (toIndex < 0 || toIndex >= count) return;
    PreviewPlaybackState next = state();
    next.index = toIndex;
    next.positionMs = 0;
    next.seekMs = seekMs;
    next.completed = false;
    setState(next);
}

void PreviewPlaybackNotifier::setPosition(std::int64_t ms) {
    PreviewPlaybackState next = state();
    next.positionMs = ms;
    setState(next);
}

void PreviewPlaybackNotifier::togglePlay() {
    PreviewPlaybackState next = state();
    if (next.completed) {
        // The seek to 0 is set outright because with a single clip the index does not change, and
        // the index alone would not ask for a rewind.
        next = {.index = 0, .positionMs = 0, .playing = true, .seekMs = 0, .completed = false};
    } else {
        next.playing = !next.playing;
    }
    setState(next);
}

void PreviewPlaybackNotifier::clearSeek() {
    PreviewPlaybackState next = state();
    next.seekMs.reset();
    setState(next);
}

void PreviewPlaybackNotifier::clipEnded(int count) {
    const int index = state().index.value_or(0);
    // With a count of 0 this is 0 < -1, so an empty list ends up completed instead of selecting a
    // clip.
    if (index < count - 1) {
        select(index + 1, count);
        return;
    }
    PreviewPlaybackState next = state();
    next.playing = false;
    next.seekMs.reset();
    next.completed = true;
    setState(next);
}

void PreviewPlaybackNotifier::reportPosition(int sourceIndex, std::int64_t ms) {
    // A late report from the clip just left would otherwise move the playhead inside the new one.
    if (state().index != sourceIndex) return;
    setPosition(ms);
}

void PreviewTimelineZoom::zoomIn() { setState(std::clamp(state() + kStep, kMin, kMax)); }
void PreviewTimelineZoom::zoomOut() { setState(std::clamp(state() - kStep, kMin, kMax)); }

const platform::FamilyProvider<PreviewPlaybackNotifier, std::int64_t> previewPlaybackProvider{
    QStringLiteral("previewPlayback"),
    [](platform::ProviderRef&, const std::int64_t&) { return std::make_shared<PreviewPlaybackNotifier>(); }};

const platform::Provider<PreviewTimelineZoom> previewTimelineZoomProvider{
    QStringLiteral("previewTimelineZoom"), [](platform::ProviderRef&) { return std::make_shared<PreviewTimelineZoom>(); }};

std::int64_t previewTimelinePositionMs(const PreviewPlaybackState& state, const std::vector<WorkbenchPreviewClip>& clips) {
    if (!state.index || *state.index < 0 || std::size_t(*state.index) >= clips.size()) return 0;
    std::int64_t before = 0;
    for (int i = 0; i < *state.index; ++i) before += clips[i].durationMs;
    // Clips of 4000 and 6000 ms, index 1 and a seek to 1500 give 4000 + 1500 = 5500, whatever
    // positionMs still says.
    return before + state.seekMs.value_or(state.positionMs);
}

void seekPreviewTimeline(PreviewPlaybackNotifier& playback, const std::vector<WorkbenchPreviewClip>& clips,
                         std::int64_t t) {
    if (clips.empty()) return;
    const int count = int(clips.size());
    std::int64_t start = 0;
    for (int j = 0; j < count; ++j) {
        const std::int64_t duration = clips[j].durationMs;
        // A boundary belongs to the earlier clip: with 4000 and 6000 ms, t = 4000 is clip 0 at
        // 4000 and t = 5500 is clip 1 at 1500. A negative t stops at the first clip, where the
        // clamp makes it 0.
        if (start + duration >= t) {
            const std::int64_t offset = std::clamp<std::int64_t>(t - start, 0, duration);
            playback.select(j, count, offset);
            // select() has just put the position at 0; this keeps the playhead at the offset once
            // the seek is cleared.
            playback.setPosition(offset);
            return;
        }
        start += duration;
    }
    playback.select(count - 1, count, clips.back().durationMs);
}

}  // namespace corvane
