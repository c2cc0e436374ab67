/*
 * Turns an asset's state into the short texts its card and row show. The chip is decided by a
 * chain of early returns, so the order of the tests is the order of precedence, and the row's
 * second line falls back in the same way.
 */
#include "app/workbench/kit/asset_status_chip.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace corvane {

AssetStatusChip assetStatusChip(const WorkbenchAsset& asset, bool generating, bool queued) {
    const QString running = QStringLiteral("生成中");
    const QString done = QStringLiteral("已生成");
    // Queued wins even when the asset is also pending or generating.
    if (queued) return {QStringLiteral("排队中"), kAssetStatusAccent};
    // Tested before the stored status, so an asset whose last status is "failed" reads as running
    // while it is made again.
    if (asset.isPending || generating) return {running, kAssetStatusAccent};
    const QString status = asset.generationStatus.trimmed().toLower();
    if (QStringList{u"generated"_s, u"success"_s, u"ready"_s}.contains(status)) return {done, kAssetStatusAccent};
    if (status == u"failed"_s) return {QStringLiteral("生成失败"), kAssetStatusRed};
    if (status == u"cancelled"_s || status == u"canceled"_s) return {QStringLiteral("已取消"), kAssetStatusGrey};
    if (QStringList{u"queued"_s, u"pending"_s, u"running"_s, u"processing"_s, u"generating"_s}.contains(status))
        return {running, kAssetStatusAccent};
    // Reached when the status is empty or not one of those above; a failed asset that still has a
    // picture has already returned as failed.
    if (asset.mainImageId || !asset.imageUrl.trimmed().isEmpty()) return {done, kAssetStatusAccent};
    return {QStringLiteral("未生成"), kAssetStatusGrey};
}

// Pads without cutting: 7 gives "07", and 123 stays whole.
QString assetRowPosition(int position) { return QString::number(position).rightJustified(2, u'0'); }

QString assetRowSecondText(const WorkbenchAsset& asset) {
    const QString own = (asset.kind == WorkbenchAssetKind::scene ? asset.sceneAtmosphere : asset.propCategory).trimmed();
    if (!own.isEmpty()) return own;
    const QString description = asset.description.trimmed();
    if (!description.isEmpty()) return description;
    switch (asset.kind) {
    case WorkbenchAssetKind::scene: return QStringLiteral("场景素材");
    case WorkbenchAssetKind::character: return QStringLiteral("角色素材");
    case WorkbenchAssetKind::prop: return QStringLiteral("道具素材");
    }
    return {};
}

}  // namespace corvane
