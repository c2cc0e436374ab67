#pragma once

#include <QHashFunctions>
#include <QString>

// The three kinds of asset a project or the personal library holds, as the library and the
// prompt editors name them.

namespace corvane {

enum class AssetLibraryAssetType { character, scene, prop };

inline size_t qHash(AssetLibraryAssetType kind, size_t seed = 0) noexcept { return ::qHash(int(kind), seed); }

QString wireText(AssetLibraryAssetType kind);  // "person", "scene", "prop"
QString kindLabel(AssetLibraryAssetType kind);  // "人物", "场景", "道具"
QString kindName(AssetLibraryAssetType kind);   // "characters", "scenes", "props"

}  // namespace corvane
