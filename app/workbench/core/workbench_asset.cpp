/*
 * Gives each asset kind two texts, a qualified member name and a wire value, with a null string
 * for a value outside the enumerators.
 */
#include "app/workbench/core/workbench_asset.h"

namespace corvane {

QString toString(WorkbenchAssetKind kind) {
    switch (kind) {
        case WorkbenchAssetKind::scene: return QStringLiteral("WorkbenchAssetKind.scene");
        case WorkbenchAssetKind::character: return QStringLiteral("WorkbenchAssetKind.character");
        case WorkbenchAssetKind::prop: return QStringLiteral("WorkbenchAssetKind.prop");
    }
    return {};
}

QString wireValue(WorkbenchAssetKind kind) {
    switch (kind) {
        case WorkbenchAssetKind::scene: return QStringLiteral("scene");
        // Differs from the member name, so the wire value cannot be derived from toString.
        case WorkbenchAssetKind::character: return QStringLiteral("person");
        case WorkbenchAssetKind::prop: return QStringLiteral("prop");
    }
    return {};
}

}  // namespace corvane
