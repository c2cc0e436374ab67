#pragma once

#include "app/workbench/core/workbench_records.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace corvane {

// The storyboard list's selection in the second step: which episode's shots are picked for the
// batch deletion. Rebuilt from the step's episodes whenever that list is replaced, keeping only
// picks that still exist.
class WorkbenchShotSelection {
public:
    // First appearance, and every replacement of the episode list.
    void rebuild(const std::vector<ScriptEpisode>& episodes);

    void startSelecting(std::int64_t episodeNo);
    void toggle(std::int64_t shotId);
    void endSelecting();

    const std::map<std::int64_t, std::vector<ScriptShot>>& shotsByEpisode() const { return m_shotsByEpisode; }
    std::optional<std::int64_t> selectedEpisode() const { return m_selectedEpisode; }
    const std::set<std::int64_t>& selectedShotIds() const { return m_selectedShotIds; }
    bool isSelecting() const { return m_selecting; }
    // What the batch deletion dialog counts.
    int selectedCount() const { return static_cast<int>(m_selectedShotIds.size()); }

    // The selected episode's shots and all shots in episode order, cached until the next rebuild.
    const std::vector<ScriptShot>& selectedEpisodeShots() const;
    const std::vector<ScriptShot>& allShots() const;

private:
    std::map<std::int64_t, std::vector<ScriptShot>> m_shotsByEpisode;
    std::optional<std::int64_t> m_selectedEpisode;
    std::set<std::int64_t> m_selectedShotIds;
    bool m_selecting = false;
    mutable std::optional<std::vector<ScriptShot>> m_episodeCache;
    mutable std::optional<std::vector<ScriptShot>> m_allCache;
};

}  // namespace corvane
