/*
 * Builds changed copies of a page view state and leaves the given one, its session key and its
 * counters as they are.
 */
#include "app/workbench/core/workbench_page_view_state.h"

namespace corvane {

WorkbenchPageViewState WorkbenchPageViewState::withPreviewState(WorkbenchPreviewState preview) const {
    return copyWithState(*this, std::nullopt, std::move(preview));
}

WorkbenchPageViewState copyWithState(const WorkbenchPageViewState& viewState, std::optional<WorkbenchState> state,
                                     std::optional<WorkbenchPreviewState> previewState) {
    WorkbenchPageViewState next = viewState;
    // An absent argument means keep, so passing nothing never resets a part.
    if (state) next.state = std::move(*state);
    if (previewState) next.previewState = std::move(*previewState);
    return next;
}

}  // namespace corvane
