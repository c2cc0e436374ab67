#pragma once

#include "app/core/value_hash.h"
#include "app/workbench/core/workbench_asset.h"
#include "app/workbench/core/workbench_state.h"

#include <QString>

#include <cstdint>
#include <map>
#include <tuple>

namespace corvane {

struct WorkbenchAssetItemKey final {
    std::int64_t projectId = 0;
    std::int64_t scriptCopyId = 0;
    QString assetId;

    bool operator==(const WorkbenchAssetItemKey&) const = default;
    bool operator<(const WorkbenchAssetItemKey& other) const {
        return std::tie(projectId, scriptCopyId, assetId) <
               std::tie(other.projectId, other.scriptCopyId, other.assetId);
    }
    std::size_t hash() const { return hashValues(projectId, scriptCopyId, assetId); }
};

// Assets that commands produced locally (generated images) before the service lists them.
// Published states get them merged in until the service's list has caught up.
class WorkbenchAssetItemCache {
public:
    // Kept only for a project, a script copy and an image: a positive project id, the asset's
    // copy id of at least 1, and a non-blank image URL or a main image id. Replaces an older entry.
    void remember(const WorkbenchAsset& asset, std::int64_t projectId);

    // Folds every entry of the state's project and copy into the listed asset it belongs to;
    // merged entries leave the cache, entries the service does not list yet stay.
    WorkbenchState mergeInto(const WorkbenchState& state);

    std::size_t size() const { return m_entries.size(); }
    bool contains(const WorkbenchAssetItemKey& key) const { return m_entries.contains(key); }
    void clear() { m_entries.clear(); }

private:
    std::map<WorkbenchAssetItemKey, WorkbenchAsset> m_entries;
};

// The listed asset's texts and versions with the cached entry's images, marked as generated.
WorkbenchAsset mergeCachedAsset(const WorkbenchAsset& listed, const WorkbenchAsset& cached);

}  // namespace corvane

template <>
struct std::hash<corvane::WorkbenchAssetItemKey> {
    std::size_t operator()(const corvane::WorkbenchAssetItemKey& key) const { return key.hash(); }
};
