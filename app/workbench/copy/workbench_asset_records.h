#pragma once

#include "app/core/uuid_v4.h"
#include "app/core/value_hash.h"
#include "app/workbench/core/workbench_asset.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// How the workbench makes and changes its asset records, and a copy's assets grouped by kind.

namespace corvane {

struct ScriptAsset;
struct ScriptCopyHeader;
struct ScriptCopyDetail;

// The arguments of copyWith. A field left out keeps its value. id, kind and scriptCopyId never
// change; mainImageId and voiceId can also be cleared, and a clearing flag wins over a value.
// lastErrorText is not among them: every copy empties it.
struct WorkbenchAssetChanges final {
    std::optional<QString> name;
    std::optional<QString> description;
    std::optional<QString> imageUrl;
    std::optional<QString> thumbnailUrl;
    std::optional<QString> prompt;
    std::optional<std::vector<QString>> slotImageUrls;
    std::optional<std::vector<QString>> slotThumbnailUrls;
    std::optional<std::vector<QString>> historyImageUrls;
    std::optional<std::vector<QString>> extraImageUrls;
    std::optional<std::vector<WorkbenchAssetHistoryEntry>> historyEntries;
    std::optional<std::int64_t> historyCurrentImageId;
    std::optional<std::int64_t> scriptVersion;
    std::optional<std::int64_t> assetVersion;
    std::optional<std::int64_t> mainImageId;
    std::optional<std::int64_t> selectedVideoReferenceImageId;
    std::optional<QString> generationStatus;
    std::optional<QString> detailText1;
    std::optional<QString> detailText2;
    std::optional<std::int64_t> voiceId;
    std::optional<QString> referenceImageUrl;
    std::optional<QString> sceneAtmosphere;
    std::optional<QString> propCategory;
    std::optional<bool> isPending;

    bool clearMainImageId = false;
    bool clearVoiceId = false;
};

WorkbenchAsset copyWith(const WorkbenchAsset& asset, const WorkbenchAssetChanges& changes);

// "scene", "character" or "prop": the member's name.
QString assetKindMemberName(WorkbenchAssetKind kind);

// "pending-" + member name + "-" + unique; "personal:" + library id.
QString pendingAssetId(WorkbenchAssetKind kind, const QString& unique);
QString personalAssetId(std::int64_t libraryId);
bool isPendingAssetId(const QString& id);
bool isPersonalAssetId(const QString& id);

// The record of an asset of a script copy detail, with the copy block's id and version.
WorkbenchAsset workbenchAssetFromScriptAsset(const ScriptAsset& asset, const ScriptCopyHeader& copy);

// A locally created asset the service has not confirmed: busy, with the typed description as
// its prompt and the reference image (when one was given) as its image.
WorkbenchAsset pendingWorkbenchAsset(WorkbenchAssetKind kind, const QString& name, const QString& description,
                                     const QString& referenceImageUrl = {},
                                     const UuidGenerator& unique = &generateUuidV4);

// An asset of the personal library as the workbench shows it.
WorkbenchAsset personalWorkbenchAsset(std::int64_t libraryId, WorkbenchAssetKind kind, const QString& name,
                                      const QString& description, const QString& imageUrl,
                                      const QString& thumbnailUrl);

// A copy's assets by kind, with the totals the service gave.
struct WorkbenchAssetGroups final {
    std::vector<WorkbenchAsset> scenes;
    std::vector<WorkbenchAsset> persons;
    std::vector<WorkbenchAsset> props;
    std::optional<std::int64_t> sceneTotal;
    std::optional<std::int64_t> personTotal;
    std::optional<std::int64_t> propTotal;

    // The total when there is one, else the list's length.
    std::int64_t sceneCount() const;
    std::int64_t personCount() const;
    std::int64_t propCount() const;

    bool operator==(const WorkbenchAssetGroups&) const = default;
    std::size_t hash() const { return hashValues(scenes, persons, props, sceneTotal, personTotal, propTotal); }
};

// Scenes, people and props of the detail, each total the list's length.
WorkbenchAssetGroups assetGroupsFromDetail(const ScriptCopyDetail& detail);

}  // namespace corvane
