/*
 * Prepares the script step's inputs for a generation request. Asset objects are reduced to one
 * identity and a kind, with the identity's key chosen by whether the request is a regeneration,
 * and assets that cannot be reduced are dropped without an error. The idea text and upload id
 * together select the input source name. Separately, a coroutine lets the user pick a script file
 * and reads its bytes into memory.
 */
#include "app/workbench/core/workbench_input_conversions.h"

#include "app/core/json_validators.h"
#include "platform/file_dialogs.h"
#include "platform/logger.h"

#include <QFile>
#include <QFileInfo>

namespace corvane {
namespace {

// Zero, negative and non-integer ids count as absent, so {"assetId": 0, "sourceAssetId": 5} still
// has exactly one identity.
std::optional<std::int64_t> usableId(const nlohmann::json& asset, std::string_view key) {
    const auto number = jsonExactInt(jsonFieldOrNull(asset, key));
    if (!number || *number < 1) return std::nullopt;
    return number;
}

}  // namespace

std::optional<nlohmann::json> referencedAssetRef(const nlohmann::json& asset, bool forRegeneration) {
    const auto assetId = usableId(asset, "assetId");
    const auto copyAssetId = usableId(asset, "copyAssetId");
    const auto sourceAssetId = usableId(asset, "sourceAssetId");
    const auto legacySourceAssetId = usableId(asset, "source_asset_id");
    const int identities = int(assetId.has_value()) + int(copyAssetId.has_value()) + int(sourceAssetId.has_value()) +
                           int(legacySourceAssetId.has_value());
    const auto& kind = jsonFieldOrNull(asset, "kind");
    if (identities != 1 || !kind.is_string() ||
        QString::fromStdString(kind.get_ref<const std::string&>()).trimmed().isEmpty())
        return std::nullopt;

    // In a regeneration a plain assetId is sent as a copy id: {"assetId": 7} gives {"copyAssetId":
    // 7}. An asset known by a source id falls through and keeps its source identity.
    if (forRegeneration && (copyAssetId || assetId))
        return nlohmann::json{{"copyAssetId", copyAssetId ? *copyAssetId : *assetId}, {"kind", kind}};
    // A copy asset outside regeneration has no library identity to send.
    const auto source = sourceAssetId ? sourceAssetId : legacySourceAssetId ? legacySourceAssetId : assetId;
    if (!source) return std::nullopt;
    return nlohmann::json{{"sourceAssetId", *source}, {"kind", kind}};
}

std::vector<nlohmann::json> toReferencedAssetRefs(const std::vector<nlohmann::json>& assets, bool forRegeneration) {
    std::vector<nlohmann::json> refs;
    refs.reserve(assets.size());
    for (const auto& asset : assets) {
        // Skipped assets leave no gap, so positions in refs need not match positions in assets.
        if (auto ref = referencedAssetRef(asset, forRegeneration)) refs.push_back(std::move(*ref));
    }
    return refs;
}

QString scriptInputSourceOf(const QString& ideaText, std::optional<std::int64_t> uploadFileId) {
    if (!uploadFileId) return QStringLiteral("idea");
    return ideaText.trimmed().isEmpty() ? QStringLiteral("upload") : QStringLiteral("idea_upload");
}

QCoro::Task<std::optional<PickedScriptFile>> pickScriptFile(std::shared_ptr<platform::FilePicker> picker,
                                                            QWidget* parent) {
    // The picker is taken by value, so the coroutine frame keeps it alive while the dialog is
    // open.
    if (!picker) co_return std::nullopt;
    platform::FilePickRequest request;
    request.extensions = QStringList{QStringLiteral("txt"), QStringLiteral("md")};
    request.filterName = kScriptFileFilterName;
    const auto picked = co_await picker->pickFiles(request, parent);
    if (!picked || picked->isEmpty()) co_return std::nullopt;

    const QString path = picked->first();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        platform::logWarning(QStringLiteral("pickScriptFile"), QStringLiteral("cannot read the picked file: ") +
                                                                  file.errorString());
        co_return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    // QFile::readAll also returns an empty array when reading fails, so this check covers that
    // case as well as an empty file.
    if (bytes.isEmpty()) co_return std::nullopt;
    co_return PickedScriptFile{.fileName = QFileInfo(path).fileName(), .bytes = std::move(bytes)};
}

}  // namespace corvane
