#pragma once

#include <QHashFunctions>
#include <QString>

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace corvane {

// The live scopes of one controller: per scope key, the resource a scoped command works on
// (for a task command, the task id) and the version it was registered with. A scoped ticket is
// live while its key still maps to its resource and version; registering the key again with a
// new version makes older tickets of that key stale.
class ScopeRegistry {
public:
    struct Entry final {
        QString resource;
        std::int64_t version = 0;
        bool operator==(const Entry&) const = default;
    };

    // Registers the resource under the key with the next version (replacing an older entry)
    // and answers that version.
    std::int64_t issue(const QString& key, const QString& resource);
    bool isLive(const QString& key, const QString& resource, std::int64_t version) const;
    // Removes the key only while it still maps to this resource and version.
    bool release(const QString& key, const QString& resource, std::int64_t version);
    std::optional<Entry> entry(const QString& key) const;
    void clear();

private:
    std::int64_t m_counter = 0;
    std::unordered_map<QString, Entry> m_entries;
};

}  // namespace corvane
