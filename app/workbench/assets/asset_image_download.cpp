/*
 * Saves one generated picture of an asset to a path the user picks. The work runs as a single
 * coroutine: it finds the picture's slot through the repository, asks for a download ticket,
 * trades the ticket's token for the bytes, and then opens the save panel. Each answer is checked
 * against the request before the next step uses it, so nothing reaches the disk until the bytes,
 * their type and the path are known. Failures travel as exceptions, while a dismissed panel is a
 * normal result, an empty string.
 */
#include "app/workbench/assets/asset_image_download.h"

#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "app/core/workbench_business_error.h"
#include "app/workbench/assets/asset_image_slots.h"
#include "app/workbench/assets/workbench_v2_asset_repository.h"
#include "app/workbench/copy/asset_request_checks.h"
#include "platform/file_dialogs.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <map>

namespace corvane {

namespace {

// A ticket's name is the service's text: only its last component may name the file.
QString lastPathComponent(const QString& name) {
    // lastIndexOf gives -1 when a separator is absent, so the larger index is the last separator
    // of either style. For "a/b\c.png" the cut is 3 and "c.png" remains; a name ending in a
    // separator yields an empty string, which ensureImageFileExtension later replaces.
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? name : name.mid(cut + 1);
}

void writeWhole(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    if (path.trimmed().isEmpty() || info.isDir()) throw StateError(QStringLiteral("图片保存失败"));
    // QSaveFile writes to a temporary file and replaces the target only in commit(). If opening
    // fails, the write is short or the commit fails, a file already at that path keeps its old
    // contents.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw StateError(QStringLiteral("图片保存失败"));
}

}  // namespace

// Builds the name suggested in the save panel; extension comes without a dot. With "png", a blank
// name becomes "image.png", "cat.webp" becomes "cat.webp.png", and "cat.JPG" is returned as it is
// because the comparison ignores case.
QString ensureImageFileExtension(const QString& fileName, const QString& extension) {
    const QString trimmed = fileName.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("image.") + extension;
    const QString lower = trimmed.toLower();
    for (const char* known : {".jpg", ".jpeg", ".png"}) {
        if (lower.endsWith(QLatin1String(known))) return trimmed;
    }
    return trimmed + QLatin1Char('.') + extension;
}

QString imageExtensionForContentType(const QString& contentType) {
    // Parameters after the semicolon and letter case are dropped before comparing, so "Image/PNG;
    // q=1" matches "image/png".
    const QString type = contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    if (type == QLatin1String("image/jpeg")) return QStringLiteral("jpg");
    if (type == QLatin1String("image/png")) return QStringLiteral("png");
    throw ArgumentError(QStringLiteral("contentType"), QStringLiteral("must be a supported image type"), contentType);
}

QString assetImageDownloadErrorText(const std::exception_ptr& error) {
    static const std::map<QString, QString> texts{
        {QStringLiteral("download_rate_limited"), QStringLiteral("图片下载过于频繁，请稍后再试")},
        {QStringLiteral("download_token_invalid"), QStringLiteral("下载凭证已失效，请重新下载")},
        {QStringLiteral("asset_not_found"), QStringLiteral("图片不存在或暂不可下载")},
        {QStringLiteral("image_invalid"), QStringLiteral("图片不存在或暂不可下载")},
        {QStringLiteral("image_download_media_missing"), QStringLiteral("图片不存在或暂不可下载")},
        {QStringLiteral("image_variant_generate_failed"), QStringLiteral("下载图片生成失败，请稍后重试")},
    };
    // A code without an entry, including an empty one, gets the general failure text.
    const auto found = texts.find(businessCodeOf(error));
    return found == texts.end() ? QStringLiteral("图片下载失败，请稍后重试") : found->second;
}

namespace {

// A business failure of the grant or the bytes is told to the user in its own words.
template <class T>
QCoro::Task<T> withDownloadTexts(QCoro::Task<T> task) {
    std::exception_ptr failure;
    try {
        T value = co_await std::move(task);
        co_return value;
    } catch (...) {
        failure = std::current_exception();
    }
    // Only failures that carry a business code are reworded. The rest are rethrown unchanged, so
    // callers still see their original type.
    if (!businessCodeOf(failure).isEmpty()) throw WorkbenchValidationError(assetImageDownloadErrorText(failure));
    std::rethrow_exception(failure);
}

bool hasUrl(const AssetImageSlot& slot) { return slot.url && !slot.url->trimmed().isEmpty(); }

}  // namespace

// The repository pointer and the asset are held by value and so last across every suspension. The
// panels reference and the parent pointer are not owned here and must stay valid until the panel
// has been answered.
QCoro::Task<QString> saveAssetImage(std::shared_ptr<WorkbenchV2AssetRepository> repository,
                                    platform::FilePanels& panels, std::int64_t projectId, WorkbenchAsset asset,
                                    int gridPosition, QWidget* parent) {
    if (projectId < 1) throw WorkbenchValidationError(QStringLiteral("当前项目尚未创建，无法下载图片"));
    const AssetMutationScope scope = assetMutationScope(projectId, asset);
    const QString slotType = assetImageSlotType(asset.kind, gridPosition);
    const AssetImageSlots slotAnswer =
        co_await repository->fetchAssetImageSlots(projectId, scope.scriptCopyId, scope.assetId);
    if (slotAnswer.assetId != scope.assetId) throw WorkbenchDataException(QStringLiteral("V2 素材图位返回了其他素材的身份"));
    const auto& listed = slotAnswer.imageSlots;
    const auto slot = std::find_if(listed.begin(), listed.end(), [&](const AssetImageSlot& s) { return s.slotType == slotType; });
    // A slot whose picture is still being made has an id but no address yet: nothing to save.
    if (slot == listed.end() || !slot->imageId || !hasUrl(*slot))
        throw WorkbenchValidationError(QStringLiteral("当前图位尚未生成可下载图片"));
    const std::int64_t imageId = *slot->imageId;

    auto granting = withDownloadTexts(
        repository->requestAssetImageDownload(projectId, scope.scriptCopyId, scope.assetId, imageId));
    const AssetImageDownloadTicket ticket = co_await std::move(granting);
    if (ticket.imageId != imageId) throw WorkbenchDataException(QStringLiteral("图片下载凭证与当前图位不一致"));
    auto fetching = withDownloadTexts(repository->downloadAssetImage(ticket.downloadToken));
    const DownloadedImage image = co_await std::move(fetching);
    // Empty bytes and unsupported types are rejected before the panel opens, so the user isn't
    // asked for a path when there is nothing to write.
    if (image.bytes.isEmpty()) throw ArgumentError(QStringLiteral("bytes"), QStringLiteral("must not be empty"));
    const QString extension = imageExtensionForContentType(image.contentType);
    const QString name = ensureImageFileExtension(lastPathComponent(ticket.fileName), extension);

    platform::SavePanelRequest request;
    request.title = QStringLiteral("保存图片");
    request.suggestedName = name;
    request.filterName = QStringLiteral("Image");
    request.extensions = QStringList{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png")};
    const std::optional<QString> path = co_await panels.savePath(request, parent);
    if (!path || path->isEmpty()) co_return QString();
    writeWhole(*path, image.bytes);
    co_return *path;
}

}  // namespace corvane
