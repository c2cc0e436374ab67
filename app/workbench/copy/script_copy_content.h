#pragma once

#include "app/core/value_hash.h"
#include "app/workbench/core/workbench_asset.h"
#include "app/workbench/core/workbench_records.h"
#include "app/workbench/core/workbench_state.h"

#include <cstdint>
#include <optional>
#include <vector>

// What the later steps read out of a script copy detail: its assets as workbench records and its
// shots as storyboard items.

namespace corvane {

struct ScriptCopyDetail;

// The assets of one script copy, by kind. A count is absent when it is to follow the list.
struct ScriptCopyContent final {
    std::vector<WorkbenchAsset> scenes;
    std::vector<WorkbenchAsset> characters;
    std::vector<WorkbenchAsset> props;
    std::optional<std::int64_t> sceneCount;
    std::optional<std::int64_t> characterCount;
    std::optional<std::int64_t> propCount;

    bool operator==(const ScriptCopyContent&) const = default;
    std::size_t hash() const { return hashValues(scenes, characters, props, sceneCount, characterCount, propCount); }
};

// The detail's scenes, people and props; the scene count is the detail's sceneCount.
ScriptCopyContent scriptCopyContentFromDetail(const ScriptCopyDetail& detail);

// One pending item per shot, episode by episode in the detail's order: the id is the shot id, the
// title "镜头" + the shot number, the shot's picture, camera and line, its version and its assets.
std::vector<StoryboardItem> storyboardItemsFromScriptCopy(const ScriptCopyDetail& detail);

// The storyboard step's entries replaced by the items. The mode is the storyboard step's own
// (0: the script copy's shots); the script step only ever gives 0.
WorkbenchState withStoryboardStep(const WorkbenchState& state, std::vector<StoryboardItem> items, int mode = 0);

}  // namespace corvane
