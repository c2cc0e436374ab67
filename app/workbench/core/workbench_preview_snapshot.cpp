/*
 * Builds the page's snapshot by choosing between the preview's lists and the workbench state's,
 * then marking the previewed episode among the export rows. The inputs are only read; the
 * selection is made on a copy of the rows.
 */
#include "app/workbench/core/workbench_preview_snapshot.h"

#include <algorithm>

namespace corvane {

std::optional<std::int64_t> previewedEpisodeId(const WorkbenchPreviewState& preview) {
    if (preview.episodeId) return preview.episodeId;
    if (preview.episodeContext) return preview.episodeContext->episodeId;
    if (!preview.episodes.empty()) return preview.episodes.front().episodeId;
    return std::nullopt;
}

std::vector<ExportEpisodeCandidate> selectPreviewedEpisode(std::vector<ExportEpisodeCandidate> candidates,
                                                           const WorkbenchPreviewState& preview) {
    const std::optional<std::int64_t> episodeId = previewedEpisodeId(preview);
    if (candidates.empty() || !episodeId) return candidates;
    // Decided over the whole list first, so that one rule applies to every row. If id 12 is not
    // among the candidates but the copy lists it as number 3, each candidate numbered 3 is
    // selected.
    const bool byId = std::any_of(candidates.begin(), candidates.end(),
                                  [&](const ExportEpisodeCandidate& c) { return c.episodeId == *episodeId; });
    std::optional<std::int64_t> episodeNo;
    if (!byId) {
        const auto episode = std::find_if(preview.episodes.begin(), preview.episodes.end(),
                                          [&](const PreviewEpisode& e) { return e.episodeId == *episodeId; });
        // Returning here leaves earlier selections and in-progress marks as they were.
        if (episode == preview.episodes.end()) return candidates;
        episodeNo = episode->episodeNo;
    }
    for (auto& candidate : candidates) {
        candidate.selected = byId ? candidate.episodeId == *episodeId : candidate.episodeNo == *episodeNo;
        candidate.inProgress = false;
    }
    return candidates;
}

WorkbenchPreviewSnapshot buildPreviewSnapshot(const WorkbenchState& state, const WorkbenchPreviewState& preview) {
    // Both choices are const lvalues of one type, so this binds without copying; the copy is made
    // when the rows are passed by value.
    const auto& rows = preview.exportEpisodes.empty() ? state.exportEpisodes : preview.exportEpisodes;
    return {.projectId = state.projectId,
            .scriptCopyId = state.scriptCopyId,
            .storyboards = preview.storyboardShots.empty() ? state.storyboardShots : preview.storyboardShots,
            .exportCandidates = selectPreviewedEpisode(rows, preview),
            .preview = preview};
}

}  // namespace corvane
