#pragma once

#include "app/core/value_hash.h"
#include "app/workbench/core/workbench_asset.h"

#include <QString>

#include <cstdint>
#include <optional>

// The checks every asset and script copy request runs before anything is sent.

namespace corvane {

// "person", "scene" or "prop", else ArgumentError("kind", "is unsupported").
QString requireAssetKindWire(const QString& kind);

// Each given id must be positive, else ArgumentError naming it ("projectId", "scriptCopyId",
// "assetId") with "must be positive".
void requireScriptCopyScope(std::int64_t projectId, std::int64_t scriptCopyId,
                            std::optional<std::int64_t> assetId = std::nullopt);

// The id trimmed. Blank raises ArgumentError("clientMutationId", "must not be blank"), more than
// 64 characters ArgumentError("clientMutationId", "must not exceed 64 characters").
QString requireMutationIdArgument(const QString& clientMutationId);

// What a mutation of one asset sends: its id and version, and its copy's id and version.
struct AssetMutationScope final {
    std::int64_t assetId = 0;
    std::int64_t assetVersion = 0;
    std::int64_t scriptCopyId = 0;
    std::int64_t scriptVersion = 0;

    bool operator==(const AssetMutationScope&) const = default;
    std::size_t hash() const { return hashValues(assetId, assetVersion, scriptCopyId, scriptVersion); }
};

// The scope of a stored asset of the project. A project id < 1, an id that is not a positive
// decimal, or a missing copy id, copy version or asset version raises WorkbenchDataException
// "V2 素材缺少有效的副本或并发版本".
AssetMutationScope assetMutationScope(std::int64_t projectId, const WorkbenchAsset& asset);

}  // namespace corvane
