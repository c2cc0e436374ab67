/*
 * Makes workbench asset records from three sources (a script copy's detail, a local draft, the
 * personal library), changes them by copying, and groups a copy's assets by kind. The source shows
 * in the id: service assets have a bare number, the other two a text prefix, and the id tests look
 * at that prefix alone. Grouping converts each list of the detail through the same single-asset
 * conversion.
 */
#include "app/workbench/copy/workbench_asset_records.h"

#include "app/workbench/copy/script_copy_detail.h"
#include "app/workbench/core/workbench_copy_with.h"

namespace corvane {
namespace {

using copy_with::take;

// Shared by the functions that build ids and those that test them, so both sides change together.
// Neither prefix can match a service asset, whose id is a plain number such as "42".
const QString kPendingPrefix = QStringLiteral("pending-");
const QString kPersonalPrefix = QStringLiteral("personal:");

// Keeps the order of the source list, and gives each record the same copy id and version.
std::vector<WorkbenchAsset> convertAll(const std::vector<ScriptAsset>& assets, const ScriptCopyHeader& copy) {
    std::vector<WorkbenchAsset> converted;
    converted.reserve(assets.size());
    for (const auto& asset : assets) converted.push_back(workbenchAssetFromScriptAsset(asset, copy));
    return converted;
}

// A given total wins even when it differs from the list: a total of 12 with 3 listed gives 12, and
// a total of 0 gives 0. The length counts only when there is no total.
std::int64_t countOf(const std::optional<std::int64_t>& total, std::size_t listed) {
    return total ? *total : std::int64_t(listed);
}

}  // namespace

// Starts from a full copy, so whatever is not taken below, such as id, kind and scriptCopyId,
// carries over unchanged. A new field of the change set needs its own line here or it is silently
// ignored.
WorkbenchAsset copyWith(const WorkbenchAsset& asset, const WorkbenchAssetChanges& c) {
    WorkbenchAsset next = asset;
    take(next.name, c.name);
    take(next.description, c.description);
    take(next.imageUrl, c.imageUrl);
    take(next.thumbnailUrl, c.thumbnailUrl);
    take(next.prompt, c.prompt);
    take(next.slotImageUrls, c.slotImageUrls);
    take(next.slotThumbnailUrls, c.slotThumbnailUrls);
    take(next.historyImageUrls, c.historyImageUrls);
    take(next.extraImageUrls, c.extraImageUrls);
    take(next.historyEntries, c.historyEntries);
    take(next.historyCurrentImageId, c.historyCurrentImageId);
    take(next.scriptVersion, c.scriptVersion);
    take(next.assetVersion, c.assetVersion);
    // Leaving the value out means keep, so emptying this optional needs its own flag; voiceId
    // below works the same way.
    take(next.mainImageId, c.mainImageId, c.clearMainImageId);
    take(next.selectedVideoReferenceImageId, c.selectedVideoReferenceImageId);
    take(next.generationStatus, c.generationStatus);
    take(next.detailText1, c.detailText1);
    take(next.detailText2, c.detailText2);
    take(next.voiceId, c.voiceId, c.clearVoiceId);
    take(next.referenceImageUrl, c.referenceImageUrl);
    take(next.sceneAtmosphere, c.sceneAtmosphere);
    take(next.propCategory, c.propCategory);
    take(next.isPending, c.isPending);
    // A changed asset is a new attempt: the last failure no longer describes it.
    next.lastErrorText.clear();
    return next;
}

QString assetKindMemberName(WorkbenchAssetKind kind) {
    switch (kind) {
        case WorkbenchAssetKind::scene: return QStringLiteral("scene");
        case WorkbenchAssetKind::character: return QStringLiteral("character");
        case WorkbenchAssetKind::prop: return QStringLiteral("prop");
    }
    return {};
}

// A scene with the unique part "ab12" becomes "pending-scene-ab12". The kind is there to read; the
// uniqueness rests on the last part.
QString pendingAssetId(WorkbenchAssetKind kind, const QString& unique) {
    return kPendingPrefix + assetKindMemberName(kind) + u'-' + unique;
}

QString personalAssetId(std::int64_t libraryId) { return kPersonalPrefix + QString::number(libraryId); }

bool isPendingAssetId(const QString& id) { return id.startsWith(kPendingPrefix); }

bool isPersonalAssetId(const QString& id) { return id.startsWith(kPersonalPrefix); }

WorkbenchAsset workbenchAssetFromScriptAsset(const ScriptAsset& asset, const ScriptCopyHeader& copy) {
    WorkbenchAsset record;
    // The service's number becomes text because local and personal assets share this field with
    // ids that are not numbers.
    record.id = QString::number(asset.assetId);
    record.kind = asset.kind;
    record.name = asset.name;
    record.description = asset.description;
    record.imageUrl = asset.mainImageUrl;
    record.thumbnailUrl = asset.thumbnailUrl;
    // Id and version come from the copy block, not from the asset, which has a version of its own
    // in assetVersion. Fields not set here, such as the prompt and the slot images, keep their
    // defaults.
    record.scriptCopyId = copy.scriptCopyId;
    record.scriptVersion = copy.scriptVersion;
    record.assetVersion = asset.assetVersion;
    record.mainImageId = asset.mainImageId;
    record.selectedVideoReferenceImageId = asset.selectedVideoReferenceImageId;
    record.generationStatus = asset.generationStatus;
    record.voiceId = asset.voiceId;
    return record;
}

WorkbenchAsset pendingWorkbenchAsset(WorkbenchAssetKind kind, const QString& name, const QString& description,
                                     const QString& referenceImageUrl, const UuidGenerator& unique) {
    WorkbenchAsset asset;
    // An empty generator would throw when called, so it falls back to a random UUID. Passing one
    // in gives predictable ids.
    asset.id = pendingAssetId(kind, unique ? unique() : generateUuidV4());
    asset.kind = kind;
    asset.name = name;
    asset.description = description;
    asset.prompt = description;
    // The reference image stands in as the picture to show and is also kept under its own field,
    // so a later change of imageUrl does not lose it. Both are empty when none was given.
    asset.imageUrl = referenceImageUrl;
    asset.referenceImageUrl = referenceImageUrl;
    asset.isPending = true;
    return asset;
}

WorkbenchAsset personalWorkbenchAsset(std::int64_t libraryId, WorkbenchAssetKind kind, const QString& name,
                                      const QString& description, const QString& imageUrl,
                                      const QString& thumbnailUrl) {
    // Belongs to no script copy, so the copy id and the versions are left at their defaults.
    WorkbenchAsset asset;
    asset.id = personalAssetId(libraryId);
    asset.kind = kind;
    asset.name = name;
    asset.description = description;
    asset.imageUrl = imageUrl;
    asset.thumbnailUrl = thumbnailUrl;
    return asset;
}

std::int64_t WorkbenchAssetGroups::sceneCount() const { return countOf(sceneTotal, scenes.size()); }
std::int64_t WorkbenchAssetGroups::personCount() const { return countOf(personTotal, persons.size()); }
std::int64_t WorkbenchAssetGroups::propCount() const { return countOf(propTotal, props.size()); }

WorkbenchAssetGroups assetGroupsFromDetail(const ScriptCopyDetail& detail) {
    WorkbenchAssetGroups groups;
    groups.scenes = convertAll(detail.script.scenes, detail.copy);
    groups.persons = convertAll(detail.script.people, detail.copy);
    groups.props = convertAll(detail.script.props, detail.copy);
    // Set from the lists as they are now. Code that later adds to or removes from a list must
    // update its total too, or the counts keep the old number.
    groups.sceneTotal = std::int64_t(groups.scenes.size());
    groups.personTotal = std::int64_t(groups.persons.size());
    groups.propTotal = std::int64_t(groups.props.size());
    return groups;
}

}  // namespace corvane
