/*
 * Turns the server's first-step input JSON into a WorkbenchProjectInput, throwing on the first
 * field that breaks a rule. The response parser unwraps the envelope and passes the data object
 * on; that parser in turn hands each referenced asset and the optional file to their own parsers.
 * Referenced assets stay JSON but are rebuilt key by key, so keys that are not read here are
 * dropped.
 */
#include "app/workbench/core/workbench_input.h"

#include "app/core/api_envelope.h"
#include "app/core/app_error.h"
#include "app/core/json_validators.h"

#include <QDateTime>

namespace corvane {
namespace {

const QString kInputLabel = QStringLiteral("workbench input");
const QString kFileLabel = QStringLiteral("workbench input file");

// The text trimmed when the value is a string that is not blank; none otherwise.
std::optional<std::string> trimmedText(const nlohmann::json& value) {
    if (!value.is_string()) return std::nullopt;
    const QString text = QString::fromStdString(value.get_ref<const std::string&>()).trimmed();
    if (text.isEmpty()) return std::nullopt;
    return text.toStdString();
}

// Gives a string kind without quotes and other values as JSON text, so a kind of 5 is reported as
// "unknown kind 5" and a null one as "unknown kind null".
QString kindText(const nlohmann::json& kind) {
    if (kind.is_string()) return QString::fromStdString(kind.get_ref<const std::string&>());
    return QString::fromStdString(kind.dump());
}

}  // namespace

nlohmann::json normaliseReferencedAsset(const nlohmann::json& element, const QString& label) {
    const nlohmann::json asset = requireJsonObject(element, label + QStringLiteral(" returned invalid object field value"));
    const auto& kind = jsonFieldOrNull(asset, "kind");
    if (!kind.is_string() || (kind != "person" && kind != "scene" && kind != "prop"))
        throw WorkbenchDataException(label + QStringLiteral(" returned unknown kind ") + kindText(kind));

    const auto sourceAssetId = optionalPositiveIntField(asset, "sourceAssetId", label);
    const auto copyAssetId = optionalPositiveIntField(asset, "copyAssetId", label);
    const auto assetId = optionalPositiveIntField(asset, "assetId", label);
    // Counts the identities present: zero is refused, and so are two or more, since nothing here
    // could tell which one should win.
    if (int(sourceAssetId.has_value()) + int(copyAssetId.has_value()) + int(assetId.has_value()) != 1)
        throw WorkbenchDataException(label + QStringLiteral(" must contain exactly one asset identity"));

    nlohmann::json normalised = nlohmann::json::object();
    if (sourceAssetId) normalised["sourceAssetId"] = *sourceAssetId;
    // A copy asset's id is stored under assetId, so {"copyAssetId": 7, "kind": "prop"} becomes
    // {"assetId": 7, "kind": "prop"}. After this, the two forms can no longer be told apart.
    if (copyAssetId || assetId) normalised["assetId"] = copyAssetId ? *copyAssetId : *assetId;
    normalised["kind"] = kind;
    const auto& nameSnapshot = jsonFieldOrNull(asset, "nameSnapshot");
    // The plain name stands in only for a null nameSnapshot. A snapshot that is blank or not a
    // string yields no name at all, even when name holds text.
    if (auto name = trimmedText(nameSnapshot.is_null() ? jsonFieldOrNull(asset, "name") : nameSnapshot))
        normalised["nameSnapshot"] = *name;
    if (auto imageUrl = trimmedText(jsonFieldOrNull(asset, "imageUrl"))) normalised["imageUrl"] = *imageUrl;
    // Unlike imageUrl, which is skipped when unusable, a tokenId key that is present goes through
    // the string check even if its value is null.
    if (asset.contains("tokenId")) normalised["tokenId"] = requireStringField(asset, "tokenId", label).toStdString();
    return normalised;
}

WorkbenchInputFile parseWorkbenchInputFile(const nlohmann::json& object) {
    WorkbenchInputFile file;
    const auto& expiresAt = jsonFieldOrNull(object, "expiresAt");
    if (!expiresAt.is_null()) {
        const auto seconds = jsonExactInt(expiresAt);
        if (!seconds || *seconds <= 0)
            throw WorkbenchDataException(kFileLabel + QStringLiteral(" returned invalid positive integer field expiresAt"));
        // The value counts whole seconds, not milliseconds, and is read as UTC: 86400 gives
        // 1970-01-02 00:00 UTC.
        file.expiresAt = QDateTime::fromSecsSinceEpoch(*seconds, Qt::UTC);
    }
    file.id = requirePositiveIntField(object, "id", kFileLabel);
    file.name = requireStringField(object, "name", kFileLabel);
    file.size = readNonNegativeIntField(object, "size", kFileLabel);
    return file;
}

WorkbenchProjectInput parseWorkbenchInput(const nlohmann::json& data) {
    WorkbenchProjectInput input;
    // The list's shape is checked before the scalar fields and its elements after them, so this
    // order decides which error is raised when several fields are bad.
    const nlohmann::json assets = requireListField(data, "referencedAssets", kInputLabel);
    input.projectId = requirePositiveIntField(data, "projectId", kInputLabel);
    input.scriptCopyId = optionalPositiveIntField(data, "scriptCopyId", kInputLabel);
    input.inputVersion = requirePositiveIntField(data, "inputVersion", kInputLabel);
    input.ideaText = optionalStringField(data, "ideaText", kInputLabel);
    input.referencedAssets.reserve(assets.size());
    for (std::size_t i = 0; i < assets.size(); ++i) {
        const QString label = kInputLabel + QStringLiteral(" referencedAssets[") + QString::number(i) + u']';
        input.referencedAssets.push_back(normaliseReferencedAsset(assets[i], label));
    }
    input.canUploadNewFile = requireBoolField(data, "canUploadNewFile", kInputLabel);
    // A null file or context leaves its optional empty; a value of the wrong shape is still an
    // error.
    if (!jsonFieldOrNull(data, "file").is_null())
        input.file = parseWorkbenchInputFile(requireObjectField(data, "file", kInputLabel));
    if (!jsonFieldOrNull(data, "context").is_null())
        input.context = parseWorkbenchProjectContext(requireObjectField(data, "context", kInputLabel));
    return input;
}

WorkbenchProjectInput parseWorkbenchInputResponse(const nlohmann::json& body, const QString& label) {
    return parseWorkbenchInput(parseApiEnvelope(body, label));
}

}  // namespace corvane
