#pragma once

#include "app/core/value_hash.h"
#include "app/workbench/assets/asset_image_slots.h"
#include "app/workbench/copy/asset_mutation_results.h"
#include "app/workbench/copy/workbench_asset_records.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace corvane {

class ApiClient;

// The answer of a slot image generation: the task that draws it.
struct AssetSlotGenerationStart final {
    std::int64_t taskId = 0;
    std::int64_t assetId = 0;
    QString slotType;
    QString taskStatus;

    bool operator==(const AssetSlotGenerationStart&) const = default;
};

// The answer of a kind's batch main images: the parent task and a child per asset.
struct BatchGenerationStart final {
    std::int64_t parentTaskId = 0;
    QString parentTaskStatus;
    std::vector<std::int64_t> childTaskIds;
    std::int64_t batchAssetCount = 0;

    bool operator==(const BatchGenerationStart&) const = default;
};

// What a download needs of a ready ticket.
struct AssetImageDownloadTicket final {
    std::int64_t imageId = 0;
    QString fileName;
    QString downloadToken;
    bool watermark = false;

    bool operator==(const AssetImageDownloadTicket&) const = default;
};

// Downloaded bytes with their content type as the service sent it.
struct DownloadedImage final {
    QByteArray bytes;
    QString contentType;
};

// Labels "asset image generation", "batch main image generation", "asset image download request".
AssetSlotGenerationStart parseAssetSlotGenerationStart(const nlohmann::json& data);
BatchGenerationStart parseBatchGenerationStart(const nlohmann::json& data);
AssetImageDownloadTicket parseAssetImageDownloadTicket(const nlohmann::json& data);

// The REST operations on the assets of one script copy, and the copy's assets grouped by kind.
// Arguments are checked before anything is sent (ArgumentError, raised as it is); every other
// failure leaves as an app error under the log tag "WorkbenchV2AssetRepository.<method>"
// (business failures as BusinessRuleError with their code).
class WorkbenchV2AssetRepository {
public:
    explicit WorkbenchV2AssetRepository(std::shared_ptr<ApiClient> api);

    QCoro::Task<AssetMutationResult> createAsset(std::int64_t projectId, std::int64_t scriptCopyId, QString kind,
                                                 QString name, QString description, std::int64_t expectedVersion,
                                                 QString clientMutationId);
    QCoro::Task<AssetImageSlots> fetchAssetImageSlots(std::int64_t projectId, std::int64_t scriptCopyId,
                                                      std::int64_t assetId);
    QCoro::Task<MainImageHistory> fetchMainImageHistory(std::int64_t projectId, std::int64_t scriptCopyId,
                                                        std::int64_t assetId);
    // The file name is sent trimmed; a blank name or empty bytes raise
    // ArgumentError("filename", "must name a non-empty file").
    QCoro::Task<AssetImageUploadResult> uploadAssetImage(std::int64_t projectId, std::int64_t scriptCopyId,
                                                         std::int64_t assetId, QString slotType, QByteArray bytes,
                                                         QString fileName, std::int64_t expectedVersion,
                                                         std::int64_t expectedAssetVersion, QString clientMutationId);
    QCoro::Task<AssetSlotGenerationStart> generateAssetSlotImage(std::int64_t projectId, std::int64_t scriptCopyId,
                                                                 std::int64_t assetId, QString slotType,
                                                                 std::int64_t expectedVersion,
                                                                 std::int64_t expectedAssetVersion,
                                                                 QString clientMutationId);
    QCoro::Task<AssetImageUploadResult> restoreMainImage(std::int64_t projectId, std::int64_t scriptCopyId,
                                                         std::int64_t assetId, std::int64_t imageId,
                                                         std::int64_t expectedVersion, QString clientMutationId);
    QCoro::Task<AssetImageUploadResult> selectVideoReferenceImage(std::int64_t projectId, std::int64_t scriptCopyId,
                                                                  std::int64_t assetId, std::int64_t imageId,
                                                                  QString clientMutationId,
                                                                  QString label = QStringLiteral(
                                                                      "video reference selection"));
    QCoro::Task<AssetMutationResult> deleteAsset(std::int64_t projectId, std::int64_t scriptCopyId,
                                                 std::int64_t assetId, std::int64_t expectedVersion,
                                                 QString clientMutationId);
    // kind: the wire value "scene", "person" or "prop".
    QCoro::Task<BatchGenerationStart> generateMainImagesOfKind(std::int64_t projectId, std::int64_t scriptCopyId,
                                                               QString kind, std::int64_t expectedVersion,
                                                               QString clientMutationId);
    QCoro::Task<AssetImageDownloadTicket> requestAssetImageDownload(std::int64_t projectId, std::int64_t scriptCopyId,
                                                                    std::int64_t assetId, std::int64_t imageId);
    // The token goes into the path as one encoded segment and is shown as "{token}" in every
    // label, log line and failure text. A JSON answer is read as the envelope it is.
    QCoro::Task<DownloadedImage> downloadAssetImage(QString downloadToken);

    // The copy's detail, grouped.
    QCoro::Task<WorkbenchAssetGroups> fetchAssetsForCopy(std::int64_t projectId, std::int64_t scriptCopyId);

    const std::shared_ptr<ApiClient>& api() const { return m_api; }

private:
    std::shared_ptr<ApiClient> m_api;
};

// "/api/mobile/v2/workbench/images/download/" + the token as one encoded path segment.
QString assetImageDownloadPath(const QString& downloadToken);

}  // namespace corvane
