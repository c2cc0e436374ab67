/*
 * Keeps locally produced assets until a state lists them, then writes their images into that
 * state. remember() files an asset under project, script copy and asset id; mergeInto() looks up
 * the entries of the state's project and copy in its three asset lists and combines both versions
 * through mergeCachedAsset(). A merged entry is erased, so from then on the returned state carries
 * the images and the cache no longer supplies them.
 */
#include "app/workbench/core/workbench_asset_item_cache.h"

#include <algorithm>

namespace corvane {

namespace {

std::vector<WorkbenchAsset>& listOf(WorkbenchState& state, WorkbenchAssetKind kind) {
    switch (kind) {
        case WorkbenchAssetKind::character: return state.personAssets;
        case WorkbenchAssetKind::scene: return state.sceneAssets;
        case WorkbenchAssetKind::prop: return state.propAssets;
    }
    return state.sceneAssets;
}

std::int64_t& totalOf(WorkbenchState& state, WorkbenchAssetKind kind) {
    switch (kind) {
        case WorkbenchAssetKind::character: return state.personTotal;
        case WorkbenchAssetKind::scene: return state.sceneTotal;
        case WorkbenchAssetKind::prop: return state.propTotal;
    }
    return state.sceneTotal;
}

// Searches all three lists whatever the cached kind is, and needs both the id and the script copy
// to match. The result is a copy, so it stays valid when mergeInto() later changes a list.
std::optional<WorkbenchAsset> findListed(const WorkbenchState& state, const WorkbenchAsset& cached) {
    for (const auto* list : {&state.personAssets, &state.sceneAssets, &state.propAssets}) {
        const auto it = std::find_if(list->begin(), list->end(), [&](const WorkbenchAsset& asset) {
            return asset.id == cached.id && asset.scriptCopyId == cached.scriptCopyId;
        });
        if (it != list->end()) return *it;
    }
    return std::nullopt;
}

}  // namespace

void WorkbenchAssetItemCache::remember(const WorkbenchAsset& asset, std::int64_t projectId) {
    if (projectId <= 0 || !asset.scriptCopyId || *asset.scriptCopyId < 1) return;
    if (asset.imageUrl.trimmed().isEmpty() && !asset.mainImageId) return;
    m_entries.insert_or_assign(
        WorkbenchAssetItemKey{.projectId = projectId, .scriptCopyId = *asset.scriptCopyId, .assetId = asset.id}, asset);
}

WorkbenchAsset mergeCachedAsset(const WorkbenchAsset& listed, const WorkbenchAsset& cached) {
    WorkbenchAsset merged = listed;
    merged.id = cached.id;
    merged.kind = cached.kind;
    // The image fields come from the cache even when they are empty there: an empty cached history
    // replaces a listed one.
    merged.imageUrl = cached.imageUrl;
    merged.thumbnailUrl = cached.thumbnailUrl;
    merged.slotImageUrls = cached.slotImageUrls;
    merged.slotThumbnailUrls = cached.slotThumbnailUrls;
    merged.historyImageUrls = cached.historyImageUrls;
    merged.extraImageUrls = cached.extraImageUrls;
    merged.historyEntries = cached.historyEntries;
    merged.historyCurrentImageId = cached.historyCurrentImageId;
    merged.scriptCopyId = cached.scriptCopyId;
    merged.mainImageId = cached.mainImageId;
    merged.selectedVideoReferenceImageId = cached.selectedVideoReferenceImageId;
    // Versions only fill gaps: a listed 5 stays 5 against a cached 4, while an absent listed
    // version becomes 4.
    if (!merged.scriptVersion) merged.scriptVersion = cached.scriptVersion;
    if (!merged.assetVersion) merged.assetVersion = cached.assetVersion;
    merged.generationStatus = QStringLiteral("generated");
    merged.lastErrorText.clear();
    merged.isPending = false;
    return merged;
}

WorkbenchState WorkbenchAssetItemCache::mergeInto(const WorkbenchState& state) {
    if (!state.projectId || !state.scriptCopyId || *state.scriptCopyId <= 0) return state;
    WorkbenchState next = state;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        const auto& [key, cached] = *it;
        if (key.projectId != *state.projectId || key.scriptCopyId != *state.scriptCopyId) {
            ++it;
            continue;
        }
        const auto listed = findListed(next, cached);
        if (!listed) {
            ++it;  // not listed by the service yet: keep it for a later state
            continue;
        }
        const WorkbenchAsset merged = mergeCachedAsset(*listed, cached);
        auto& list = listOf(next, cached.kind);
        const auto same =
            std::find_if(list.begin(), list.end(), [&](const WorkbenchAsset& a) { return a.id == merged.id; });
        if (same != list.end()) {
            *same = merged;
        } else {
            // The match sat in another kind's list, so this one grows by one. A total above the
            // loaded count goes up by one (20 loaded of 50 gives 51); otherwise it becomes the new
            // length (3 of 3 gives 4).
            const auto before = static_cast<std::int64_t>(list.size());
            list.push_back(merged);
            auto& total = totalOf(next, cached.kind);
            total = before < total ? total + 1 : static_cast<std::int64_t>(list.size());
        }
        // Erasing ends the life of key and cached, so it comes after their last use.
        it = m_entries.erase(it);
    }
    return next;
}

}  // namespace corvane
