/*
 * Derives the next published state from the current one by applying a set of changes to a copy.
 */
#include "app/workbench/media/player/clip_preview_state.h"

namespace corvane {

ClipPreviewState ClipPreviewState::copyWith(const Changes& changes) const {
    ClipPreviewState next = *this;
    if (changes.clearLoadedClip) next.loadedClip.reset();
    // A clear flag wins over a new value: with clearLoadingClip and loadingClip both set, the
    // result has no loading clip.
    if (changes.clearLoadingClip) {
        next.loadingClip.reset();
    } else if (changes.loadingClip) {
        next.loadingClip = changes.loadingClip;
    }
    if (changes.clearFailedClip) {
        next.failedClip.reset();
    } else if (changes.failedClip) {
        next.failedClip = changes.failedClip;
    }
    if (changes.loading) next.loading = *changes.loading;
    if (changes.ready) next.ready = *changes.ready;
    if (changes.playing) next.playing = *changes.playing;
    return next;
}

}  // namespace corvane
