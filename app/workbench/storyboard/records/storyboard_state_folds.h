#pragma once

#include "app/workbench/core/workbench_state.h"
#include "app/workbench/storyboard/records/storyboard_records.h"

// How a read storyboard list enters the workbench state.

namespace corvane {

// The list's items replace the storyboard items. Each storyboard asset updates the state's asset
// of its kind and id (name, image URL and main image id) or, with an id the state lacks, joins
// the end of its kind's list. The storyboard step counts as completed when there is at least one
// item and every item is done.
WorkbenchState applyStoryboardList(const WorkbenchState& state, const StoryboardList& list);

// True when the list has items and all of them are done.
bool storyboardsCompleted(const std::vector<StoryboardItem>& items);

}  // namespace corvane
