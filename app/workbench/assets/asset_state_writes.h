#pragma once

#include "app/workbench/core/workbench_asset.h"
#include "app/workbench/core/workbench_state.h"

#include <cstdint>
#include <optional>

// How one asset mutation's answer reaches the workbench state.

namespace corvane {

// After a script copy mutation: every asset of the three lists whose scriptVersion differs takes
// the new version; none keeps the lists as they are. Order is kept.
WorkbenchState stampScriptVersion(const WorkbenchState& state, std::optional<std::int64_t> scriptVersion);

// Puts the asset into the list of its kind, in place of the one with its id or else at the end,
// and moves that list's total by what the list gained (never below the list's length).
WorkbenchState writeAssetIntoState(const WorkbenchState& state, const WorkbenchAsset& asset);

}  // namespace corvane
