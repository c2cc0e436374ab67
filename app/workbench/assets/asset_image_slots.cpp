/*
 * Turns the JSON answers of an asset's slot and history reads into typed values and folds both
 * into a copy of the asset record. The parsers go field by field and throw at the first bad one,
 * so no half-filled value gets out. applyImageSlots maps slot types to grid positions through the
 * table of the asset's kind, sorts the slots, chooses the preview and numbers the history. The
 * same two name tables serve both directions, position to type and type to position, and no call
 * changes its inputs.
 */
#include "app/workbench/assets/asset_image_slots.h"

#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "app/core/json_validators.h"
#include "app/workbench/copy/workbench_asset_records.h"

#include <algorithm>
#include <array>

namespace corvane {
namespace {

using nlohmann::json;

// The array index plus one is the grid position, so reordering these names moves images to other
// cells and changes the type assetImageSlotType returns for a position.
constexpr std::array<const char*, 4> kSceneSlots{"main", "long_shot", "medium_shot", "close_shot"};
constexpr std::array<const char*, 4> kViewSlots{"main", "three_view", "six_view", "nine_view"};

const QString kSlotsLabel = QStringLiteral("asset image slots");
const QString kSlotLabel = QStringLiteral("asset image slot");
const QString kHistoryLabel = QStringLiteral("main image history");
const QString kHistoryItemLabel = QStringLiteral("main image history item");

// Characters and props share the view table. The reference points at a constant, so callers can
// hold it freely.
const std::array<const char*, 4>& slotTable(WorkbenchAssetKind kind) {
    return kind == WorkbenchAssetKind::scene ? kSceneSlots : kViewSlots;
}

// The 1-based grid position of a slot type in the kind's table; none outside it.
std::optional<int> gridPosition(WorkbenchAssetKind kind, const QString& slotType) {
    const auto& table = slotTable(kind);
    // "medium_shot" sits at index 2 of the scene table and gives 3; for a character the same text
    // runs through the whole table and gives none.
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (slotType == QLatin1String(table[i])) return int(i) + 1;
    }
    return std::nullopt;
}

// Null or absent gives none; anything but a string fails as a string field.
std::optional<QString> optionalText(const json& object, std::string_view key, const QString& label) {
    if (jsonFieldOrNull(object, key).is_null()) return std::nullopt;
    return requireStringField(object, key, label);
}

// The index in the message is zero-based: a bad third slot reads "asset image slots[2] returned
// invalid object field slot".
json element(const json& list, std::size_t index, const QString& label, const char* field) {
    return requireJsonObject(list[index], label + u'[' + QString::number(index) +
                                              QStringLiteral("] returned invalid object field ") +
                                              QLatin1String(field));
}

// The type's text is not checked against the tables here; an unknown type parses and is refused
// later by applyImageSlots, which knows the asset's kind.
AssetImageSlot parseSlot(const json& object) {
    AssetImageSlot slot;
    slot.slotType = requireStringField(object, "slotType", kSlotLabel);
    slot.imageId = optionalPositiveIntField(object, "imageId", kSlotLabel);
    slot.url = optionalText(object, "url", kSlotLabel);
    slot.sourceType = optionalText(object, "sourceType", kSlotLabel);
    slot.generatedCount = readNonNegativeIntField(object, "generatedCount", kSlotLabel);
    return slot;
}

// Stricter than a slot: image id, URL and source type must be present, because a history item
// stands for an image that exists while a slot may be empty.
MainImageHistoryItem parseHistoryItem(const json& object) {
    MainImageHistoryItem item;
    item.imageId = requirePositiveIntField(object, "imageId", kHistoryItemLabel);
    item.url = requireStringField(object, "url", kHistoryItemLabel);
    item.sourceType = requireStringField(object, "sourceType", kHistoryItemLabel);
    item.createdAt = readNonNegativeIntField(object, "createdAt", kHistoryItemLabel);
    return item;
}

}  // namespace

QString assetImageSlotType(WorkbenchAssetKind kind, int position) {
    const auto& table = slotTable(kind);
    // The range is tested on the signed value before the cast below; position 0 would otherwise
    // wrap to a huge index.
    if (position < 1 || position > int(table.size()))
        throw ArgumentError(QStringLiteral("grid"), QStringLiteral("is outside the V2 slot range"), position);
    return QLatin1String(table[std::size_t(position - 1)]);
}

QString requireSlotType(const QString& slotType) {
    // The two tables share "main", so their eight names make seven types. Asking for character
    // also covers props, and the comparison is case-sensitive.
    const bool known = gridPosition(WorkbenchAssetKind::scene, slotType) ||
                       gridPosition(WorkbenchAssetKind::character, slotType);
    if (!known) throw ArgumentError(QStringLiteral("slotType"), QStringLiteral("is unsupported"), slotType);
    return slotType;
}

