/*
 * Keeps the shots of each episode and the ids picked for one episode at a time. Picks are made
 * between startSelecting() and endSelecting(), and rebuild() carries them over to a new episode
 * list where it can. The two shot lists are built on first use and returned by reference.
 */
#include "app/workbench/kit/workbench_shot_selection.h"

namespace corvane {

void WorkbenchShotSelection::rebuild(const std::vector<ScriptEpisode>& episodes) {
    m_shotsByEpisode.clear();
    // If an episode number occurs twice, the later entry wins.
    for (const ScriptEpisode& episode : episodes) m_shotsByEpisode[episode.episodeNo] = episode.shots;
    m_episodeCache.reset();
    m_allCache.reset();
    const auto kept = m_selectedEpisode ? m_shotsByEpisode.find(*m_selectedEpisode) : m_shotsByEpisode.end();
    // An episode that is gone or has no shots left ends the selection. Otherwise, with 1, 2 and 3
    // picked and shots 2, 3 and 4 present, 2 and 3 stay picked and the mode is unchanged.
    if (kept != m_shotsByEpisode.end() && !kept->second.empty()) {
        std::set<std::int64_t> still;
        for (const ScriptShot& shot : kept->second) {
            if (m_selectedShotIds.contains(shot.shotId)) still.insert(shot.shotId);
        }
        m_selectedShotIds = std::move(still);
        return;
    }
    m_selectedEpisode.reset();
    m_selectedShotIds.clear();
    m_selecting = false;
}

void WorkbenchShotSelection::startSelecting(std::int64_t episodeNo) {
    // Starting again on the same episode keeps its picks.
    if (m_selectedEpisode != episodeNo) m_selectedShotIds.clear();
    m_selectedEpisode = episodeNo;
    m_selecting = true;
    // This cache depends on the selected episode; m_allCache does not and stays.
    m_episodeCache.reset();
}

void WorkbenchShotSelection::toggle(std::int64_t shotId) {
    if (!m_selecting) return;
    // erase() returns 0 when the id was not picked, and then it is added.
    if (!m_selectedShotIds.erase(shotId)) m_selectedShotIds.insert(shotId);
}

void WorkbenchShotSelection::endSelecting() {
    m_selecting = false;
    m_selectedShotIds.clear();
}

const std::vector<ScriptShot>& WorkbenchShotSelection::selectedEpisodeShots() const {
    if (!m_episodeCache) {
        const auto it = m_selectedEpisode ? m_shotsByEpisode.find(*m_selectedEpisode) : m_shotsByEpisode.end();
        m_episodeCache = it == m_shotsByEpisode.end() ? std::vector<ScriptShot>{} : it->second;
    }
    return *m_episodeCache;
}

const std::vector<ScriptShot>& WorkbenchShotSelection::allShots() const {
    if (!m_allCache) {
        m_allCache.emplace();
        for (const auto& [number, shots] : m_shotsByEpisode) m_allCache->insert(m_allCache->end(), shots.begin(), shots.end());
    }
    return *m_allCache;
}

}  // namespace corvane
