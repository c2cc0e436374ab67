#pragma once

#include "app/core/value_hash.h"

#include <QString>

#include <optional>

namespace corvane {

// The identity of a clip to load: its id, its (non-blank) video URL and the clip player's
// source version.
struct ClipSourceKey {
    QString clipId;
    QString videoUrl;
    int sourceVersion = 0;

    bool operator==(const ClipSourceKey&) const = default;
    std::size_t hash() const { return hashValues(clipId, videoUrl, sourceVersion); }
};

// What the clip player shows, published whole by ClipPreviewController.
struct ClipPreviewState {
    std::optional<ClipSourceKey> loadedClip;   // playable now
    std::optional<ClipSourceKey> loadingClip;  // being loaded
    std::optional<ClipSourceKey> failedClip;   // whose last load failed
    bool loading = false;
    bool ready = false;
    bool playing = false;

    // Fields left unset keep their value; the clear flags drop a clip.
    struct Changes {
        std::optional<ClipSourceKey> loadingClip;
        std::optional<ClipSourceKey> failedClip;
        std::optional<bool> loading;
        std::optional<bool> ready;
        std::optional<bool> playing;
        bool clearLoadedClip = false;
        bool clearLoadingClip = false;
        bool clearFailedClip = false;
    };
    ClipPreviewState copyWith(const Changes& changes) const;

    bool operator==(const ClipPreviewState&) const = default;
    std::size_t hash() const { return hashValues(loadedClip, loadingClip, failedClip, loading, ready, playing); }
};

}  // namespace corvane
