#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>

namespace corvane {

// The projects this run has seen and the last known version of each. One per provider container.
class ProjectVersionRegistry {
public:
    // Adds the id to the known set; a version > 0 replaces the remembered one, any other value
    // forgets it.
    void record(std::int64_t projectId, std::int64_t projectVersion);

    bool isKnown(std::int64_t projectId) const { return m_known.contains(projectId); }
    std::optional<std::int64_t> versionOf(std::int64_t projectId) const;
    const std::set<std::int64_t>& knownProjects() const { return m_known; }

private:
    std::set<std::int64_t> m_known;
    std::map<std::int64_t, std::int64_t> m_versions;
};

}  // namespace corvane
