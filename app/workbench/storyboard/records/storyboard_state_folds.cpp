/*
 * Folds a read storyboard list into a copy of the workbench state: shots are replaced, assets are
 * merged into the list of their kind, and the step's completion is set from the new shots. The
 * state passed in stays as it was.
 */
#include "app/workbench/storyboard/records/storyboard_state_folds.h"

#include "app/workbench/core/workbench_step_loads.h"

#include <algorithm>

namespace corvane {

namespace {

void mergeAssets(std::vector<WorkbenchAsset>& held, std::int64_t& total, const std::vector<WorkbenchAsset>& read,
                 WorkbenchAssetKind kind) {
    for (const auto& asset : read) {
        if (asset.kind != kind) continue;
        const auto found =
            std::find_if(held.begin(), held.end(), [&](const WorkbenchAsset& mine) { return mine.id == asset.id; });
        if (found == held.end()) {
            held.push_back(asset);
            continue;
        }
        // Only these three fields are overwritten; whatever else the held asset carries, such as
        // its thumbnail URL, survives.
        found->name = asset.name;
        found->imageUrl = asset.imageUrl;
        found->mainImageId = asset.mainImageId;
    }
    // The total may exceed the assets held and does not shrink here: 20 with 5 held stays 20,
    // while 21 held raises it to 21.
    total = std::max<std::int64_t>(total, std::int64_t(held.size()));
}

}  // namespace

bool storyboardsCompleted(const std::vector<StoryboardItem>& items) {
    // An empty list is no finished storyboard: nothing has been generated yet.
    return !items.empty() && std::all_of(items.begin(), items.end(), [](const StoryboardItem& item) {
               return item.status == StoryboardStatus::done;
           });
}

WorkbenchState applyStoryboardList(const WorkbenchState& state, const StoryboardList& list) {
    WorkbenchState next = state;
    next.storyboardShots = list.items;
    mergeAssets(next.sceneAssets, next.sceneTotal, list.assets, WorkbenchAssetKind::scene);
    mergeAssets(next.personAssets, next.personTotal, list.assets, WorkbenchAssetKind::character);
    mergeAssets(next.propAssets, next.propTotal, list.assets, WorkbenchAssetKind::prop);
    next.completedSteps = withCompletedStep(next.completedSteps, WorkbenchStep::storyboard, storyboardsCompleted(list.items));
    return next;
}

}  // namespace corvane
