#pragma once

#include "app/workbench/core/workbench_asset.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <exception>
#include <memory>

class QWidget;

namespace corvane {

namespace platform {
class FilePanels;
}

class WorkbenchV2AssetRepository;

// The name offered to the save panel: the trimmed name when it already ends in ".jpg", ".jpeg" or
// ".png" (any case), "image." + extension when empty, else the name + "." + extension.
QString ensureImageFileExtension(const QString& fileName, const QString& extension);

// "jpg" for "image/jpeg", "png" for "image/png" (parameters after ";" and case ignored); anything
// else raises ArgumentError("contentType", "must be a supported image type").
QString imageExtensionForContentType(const QString& contentType);

// What the user reads when saving an image failed, by the failure's business code.
QString assetImageDownloadErrorText(const std::exception_ptr& error);

// Saves the image of the asset's grid slot where the user chooses: reads the slots, asks for the
// download ticket, downloads and checks the bytes, then offers the ticket's file name (its last
// path component only) to the save panel (group "Image": jpg, jpeg, png) and writes the bytes
// there in one step, so a failed write leaves no partial file. Yields the saved path, or empty
// when the user cancelled. WorkbenchValidationError, whose text is for the user:
// "当前项目尚未创建，无法下载图片" (no project), "当前图位尚未生成可下载图片" (the type's first slot
// has no image id or no URL), and a business failure of the grant or the bytes in the words of
// assetImageDownloadErrorText. WorkbenchDataException: "V2 素材图位返回了其他素材的身份",
// "图片下载凭证与当前图位不一致". Also ArgumentError("bytes", "must not be empty"), the content-type
// error, StateError "图片保存失败" for a path that cannot be written, and the repository's app errors.
QCoro::Task<QString> saveAssetImage(std::shared_ptr<WorkbenchV2AssetRepository> repository,
                                    platform::FilePanels& panels, std::int64_t projectId, WorkbenchAsset asset,
                                    int gridPosition, QWidget* parent = nullptr);

}  // namespace corvane
