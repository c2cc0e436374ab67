/*
 * Validates the arguments of asset and script copy requests and throws on the first bad one. Most
 * functions check a single argument, while assetMutationScope gathers the ids and versions out of
 * a stored asset in one step.
 */
#include "app/workbench/copy/asset_request_checks.h"

#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "app/workbench/core/workbench_v2_project_repository_checks.h"

namespace corvane {
namespace {

constexpr qsizetype kMaxMutationIdLength = 64;

// A missing value counts as not positive, so callers may dereference after this check.
bool positive(const std::optional<std::int64_t>& value) { return value && *value > 0; }

// Digits only: "+7", " 7" and "7.0" are no stored asset's id.
std::optional<std::int64_t> decimalId(const QString& text) {
    // Eighteen digits always fit 64 bits, so the conversion below cannot overflow; nineteen might
    // not. Leading zeros are accepted: "007" gives 7.
    if (text.isEmpty() || text.size() > 18) return std::nullopt;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
    }
    const std::int64_t id = text.toLongLong();
    if (id < 1) return std::nullopt;
    return id;
}

}  // namespace

QString requireAssetKindWire(const QString& kind) {
    // The match is exact, with no trimming or case folding: "Person" is refused.
    if (kind != QLatin1String("person") && kind != QLatin1String("scene") && kind != QLatin1String("prop"))
        throw ArgumentError(QStringLiteral("kind"), QStringLiteral("is unsupported"), kind);
    return kind;
}

void requireScriptCopyScope(std::int64_t projectId, std::int64_t scriptCopyId, std::optional<std::int64_t> assetId) {
    requirePositive(projectId, QStringLiteral("projectId"));
    requirePositive(scriptCopyId, QStringLiteral("scriptCopyId"));
    // An omitted asset id is skipped, but a given 0 fails.
    if (assetId) requirePositive(*assetId, QStringLiteral("assetId"));
}

QString requireMutationIdArgument(const QString& clientMutationId) {
    const QString trimmed = clientMutationId.trimmed();
    if (trimmed.isEmpty())
        throw ArgumentError(QStringLiteral("clientMutationId"), QStringLiteral("must not be blank"), clientMutationId);
    // The length is taken after trimming, so 64 characters with spaces around them pass.
    if (trimmed.size() > kMaxMutationIdLength) {
        throw ArgumentError(QStringLiteral("clientMutationId"), QStringLiteral("must not exceed 64 characters"),
                            clientMutationId);
    }
    return trimmed;
}

AssetMutationScope assetMutationScope(std::int64_t projectId, const WorkbenchAsset& asset) {
    const auto assetId = decimalId(asset.id);
    // One message covers all the cases, and the checks come before the optionals are dereferenced
    // below.
    if (projectId < 1 || !assetId || !positive(asset.scriptCopyId) || !positive(asset.scriptVersion) ||
        !positive(asset.assetVersion))
        throw WorkbenchDataException(QStringLiteral("V2 素材缺少有效的副本或并发版本"));
    return {.assetId = *assetId,
            .assetVersion = *asset.assetVersion,
            .scriptCopyId = *asset.scriptCopyId,
            .scriptVersion = *asset.scriptVersion};
}

}  // namespace corvane
