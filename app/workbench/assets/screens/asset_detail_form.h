#pragma once

#include "app/workbench/core/workbench_ai_task_types.h"
#include "app/workbench/core/workbench_asset.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

// The text side and the image side of the asset detail panel as plain values: how an asset
// becomes the two editors and back, and which picture each slot shows.

namespace corvane {

// "场景描述", "角色描述", "道具描述".
QString assetDescriptionLabel(WorkbenchAssetKind kind);
// "场景氛围", "道具分类"; none for a character.
std::optional<QString> assetAttributeLabel(WorkbenchAssetKind kind);

// The value after label + "：" on the first line that starts with it; none when empty or absent.
std::optional<QString> labelledValue(const QString& label, const QString& text);
// Strips leading prompt labels ("提示词：" or "提示词:") at most five times. The value runs to
// the end of the whole text, so a prompt of several lines keeps its later lines.
QString cleanNestedPrompt(const QString& text);
// The description editor's text for an asset: labelled lines, or the bare prompt.
QString assetDetailDescription(const WorkbenchAsset& asset);

// The two editors and the panel's voice and reference, turned back into the asset.
struct AssetDetailForm final {
    QString name;
    QString description;
    QString voiceName;
    QString voiceAvatarUrl;
    QString voiceId;  // decimal text of the picked voice
    QString referenceImageUrl;

    WorkbenchAsset toAsset(const WorkbenchAsset& current, const QString& chosenImageUrl) const;
};

// The slot images: slotImageUrls, else imageUrl alone, else nine empty entries.
std::vector<QString> assetDetailImageList(const WorkbenchAsset& asset);
// The entry i of slotThumbnailUrls, empty when missing.
QString assetDetailFallbackAt(const WorkbenchAsset& asset, std::size_t index);
int mainImageIndex(const WorkbenchAsset& asset);
// The reference image unless it is one of the asset's generated images.
QString resolveAssetPreviewImage(const WorkbenchAsset& asset);
// "主视图", then "远景", "中景", "近景" (scene) or "三视图", "六视图", "九视图".
QString assetSlotLabel(WorkbenchAssetKind kind, int slot);
// The non-empty history images, in order.
std::vector<QString> assetHistoryImages(const WorkbenchAsset& asset);

// Slots of this asset whose grid regeneration is queued or running (busy) and only queued.
struct AssetSlotActivity final {
    std::set<int> busy;
    std::set<int> queued;
};
AssetSlotActivity assetSlotActivity(const WorkbenchAsset& asset, std::optional<std::int64_t> scriptCopyId,
                                    const std::vector<WorkbenchAiTaskSnapshot>& tasks, const std::set<int>& localInFlight);

}  // namespace corvane
