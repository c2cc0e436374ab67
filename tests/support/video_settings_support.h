/*
 * Makes video models and selections for tests in one call each, leaving the fields not named here
 * at their defaults.
 */
#pragma once

#include "app/workbench/core/video_settings_selection.h"
#include "app/workbench/core/workbench_model_options.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace corvane::testing {

// A video model named "视频模型 " + id with what it offers.
inline WorkbenchModelOption videoModel(std::int64_t id, std::vector<QString> ratios, std::vector<QString> qualities,
                                       std::vector<std::int64_t> durations, std::optional<std::int64_t> defaultDuration) {
    // The name follows from the id, so id 7 gives "视频模型 7" and models with different ids differ in
    // name too.
    return {.modelId = id,
            .name = QStringLiteral("视频模型 ") + QString::number(id),
            .aspectRatios = std::move(ratios),
            .qualities = std::move(qualities),
            .durations = std::move(durations),
            .defaultDuration = defaultDuration};
}

// Nothing checks the values against a model, so a test can also select what a model does not
// offer. Ratio and resolution are read as Latin-1, which suits plain literals such as "16:9".
inline WorkbenchVideoSelection videoSelection(std::int64_t model, std::int64_t seconds, const char* ratio,
                                              const char* resolution) {
    return {.videoModelId = model,
            .videoDuration = seconds,
            .videoRatio = QString::fromLatin1(ratio),
            .videoResolution = QString::fromLatin1(resolution)};
}

}  // namespace corvane::testing
