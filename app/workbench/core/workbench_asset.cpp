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

}  // namespace corvane
