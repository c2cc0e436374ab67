/*
 * Keeps the known ids apart from their versions, so an id recorded with version 0 stays known
 * while versionOf answers nothing for it.
 */
#include "app/workbench/core/project_version_registry.h"

namespace corvane {

void ProjectVersionRegistry::record(std::int64_t projectId, std::int64_t projectVersion) {
    m_known.insert(projectId);
    if (projectVersion > 0) {
        m_versions[projectId] = projectVersion;
    } else {
        m_versions.erase(projectId);
    }
}

std::optional<std::int64_t> ProjectVersionRegistry::versionOf(std::int64_t projectId) const {
    const auto it = m_versions.find(projectId);
    if (it == m_versions.end()) return std::nullopt;
    return it->second;
}

}  // namespace corvane
