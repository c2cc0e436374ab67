#pragma once

#include "app/workbench/core/workbench_asset.h"

#include <QColor>
#include <QString>

namespace corvane {

// The three colours a status chip may carry: waiting, running and done; failure; nothing yet.
inline constexpr QColor kAssetStatusAccent{201, 165, 106};
inline constexpr QColor kAssetStatusRed{229, 57, 53};
inline constexpr QColor kAssetStatusGrey{185, 177, 163};

struct AssetStatusChip final {
    QString text;
    QColor color;

    bool operator==(const AssetStatusChip&) const = default;
};

// What an asset's chip says; the local flags (queued, generating, pending) win over the
// service's status, which wins over the mere presence of a picture.
AssetStatusChip assetStatusChip(const WorkbenchAsset& asset, bool generating, bool queued);

// The row's position as at least two digits: "01", "10", "123".
QString assetRowPosition(int position);

// The narrow row's second line: the kind's own text, else the description, else the kind's
// stock text.
QString assetRowSecondText(const WorkbenchAsset& asset);

}  // namespace corvane
