#include "app/workbench/kit/asset_mention_inline_image.h"

#include "app/workbench/kit/workbench_asset_image.h"

namespace corvane {

AssetMentionInlineImage::AssetMentionInlineImage(const QString& imageUrl, QWidget* parent) : QWidget(parent) {
    setFixedSize(kSide, kSide);
    auto* tile = new WorkbenchAssetImage({.source = imageUrl, .fit = AppImageFit::cover, .use = AppImageUseCase::thumbnail},
                                         this);
    // The tile is drawn larger than the box and centred, so the box crops its edges.
    const int offset = (kSide - kTileSide) / 2;
    tile->setGeometry(offset, offset, kTileSide, kTileSide);
}

}  // namespace corvane
