#pragma once

#include "app/core/value_hash.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

// The answers of the asset mutations: upload, restore and video-reference choice give the first,
// creation and deletion the second. Each is read under the label its caller gives.

namespace corvane {

struct AssetImageUploadResult final {
    std::int64_t assetId = 0;
    std::optional<std::int64_t> selectedVideoReferenceImageId;

    bool operator==(const AssetImageUploadResult&) const = default;
    std::size_t hash() const { return hashValues(assetId, selectedVideoReferenceImageId); }
};

// The asset block of a mutation answer.
struct MutatedAsset final {
    std::int64_t assetId = 0;
    std::int64_t assetVersion = 0;
    std::optional<std::int64_t> voiceId;
    bool voiceIdPresent = false;  // a removed voice (null) differs from one the answer leaves out

    bool operator==(const MutatedAsset&) const = default;
    std::size_t hash() const { return hashValues(assetId, assetVersion, voiceId, voiceIdPresent); }
};

struct AssetMutationResult final {
    std::optional<MutatedAsset> asset;
    std::int64_t scriptVersion = 0;
    std::int64_t affectedShotCount = 0;
    bool imageCleared = false;

    bool operator==(const AssetMutationResult&) const = default;
    std::size_t hash() const { return hashValues(asset, scriptVersion, affectedShotCount, imageCleared); }
};

AssetImageUploadResult parseAssetImageUploadResult(const nlohmann::json& data, const QString& label);
AssetMutationResult parseAssetMutationResult(const nlohmann::json& data, const QString& label);

}  // namespace corvane
