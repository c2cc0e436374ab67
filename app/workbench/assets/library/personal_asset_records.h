#pragma once

#include "app/workbench/core/asset_library_asset_type.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

// The user's own characters, scenes and props as the personal-asset resources answer them. Every
// parser reads strictly and raises WorkbenchDataException naming the label and the field.

namespace corvane {

enum class AssetLibraryScope { personal };
enum class PersonalAssetGenerationStatus { empty, queued, running, generated, failed };
enum class PersonalAssetTaskStatus { queued, running, success, failed, cancelled, unknown };

// Raises "personal asset list item returned unsupported kind <value>".
AssetLibraryAssetType parseAssetLibraryKind(const nlohmann::json& value);
QString wireText(PersonalAssetTaskStatus status);
bool isOpenTaskStatus(PersonalAssetTaskStatus status);  // queued or running

inline constexpr char kPersonalAssetsPath[] = "/api/mobile/v2/workbench/personal-assets";

struct PersonalAssetListItem final {
    std::int64_t sourceAssetId = 0;
    std::int64_t sourceRevision = 0;
    AssetLibraryAssetType kind = AssetLibraryAssetType::character;
    QString name;
    QString description;
    QString imageUrl;    // empty when the asset has none
    QString previewUrl;  // the image URL

    bool operator==(const PersonalAssetListItem&) const = default;
};

struct PersonalAssetState final {
    std::int64_t sourceAssetId = 0;
    std::int64_t sourceRevision = 0;
    AssetLibraryAssetType kind = AssetLibraryAssetType::character;
    QString name;
    QString description;
    std::optional<QString> imageUrl;
    std::optional<std::int64_t> referenceImageId;
    std::optional<QString> referenceImageUrl;
    std::int64_t referenceImageVersion = 0;
    PersonalAssetGenerationStatus generationStatus = PersonalAssetGenerationStatus::empty;
    std::optional<std::int64_t> currentTaskId;

    PersonalAssetListItem listItem() const;
    bool operator==(const PersonalAssetState&) const = default;
};

struct PersonalAssetDraft final {
    AssetLibraryAssetType kind = AssetLibraryAssetType::character;
    QString name;
    QString description;
};

struct PersonalAssetDeleteImpact final {
    std::int64_t sourceAssetId = 0;
    std::int64_t projectCount = 0;
    std::int64_t scriptCopyCount = 0;
};

struct PersonalAssetSearchPage final {
    QList<PersonalAssetListItem> items;
    std::optional<QString> nextCursor;  // decimal; none on the last page
    std::optional<std::int64_t> total;
};

// What the service answers for one page, before the repository reconciles it.
struct PersonalAssetWirePage final {
    std::vector<PersonalAssetListItem> items;
    bool hasMore = false;
    std::int64_t nextCursorId = 0;
    std::optional<std::int64_t> total;
};

struct PersonalAssetImageTask final {
    std::int64_t taskId = 0;
    std::int64_t sourceAssetId = 0;
    PersonalAssetTaskStatus taskStatus = PersonalAssetTaskStatus::queued;
    bool operator==(const PersonalAssetImageTask&) const = default;
};

struct PersonalAssetTaskReload final {
    std::int64_t taskId = 0;
    PersonalAssetTaskStatus taskStatus = PersonalAssetTaskStatus::queued;
    QString stage;
    std::optional<QString> newImageUrl;
    std::optional<std::int64_t> newSourceRevision;
};

struct PersonalAssetImageModelOption final {
    std::int64_t imageModelId = 0;
    QString name;
    std::optional<std::int64_t> providerId;
    QString modelVersion;
    QString taskCode;
    bool textToImage = false;
    bool referenceImage = false;
    bool enabled = false;
    std::int64_t priority = 0;
    bool operator==(const PersonalAssetImageModelOption&) const = default;
};

// The data object of a personal-asset answer; see the rules in the source.
nlohmann::json parsePersonalAssetEnvelope(const nlohmann::json& body, const QString& label);

PersonalAssetListItem parsePersonalAssetListItem(const nlohmann::json& value, const QString& label);
PersonalAssetState parsePersonalAssetState(const nlohmann::json& value, const QString& label);
PersonalAssetWirePage parsePersonalAssetSearchPage(const nlohmann::json& data);
std::vector<PersonalAssetListItem> parsePersonalAssetList(const nlohmann::json& data, const QString& label);
PersonalAssetDeleteImpact parsePersonalAssetDeleteImpact(const nlohmann::json& data, std::int64_t requestedId);
void checkPersonalAssetDeletion(const nlohmann::json& data, std::int64_t requestedId);
PersonalAssetTaskStatus parsePersonalAssetTaskStatus(const nlohmann::json& value);
PersonalAssetImageTask parsePersonalAssetImageTask(const nlohmann::json& data, std::int64_t requestedId);
PersonalAssetTaskReload parsePersonalAssetTaskReload(const nlohmann::json& data);
std::vector<PersonalAssetImageModelOption> parsePersonalAssetModelOptions(const nlohmann::json& data);
// Raises label + " returned sourceAssetId <got> for requested asset <asked>" when they differ.
void requireRequestedAsset(std::int64_t received, std::int64_t requested, const QString& label);

}  // namespace corvane
