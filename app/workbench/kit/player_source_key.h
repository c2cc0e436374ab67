#pragma once

#include "app/workbench/core/workbench_records.h"

#include <QString>

#include <cstdint>

namespace corvane {

// The identity of a loaded shot video: a view keeps the player it loaded while the key holds.
struct PlayerSourceKey final {
    QString storyboardId;
    QString videoUrl;
    std::int64_t sourceVersion = 0;
    int reserved = 0;  // always 0

    bool operator==(const PlayerSourceKey&) const = default;
};

// The shot's id, video URL and content version.
inline PlayerSourceKey playerSourceKeyOf(const StoryboardItem& item) {
    return {.storyboardId = item.id, .videoUrl = item.videoUrl, .sourceVersion = item.contentVersion};
}

}  // namespace corvane
