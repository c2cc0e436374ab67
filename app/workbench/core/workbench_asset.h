#pragma once

#include "app/core/value_hash.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

// Wire values: scene "scene", character "person", prop "prop".
enum class WorkbenchAssetKind { scene, character, prop };

QString toString(WorkbenchAssetKind kind);  // "WorkbenchAssetKind.scene"
QString wireValue(WorkbenchAssetKind kind);  // "scene", "person", "prop"

// One entry of an asset's main-image history.
struct WorkbenchAssetHistoryEntry final {
    std::int64_t imageId = 0;
    std::int64_t version = 0;
    std::vector<QString> urls;
    std::vector<QString> thumbnailUrls;
    std::int64_t createdAt = 0;

    bool operator==(const WorkbenchAssetHistoryEntry&) const = default;

    std::size_t hash() const { return hashValues(imageId, version, urls, thumbnailUrls, createdAt); }
};

// A character, scene or prop of the current script copy as the workbench state holds it.
struct WorkbenchAsset final {
    QString id;  // decimal service id, "pending-..." for a local one, "personal:..." from the library
    WorkbenchAssetKind kind = WorkbenchAssetKind::scene;
    QString name;
    QString description;
    QString imageUrl;
    QString thumbnailUrl;
    QString prompt;
    std::vector<QString> slotImageUrls;
    std::vector<QString> slotThumbnailUrls;
    std::vector<QString> historyImageUrls;
    std::vector<QString> extraImageUrls;
    std::vector<WorkbenchAssetHistoryEntry> historyEntries;
    std::optional<std::int64_t> historyCurrentImageId;
    std::optional<std::int64_t> scriptCopyId;
    std::optional<std::int64_t> scriptVersion;
    std::optional<std::int64_t> assetVersion;
    std::optional<std::int64_t> mainImageId;
    std::optional<std::int64_t> selectedVideoReferenceImageId;
    QString generationStatus;
    QString detailText1;
    QString detailText2;
    std::optional<std::int64_t> voiceId;
    QString referenceImageUrl;
    QString lastErrorText;
    QString sceneAtmosphere;
    QString propCategory;
    bool isPending = false;

    bool operator==(const WorkbenchAsset&) const = default;

    std::size_t hash() const {
        return hashValues(id, kind, name, description, imageUrl, thumbnailUrl, prompt, slotImageUrls, slotThumbnailUrls,
                          historyImageUrls, extraImageUrls, historyEntries, historyCurrentImageId, scriptCopyId,
                          scriptVersion, assetVersion, mainImageId, selectedVideoReferenceImageId, generationStatus,
                          detailText1, detailText2, voiceId, referenceImageUrl, lastErrorText, sceneAtmosphere,
                          propCategory, isPending);
    }
};

}  // namespace corvane
