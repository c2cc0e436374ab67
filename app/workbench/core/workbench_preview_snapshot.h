#pragma once

#include "app/workbench/core/workbench_preview_state.h"
#include "app/workbench/core/workbench_records.h"
#include "app/workbench/core/workbench_state.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

// What the preview and export page is built from: the open project and copy, the copy's
// storyboards, the episodes offered for export and the preview of the chosen episode.
struct WorkbenchPreviewSnapshot final {
    std::optional<std::int64_t> projectId;
    std::optional<std::int64_t> scriptCopyId;
    std::vector<StoryboardItem> storyboards;
    std::vector<ExportEpisodeCandidate> exportCandidates;
    WorkbenchPreviewState preview;

    bool operator==(const WorkbenchPreviewSnapshot&) const = default;
};

// The episode the preview shows: the chosen one, else the loaded context's, else the first of
// the copy's episodes; none when none of these is known.
std::optional<std::int64_t> previewedEpisodeId(const WorkbenchPreviewState& preview);

// Only the previewed episode's candidate is selected: the one with its id, else those with its
// number; every in-progress mark is cleared. Unchanged when no episode is previewed or it is
// neither among the candidates nor in the copy's episodes.
std::vector<ExportEpisodeCandidate> selectPreviewedEpisode(std::vector<ExportEpisodeCandidate> candidates,
                                                           const WorkbenchPreviewState& preview);

// The page's snapshot: the preview's own export rows (the state's while it has none) with the
// previewed episode selected, and the preview's storyboards (the state's while it has none).
WorkbenchPreviewSnapshot buildPreviewSnapshot(const WorkbenchState& state, const WorkbenchPreviewState& preview);

}  // namespace corvane
