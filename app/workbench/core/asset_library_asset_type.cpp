/*
 * Turns an asset type into one of three texts through plain switches. The wordings differ:
 * character gives "person" from wireText but "characters" from kindName, so one function cannot
 * stand in for another.
 */
#include "app/workbench/core/asset_library_asset_type.h"

namespace corvane {

QString wireText(AssetLibraryAssetType kind) {
    switch (kind) {
    case AssetLibraryAssetType::character: return QStringLiteral("person");
    case AssetLibraryAssetType::scene: return QStringLiteral("scene");
    case AssetLibraryAssetType::prop: return QStringLiteral("prop");
    }
    // A value cast from outside the enum's three names falls through to a null QString.
    return {};
}

QString kindLabel(AssetLibraryAssetType kind) {
    switch (kind) {
    case AssetLibraryAssetType::character: return QStringLiteral("人物");
    case AssetLibraryAssetType::scene: return QStringLiteral("场景");
    case AssetLibraryAssetType::prop: return QStringLiteral("道具");
    }
    return {};
}

QString kindName(AssetLibraryAssetType kind) {
    switch (kind) {
    case AssetLibraryAssetType::character: return QStringLiteral("characters");
    case AssetLibraryAssetType::scene: return QStringLiteral("scenes");
    case AssetLibraryAssetType::prop: return QStringLiteral("props");
    }
    return {};
}

}  // namespace corvane
