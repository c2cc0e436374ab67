#pragma once

#include "app/core/value_hash.h"
#include "app/workbench/core/workbench_asset.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

// The image grid of an asset: slot 1 is the main image, slots 2 to 4 the views of its kind
// ("long_shot", "medium_shot", "close_shot" for scenes; "three_view", "six_view", "nine_view" for
// characters and props), with the answers of the slot and history reads and how they are folded
// into the asset record.

namespace corvane {

// The slot type of a grid position (1 to 4); any other position raises
// ArgumentError("grid", "is outside the V2 slot range", position).
QString assetImageSlotType(WorkbenchAssetKind kind, int position);

// One of the seven slot types, else ArgumentError("slotType", "is unsupported").
QString requireSlotType(const QString& slotType);

struct AssetImageSlot final {
    QString slotType;
    std::optional<std::int64_t> imageId;
    std::optional<QString> url;
    std::optional<QString> sourceType;
    std::int64_t generatedCount = 0;

    bool operator==(const AssetImageSlot&) const = default;
    std::size_t hash() const { return hashValues(slotType, imageId, url, sourceType, generatedCount); }
};

struct AssetImageSlots final {
    std::vector<AssetImageSlot> imageSlots;
    std::int64_t assetId = 0;
    std::optional<std::int64_t> selectedVideoReferenceImageId;
    std::int64_t generatedImageCount = 0;
    std::int64_t totalImageSlots = 0;

    bool operator==(const AssetImageSlots&) const = default;
    std::size_t hash() const {
        return hashValues(imageSlots, assetId, selectedVideoReferenceImageId, generatedImageCount, totalImageSlots);
    }
};

struct MainImageHistoryItem final {
    std::int64_t imageId = 0;
    QString url;
    QString sourceType;
    std::int64_t createdAt = 0;

    bool operator==(const MainImageHistoryItem&) const = default;
    std::size_t hash() const { return hashValues(imageId, url, sourceType, createdAt); }
};

struct MainImageHistory final {
    std::vector<MainImageHistoryItem> list;
    std::int64_t assetId = 0;
    std::optional<std::int64_t> currentImageId;

    bool operator==(const MainImageHistory&) const = default;
    std::size_t hash() const { return hashValues(list, assetId, currentImageId); }
};

// Labels "asset image slots" (elements "asset image slot") and "main image history" (items
// "main image history item"); the first bad field raises WorkbenchDataException naming it.
AssetImageSlots parseAssetImageSlots(const nlohmann::json& data);
MainImageHistory parseMainImageHistory(const nlohmann::json& data);

// One cell of the grid as the screens show it.
struct AssetSlotView final {
    int position = 0;  // 1-based
    QString url;       // empty for an empty slot

    bool operator==(const AssetSlotView&) const = default;
    std::size_t hash() const { return hashValues(position, url); }
};

struct AppliedImageSlots final {
    WorkbenchAsset asset;
    std::vector<AssetSlotView> slotViews;
    std::vector<WorkbenchAssetHistoryEntry> historyEntries;
    std::optional<QString> mainUrl;
    std::optional<int> referencePosition;  // the slot holding the selected video reference

    bool operator==(const AppliedImageSlots&) const = default;
};

// Folds a slots answer and a history answer into the asset. The preview becomes the selected
// reference's image, else the main slot's, else stays. A slot type outside the asset kind's grid
// raises WorkbenchDataException "V2 素材返回了不支持的图位 " + the type, and nothing is folded.
AppliedImageSlots applyImageSlots(const WorkbenchAsset& asset, const AssetImageSlots& answer,
                                  const MainImageHistory& history);

}  // namespace corvane
