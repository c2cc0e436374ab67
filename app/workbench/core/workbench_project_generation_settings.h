#pragma once

#include "app/core/value_hash.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

// The project's text, image and video models, style and video settings: the project's context
// on the service without its version.
struct WorkbenchProjectGenerationSettings final {
    std::int64_t textModelId = 0;
    std::int64_t imageModelId = 0;
    std::int64_t videoModelId = 0;
    std::optional<std::int64_t> styleId;
    QString videoRatio;
    QString videoResolution;
    std::int64_t videoDuration = 0;  // seconds

    bool operator==(const WorkbenchProjectGenerationSettings&) const = default;

    std::size_t hash() const {
        return hashValues(textModelId, imageModelId, videoModelId, styleId, videoRatio, videoResolution, videoDuration);
    }
};

// One field of a context change set, under its wire name ("textModelId", ...).
struct WorkbenchContextChange final {
    QString field;
    nlohmann::json value;

    bool operator==(const WorkbenchContextChange&) const = default;
    std::size_t hash() const { return hashValues(field, value); }
};

// The fields to send, in the wire order of the context.
using WorkbenchContextChangeSet = std::vector<WorkbenchContextChange>;

// The seven wire names, in order.
const std::vector<QString>& workbenchContextFieldNames();

// Every field of next that differs from base, with next's value; a styleId of none is null.
WorkbenchContextChangeSet changedFields(const WorkbenchProjectGenerationSettings& next,
                                        const WorkbenchProjectGenerationSettings& base);

// Raises ArgumentError on the first fault: an empty set, a field outside the seven, an id or
// duration that is neither null nor an integer >= 1, a ratio or resolution that is blank.
void checkContextChangeSet(const WorkbenchContextChangeSet& changes);

// The settings as the seven wire fields of a creation request (styleId may be null).
nlohmann::json generationSettingsToJson(const WorkbenchProjectGenerationSettings& settings);

}  // namespace corvane
