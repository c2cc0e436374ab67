#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace corvane {

namespace platform {
class FilePicker;
}

// The reference a generation request sends for one referenced asset: {"sourceAssetId", "kind"},
// or for a regeneration of a copy asset {"copyAssetId", "kind"}. None when the asset does not have
// exactly one usable identity (assetId, copyAssetId, sourceAssetId or source_asset_id >= 1) and a
// non-blank kind; such an asset is left out of the request.
std::optional<nlohmann::json> referencedAssetRef(const nlohmann::json& asset, bool forRegeneration);

// referencedAssetRef of each asset, in order, without the ones left out.
std::vector<nlohmann::json> toReferencedAssetRefs(const std::vector<nlohmann::json>& assets,
                                                  bool forRegeneration = false);

// "idea" without an uploaded file; with one, "idea_upload" when the idea is not blank, else "upload".
QString scriptInputSourceOf(const QString& ideaText, std::optional<std::int64_t> uploadFileId);

// What the file dialog calls the script files it offers.
inline const QString kScriptFileFilterName = QStringLiteral("剧本文件");

struct PickedScriptFile final {
    QString fileName;
    QByteArray bytes;

    bool operator==(const PickedScriptFile&) const = default;
};

// Asks the file picker for one .txt or .md file and reads it. None when the user cancels, picks
// nothing, or the file is empty or cannot be read.
QCoro::Task<std::optional<PickedScriptFile>> pickScriptFile(std::shared_ptr<platform::FilePicker> picker,
                                                            QWidget* parent = nullptr);

}  // namespace corvane
