/*
 * Builds changed copies of the workbench state after an asset mutation and leaves the given state
 * untouched. One path gives the held assets a common script version; the other replaces or appends
 * an asset and keeps its kind's total in step.
 */
#include "app/workbench/assets/asset_state_writes.h"

#include "app/workbench/copy/workbench_asset_records.h"

#include <algorithm>

namespace corvane {
namespace {

void stamp(std::vector<WorkbenchAsset>& assets, std::int64_t scriptVersion) {
    for (auto& asset : assets) {
        if (asset.scriptVersion != scriptVersion) asset = copyWith(asset, {.scriptVersion = scriptVersion});
    }
}

void place(std::vector<WorkbenchAsset>& assets, std::int64_t& total, const WorkbenchAsset& asset) {
    const auto oldLength = std::int64_t(assets.size());
    const auto found =
        std::find_if(assets.begin(), assets.end(), [&](const WorkbenchAsset& held) { return held.id == asset.id; });
    if (found != assets.end()) {
        *found = asset;
    } else {
        assets.push_back(asset);
    }
    const auto length = std::int64_t(assets.size());
    // The total may exceed the loaded list. With 3 held of 10, an append gives 11 and a
    // replacement leaves 10; with 3 held and a total of 0, an append gives max(1, 4) = 4.
    total = std::max(total + (length - oldLength), length);
}

}  // namespace

WorkbenchState stampScriptVersion(const WorkbenchState& state, std::optional<std::int64_t> scriptVersion) {
    if (!scriptVersion) return state;
    WorkbenchState next = state;
    stamp(next.sceneAssets, *scriptVersion);
    stamp(next.personAssets, *scriptVersion);
    stamp(next.propAssets, *scriptVersion);
    return next;
}

WorkbenchState writeAssetIntoState(const WorkbenchState& state, const WorkbenchAsset& asset) {
    WorkbenchState next = state;
    switch (asset.kind) {
        case WorkbenchAssetKind::scene: place(next.sceneAssets, next.sceneTotal, asset); break;
        case WorkbenchAssetKind::character: place(next.personAssets, next.personTotal, asset); break;
        case WorkbenchAssetKind::prop: place(next.propAssets, next.propTotal, asset); break;
    }
    return next;
}

}  // namespace corvane
