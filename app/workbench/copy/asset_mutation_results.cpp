/*
 * Turns the JSON answers of asset mutations into typed results, passing the caller's label to each
 * validator and keeping absent optional fields apart from required ones.
 */
#include "app/workbench/copy/asset_mutation_results.h"

#include "app/core/json_validators.h"

namespace corvane {

AssetImageUploadResult parseAssetImageUploadResult(const nlohmann::json& data, const QString& label) {
    AssetImageUploadResult result;
    result.assetId = requirePositiveIntField(data, "assetId", label);
    result.selectedVideoReferenceImageId = optionalPositiveIntField(data, "selectedVideoReferenceImageId", label);
    return result;
}

AssetMutationResult parseAssetMutationResult(const nlohmann::json& data, const QString& label) {
    AssetMutationResult result;
    // A missing asset and a null one both leave result.asset empty; otherwise its id and version
    // are required.
    if (!jsonFieldOrNull(data, "asset").is_null()) {
        const nlohmann::json asset = requireObjectField(data, "asset", label);
        MutatedAsset mutated;
        mutated.assetId = requirePositiveIntField(asset, "assetId", label);
        mutated.assetVersion = requirePositiveIntField(asset, "assetVersion", label);
        mutated.voiceId = optionalPositiveIntField(asset, "voiceId", label);
        // contains() is true for a null value too, so "voiceId": null gives true and a missing key
        // gives false, though voiceId is empty in both cases.
        mutated.voiceIdPresent = asset.contains("voiceId");
        result.asset = mutated;
    }
    result.scriptVersion = requirePositiveIntField(data, "scriptVersion", label);
    if (data.contains("affectedShotCount"))
        result.affectedShotCount = readNonNegativeIntField(data, "affectedShotCount", label);
    // Null counts as absent here and leaves false, whereas affectedShotCount is read whenever its
    // key exists.
    if (!jsonFieldOrNull(data, "imageCleared").is_null())
        result.imageCleared = requireBoolField(data, "imageCleared", label);
    return result;
}

}  // namespace corvane
