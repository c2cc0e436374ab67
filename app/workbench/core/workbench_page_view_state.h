#pragma once

#include "app/core/value_hash.h"
#include "app/workbench/core/workbench_preview_state.h"
#include "app/workbench/core/workbench_state.h"

#include <cstdint>
#include <optional>

namespace corvane {

// What a workbench page watches: the controller's state (with its task-derived fields) and the
// counters that commands compare against, with the preview of the preview step.
struct WorkbenchPageViewState final {
    std::int64_t sessionKey = 0;  // the state's project id, else the key the view was built for
    WorkbenchState state;
    std::int64_t epoch = 0;
    std::int64_t revision = 0;
    std::optional<std::int64_t> projectVersion;  // none for a draft
    WorkbenchPreviewState previewState;

    WorkbenchPageViewState withPreviewState(WorkbenchPreviewState preview) const;

    bool operator==(const WorkbenchPageViewState&) const = default;
    std::size_t hash() const { return hashValues(sessionKey, state, epoch, revision, projectVersion, previewState); }
};

// The view state with its workbench state and preview state replaced when given.
WorkbenchPageViewState copyWithState(const WorkbenchPageViewState& viewState,
                                     std::optional<WorkbenchState> state = std::nullopt,
                                     std::optional<WorkbenchPreviewState> previewState = std::nullopt);

}  // namespace corvane
