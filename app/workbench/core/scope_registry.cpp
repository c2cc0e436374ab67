/*
 * Issues versioned tickets for scope keys and tells whether a ticket still matches the entry under
 * its key.
 */
#include "app/workbench/core/scope_registry.h"

namespace corvane {

// One counter serves all keys and clear() does not reset it, so a ticket from before a clear
// cannot match an entry issued later: versions 1 and 2 are followed by 3.
std::int64_t ScopeRegistry::issue(const QString& key, const QString& resource) {
    const std::int64_t version = ++m_counter;
    m_entries.insert_or_assign(key, Entry{.resource = resource, .version = version});
    return version;
}

bool ScopeRegistry::isLive(const QString& key, const QString& resource, std::int64_t version) const {
    const auto it = m_entries.find(key);
    return it != m_entries.end() && it->second == Entry{.resource = resource, .version = version};
}

bool ScopeRegistry::release(const QString& key, const QString& resource, std::int64_t version) {
    if (!isLive(key, resource, version)) return false;
    m_entries.erase(key);
    return true;
}

std::optional<ScopeRegistry::Entry> ScopeRegistry::entry(const QString& key) const {
    const auto it = m_entries.find(key);
    if (it == m_entries.end()) return std::nullopt;
    return it->second;
}

void ScopeRegistry::clear() { m_entries.clear(); }

}  // namespace corvane