AssetImageSlots parseAssetImageSlots(const json& data) {
    AssetImageSlots parsed;
    // The list and its elements are read before the scalar fields, so with several bad fields the
    // error names the list or an element first.
    const json list = requireListField(data, "slots", kSlotsLabel);
    parsed.imageSlots.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) parsed.imageSlots.push_back(parseSlot(element(list, i, kSlotsLabel, "slot")));
    parsed.assetId = requirePositiveIntField(data, "assetId", kSlotsLabel);
    parsed.selectedVideoReferenceImageId = optionalPositiveIntField(data, "selectedVideoReferenceImageId", kSlotsLabel);
    parsed.generatedImageCount = readNonNegativeIntField(data, "generatedImageCount", kSlotsLabel);
    parsed.totalImageSlots = requirePositiveIntField(data, "totalImageSlots", kSlotsLabel);
    return parsed;
}

MainImageHistory parseMainImageHistory(const json& data) {
    MainImageHistory history;
    const json list = requireListField(data, "list", kHistoryLabel);
    history.list.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        history.list.push_back(parseHistoryItem(element(list, i, kHistoryLabel, "item")));
    history.assetId = requirePositiveIntField(data, "assetId", kHistoryLabel);
    history.currentImageId = optionalPositiveIntField(data, "currentImageId", kHistoryLabel);
    return history;
}

AppliedImageSlots applyImageSlots(const WorkbenchAsset& asset, const AssetImageSlots& answer,
                                  const MainImageHistory& history) {
    struct Placed {
        int position;
        const AssetImageSlot* slot;
    };
    // The pointers refer into answer.imageSlots, which stays unchanged for the whole call. All
    // types are resolved before any result is built, which is why an unsupported one leaves
    // nothing behind.
    std::vector<Placed> placed;
    placed.reserve(answer.imageSlots.size());
    for (const auto& slot : answer.imageSlots) {
        const auto position = gridPosition(asset.kind, slot.slotType);
        if (!position) throw WorkbenchDataException(QStringLiteral("V2 素材返回了不支持的图位 ") + slot.slotType);
        placed.push_back({*position, &slot});
    }
    // Slots arriving as "three_view", "main" get positions 2 and 1 and come out as main,
    // three_view. Stability keeps duplicates of one type in the answer's order, so the first-match
    // picks below are predictable.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.position < b.position; });

    AppliedImageSlots applied;
    bool mainSeen = false;
    for (const auto& [position, slot] : placed) {
        applied.slotViews.push_back({.position = position, .url = slot->url.value_or(QString())});
        // The test for a set selection is needed: without it an empty slot's missing image id
        // would equal a missing selection and become the reference.
        if (!applied.referencePosition && answer.selectedVideoReferenceImageId &&
            slot->imageId == answer.selectedVideoReferenceImageId)
            applied.referencePosition = position;
        if (!mainSeen && slot->slotType == QLatin1String("main")) {
            mainSeen = true;
            if (slot->url && !slot->url->isEmpty()) applied.mainUrl = slot->url;
        }
    }

    QString preview = asset.imageUrl;
    if (applied.referencePosition) {
        for (const auto& view : applied.slotViews) {
            if (view.position == *applied.referencePosition) {
                preview = view.url;
                break;
            }
        }
    } else if (applied.mainUrl) {
        preview = *applied.mainUrl;
    }

    const std::size_t count = history.list.size();
    std::vector<QString> historyUrls;
    // Versions count down from the list's length: three items get 3, 2 and 1, so the first item
    // carries the highest number.
    for (std::size_t i = 0; i < count; ++i) {
        const auto& item = history.list[i];
        historyUrls.push_back(item.url);
        applied.historyEntries.push_back({.imageId = item.imageId,
                                          .version = std::int64_t(count - i),
                                          .urls = {item.url},
                                          .thumbnailUrls = {},
                                          .createdAt = item.createdAt});
    }

    std::vector<QString> slotUrls;
    for (const auto& view : applied.slotViews) slotUrls.push_back(view.url);
    // mainImageId keeps the asset's own value when the history names no current image, while
    // historyCurrentImageId takes the history's value as it is.
    applied.asset = copyWith(asset, {.imageUrl = preview,
                                     .slotImageUrls = slotUrls,
                                     .historyImageUrls = historyUrls,
                                     .historyEntries = applied.historyEntries,
                                     .historyCurrentImageId = history.currentImageId,
                                     .mainImageId = history.currentImageId ? history.currentImageId : asset.mainImageId,
                                     .selectedVideoReferenceImageId = answer.selectedVideoReferenceImageId});
    return applied;
}

}  // namespace corvane
